/*
 * Feeds shared particle systems from small records owned by other objects, in two ways. Emitter
 * records are timed and emit new particles at their position, while each manual record owns one
 * particle slot whose data is rewritten every frame. Owners change their records during the frame,
 * and the manager reads them in its late update, emitters first. ParticleSmoke and ParticleSpawner
 * are such owners: both follow their object's position and give their records back when destroyed.
 */
#include "audio/ParticleManager.h"

#include "audio/CarEffects.h"
#include "core/Utility.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/math/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/QualitySettings.h"
#include "platform/engine/Profile.h"

namespace {
using Known = engine::SceneInstance<ParticleManager>;
// Looked up on each call rather than stored, so a quality change during play takes effect at the
// next late update.
bool UltraLow() { return engine::QualitySettings::GetQualityLevel() == engine::QualitySettings::IndexOf("UltraLow"); }
}  // namespace

// Never creates a manager. Clean-up code uses this form so that destroying an object cannot bring
// a new manager into being.
ParticleManager* ParticleManager::ExistingInstance() {
    return Known::Get();
}

// Returns null while the game is quitting or when no prefab is set, so callers have to test the
// result. A manager already known is returned before any of these checks.
ParticleManager* ParticleManager::I() {
    if (ParticleManager* m = ExistingInstance()) return m;
    if (engine::Loop::quitting() || Utility::quitting) return nullptr;
    const auto& prefab = CarEffects::I()->particleManagerPrefab;
    if (!prefab) return nullptr;
    if (engine::GameObject* go = engine::Object::Instantiate(prefab))
        Known::Set(go->GetComponentInChildren<ParticleManager>());
    return Known::Get();
}

void ParticleManager::LoadDefaults(ParticleSystemCustom& r, const engine::ParticleSystem& s) {
    r.particlesPS = s.rateOverTime;
    r.lifetime = s.startLifetime;
    r.startColor = s.startColor;
    r.startSize = s.startSize;
    r.startSpeed = s.startSpeed;
}

// An id out of range and a system that no longer exists both give null, so callers need just one
// test.
engine::ParticleSystem* ParticleManager::SystemFor(int id) const {
    if (id < 0 || id >= int(particleSystems.size())) return nullptr;
    return particleSystems[std::size_t(id)].get();
}

// The record is shared between the caller and the list, so later writes to its position or enabled
// flag reach EmitterPass directly. With an unknown id it is still registered but keeps its
// built-in values, and the pass skips it.
ParticleManager::Record ParticleManager::GetCustomById(Record& ps, int id, bool active) {
    ps = std::make_shared<ParticleSystemCustom>();
    ps->psId = id;
    ps->enabled = active;
    if (engine::ParticleSystem* s = SystemFor(id)) LoadDefaults(*ps, *s);
    else engine::Log::Errorf("ParticleManager: no shared particle system for emitter id {}", id);
    customParticleSystems.push_back(ps);
    return ps;
}

ParticleManager::Record ParticleManager::AddCustomPS(int id, bool active, float particlesPerSecond, float lifetime,
                                                     const engine::Color& startColor, const engine::Vector2& size,
                                                     float startSpeed) {
    Record ps = NewRecord(id, active, particlesPerSecond, lifetime, startColor, size, startSpeed);
    customParticleSystems.push_back(ps);
    return ps;
}

// Builds a record without registering it: it emits nothing until it is in customParticleSystems,
// as AddCustomPS arranges.
ParticleManager::Record ParticleManager::NewRecord(int id, bool active, float particlesPerSecond, float lifetime,
                                                   const engine::Color& startColor, const engine::Vector2& size,
                                                   float startSpeed) {
    auto ps = std::make_shared<ParticleSystemCustom>();
    ps->psId = id;
    ps->enabled = active;
    ps->particlesPS = particlesPerSecond;
    ps->lifetime = lifetime;
    ps->startColor = startColor;
    ps->startSize = size;
    ps->startSpeed = startSpeed;
    return ps;
}

