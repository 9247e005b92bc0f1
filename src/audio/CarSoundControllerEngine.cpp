/*
 * Turns the car's rpm and pedal state into the inputs of the inherited layer logic, and supplies
 * the sources it plays through. The hub calls Setup once the car is ready, then UpdateManual each
 * frame; the first such call after Setup builds the layers. Disabling the object destroys all
 * sources, and enabling it rebuilds them after a short wait.
 */
#include "audio/CarSoundControllerEngine.h"

#include "audio/CarAudio.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"

// A maximum rpm of zero or less keeps the current maxRPMLimit. Setting setUp_ releases the first
// build in UpdateManual.
void CarSoundControllerEngine::Setup(CarAudio* a, bool player, float rpmMax, float maxSpeed) {
    cA = a;
    isPlayer = player;
    if (rpmMax > 0.0f) maxRPMLimit = rpmMax;
    carMaxSpeed = maxSpeed;
    setUp_ = true;
}

// Makes a missing source, restarts a disabled one and leaves an enabled one playing, so repeated
// calls don't restart the clip. It fails only without a sound.
bool CarSoundControllerEngine::Create(Layer l) {
    if (!sound) return false;
    engine::AudioSource* s = source(l);
    if (!s) {
        s = AddLayerSource(l, ClipOf(*sound, l));
        s->outputAudioMixerGroup = cA ? cA->audioMixerGroup : nullptr;
        s->spatialBlend = 1.0f;
        s->minDistance = sound->distanceMin;
        s->maxDistance = sound->distanceMax;
        s->Play();
    } else if (!s->enabled()) {
        s->SetEnabled(true);
        s->Play();
    }
    if (isPlayer) s->dopplerLevel = 0.0f;
    return true;
}

void CarSoundControllerEngine::SwitchOff(Layer l) {
    engine::AudioSource* s = source(l);
    if (s && s->enabled()) {
        s->SetEnabled(false);
        s->Stop();
    }
}

void CarSoundControllerEngine::UpdateManual() {
    // A silenced engine (its object switched off) makes and changes nothing.
    if (!isActiveAndEnabled()) return;
    // Half the limit, such as 3500 of 7000 rpm, gives 0.5; rpm above the limit gives more than 1.
    const float x = maxRPMLimit > 0.0f ? engineCurrentRPM / maxRPMLimit : 0.0f;
    if (!built_ && setUp_) {
        built_ = true;
        BuildLayers(x, true, true);
    }
    // Ramps the pedal instead of jumping: at speed 5 and 0.02 s frames it moves 0.1 a frame, ten
    // frames for a full press.
    if (gasPedalValueSetting == GasPedalValue::Simulated)
        gasPedalValue = engine::Mathf::MoveTowards(gasPedalValue, gasPedalPressing ? 1.0f : 0.0f,
                                                   engine::Time::deltaTime() * gasPedalSimSpeed);
    StepLayers(x);
}

void CarSoundControllerEngine::OnEnable() {
    // Before the first build there is nothing to restore, and UpdateManual does that build itself.
    if (built_) StartCoroutine(RebuildAfterEnable());
}

void CarSoundControllerEngine::OnDisable() { DestroyAllSources(); }

engine::Task CarSoundControllerEngine::RebuildAfterEnable() {
    co_await engine::WaitForSeconds{0.15f};
    // An existing idle source means the layers were already built during the wait.
    if (!engineIdle.get()) BuildLayers(maxRPMLimit > 0.0f ? engineCurrentRPM / maxRPMLimit : 0.0f, true, true);
}

WRK_ENUM(EngineLayers::GasPedalValue) {
    e.Value("Simulated", EngineLayers::GasPedalValue::Simulated);
    e.Value("NotSimulated", EngineLayers::GasPedalValue::NotSimulated);
}

WRK_TYPE(CarSoundControllerEngine) {
    t.Field("masterVolume", &CarSoundControllerEngine::masterVolume)
        .Field("gasPedalValueSetting", &CarSoundControllerEngine::gasPedalValueSetting)
        .Field("gasPedalSimSpeed", &CarSoundControllerEngine::gasPedalSimSpeed)
        .Field("maxRPMLimit", &CarSoundControllerEngine::maxRPMLimit)
        .Field("pitchMultiplier", &CarSoundControllerEngine::pitchMultiplier)
        .Field("optimisationLevel", &CarSoundControllerEngine::optimisationLevel)
        .Field("sound", &CarSoundControllerEngine::sound);
}
