#include "audio/CarEffects.h"

#include "core/AppEvents.h"
#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"

namespace {
std::shared_ptr<CarEffects>& Instance() {
    static std::shared_ptr<CarEffects> instance;
    return instance;
}
}  // namespace

CarEffects* CarEffects::I() {
    auto& inst = Instance();
    if (!inst) {
        inst = engine::Resources::Load<CarEffects>("ScriptableObjects/CarEffects");
        if (!inst) {
            engine::Log::Error("CarEffects: \"ScriptableObjects/CarEffects\" could not be loaded; no shared effects");
            inst = std::make_shared<CarEffects>();
        }
    }
    return inst.get();
}

void CarEffects::InitializeFromDefault() { I(); }

void CarEffects::ResetForTests() { Instance().reset(); }

WRK_TYPE(CarEffects) {
    t.Field("particleManagerPrefab", &CarEffects::particleManagerPrefab)
        .Field("particlesDeath", &CarEffects::particlesDeath)
        .Field("glassShatterPrefab", &CarEffects::glassShatterPrefab)
        .Field("crashVolume", &CarEffects::crashVolume)
        .Field("crashAudio", &CarEffects::crashAudio)
        .Field("crashParticles", &CarEffects::crashParticles)
        .Field("gearShiftingClips", &CarEffects::gearShiftingClips)
        .Field("brakeClip", &CarEffects::brakeClip);
}

// The shared car effects load with the app root's other tuning assets.
namespace {
[[maybe_unused]] const bool kAppEvents =
    (AppEvents::appRootInitialised().Add([] { CarEffects::InitializeFromDefault(); }), true);
}  // namespace