// The record is left switched off after the change, so the caller has to enable it again. If there
// is no manager or no system for the id, the old emission values stay.
ParticleManager::Record ParticleManager::ChangeTo(const Record& ps, int id) {
    if (!ps) return ps;
    ps->psId = id;
    if (ParticleManager* m = ExistingInstance())
        if (engine::ParticleSystem* s = m->SystemFor(id)) LoadDefaults(*ps, *s);
    ps->enabled = false;
    return ps;
}

// Records are matched by identity, not by content. One still held elsewhere stays valid but no
// longer emits.
void ParticleManager::RemoveCustomPS(const Record& ps) {
    if (!ps) return;
    auto& v = customParticleSystems;
    v.erase(std::remove(v.begin(), v.end(), ps), v.end());
}

// A missing system still gets an entry, which keeps the indices equal to those of
// particleSystemsManual. Rebuilding drops every manual record held so far.
void ParticleManager::BuildManualRecords() {
    manualParticleSystems.clear();
    for (const auto& s : particleSystemsManual) {
        ParticleSystemManual m;
        m.m_System = s.get();
        if (s) m.maxParticles = s->maxParticles;
        manualParticleSystems.push_back(std::move(m));
    }
}

std::shared_ptr<ParticleManager::ParticleCustom> ParticleManager::AddManualParticle(int i, float lifetime,
                                                                                   const engine::Color& startColor,
                                                                                   const engine::Vector2&,
                                                                                   const engine::Vector3& position) {
    if (i < 0 || i >= int(manualParticleSystems.size()) || !manualParticleSystems[std::size_t(i)].m_System) {
        engine::Log::Errorf("ParticleManager: no manual particle system {}", i);
        return nullptr;
    }
    auto& m = manualParticleSystems[std::size_t(i)];
    // The buffer has room for as many particles as the system allows, and hasBuffer admits the
    // system to ManualPass, which skips it until the first record is added.
    m.m_Particles.assign(std::size_t(std::max(m.maxParticles, 0)), engine::Particle{});
    m.hasBuffer = true;
    m.m_System->GetParticles(m.m_Particles);
    // The record's slot is its place in the list: the pass writes back one particle per record, so the live count
    // (one less for every switched-off record, whose particle has died) would give two records one particle.
    auto rec = std::make_shared<ParticleCustom>();
    rec->pId = int(m.cP.size());
    rec->remainingLifetime = lifetime;
    rec->startLifetime = lifetime;
    rec->startColor = startColor;
    m.cP.push_back(rec);
    engine::ParticleEmitParams e;
    e.position = position;
    e.startLifetime = lifetime;
    e.startColor = startColor;
    e.randomSeed = std::uint32_t(engine::Random::Range(0, 9999));
    m.m_System->Emit(e);
    return rec;
}

void ParticleManager::RemoveManualParticle(const std::shared_ptr<ParticleCustom>& rec) {
    if (!rec) return;
    for (auto& m : manualParticleSystems) {
        auto it = std::find(m.cP.begin(), m.cP.end(), rec);
        if (it == m.cP.end()) continue;
        // With slots 0, 1, 2 and 3, removing slot 1 turns 2 into 1 and 3 into 2. Slots thus stay
        // equal to list places, which AddManualParticle and the count in ManualPass both rely on.
        it = m.cP.erase(it);
        // The records after it move up a slot.
        for (; it != m.cP.end(); ++it) --(*it)->pId;
        return;
    }
}

// The caller gets an outer record, switched off, while an inner one sits in the emitter list.
// EmitterPass copies from outer to inner, so changes made directly to the inner state, position or
// velocity would be overwritten.
std::shared_ptr<ParticleEmitterRecord> ParticleManager::GetCustomById(int id) {
    auto r = std::make_shared<ServiceRecord>();
    GetCustomById(r->own, id, false);
    r->id = id;
    r->startSpeed = r->own->startSpeed;
    serviceRecords_.push_back(r);
    return r;
}

