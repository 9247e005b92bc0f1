#pragma once
// EngineSoundController: the self-driven engine sound a car template can carry instead of the hub-driven one. The
// same nine layers and rules as CarSoundControllerEngine, but it reads its car itself every frame, destroys
// layers instead of disabling them, has switches for the rev limiter and the reverse layer, and can add a reverb
// zone. Its layers play through the car's mixer group (the player's or the opponents'), so the pause and
// scene-change mutes and the effects level reach them.
#include "audio/EngineLayers.h"
#include "platform/audio/AudioReverbZone.h"
#include "platform/engine/Coroutine.h"

class EngineSoundController : public EngineLayers {
public:
    enum class ReleaseGasPedal { True = 0, False = 1 };
    using ReverbZone = engine::AudioReverbPreset;  // Off 0, Generic 1 .. Psychotic 26

    // What the controller reads of its car each frame.
    struct CarState {
        float engineRPM = 0.0f;
        float rpmMax = 7000.0f;
        float speed = 0.0f;
        bool changingGear = false;
        float gasInput = 0.0f;
        int direction = 1;
        bool isPlayer = false;
    };

    float gasPedalSensity = 0.01f;
    ReleaseGasPedal releaseGasPedalAtShifting = ReleaseGasPedal::True;
    float dopplerAmount = 0.8f;  // spatial blend of every layer
    ReverbZone reverbZoneSetting = ReverbZone::Off;
    ReverbZone reverbZoneControll = ReverbZone::Off;
    float minDistance = 1.0f, maxDistance = 100.0f;
    bool useRPMLimit = true;
    bool enableReverseGear = true;
    float carCurrentSpeed = 0.0f, carMaxSpeed = 0.0f;
    bool isShifting = false;
    bool isPlayer = false;

    EngineSoundController() { masterVolume = 1.0f; }

    // One frame on a given state (the per-frame hook reads it through readCar).
    void Step(const CarState& car);
    static bool (*readCar)(EngineSoundController& self, CarState& out);

    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    bool Create(Layer l) override;
    void SwitchOff(Layer l) override;

private:
    void ApplyReverbZone();
    void InitialBuild();
    engine::Task BuildAfterEnable();
    float rpmMax_ = 7000.0f;
    bool started_ = false;
};
