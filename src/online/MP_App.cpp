#include "online/MP_App.h"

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
