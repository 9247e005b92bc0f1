/*
 * Drives the layered engine sound from a car state fetched every frame through the readCar hook.
 * Step turns that state into pedal, reverse and limiter flags and then lets StepLayers create,
 * adjust or destroy the sources; OnLateUpdate afterwards clears layers whose switch is off and
 * follows changes of the reverb setting. Disabling the component destroys its sources and reverb
 * zone, and enabling it again rebuilds them after a short wait.
 */
#include "audio/EngineSoundController.h"

#include "audio/AudioManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"

// One hook serves all controllers. While it is null, or when it returns false, no step runs and
// the layers keep their last values.
bool (*EngineSoundController::readCar)(EngineSoundController& self, CarState& out) = nullptr;

// Refuses when the slot still holds a source, because AddLayerSource would overwrite the reference
// and leave the old loop playing with no owner. A layer without a clip also yields false, so it is
// simply never made.
bool EngineSoundController::Create(Layer l) {
    if (!sound || source(l)) return false;
    const engine::AudioClipPtr& clip = ClipOf(*sound, l);
    if (!clip) return false;
    engine::AudioSource* s = AddLayerSource(l, clip);
    s->spatialBlend = dopplerAmount;
    s->minDistance = minDistance;
    s->maxDistance = maxDistance;
    // The mixer group is picked before Play so the first sound already passes through it. Step
    // copies isPlayer before it runs the layers for the same reason.
    if (AudioManager* am = AudioManager::I()) s->outputAudioMixerGroup = isPlayer ? am->audioGroupCar : am->audioGroupCarOpponent;
    s->Play();
    return true;
}

// Clearing the reference along with the destruction lets Create fill the slot again in the same
// frame. The list repeats the Layer order and must change with the enum; an empty slot is
// accepted.
void EngineSoundController::SwitchOff(Layer l) {
    auto* refs = std::array<engine::Ref<engine::AudioSource>*, kLayerCount>{&engineIdle, &lowOff, &lowOn, &medOff, &medOn,
                                                                          &highOff, &highOn, &maxRPM, &reversing}[l];
    if (engine::AudioSource* s = refs->get()) engine::Object::Destroy(s);
    refs->reset();
}

void EngineSoundController::Step(const CarState& car) {
    engineCurrentRPM = car.engineRPM;
    carCurrentSpeed = car.speed;
    isShifting = car.changingGear;
    isPlayer = car.isPlayer;
    // A maximum of zero or less is ignored and the last good one kept, so the division for x below
    // never has a zero divisor. At 3500 of 7000 rpm x is 0.5.
    rpmMax_ = car.rpmMax > 0.0f ? car.rpmMax : rpmMax_;
    const float s = gasPedalSensity, a = car.gasInput;
    // ReleaseGasPedal::True has the value 0, so the setting has to be compared by name and cannot
    // be read as a bool.
    const bool releaseWhileShifting = releaseGasPedalAtShifting == ReleaseGasPedal::True;
    if (a >= s) gasPedalPressing = !(releaseWhileShifting && isShifting);
    else if (a > -s && a < s) gasPedalPressing = false;
    if (car.direction == -1) {
        if (enableReverseGear) isReversing = true;
        // In reverse, negative input drives the car and therefore counts as pedal: −0.5 is below
        // −0.01, so the pedal is pressed unless a gear change releases it.
        if (a <= -s) gasPedalPressing = !(releaseWhileShifting && isShifting);
    } else {
        isReversing = false;
    }
    if (!enableReverseGear) isReversing = false;
    const float x = engineCurrentRPM / rpmMax_;
    // The pedal covers a share of the remaining distance each frame: at 0.02 s and speed 5.5 that
    // is 0.11, so a released pedal goes from 1 to 0.89 and then to about 0.79. With NotSimulated
    // the value is left as it was set from outside.
    if (gasPedalValueSetting == GasPedalValue::Simulated)
        gasPedalValue = engine::Mathf::Lerp(gasPedalValue, gasPedalPressing ? 1.0f : 0.0f,
                                            engine::Time::deltaTime() * gasPedalSimSpeed);
    // A sound without a reverse clip turns the switch off for good on this controller. It has to
    // happen before reverseAllowed_ is copied, or StepLayers would still try the layer this frame.
    if (enableReverseGear && sound && !sound->clipReverse) {
        isReversing = false;
        enableReverseGear = false;
    }
    limiterAllowed_ = useRPMLimit;
    reverseAllowed_ = enableReverseGear;
    StepLayers(x);
}

