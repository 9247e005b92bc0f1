/*
 * Turns one frame of a car's state into volumes, pitches and clips for its sound sources.
 * UpdateManual obtains the state through the readCar function pointer, and UpdateWith spreads it
 * to the engine, turbo, brake, skid and rolling sounds in that order. The turbo takes revs and
 * throttle from the engine controller, not from the state, so the engine has to be fed first.
 * Setup must run before the first frame, because it gives the turbo its engine controller and
 * mixer group and starts the car sources.
 */
#include "audio/CarAudio.h"

#include <algorithm>

#include "audio/AudioManager.h"
#include "audio/CarEffects.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/Kyvo_WheelCollider.h"

using engine::Mathf;

namespace {

// An empty path means no sound and skips the resource lookup.
engine::AudioClipPtr ClipAt(const std::string& path) {
    return path.empty() ? nullptr : engine::Resources::Load<engine::AudioClip>(path);
}

// Switches off the whole object, not just the component. Null is accepted, so DisableAll can pass
// its references unchecked.
void Deactivate(engine::Component* c) {
    if (c) c->gameObject()->SetActive(false);
}

}  // namespace

// Static, so one reader serves every car. Replacing it changes where UpdateManual gets its state,
// and a null pointer makes UpdateManual skip the frame.
bool (*CarAudio::readCar)(CarAudio& self, CarState& out) = &CarAudio::ReadController;

bool CarAudio::ReadController(CarAudio& self, CarState& out) {
    if (!self.controller_) self.controller_ = self.GetComponentInParent<Kyvo_CarControllerV3>();
    const Kyvo_CarControllerV3* car = self.controller_.get();
    if (!car) return false;
    out.speed = car->speed;
    out.rawEngineRPM = car->rawEngineRPM;
    out.gasInput = car->gasInput;
    out.brakeInput = car->brakeInput;
    out.direction = car->direction;
    out.changingGear = car->changingGear;
    out.velocity = car->rigid ? car->rigid->velocity().magnitude() : 0.0f;
    out.turbo = car->engine.turbo;
    // The order must match CarState::wheels: BrakeVolume takes indices 0 and 1 as the front
    // wheels.
    const Kyvo_WheelCollider* wheels[4] = {car->FrontLeftWheelCollider.get(), car->FrontRightWheelCollider.get(),
                                           car->RearLeftWheelCollider.get(), car->RearRightWheelCollider.get()};
    for (std::size_t i = 0; i < 4; ++i) {
        WheelState& w = out.wheels[i];
        const Kyvo_WheelCollider* k = wheels[i];
        w.present = k != nullptr;
        // An absent wheel leaves the rest of its slot untouched, so readers must test present
        // before using the numbers.
        if (!k) continue;
        w.rpm = k->wheelCollider ? k->wheelCollider->rpm() : 0.0f;
        w.totalSlip = k->totalSlip;
        // Points into the controller's wheel without a copy, so a CarState must not outlive the
        // car it was read from.
        w.ground = &k->gT;
    }
    return true;
}

// --- gear shifts ---------------------------------------------------------------------------------------------

void CarSoundControllerShifting::Setup(CarAudio* a) {
    // A repeated set-up reuses the source and only refreshes its settings.
    if (!aS) aS = gameObject()->AddComponent<engine::AudioSource>();
    aS->playOnAwake = false;
    aS->outputAudioMixerGroup = a ? a->audioMixerGroup : nullptr;
}

void CarSoundControllerShifting::Play() {
    engine::AudioSource* s = aS.get();
    if (!s) return;
    const auto& clips = CarEffects::I()->gearShiftingClips;
    s->spatialBlend = 1.0f;
    s->volume = masterVolume;
    s->pitch = engine::Random::Range(0.69f, 1.69f);
    s->loop = false;
    if (clips.empty()) return;
    // The index relies on the upper bound being excluded: four clips give 0..3. The single source
    // is reused, so a quick second shift replaces the clip of the first.
    s->clip = clips[std::size_t(engine::Random::Range(0, int(clips.size())))];
    s->Play();
}

