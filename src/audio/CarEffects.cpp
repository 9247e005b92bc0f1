/*
 * Registers the shared effects asset's fields by name and asks for its load once the app root is
 * initialised, ahead of the first I() call from a crash or wreck.
 */
#include "audio/CarEffects.h"

#include "core/AppEvents.h"
#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"

void CarEffects::InitializeFromDefault() { I(); }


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
// The comma expression turns the Add call into a bool, so the handler is registered during static
// initialisation.
[[maybe_unused]] const bool kAppEvents =
    (AppEvents::appRootInitialised().Add([] { CarEffects::InitializeFromDefault(); }), true);
}  // namespace
