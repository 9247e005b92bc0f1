/*
 * Runs the exhaust's smoke, flames and light, the siren switch, and the snow. Exhaust and snow
 * both work through emitter records: the owner keeps a record and writes its position and state,
 * and takes it off the manager's list when it goes. Each exhaust frame passes from UpdateManual
 * through readCar to UpdateWith, which finds records only after Setup has run. SnowZone registers
 * its record with SnowManager, whose OnUpdate enables records in turn and whose OnLateUpdate emits
 * from them.
 */
#include "audio/CarEffectsComponents.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/QualitySettings.h"
#include "vehicle/Kyvo_CarControllerV3.h"

namespace {
bool QualityIs(const char* name) { return engine::QualitySettings::GetQualityLevel() == engine::QualitySettings::IndexOf(name); }
}  // namespace

// --- exhaust -------------------------------------------------------------------------------------------------

bool (*Kyvo_Exhaust::readCar)(Kyvo_Exhaust& self, CarState& out) = &Kyvo_Exhaust::ReadController;

// Looks the controller up once and keeps the reference, searching again when it is empty.
// Returning false makes UpdateManual skip the frame, which leaves records and light as they were.
bool Kyvo_Exhaust::ReadController(Kyvo_Exhaust& self, CarState& out) {
    if (!self.controller_) self.controller_ = self.GetComponentInParent<Kyvo_CarControllerV3>();
    const Kyvo_CarControllerV3* car = self.controller_.get();
    if (!car) return false;
    out.engineRunning = car->engineRunning;
    out.engineRPM = car->engineRPM;
    // The fallback keeps a car without a set maximum from dividing by zero or less in the smoke
    // formula.
    out.rpmMax = car->engine.rpmMax > 0 ? float(car->engine.rpmMax) : 7000.0f;
    out.throttle = car->_gasInput();
    out.boosting = car->IsBoosting();
    out.speed = car->speed;
    out.velocity = car->rigid ? car->rigid->velocity() : engine::Vector3::zero();
    return true;
}

void Kyvo_Exhaust::OnStart() { Setup(); }

// The setUp_ guard makes repeated calls harmless, so Setup may run ahead of OnStart without
// requesting a second set of records.
void Kyvo_Exhaust::Setup() {
    if (setUp_) return;
    setUp_ = true;
    if (auto* car = GetComponentInParent<Kyvo_CarControllerV3>()) car->exhaust = this;
    if (ParticleManager* m = ParticleManager::I()) {
        // Both lists get one slot per spawn point, so one index means the same pipe in all three.
        // Without a manager they stay empty and UpdateWith drives the light alone.
        psE.assign(exhaustParticleSpawns.size(), nullptr);
        psF.assign(exhaustParticleSpawns.size(), nullptr);
        for (std::size_t i = 0; i < exhaustParticleSpawns.size(); ++i) {
            m->GetCustomById(psE[i], ParticleManager::IDEXHAUST, false);
            m->GetCustomById(psF[i], ParticleManager::IDEXHAUSTFLAME, false);
        }
    }
    if (engine::Light* l = flameLight.get()) {
        l->type = engine::LightType::Point;  // the flame lights up round the pipe
        l->renderMode = engine::LightRenderMode::ForceVertex;
        l->intensity = 0.0f;
        if (QualityIs("Low")) {
            engine::Object::Destroy(l);
            // Clearing the reference makes UpdateWith treat the exhaust as having no light.
            flameLight.reset();
        }
    }
}

void Kyvo_Exhaust::UpdateManual() {
    if (!readCar) return;
    CarState s;
    if (readCar(*this, s)) UpdateWith(s);
}