void ParticleManager::ChangeTo(ParticleEmitterRecord& record, int id) {
    record.id = id;
    record.enabled = false;
    // A record of another type has no inner record to change; it only receives the new id and is
    // switched off.
    if (auto* r = dynamic_cast<ServiceRecord*>(&record)) {
        ChangeTo(r->own, id);
        record.startSpeed = r->own->startSpeed;
    }
}

void ParticleManager::Unregister(const std::shared_ptr<ParticleEmitterRecord>& record) {
    auto& v = serviceRecords_;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (*it != record) continue;
        // The inner record must go too: it keeps the enabled flag last copied to it and would go
        // on emitting at its last position. A record that is not found changes nothing.
        RemoveCustomPS((*it)->own);
        v.erase(it);
        return;
    }
}

void ParticleManager::EmitterPass() {
    // Copying comes first so that the emission below uses this frame's positions and switches.
    for (const auto& r : serviceRecords_) {
        if (!r->own) continue;
        r->own->enabled = r->enabled;
        r->own->pos = r->position;
        r->own->vel = r->velocity;
    }
    const float now = engine::Time::time();
    for (const auto& r : customParticleSystems) {
        if (!r || !r->enabled) continue;
        // A rate of 20 gives an interval of 0.05 s. A rate of 0 makes the interval infinite, so
        // the record never emits. At most one particle is emitted per record and pass, so the
        // frame rate caps higher rates.
        if (!(now - r->lastSpawn > 1.0f / r->particlesPS)) continue;
        engine::ParticleSystem* s = SystemFor(r->psId);
        if (!s) continue;
        engine::ParticleEmitParams e;
        e.randomSeed = std::uint32_t(engine::Random::Range(0, 9999));
        e.position = r->pos;
        e.velocity = r->vel;
        e.startLifetime = r->lifetime;
        e.startColor = engine::Color32(r->startColor);
        e.startSize = engine::Random::Range(r->startSize.x, r->startSize.y);
        s->Emit(e);
        // The random offset delays the next particle by up to 0.02 s, so emitters with the same
        // rate do not stay in step.
        r->lastSpawn = now + engine::Random::Range(0.0f, 0.02f);
    }
}

void ParticleManager::ManualPass() {
    for (std::size_t i = 0; i < manualParticleSystems.size(); ++i) {
        auto& m = manualParticleSystems[i];
        if (!m.hasBuffer || !m.m_System) continue;
        // The current particles are read first because only position, lifetimes and colour are
        // replaced below; their other properties carry over from the system.
        m.aliveParticles = m.m_System->GetParticles(m.m_Particles);
        bool bad = false;
        for (std::size_t j = 0; j < m.cP.size(); ++j) {
            const auto& rec = *m.cP[j];
            // With room for 3 particles, a fourth record has slot 3 and fails this test. The pass
            // then stops before writing this system or the ones after it.
            if (rec.pId < 0 || rec.pId >= int(m.m_Particles.size())) {
                engine::Log::Error("manualParticleSystems[i].cP[j].pId");
                bad = true;
                break;
            }
            auto& p = m.m_Particles[std::size_t(rec.pId)];
            p.position = rec.pos;
            p.remainingLifetime = rec.remainingLifetime;
            p.startLifetime = rec.startLifetime;
            p.startColor = engine::Color32(rec.startColor);
        }
        if (bad) return;
        // The count is that of the records, not of the live particles: with three records and two
        // particles alive, three are written. A particle that died while its record was switched
        // off can come back this way.
        m.m_System->SetParticles(m.m_Particles, int(m.cP.size()));
    }
}

void ParticleManager::OnCreate() {
    Known::SetIfNone(this);
    // The manual records exist from creation, so spawners can place particles on a manager made this frame.
    BuildManualRecords();
}

// Replaces whatever value the flag was loaded with. In the main menu no pass runs.
void ParticleManager::OnStart() { disableAllParticles = UltraLow() || Utility::IsInMainMenu(); }