// --- turbo ---------------------------------------------------------------------------------------------------

void CarSoundControllerTurbo::OnStart() {
    started_ = true;
    MakeOneShot();
}

// The first enable comes before OnStart, which makes the source itself; started_ keeps that enable
// from starting a second creation. Later enables must replace what OnDisable destroyed.
void CarSoundControllerTurbo::OnEnable() {
    if (started_) StartCoroutine(MakeOneShotLater());
}

engine::Task CarSoundControllerTurbo::MakeOneShotLater() {
    co_await engine::WaitForSeconds{0.15f};
    // Tested after the wait, so no second source is added if one exists by then. Until this point
    // PlayBlowOff finds no source and stays silent.
    if (!oneShot) MakeOneShot();
}

// Removes the sources themselves. The references are emptied as well, because the other methods
// decide by an empty reference whether to create a source: OnEnable brings back the one-shot,
// UpdateManual the loops.
void CarSoundControllerTurbo::OnDisable() {
    for (auto* r : {&turboLoop, &maxTurboLoop, &oneShot}) {
        if (engine::AudioSource* s = r->get()) engine::Object::Destroy(s);
        r->reset();
    }
}

void CarSoundControllerTurbo::MakeOneShot() {
    CarSoundControllerEngine* e = res.get();
    auto* s = gameObject()->AddComponent<engine::AudioSource>();
    s->playOnAwake = false;
    s->spatialBlend = 1.0f;
    s->outputAudioMixerGroup = group;
    // Without an engine sound the source keeps its default distances but is still created, so
    // blow-offs can play.
    if (e && e->sound) {
        s->minDistance = e->sound->distanceMin;
        s->maxDistance = e->sound->distanceMax;
    }
    s->loop = false;
    oneShot = s;
}

engine::AudioSource* CarSoundControllerTurbo::MakeLoop(const engine::AudioClipPtr& clip, float x) {
    CarSoundControllerEngine* e = res.get();
    // On null the caller's reference stays empty, and UpdateManual tries again on the next frame
    // with the throttle held.
    if (!clip || !e || !e->sound) return nullptr;
    auto* s = gameObject()->AddComponent<engine::AudioSource>();
    s->playOnAwake = false;
    s->outputAudioMixerGroup = group;
    s->spatialBlend = e->sound->dopplerAmount;
    // Volume and pitch are set before Play, so the loop starts at the level of the current revs.
    // The maximum-revs loop depends on this: UpdateManual does not set them in the frame that
    // creates it.
    s->volume = chargerVolCurve.Evaluate(x) * masterVolume;
    s->pitch = chargerPitchCurve.Evaluate(x);
    s->minDistance = e->sound->distanceMin;
    s->maxDistance = e->sound->distanceMax;
    s->loop = true;
    s->clip = clip;
    s->Play();
    return s;
}

void CarSoundControllerTurbo::PlayBlowOff(float x) {
    engine::AudioSource* s = oneShot.get();
    if (!s) return;
    // The comparison is strict. With the default threshold of 0.8, a release at 6000 of 7000 rpm
    // (0.857) takes a long clip, while 5600 rpm (exactly 0.8) takes a short one.
    const auto& list = x > longShotTreshold ? longShotClips : shortShotClips;
    s->volume = oneShotVolCurve.Evaluate(x) * masterVolume;
    s->pitch = oneShotPitchCurve.Evaluate(x) * engine::Random::Range(0.85f, 1.2f);
    if (list.empty()) return;
    s->clip = list[std::size_t(engine::Random::Range(0, int(list.size())))];
    s->Play();
}