void EngineSoundController::OnUpdate() {
    if (!readCar) return;
    CarState car;
    if (readCar(*this, car)) Step(car);
}

void EngineSoundController::OnLateUpdate() {
    // StepLayers returns before the reverse layer when it is not allowed, so a source left from
    // earlier is removed here.
    if (!enableReverseGear) SwitchOff(Reverse);
    // The rev limiter is made here only when it would be heard: made unheard, the next layer step would destroy
    // it again, a new source every frame.
    if (useRPMLimit) {
        if (!maxRPM.get() && Audible(MaxRpm)) Create(MaxRpm);
    } else {
        SwitchOff(MaxRpm);
    }
    if (reverbZoneSetting != reverbZoneControll) ApplyReverbZone();
}

// Brings the zone component in line with the setting and records the setting as applied, which
// stops OnLateUpdate from calling this every frame.
void EngineSoundController::ApplyReverbZone() {
    auto* zone = GetComponent<engine::AudioReverbZone>();
    if (reverbZoneSetting == ReverbZone::Off) {
        if (zone) engine::Object::Destroy(zone);
    } else {
        if (!zone) zone = gameObject()->AddComponent<engine::AudioReverbZone>();
        if (zone->reverbPreset != reverbZoneSetting) zone->reverbPreset = reverbZoneSetting;
    }
    reverbZoneControll = reverbZoneSetting;
}

void EngineSoundController::InitialBuild() {
    BuildLayers(engineCurrentRPM / rpmMax_, useRPMLimit, enableReverseGear);
    reverbZoneControll = reverbZoneSetting;
    ApplyReverbZone();
}

void EngineSoundController::OnStart() {
    started_ = true;
    InitialBuild();
}

// The zone is applied directly, since OnDisable destroyed it while reverbZoneControll still equals
// the setting and a comparison would see no change. started_ keeps the first enable from building
// layers that OnStart is about to build.
void EngineSoundController::OnEnable() {
    ApplyReverbZone();
    if (started_) StartCoroutine(BuildAfterEnable());
}

engine::Task EngineSoundController::BuildAfterEnable() {
    co_await engine::WaitForSeconds{0.15f};
    // Steps may have rebuilt layers during the wait; an existing idle source is taken as the sign
    // of that.
    if (!engineIdle.get()) InitialBuild();
}

void EngineSoundController::OnDisable() {
    for (int l = 0; l < kLayerCount; ++l) {
        if (l == MaxRpm && !useRPMLimit) continue;
        if (l == Reverse && !enableReverseGear) continue;
        SwitchOff(Layer(l));
    }
    if (auto* zone = GetComponent<engine::AudioReverbZone>()) engine::Object::Destroy(zone);
}

WRK_ENUM(EngineSoundController::ReleaseGasPedal) {
    e.Value("True", EngineSoundController::ReleaseGasPedal::True);
    e.Value("False", EngineSoundController::ReleaseGasPedal::False);
}
// Only settings are registered; values that Step works out, such as isShifting or the current rpm,
// are left out.
WRK_TYPE(EngineSoundController) {
    t.Field("masterVolume", &EngineSoundController::masterVolume)
        .Field("gasPedalValueSetting", &EngineSoundController::gasPedalValueSetting)
        .Field("gasPedalSensity", &EngineSoundController::gasPedalSensity)
        .Field("releaseGasPedalAtShifting", &EngineSoundController::releaseGasPedalAtShifting)
        .Field("gasPedalSimSpeed", &EngineSoundController::gasPedalSimSpeed)
        .Field("dopplerAmount", &EngineSoundController::dopplerAmount)
        .Field("pitchMultiplier", &EngineSoundController::pitchMultiplier)
        .Field("reverbZoneSetting", &EngineSoundController::reverbZoneSetting)
        .Field("optimisationLevel", &EngineSoundController::optimisationLevel)
        .Field("minDistance", &EngineSoundController::minDistance)
        .Field("maxDistance", &EngineSoundController::maxDistance)
        .Field("useRPMLimit", &EngineSoundController::useRPMLimit)
        .Field("enableReverseGear", &EngineSoundController::enableReverseGear)
        .Field("sound", &EngineSoundController::sound);
}
