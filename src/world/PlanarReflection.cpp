#include "world/PlanarReflection.h"

#include "core/AppEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TypeRegistry.h"

PlanarReflection* PlanarReflection::Find() {
    return engine::Object::FindFirstObjectOfType<PlanarReflection>(engine::FindInactive::Include);
}

WRK_TYPE(PlanarReflection) {}

// The garage reflection is off at the low levels ("Low", "UltraLow"); it follows a changed level in the main menu.
namespace {
[[maybe_unused]] const bool kAppEvents = (AppEvents::graphicsQualityApplied().Add([](int quality, bool changed) {
    if (!changed || engine::SceneManager::GetActiveScene().buildIndex() != 1) return;
    const bool low = quality == 0 || quality == 3;
    if (PlanarReflection* reflection = PlanarReflection::Find()) reflection->SetEnabled(!low);
}), true);
}  // namespace