// While the throttle is held, one of two loops plays, chosen by the revs; on release both go and
// one blow-off sounds. Each branch drops the loop it does not use, so the two never stay on
// together.
void CarSoundControllerTurbo::UpdateManual() {
    CarSoundControllerEngine* e = res.get();
    if (!e) return;
    // The share of the rev limit drives the turbo curves. A limit of 0 gives 0 instead of a
    // division by zero; revs above the limit give more than 1, as nothing clamps the value here.
    const float x = e->maxRPMLimit > 0.0f ? e->engineCurrentRPM / e->maxRPMLimit : 0.0f;
    clipsValue = x;
    auto drop = [](engine::Ref<engine::AudioSource>& r) {
        if (engine::AudioSource* s = r.get()) engine::Object::Destroy(s);
        r.reset();
    };
    if (!e->gasPedalPressing) {
        drop(turboLoop);
        drop(maxTurboLoop);
        if (oneShotController == 1) {
            // Uses the revs of the frame in which the release is seen. Clearing the flag
            // afterwards keeps later frames with the pedal up silent.
            PlayBlowOff(x);
            oneShotController = 0;
        }
        return;
    }
    oneShotController = 1;
    if (!e->sound) return;
    // The engine sound's own curve decides the switch: below 0.5 the charging loop plays, from 0.5
    // upwards the maximum-revs loop.
    if (e->sound->maxVolCurve.Evaluate(x) < 0.5f) {
        if (!turboLoop) turboLoop = MakeLoop(turboLoopClip, x);
        if (engine::AudioSource* s = turboLoop.get()) {
            // Only this loop also follows the pedal value: a curve value of 0.8, master volume 1
            // and pedal value 0.5 give 0.4.
            s->volume = chargerVolCurve.Evaluate(x) * masterVolume * e->gasPedalValue;
            s->pitch = chargerPitchCurve.Evaluate(x);
        }
        drop(maxTurboLoop);
    } else {
        if (!maxTurboLoop) {
            maxTurboLoop = MakeLoop(maxRpmLoopClip, x);
        } else {
            maxTurboLoop->volume = chargerVolCurve.Evaluate(x) * masterVolume;
            maxTurboLoop->pitch = chargerPitchCurve.Evaluate(x);
        }
        drop(turboLoop);
    }
}

// --- the hub -------------------------------------------------------------------------------------------------

void CarAudio::Setup(bool isPlayer, float rpmMax, float maxSpeed) {
    AudioManager* am = AudioManager::I();
    // Chosen before anything else, since the shift controller, the turbo and the three car sources
    // all copy it below.
    audioMixerGroup = am ? (isPlayer ? am->audioGroupCar : am->audioGroupCarOpponent) : nullptr;
    if (CarSoundControllerShifting* s = shift.get()) s->Setup(this);
    if (CarSoundControllerEngine* e = engine.get()) e->Setup(this, isPlayer, rpmMax, maxSpeed);
    if (CarSoundControllerTurbo* t = turbo.get()) {
        // Without this reference the turbo's UpdateManual returns at once.
        t->res = engine.get();
        // The turbo loops and blow-offs go through the car's group too, so mutes and the effects level reach them.
        t->group = audioMixerGroup;
        if (!turboAudible) t->gameObject()->SetActive(false);
    }
    // The first ground type only supplies starting clips; Skid and Rolling swap in those of the
    // ground under the wheel.
    const GameSettings::GroundType* first =
        GameSettings::I() && !GameSettings::I()->groundTypes.empty() ? &GameSettings::I()->groundTypes.front() : nullptr;
    struct Init { engine::AudioSource* s; engine::AudioClipPtr clip; };
    const Init inits[] = {{srcBrake.get(), CarEffects::I()->brakeClip},
                          {srcSkid.get(), first ? ClipAt(first->skidSound) : nullptr},
                          {srcWheel.get(), first ? ClipAt(first->wheelSound) : nullptr}};
    for (const auto& i : inits) {
        if (!i.s) continue;
        i.s->outputAudioMixerGroup = audioMixerGroup;
        i.s->clip = i.clip;
        // A source that is switched off gets its group and clip but is not started.
        if (i.s->isActiveAndEnabled()) i.s->Play();
    }
    // Rolling changes only clip and pitch, so the noise keeps this volume.
    if (engine::AudioSource* w = srcWheel.get()) w->volume = 0.35f;
}

