#pragma once
// CarSoundControllerEngine: the layered engine sound of one car, on a child object of its sound hub CarAudio,
// which writes the inputs (engineCurrentRPM, carCurrentSpeed, gasPedalPressing, isReversing) and calls
// UpdateManual once a frame. Layers play through the hub's mixer group, fully positional, with the EngineSound's
// distances; the player's own engine has no doppler shift. Switched-off layers are disabled and reused; when the
// object is disabled all nine sources go, and 0.15 s after it is enabled again they are built anew.
//
// The initial build waits for Setup (the hub sets up at the end of the car's start-up, which may come after this
// component's first frame), so the first layers already use the hub's group and the engine's rpm range.
#include "audio/EngineLayers.h"
#include "platform/engine/Coroutine.h"

class CarAudio;

class CarSoundControllerEngine : public EngineLayers {
public:
    float maxRPMLimit = 7000.0f;  // rpm that maps to x = 1
    float carCurrentSpeed = 0.0f;  // km/h (held)
    float carMaxSpeed = 0.0f;      // km/h (held)
    engine::Ref<CarAudio> cA;
    bool isPlayer = false;

    // Stores the hub, the engine's maximum rpm, the car's top speed and whether it is the player's car.
    void Setup(CarAudio* a, bool player, float rpmMax, float maxSpeed);
    void UpdateManual();

    void CreateIdle() { Create(Idle); }
    void CreateLowOn() { Create(LowOn); }
    void CreateLowOff() { Create(LowOff); }
    void CreateMedOn() { Create(MedOn); }
    void CreateMedOff() { Create(MedOff); }
    void CreateHighOn() { Create(HighOn); }
    void CreateHighOff() { Create(HighOff); }
    void CreateRPMLimit() { Create(MaxRpm); }
    void CreateReverse() { Create(Reverse); }
    void DestroyIdle() { SwitchOff(Idle); }
    void DestroyLowOn() { SwitchOff(LowOn); }
    void DestroyLowOff() { SwitchOff(LowOff); }
    void DestroyMedOn() { SwitchOff(MedOn); }
    void DestroyMedOff() { SwitchOff(MedOff); }
    void DestroyHighOn() { SwitchOff(HighOn); }
    void DestroyHighOff() { SwitchOff(HighOff); }
    void DestroyMaxRPM() { SwitchOff(MaxRpm); }
    void DestroyReversing() { SwitchOff(Reverse); }

    void OnEnable() override;
    void OnDisable() override;

protected:
    bool Create(Layer l) override;
    void SwitchOff(Layer l) override;

private:
    engine::Task RebuildAfterEnable();
    bool setUp_ = false;
    bool built_ = false;
};
