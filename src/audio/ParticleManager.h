#pragma once
// ParticleManager: the shared particle emission of a scene. A car part does not own a particle system: it holds
// an emitter record (ParticleSystemCustom) of an emitter id, moves it every frame, and the manager emits single
// particles from the shared system of that id after the frame's updates. Ids: exhaust 0, exhaust flame 1, tyre
// smoke 2, wreck smoke 3, wreck fire 4 (a ground type's skidParticlesIndex may name further shared systems).
//
// The manual systems keep individually placed long-lived particles glued to moving objects (siren flashes).
// Nothing is emitted in the main menu or at the UltraLow quality; once the quality was seen at UltraLow in a
// scene, emission stays off for the rest of it.
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/render/ParticleSystem.h"
#include "vehicle/VehicleHooks.h"

// The manager is also the cars' particle service: a service record (ParticleEmitterRecord) is backed by one of
// the manager's own records, which takes the service record's switch, position and velocity at each emitter pass.
class ParticleManager : public engine::Behaviour, public ParticleService {
public:
    static constexpr int IDEXHAUST = 0;
    static constexpr int IDEXHAUSTFLAME = 1;
    static constexpr int IDSKID = 2;
    static constexpr int IDSMOKE = 3;
    static constexpr int IDFIRE = 4;

    // One emitter record.
    struct ParticleSystemCustom {
        int psId = 0;
        bool enabled = false;
        engine::Vector3 pos;
        engine::Vector3 vel;
        float lifetime = 1.0f;
        float particlesPS = 0.0f;
        float lastSpawn = 0.0f;
        engine::Color startColor{1, 1, 1, 1};
        engine::Vector2 startSize{1, 1};  // x minimum, y maximum
        float startSpeed = 0.0f;
        engine::Particle particle;        // spare
    };
    using Record = std::shared_ptr<ParticleSystemCustom>;

    // One manual particle.
    struct ParticleCustom {
        int pId = 0;
        engine::Vector3 pos;
        engine::Vector3 vel;
        float remainingLifetime = 0.0f;
        float startLifetime = 0.0f;
        engine::Color startColor{1, 1, 1, 1};
    };
    struct ParticleSystemManual {
        engine::Ref<engine::ParticleSystem> m_System;
        std::vector<engine::Particle> m_Particles;
        bool hasBuffer = false;
        int maxParticles = 100;
        int aliveParticles = 0;
        std::vector<std::shared_ptr<ParticleCustom>> cP;
    };

    std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;        // by emitter id
    std::vector<engine::Ref<engine::ParticleSystem>> particleSystemsManual;  // by spawner particleIndex
    std::vector<Record> customParticleSystems;
    std::vector<ParticleSystemManual> manualParticleSystems;
    bool disableAllParticles = false;

    // The scene's manager: the first found, else one made from CarEffects.particleManagerPrefab (not while the
    // application quits). ExistingInstance() never makes one.
    static ParticleManager* I();
    static ParticleManager* ExistingInstance();

    // A new record for emitter id with the defaults of shared system id, stored in ps and registered.
    Record GetCustomById(Record& ps, int id, bool active);
    Record AddCustomPS(int id, bool active, float particlesPerSecond, float lifetime, const engine::Color& startColor,
                       const engine::Vector2& size, float startSpeed);
    // A record with explicit values, not registered anywhere.
    static Record NewRecord(int id, bool active, float particlesPerSecond, float lifetime,
                            const engine::Color& startColor, const engine::Vector2& size, float startSpeed);
    // Re-targets the record to emitter id with that system's defaults, switched off.
    static Record ChangeTo(const Record& ps, int id);
    void RemoveCustomPS(const Record& ps);
    // One long-lived particle in manual system i; none (with an error line) for an unknown system.
    std::shared_ptr<ParticleCustom> AddManualParticle(int i, float lifetime, const engine::Color& startColor,
                                                      const engine::Vector2& size, const engine::Vector3& position);

    // Forgets a manual particle (its spawner is gone); the later records of its system move up a slot.
    void RemoveManualParticle(const std::shared_ptr<ParticleCustom>& rec);

    // The shared system of an emitter id, or none.
    engine::ParticleSystem* SystemFor(int id) const;
    // Loads a record's rate, lifetime, colour, size range and speed from a system.
    static void LoadDefaults(ParticleSystemCustom& r, const engine::ParticleSystem& s);

    // The particle service: a registered record of emitter id, switched off; ChangeTo re-targets it (switched
    // off); Unregister forgets it.
    std::shared_ptr<ParticleEmitterRecord> GetCustomById(int id) override;
    void ChangeTo(ParticleEmitterRecord& record, int id) override;
    void Unregister(const std::shared_ptr<ParticleEmitterRecord>& record) override;

    // The after-frame pass (engine use and tests).
    void EmitterPass();
    void ManualPass();

    void OnCreate() override;
    void OnStart() override;
    void OnLateUpdate() override;

private:
    struct ServiceRecord : ParticleEmitterRecord {
        Record own;
    };
    std::vector<std::shared_ptr<ServiceRecord>> serviceRecords_;
    void BuildManualRecords();
};

// ParticleSmoke: a smoking, burning spot (the wreck effect templates): a smoke and a fire record kept at its
// position.
class ParticleSmoke : public engine::Behaviour {
public:
    ParticleManager::Record psS, psF;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;
};

// ParticleSpawner: one manual particle kept alive at its position (siren flashes), placed `delay` seconds after
// its first frame.
class ParticleSpawner : public engine::Behaviour {
public:
    int particleIndex = 0;
    std::shared_ptr<ParticleManager::ParticleCustom> psS;
    engine::Color color{1, 1, 1, 1};
    float delay = 0.0f;
    engine::Ref<engine::Component> rigid;  // a Rigidbody whose velocity the record carries
    float disableTimeLeft = 0.0f;

    void OnStart() override;
    void OnUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    engine::Task PlaceAfterDelay();
};