void CarAudio::Setup(bool isPlayer) {
    const Kyvo_CarControllerV3* car = GetComponentInParent<Kyvo_CarControllerV3>();
    // A stored limit of zero or less counts as missing, so the engine sound is given a positive
    // one.
    const float rpmMax = car && car->engine.rpmMax > 0 ? float(car->engine.rpmMax) : 7000.0f;
    Setup(isPlayer, rpmMax, car ? car->maxSpeed : 0.0f);
}

void CarAudio::SetEngineSound(const std::string& sound) {
    CarSoundControllerEngine* e = engine.get();
    if (!e || sound.empty()) return;
    // The sound is replaced only after a successful load, so a path that yields nothing does not
    // silence the engine.
    if (auto s = engine::Resources::Load<EngineSound>(sound)) e->sound = std::move(s);
}

void CarAudio::UpdateManual() {
    if (disabled || !readCar) return;
    CarState state;
    // When no state can be read, nothing is written and the sources keep the values of the last
    // frame.
    if (readCar(*this, state)) UpdateWith(state);
}

float CarAudio::BrakeVolume(const CarState& car) {
    if (car.direction != 1) return 0.0f;
    // The front left wheel stands for the car, the front right one steps in when it is absent, and
    // the rear wheels are not consulted.
    const WheelState* w = car.wheels[0].present ? &car.wheels[0] : (car.wheels[1].present ? &car.wheels[1] : nullptr);
    if (!w) return 0.0f;
    // Full brake at 25 rpm gives 0.1 × 1 × 0.5 = 0.05; from 50 rpm on the volume tops out at 0.1.
    // A wheel turning backwards has negative rpm, which clamps to silence.
    return 0.1f * Mathf::Clamp01(car.brakeInput) * Mathf::Clamp01(w->rpm / 50.0f);
}

int CarAudio::MostSlippingWheel(const CarState& car) {
    int best = -1;
    for (int i = 0; i < 4; ++i) {
        if (!car.wheels[std::size_t(i)].present) continue;
        // Slips of 0.1, 0.4, 0.4 and 0.2 return index 1.
        if (best < 0 || car.wheels[std::size_t(i)].totalSlip > car.wheels[std::size_t(best)].totalSlip) best = i;
    }
    return best;
}

// May return null when there are no ground types at all, so callers must check. The index may be
// -1, which goes straight to the fallback.
const GameSettings::GroundType* CarAudio::GroundOf(const CarState& car, int wheel) const {
    if (wheel >= 0 && car.wheels[std::size_t(wheel)].ground) return car.wheels[std::size_t(wheel)].ground;
    GameSettings* gs = GameSettings::I();
    return gs && !gs->groundTypes.empty() ? &gs->groundTypes.front() : nullptr;
}

void CarAudio::UpdateWith(const CarState& car) {
    // Tested again here because callers may come in directly, without UpdateManual.
    if (disabled) return;
    if (CarSoundControllerEngine* e = engine.get()) {
        e->carCurrentSpeed = car.speed;
        e->engineCurrentRPM = car.rawEngineRPM;
        // Reverse throttle is negative input: with the default sensitivity of 0.01, an input of
        // -0.5 counts as pressed in direction -1 but not in direction 1.
        bool pressing = car.gasInput >= gasPedalSensity || (car.direction == -1 && car.gasInput <= -gasPedalSensity);
        // A gear change counts as a released throttle. For a turbo engine under throttle it
        // therefore also sets off the blow-off.
        if (car.changingGear) pressing = false;
        e->gasPedalPressing = pressing;
        e->isReversing = car.direction == -1;
        e->UpdateManual();
    }
    if (car.turbo)
        if (CarSoundControllerTurbo* t = turbo.get()) t->UpdateManual();
    if (engine::AudioSource* b = srcBrake.get()) b->volume = BrakeVolume(car);
    const int wheel = MostSlippingWheel(car);
    // Runs even with wheel -1, so that a skid can fade out. Rolling needs a wheel and otherwise
    // keeps its clip and pitch.
    Skid(car, wheel);
    if (wheel >= 0) Rolling(car, wheel);
}

