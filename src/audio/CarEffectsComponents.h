#pragma once
// Small effect components: the exhaust smoke and backfire/boost flames with their light, the police siren and
// its HUD toggle, and the snow of snowy maps.
#include <vector>

#include "audio/ParticleManager.h"
#include "platform/engine/Component.h"
#include "platform/render/Light.h"
#include "vehicle/VehicleHooks.h"

// Kyvo_Exhaust: exhaust smoke (id 0) and flame (id 1) records per exhaust point, and a flickering light.
class Kyvo_Exhaust : public ExhaustBase {
public:
    // What the exhaust reads of its car each frame.
    struct CarState {
        bool engineRunning = false;
        float engineRPM = 0.0f;
        float rpmMax = 7000.0f;
        float throttle = 0.0f;      // the effective throttle 0..1
        bool boosting = false;
        float speed = 0.0f;         // km/h
        engine::Vector3 velocity;   // m/s
    };

    engine::Ref<engine::Light> flameLight;
    float flameTime = 0.0f;
    engine::Color flameColor{1, 0, 0, 1};
    engine::Color boostFlameColor{0, 0, 1, 1};
    std::vector<engine::Ref<engine::Transform>> exhaustParticleSpawns;
    std::vector<ParticleManager::Record> psE, psF;
    bool turnOffLight = false;

    // Set-up: the records, the light at intensity 0 (removed at Low quality).
    void Setup();
    // One frame from the vehicle controller.
    void UpdateManual() override;
    void UpdateWith(const CarState& car);
    // The car is wrecked: records unregistered, the component removed.
    void Destroy() override;

    // Fills the state from the car's vehicle controller; by default ReadController (the Kyvo_CarControllerV3 on
    // the exhaust's object or above it).
    static bool (*readCar)(Kyvo_Exhaust& self, CarState& out);
    static bool ReadController(Kyvo_Exhaust& self, CarState& out);

    void OnStart() override;
    void OnDestroyed() override;

private:
    bool setUp_ = false;
    engine::Ref<Kyvo_CarControllerV3> controller_;  // the controller ReadController found; searched again once gone
};

// PoliceSiren: the flashing light bar of a police roof attachment.
class PoliceSiren : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> sirenGo;
    std::vector<engine::Ref<ParticleSpawner>> ps;
    void Toggle();
    void OnCreate() override;
};

// UISirenToggle: the HUD's police button.
class UISirenToggle : public engine::Behaviour {
public:
    engine::Ref<PoliceSiren> siren;
    void ToggleSiren();
};

// SnowManager and SnowZone: falling snow over placed zones, with their own emitter loop.
class SnowManager : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;
    std::vector<ParticleManager::Record> customParticleSystems;
    engine::Ref<engine::GameObject> snow;  // off at UltraLow
    engine::Ref<engine::GameObject> fog;   // off at Low and UltraLow
    int cur = 0;

    static SnowManager* I();
    ParticleManager::Record AddCustomPS(int id, bool active, float rate, float lifetime, const engine::Color& color,
                                        const engine::Vector2& size, float speed);
    ParticleManager::Record ChangeTo(const ParticleManager::Record& ps, int id);
    void RemoveCustomPS(const ParticleManager::Record& ps);
    engine::ParticleSystem* SystemFor(int id) const;

    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
};

// SnowFog: the distance fog of a snowy map, on while its object is active (the SnowManager's `fog`).
class SnowFog : public engine::Behaviour {
public:
    engine::Color fogColor{0.78f, 0.82f, 0.88f, 1.0f};
    float fogDensity = 0.008f;
    void OnEnable() override;
    void OnDisable() override;
};

class SnowZone : public engine::Behaviour {
public:
    int particleIndex = 0;
    float particleRateMultiplier = 1.0f;
    ParticleManager::Record psS;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;
};