void Kyvo_Exhaust::UpdateWith(const CarState& car) {
    const float rpm = car.engineRPM, t = car.throttle;
    const bool window = rpm >= 5000.0f && rpm <= 5500.0f && t <= 0.25f;
    // Off the throttle, the flame needs 5000 to 5500 rpm and lasts about half a second. If the rpm
    // stays in that window, flameTime passes 0.5, the flame drops for one frame, flameTime returns
    // to 0 and the flame can start again. Boosting ignores both the window and the timer.
    const bool flame = car.engineRunning && ((window && flameTime <= 0.5f) || car.boosting);
    // The second bound covers empty record lists, as before Setup and after Destroy.
    for (std::size_t i = 0; i < exhaustParticleSpawns.size() && i < psE.size(); ++i) {
        auto& e = psE[i];
        auto& f = psF[i];
        if (!e || !f) continue;
        // A point on the pipes of another exhaust option (switched off with them) stays dark.
        const engine::Transform* point = exhaustParticleSpawns[i].get();
        if (!car.engineRunning || !point || !point->gameObject()->activeInHierarchy()) {
            e->enabled = false;
            f->enabled = false;
            continue;
        }
        if (car.speed < 100.0f && !car.boosting) {
            // Smoke grows with throttle times relative rpm. Throttle 0.5 at 3500 of 7000 rpm gives
            // g = 0.25: speed 0.125, 7.5 particles per second and, because size uses at least 0.3,
            // a size of (0.9, 2.1). With no throttle the rate is 0.
            const float g = t * rpm / std::max(car.rpmMax, 1.0f);
            e->enabled = true;
            e->startSpeed = 0.5f * g;
            e->particlesPS = 30.0f * g;
            e->startSize = engine::Vector2(3, 7) * std::max(g, 0.3f);
        } else {
            e->enabled = false;
        }
        if (flame) {
            f->enabled = true;
            // Overrides the smoke enabled just above, so a pipe shows either smoke or flame.
            e->enabled = false;
            f->startColor = car.boosting ? boostFlameColor : flameColor;
        } else {
            f->enabled = false;
        }
    }
    engine::Light* light = flameLight.get();
    if (flame) {
        flameTime += engine::Time::deltaTime();
        if (light) {
            // A new random value each frame, from 0.75 to 3, makes the light flicker.
            light->intensity = engine::Random::Range(0.25f, 1.0f) * 3.0f;
            light->color = car.boosting ? boostFlameColor : flameColor;
            turnOffLight = true;
        }
    } else {
        flameTime = 0.0f;
        // turnOffLight remembers that a flame lit the light, so the intensity is reset once and
        // not on every flameless frame.
        if (turnOffLight && light) {
            light->intensity = 0.0f;
            turnOffLight = false;
        }
    }
    // Runs after the first pass because the velocities use the startSpeed set there. Smoke takes
    // 75% of the car's velocity and flame 99%: at 20 m/s, smoke drops back by 5 m/s, while flame
    // lags only 0.2 m/s and stays near the pipe.
    for (std::size_t i = 0; i < exhaustParticleSpawns.size() && i < psE.size(); ++i) {
        engine::Transform* p = exhaustParticleSpawns[i].get();
        if (!p || !psE[i] || !psF[i]) continue;
        psE[i]->pos = p->position();
        psF[i]->pos = p->position();
        psE[i]->vel = p->forward() * psE[i]->startSpeed + car.velocity * 0.75f;
        psF[i]->vel = p->forward() * psF[i]->startSpeed + car.velocity * 0.99f;
    }
}

// Unregisters the records before clearing the lists; afterwards OnDestroyed has nothing left to
// remove.
void Kyvo_Exhaust::Destroy() {
    if (ParticleManager* m = ParticleManager::ExistingInstance()) {
        for (auto& r : psE) m->RemoveCustomPS(r);
        for (auto& r : psF) m->RemoveCustomPS(r);
    }
    psE.clear();
    psF.clear();
    engine::Object::Destroy(this);
}

// Covers an exhaust that goes without Destroy having been called, for example along with its
// object.
void Kyvo_Exhaust::OnDestroyed() {
    if (ParticleManager* m = ParticleManager::ExistingInstance()) {
        for (auto& r : psE) m->RemoveCustomPS(r);
        for (auto& r : psF) m->RemoveCustomPS(r);
    }
}

// --- siren ---------------------------------------------------------------------------------------------------

void PoliceSiren::OnCreate() {
    // Climbs to the topmost object, since the body is looked for only there. If that object has
    // none, the spawners get a null body.
    engine::Transform* root = transform();
    while (root->parent()) root = root->parent();
    auto* body = root->gameObject()->GetComponent<engine::Rigidbody>();
    for (auto& s : ps)
        if (ParticleSpawner* sp = s.get()) sp->rigid = body;
}

void PoliceSiren::Toggle() {
    if (engine::GameObject* go = sirenGo.get()) go->SetActive(!go->activeSelf());
}

void UISirenToggle::ToggleSiren() {
    if (PoliceSiren* s = siren.get()) s->Toggle();
}

// --- snow ----------------------------------------------------------------------------------------------------

SnowManager* SnowManager::I() {
    return engine::SceneInstance<SnowManager>::Get();
}

// Returns null for an index out of range as well as for an empty slot, so callers must check the
// result.
engine::ParticleSystem* SnowManager::SystemFor(int id) const {
    if (id < 0 || id >= int(particleSystems.size())) return nullptr;
    return particleSystems[std::size_t(id)].get();
}

// The list and the caller share one record, which is how a position written by SnowZone reaches
// OnLateUpdate.
ParticleManager::Record SnowManager::AddCustomPS(int id, bool active, float rate, float lifetime, const engine::Color& color,
                                                 const engine::Vector2& size, float speed) {
    ParticleManager::Record r = ParticleManager::NewRecord(id, active, rate, lifetime, color, size, speed);
    customParticleSystems.push_back(r);
    return r;
}

// Alters the record in place, so holders of it see the change. It is left disabled until OnUpdate
// reaches it; with an id that has no system, it keeps its old values and emits nothing.
ParticleManager::Record SnowManager::ChangeTo(const ParticleManager::Record& ps, int id) {
    if (!ps) return ps;
    ps->psId = id;
    if (engine::ParticleSystem* s = SystemFor(id)) ParticleManager::LoadDefaults(*ps, *s);
    ps->enabled = false;
    return ps;
}

