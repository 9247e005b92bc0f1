#include "match/MobileControls.h"

#include "core/AppEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"

MobileControls* MobileControls::I() { return engine::Object::FindFirstObjectOfType<MobileControls>(); }

void MobileControls::RefreshControls() {
    if (MobileControls* c = I()) ++c->refreshCount;
}

WRK_TYPE(MobileControls) {}

// The controls' layout depends on the graphics quality's resolution.
namespace {
[[maybe_unused]] const bool kAppEvents =
    (AppEvents::graphicsQualityApplied().Add([](int, bool) { MobileControls::RefreshControls(); }), true);
}  // namespace
