#pragma once
// CarAudio: the sound hub of one car. Set up once at the end of the car's start-up, then driven once a frame by
// the vehicle controller (or the networked car): it feeds the layered engine sound, drives the turbo for turbo
// engines, and plays the brake squeal, the tyre skid and the rolling noise by the ground under the wheels; the
// gear-shift sound plays on request. Crash sounds are not played here (the collision pass places them through
// AudioManager::CreateOneShotSound).
//
// What the hub reads of its car each frame is a CarAudio::CarState; UpdateManual() fills it from the vehicle
// controller, UpdateWith(state) runs the frame on a given one (tests and callers without a controller).
#include <array>
#include <string>

#include "audio/CarSoundControllerEngine.h"
#include "core/GameSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "vehicle/VehicleHooks.h"

class CarSoundControllerShifting : public engine::Behaviour {
public:
    float masterVolume = 0.6f;
    engine::Ref<engine::AudioSource> aS;
    // Adds the source, routed to the hub's group.
    void Setup(CarAudio* a);
    // Spatial blend 1, volume masterVolume, pitch uniformly random 0.69..1.69, no loop, a random gear-shift clip.
    void Play();
};

class CarSoundControllerTurbo : public engine::Behaviour {
public:
    engine::Ref<CarSoundControllerEngine> res;
    float clipsValue = 0.0f;
    float masterVolume = 1.0f;
    engine::AudioClipPtr turboLoopClip, maxRpmLoopClip;
    engine::AnimationCurve chargerVolCurve, chargerPitchCurve;
    float longShotTreshold = 0.8f;
    std::vector<engine::AudioClipPtr> longShotClips, shortShotClips;
    engine::AnimationCurve oneShotVolCurve, oneShotPitchCurve;
    engine::Ref<engine::AudioSource> turboLoop, maxTurboLoop, oneShot;
    int oneShotController = 0;  // 1 while the throttle is held, so that its release plays one blow-off
    engine::AudioMixerGroupPtr group;  // the hub's group

    void UpdateManual();
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Task MakeOneShotLater();
    void MakeOneShot();
    engine::AudioSource* MakeLoop(const engine::AudioClipPtr& clip, float x);
    void PlayBlowOff(float x);
    bool started_ = false;
};

class CarAudio : public CarAudioBase {
public:
    // One wheel as the car sounds read it.
    struct WheelState {
        bool present = false;
        float rpm = 0.0f;
        float totalSlip = 0.0f;
        const GameSettings::GroundType* ground = nullptr;  // none: the first ground type
    };
    // The car's state for one frame.
    struct CarState {
        float speed = 0.0f;          // km/h
        float rawEngineRPM = 0.0f;
        float gasInput = 0.0f;
        float brakeInput = 0.0f;
        int direction = 1;           // 1 forward, -1 reverse, 0 standing
        bool changingGear = false;
        float velocity = 0.0f;       // m/s, magnitude of the body's velocity
        bool turbo = false;          // the engine has a turbo
        std::array<WheelState, 4> wheels;  // FL, FR, RL, RR
    };

    engine::Ref<CarSoundControllerEngine> engine;
    engine::Ref<CarSoundControllerShifting> shift;
    engine::Ref<CarSoundControllerTurbo> turbo;
    engine::Ref<engine::AudioSource> srcBrake, srcSkid, srcWheel;
    engine::AudioMixerGroupPtr audioMixerGroup;
    bool disabled = false;
    float gasPedalSensity = 0.01f;
    bool releaseGasPedalAtShifting = true;  // held: the throttle always counts as released while shifting
    // Whether the turbo's object is switched on at set-up (turbo engines are heard).
    bool turboAudible = true;

    // Set-up: the group by isPlayer, the shift and engine sounds, the three car sources and their first clips.
    void Setup(bool isPlayer, float rpmMax, float maxSpeed);
    // The controller's set-up: the rev range and top speed come from the car's controller (7000 rpm and no top
    // speed without one).
    void Setup(bool isPlayer) override;
    // One frame from the vehicle controller.
    void UpdateManual() override;
    // The engine sound controller takes the EngineSound at this resource path (none: it keeps its sound).
    void SetEngineSound(const std::string& sound) override;
    // One frame on a given state (skipped while disabled).
    void UpdateWith(const CarState& car);
    void PlayShiftSound() override;
    // The car is wrecked: its sound objects go, engine, shift and turbo included, and this component.
    void Destroy() override;
    // A showroom car: silent for good.
    void DisableAll();
    // Prepared for replay: the brake squeal object is switched off.
    void ReplayDestroy();

    // Fills the state from the car's vehicle controller; false when there is none (the frame is skipped).
    // By default ReadController: the Kyvo_CarControllerV3 on the hub's object or above it.
    static bool (*readCar)(CarAudio& self, CarState& out);
    static bool ReadController(CarAudio& self, CarState& out);

    // Kernels of the frame, apart from the engine objects.
    // The brake squeal volume (0 unless driving forward).
    static float BrakeVolume(const CarState& car);
    // The wheel with the largest total slip among the present ones (the first wins a tie); -1 with none.
    static int MostSlippingWheel(const CarState& car);

private:
    engine::Ref<Kyvo_CarControllerV3> controller_;  // the controller ReadController found; searched again once gone
    void Skid(const CarState& car, int wheel);
    void Rolling(const CarState& car, int wheel);
    const GameSettings::GroundType* GroundOf(const CarState& car, int wheel) const;
    // The clip of the ground's sound path asked last (a resource lookup only when the path changes).
    struct ClipOfPath {
        std::string path;
        engine::AudioClipPtr clip;
        bool known = false;
        const engine::AudioClipPtr& Get(const std::string& p);
    };
    ClipOfPath skidClip_, wheelClip_;
};