const engine::AudioClipPtr& CarAudio::ClipOfPath::Get(const std::string& p) {
    // A null result is remembered too, so a path without a clip is not looked up every frame.
    if (!known || p != path) {
        path = p;
        clip = ClipAt(p);
        known = true;
    }
    return clip;
}

void CarAudio::Skid(const CarState& car, int wheel) {
    engine::AudioSource* s = srcSkid.get();
    if (!s) return;
    const float dt = engine::Time::deltaTime();
    const float slip = wheel >= 0 ? car.wheels[std::size_t(wheel)].totalSlip : 0.0f;
    if (wheel >= 0 && slip > 0.25f) {
        const GameSettings::GroundType* g = GroundOf(car, wheel);
        engine::AudioClipPtr clip = g ? skidClip_.Get(g->skidSound) : nullptr;
        if (clip && clip != s->clip) s->clip = clip;
        // Started only when silent, so a skid in progress is not restarted each frame.
        if (!s->isPlaying()) s->Play();
        if (car.velocity > 1.0f) {
            // Closes the fraction dt × 5 of the gap per frame, 10 % at 0.02 s. A slip of 0.75 aims
            // at volume 0.5, where the pitch below comes to 0.9: the louder the skid, the deeper
            // it sounds.
            s->volume = Mathf::Lerp(s->volume, Mathf::Clamp01(slip - 0.25f), dt * 5.0f);
            s->pitch = Mathf::Lerp(1.0f, 0.8f, s->volume);
        } else {
            // Wheels that spin while the body hardly moves fade out, but the source keeps running
            // and can swell again at once.
            s->volume = Mathf::Lerp(s->volume, 0.0f, dt * 5.0f);
        }
    } else {
        // Also with no wheel left: the skid fades out.
        s->volume = Mathf::Lerp(s->volume, 0.0f, dt * 5.0f);
        // The fade shrinks by a fraction each frame and only creeps towards 0, so 0.05 counts as
        // silent. At 0.02 s per frame, a skid at 0.5 stops after 22 frames.
        if (s->volume <= 0.05f && s->isPlaying()) s->Stop();
    }
}

void CarAudio::Rolling(const CarState& car, int wheel) {
    engine::AudioSource* s = srcWheel.get();
    if (!s) return;
    const GameSettings::GroundType* g = GroundOf(car, wheel);
    engine::AudioClipPtr clip = g ? wheelClip_.Get(g->wheelSound) : nullptr;
    // Playback restarts only on a change of clip. Ground without a clip leaves the previous noise
    // running.
    if (clip && clip != s->clip) {
        s->clip = clip;
        s->Play();
    }
    // The target is 0.5 at 5 m/s and stays at 1.2 from 12 m/s on. The pitch moves by at most 5 per
    // second, 0.1 in a frame of 0.02 s, so a sudden change of speed does not make it jump.
    s->pitch = Mathf::MoveTowards(s->pitch, Mathf::Clamp(car.velocity / 10.0f, 0.0f, 1.2f), engine::Time::deltaTime() * 5.0f);
}

void CarAudio::PlayShiftSound() {
    if (CarSoundControllerShifting* s = shift.get()) s->Play();
}

void CarAudio::Destroy() {
    // The common parent of the three car sources goes with everything under it; the engine, shift and turbo
    // objects go too, so a wreck makes no sound.
    if (engine::AudioSource* s = srcBrake.get()) {
        engine::Transform* parent = s->transform()->parent();
        engine::Object::Destroy(parent ? parent->gameObject() : s->gameObject());
    }
    // The casts give the three controllers a common type for one loop. One that sits on the hub's
    // own object is passed over, since destroying that object would take more than the sounds with
    // it.
    for (engine::Component* c : {static_cast<engine::Component*>(engine.get()), static_cast<engine::Component*>(shift.get()),
                                 static_cast<engine::Component*>(turbo.get())})
        if (c && c->gameObject() != gameObject()) engine::Object::Destroy(c->gameObject());
    engine::Object::Destroy(this);
}

