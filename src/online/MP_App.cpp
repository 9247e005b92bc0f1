#include "online/MP_App.h"

#include "core/AppEvents.h"
#include "core/GameSession.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"

namespace {
engine::Ref<MP_App>& Cached() {
    static engine::Ref<MP_App> cached;
    return cached;
}
}  // namespace

MP_App* MP_App::Instance() {
    if (!Cached().get()) Cached() = engine::Object::FindFirstObjectOfType<MP_App>();
    return Cached().get();
}

void MP_App::DisconnectAndDestroy() {
    MP_App* app = Instance();
    if (!app) return;
    Cached().reset();
    engine::Object::Destroy(app->gameObject());
}

WRK_TYPE(MP_App) {}

// The online state for the libraries below this one, and the session is left at every scene change.
namespace {
[[maybe_unused]] const bool kSession = [] {
    GameSession::InstallOnline({[] { return MP_App::IsMP(); },
                                [] {
                                    MP_App* app = MP_App::Instance();
                                    return app && app->IsServer();
                                }});
    AppEvents::sceneChangeStarted().Add([] {
        if (MP_App::Instance()) MP_App::DisconnectAndDestroy();
    });
    return true;
}();
}  // namespace