void ParticleManager::OnLateUpdate() {
    static const int kEffects = engine::Profile::Slot("effects");
    engine::ProfileScope scope(kEffects);
    if (!disableAllParticles && !UltraLow()) {
        EmitterPass();
        ManualPass();
    } else if (UltraLow()) {
        // Dropping to the lowest quality latches the flag, so raising the quality later does not
        // restart the passes by itself.
        disableAllParticles = true;
    }
}

// --- ParticleSmoke ---------------------------------------------------------------------------------------------

void ParticleSmoke::OnStart() {
    // Uses an existing manager only. Without one both records stay null, which is why OnUpdate
    // tests them.
    if (ParticleManager* m = ParticleManager::ExistingInstance()) {
        m->GetCustomById(psS, ParticleManager::IDSMOKE, true);
        m->GetCustomById(psF, ParticleManager::IDFIRE, true);
    }
}

void ParticleSmoke::OnUpdate() {
    const engine::Vector3 p = transform()->position();
    if (psS) psS->pos = p;
    if (psF) psF->pos = p;
}

// Removal accepts null, so it makes no difference whether OnStart ever obtained the records.
void ParticleSmoke::OnDestroyed() {
    if (ParticleManager* m = ParticleManager::ExistingInstance()) {
        m->RemoveCustomPS(psS);
        m->RemoveCustomPS(psF);
    }
}

// --- ParticleSpawner -----------------------------------------------------------------------------------------

void ParticleSpawner::OnStart() { StartCoroutine(PlaceAfterDelay()); }

engine::Task ParticleSpawner::PlaceAfterDelay() {
    if (delay > 0.0f) co_await engine::WaitForSeconds{delay};
    // Unlike ParticleSmoke this may create the manager. Its manual entries are already built in
    // OnCreate, so the particle can be placed straight away; a bad index leaves psS null and the
    // spawner idle.
    if (ParticleManager* m = ParticleManager::I())
        psS = m->AddManualParticle(particleIndex, 1.0f, color, {1, 1}, transform()->position());
}

void ParticleSpawner::OnUpdate() {
    if (!psS) return;
    psS->pos = transform()->position();
    if (auto* rb = dynamic_cast<engine::Rigidbody*>(rigid.get())) psS->vel = rb->velocity();
    const float dt = engine::Time::deltaTime();
    psS->remainingLifetime -= dt;
    // The lifetime is refilled two frames before it runs out, so the particle lasts as long as its
    // spawner is active. At 0.02 s per frame it falls from 1 to about 0.04 and jumps back to 1.
    if (psS->remainingLifetime <= 2.0f * dt) psS->remainingLifetime = 1.0f;
}

// Gives the particle back the lifetime saved by OnDisable, and the next manual pass shows it
// again. On the first enable there is no record yet.
void ParticleSpawner::OnEnable() {
    if (psS) psS->remainingLifetime = disableTimeLeft;
}

void ParticleSpawner::OnDestroyed() {
    // A spawner that goes (a police car removed) gives its slot back.
    if (ParticleManager* m = ParticleManager::ExistingInstance()) m->RemoveManualParticle(psS);
    psS.reset();
}

// A lifetime of 0 lets the particle die at the next pass, while the record keeps its slot for a
// later enable. The old value has to be saved before it is cleared.
void ParticleSpawner::OnDisable() {
    if (!psS) return;
    disableTimeLeft = psS->remainingLifetime;
    psS->remainingLifetime = 0.0f;
}

WRK_TYPE(ParticleManager) {
    t.Field("particleSystems", &ParticleManager::particleSystems)
        .Field("particleSystemsManual", &ParticleManager::particleSystemsManual)
        .Field("disableAllParticles", &ParticleManager::disableAllParticles);
}
// Has no settings to register, since both records are obtained when the component starts.
WRK_TYPE(ParticleSmoke) {}
WRK_TYPE(ParticleSpawner) {
    t.Field("particleIndex", &ParticleSpawner::particleIndex)
        .Field("color", &ParticleSpawner::color)
        .Field("delay", &ParticleSpawner::delay);
}
