#include "online/MP_App.h"

#include "core/AppEvents.h"
#include "core/GameSession.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"

#include <vector>

namespace {
engine::Ref<MP_App>& Cached() {
    static engine::Ref<MP_App> cached;
    return cached;
}
// Controllers while they are active and enabled, in the order they were enabled: asked on every wheel hit, so
// the question "is there one?" never searches the scene.
std::vector<engine::Ref<MP_App>>& Enabled() {
    static std::vector<engine::Ref<MP_App>> enabled;
    return enabled;
}
}  // namespace

MP_App* MP_App::Instance() {
    if (MP_App* app = Cached().get()) return app;
    for (const auto& r : Enabled())
        if (MP_App* app = r.get(); app && app->isActiveAndEnabled()) {
            Cached() = app;
            return app;
        }
    return nullptr;
}

void MP_App::OnEnable() {
    auto& v = Enabled();
    std::erase_if(v, [&](const engine::Ref<MP_App>& r) { return !r.get() || r.get() == this; });
    v.emplace_back(this);
}

void MP_App::OnDisable() {
    std::erase_if(Enabled(), [&](const engine::Ref<MP_App>& r) { return !r.get() || r.get() == this; });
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