void SnowManager::RemoveCustomPS(const ParticleManager::Record& ps) {
    auto& v = customParticleSystems;
    v.erase(std::remove(v.begin(), v.end(), ps), v.end());
}

void SnowManager::OnStart() {
    const bool ultraLow = QualityIs("UltraLow");
    if (ultraLow || QualityIs("Low"))
        if (engine::GameObject* f = fog.get()) f->SetActive(false);
    if (ultraLow)
        if (engine::GameObject* s = snow.get()) s->SetActive(false);
}

void SnowManager::OnUpdate() {
    if (customParticleSystems.empty()) return;
    // Enables one record per frame, so with ten records a disabled one waits at most ten frames.
    // The modulo also repairs cur after removals: cur 5 with three records left gives 6 % 3 = 0.
    cur = (cur + 1) % int(customParticleSystems.size());
    if (auto& r = customParticleSystems[std::size_t(cur)]) r->enabled = true;
}

void SnowManager::OnLateUpdate() {
    const float now = engine::Time::time();
    for (const auto& r : customParticleSystems) {
        // A record emits at most one particle per frame; a rate of 20 means more than 0.05 s
        // between them. A rate of 0 gives an infinite interval, so the test fails and nothing is
        // emitted.
        if (!r || !r->enabled || !(now - r->lastSpawn > 1.0f / r->particlesPS)) continue;
        engine::ParticleSystem* s = SystemFor(r->psId);
        if (!s) continue;
        engine::ParticleEmitParams e;
        e.randomSeed = std::uint32_t(engine::Random::Range(0, 9999));
        float a = engine::Random::Range(-0.5f, 0.5f), b = engine::Random::Range(-0.5f, 0.5f);
        // Spreads particles over a flat rectangle centred on the record: a shapeScale.x of 40
        // gives offsets up to 20 either way, with the height unchanged.
        e.position = r->pos + engine::Vector3(a * s->shapeScale.x, 0.0f, b * s->shapeScale.z);
        e.velocity = r->vel;
        e.startLifetime = r->lifetime;
        e.startColor = engine::Color32(r->startColor);
        s->Emit(e);
        // Dating the spawn up to 0.02 s ahead varies the gaps, so records with equal rates drift
        // out of step.
        r->lastSpawn = now + engine::Random::Range(0.0f, 0.02f);
    }
}

// These settings are global, not per object. OnDisable clears only the fog flag and leaves colour
// and density as set here.
void SnowFog::OnEnable() {
    engine::RenderSettings::fog = true;
    engine::RenderSettings::fogColor = fogColor;
    engine::RenderSettings::fogDensity = fogDensity;
}

void SnowFog::OnDisable() { engine::RenderSettings::fog = false; }

// Without a manager or a system at particleIndex, psS stays null and OnUpdate does nothing. The
// multiplier scales the system's own rate: 30 per second at 0.5 gives 15.
void SnowZone::OnStart() {
    SnowManager* m = SnowManager::I();
    if (!m) return;
    engine::ParticleSystem* s = m->SystemFor(particleIndex);
    if (!s) return;
    psS = m->AddCustomPS(particleIndex, true, s->rateOverTime * particleRateMultiplier, s->startLifetime, s->startColor,
                         {3, 3}, s->startSpeed);
}

void SnowZone::OnUpdate() {
    if (psS) psS->pos = transform()->position();
}

void SnowZone::OnDestroyed() {
    if (SnowManager* m = SnowManager::I()) m->RemoveCustomPS(psS);
}

// Only the set-up values are registered; running state such as flameTime and the records is not.
WRK_TYPE(Kyvo_Exhaust) {
    t.Field("flameLight", &Kyvo_Exhaust::flameLight)
        .Field("flameColor", &Kyvo_Exhaust::flameColor)
        .Field("boostFlameColor", &Kyvo_Exhaust::boostFlameColor)
        .Field("exhaustParticleSpawns", &Kyvo_Exhaust::exhaustParticleSpawns);
}
WRK_TYPE(PoliceSiren) { t.Field("sirenGo", &PoliceSiren::sirenGo).Field("ps", &PoliceSiren::ps).Handler("Toggle", &PoliceSiren::Toggle); }
WRK_TYPE(UISirenToggle) { t.Field("siren", &UISirenToggle::siren).Handler("ToggleSiren", &UISirenToggle::ToggleSiren); }
WRK_TYPE(SnowManager) {
    t.Field("particleSystems", &SnowManager::particleSystems).Field("snow", &SnowManager::snow).Field("fog", &SnowManager::fog);
}
WRK_TYPE(SnowFog) { t.Field("fogColor", &SnowFog::fogColor).Field("fogDensity", &SnowFog::fogDensity); }
WRK_TYPE(SnowZone) {
    t.Field("particleIndex", &SnowZone::particleIndex).Field("particleRateMultiplier", &SnowZone::particleRateMultiplier);
}