void CarAudio::DisableAll() {
    // Stops UpdateManual and UpdateWith, so later frames leave the switched-off sources alone.
    disabled = true;
    Deactivate(engine.get());
    Deactivate(shift.get());
    Deactivate(turbo.get());
    Deactivate(srcBrake.get());
    Deactivate(srcSkid.get());
    Deactivate(srcWheel.get());
}

// Leaves disabled as it is, so the other sounds go on being updated.
void CarAudio::ReplayDestroy() { Deactivate(srcBrake.get()); }

WRK_TYPE(CarSoundControllerShifting) { t.Field("masterVolume", &CarSoundControllerShifting::masterVolume); }
// Registers the tuning values and clips only. The engine reference, the group and the live sources
// are left out, as Setup and the methods above fill them while running.
WRK_TYPE(CarSoundControllerTurbo) {
    t.Field("masterVolume", &CarSoundControllerTurbo::masterVolume)
        .Field("turboLoopClip", &CarSoundControllerTurbo::turboLoopClip)
        .Field("maxRpmLoopClip", &CarSoundControllerTurbo::maxRpmLoopClip)
        .Field("chargerVolCurve", &CarSoundControllerTurbo::chargerVolCurve)
        .Field("chargerPitchCurve", &CarSoundControllerTurbo::chargerPitchCurve)
        .Field("longShotTreshold", &CarSoundControllerTurbo::longShotTreshold)
        .Field("longShotClips", &CarSoundControllerTurbo::longShotClips)
        .Field("shortShotClips", &CarSoundControllerTurbo::shortShotClips)
        .Field("oneShotVolCurve", &CarSoundControllerTurbo::oneShotVolCurve)
        .Field("oneShotPitchCurve", &CarSoundControllerTurbo::oneShotPitchCurve);
}
// The mixer group and the disabled flag are not registered: Setup and DisableAll write them.
WRK_TYPE(CarAudio) {
    t.Field("engine", &CarAudio::engine)
        .Field("shift", &CarAudio::shift)
        .Field("turbo", &CarAudio::turbo)
        .Field("srcBrake", &CarAudio::srcBrake)
        .Field("srcSkid", &CarAudio::srcSkid)
        .Field("srcWheel", &CarAudio::srcWheel)
        .Field("gasPedalSensity", &CarAudio::gasPedalSensity)
        .Field("turboAudible", &CarAudio::turboAudible);
}
WRK_TYPE(EngineSound) {
    t.Field("dopplerAmount", &EngineSound::dopplerAmount)
        .Field("distanceMin", &EngineSound::distanceMin)
        .Field("distanceMax", &EngineSound::distanceMax)
        .Field("startup", &EngineSound::startup)
        .Field("clipIdle", &EngineSound::clipIdle)
        .Field("idleVolCurve", &EngineSound::idleVolCurve)
        .Field("idlePitchCurve", &EngineSound::idlePitchCurve)
        .Field("clipLowOff", &EngineSound::clipLowOff)
        .Field("clipLowOn", &EngineSound::clipLowOn)
        .Field("lowVolCurve", &EngineSound::lowVolCurve)
        .Field("lowPitchCurve", &EngineSound::lowPitchCurve)
        .Field("clipMedOff", &EngineSound::clipMedOff)
        .Field("clipMedOn", &EngineSound::clipMedOn)
        .Field("medVolCurve", &EngineSound::medVolCurve)
        .Field("medPitchCurve", &EngineSound::medPitchCurve)
        .Field("clipHighOff", &EngineSound::clipHighOff)
        .Field("clipHighOn", &EngineSound::clipHighOn)
        .Field("highVolCurve", &EngineSound::highVolCurve)
        .Field("highPitchCurve", &EngineSound::highPitchCurve)
        .Field("clipMax", &EngineSound::clipMax)
        .Field("maxVolCurve", &EngineSound::maxVolCurve)
        .Field("clipReverse", &EngineSound::clipReverse)
        .Field("reverseVolCurve", &EngineSound::reverseVolCurve)
        .Field("reversePitchCurve", &EngineSound::reversePitchCurve);
}
