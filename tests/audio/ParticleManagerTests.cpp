// The particle service over the game's own particle template.
#include <gtest/gtest.h>

#include "audio/CarEffects.h"
#include "audio/ParticleManager.h"
#include "core/boot/CoreFixture.h"
#include "platform/render/QualitySettings.h"

namespace {

using engine::ParticleSystem;

// Tests a service in which records describe an emission and the manager turns them into particles
// of shared systems, frame by frame. Custom records emit at a rate; manual records each hold one
// particle by its index, and spawner and smoke components own such records and release or silence
// them. A test gets the manager, usually steps a frame, edits a record and steps again, since
// record changes reach the particles during a frame. SetUp picks High quality because UltraLow
// switches emission off.
class ParticleServiceTest : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        engine::QualitySettings::SetQualityLevel(engine::QualitySettings::IndexOf("High"));
    }
    // The first call creates the manager if the scene has none. It uses EXPECT because a fatal
    // assertion cannot be used in a function that returns a value.
    ParticleManager* Manager() {
        ParticleManager* m = ParticleManager::I();
        EXPECT_NE(m, nullptr);
        return m;
    }
    // Frames until the record emits again, with the jitter of its last emission fixed at j.
    int FramesToNextEmission(ParticleManager& m, const ParticleManager::Record& r, float j) {
        ParticleSystem* s = m.SystemFor(r->psId);
        // Lets a new record make any emission that is already due, so the count taken next is not
        // disturbed by it.
        StepFrames(1);
        int before = s->particleCount();
        // Emit now: the record becomes due at once.
        r->lastSpawn = -100.0f;
        StepFrames(1);
        // Exactly one particle, although the record is over a hundred seconds late: missed
        // emissions are not made up.
        EXPECT_EQ(s->particleCount(), before + 1);
        // Overwrites the time the manager has just stored, random jitter included, so the wait
        // depends only on j and the rate.
        r->lastSpawn = engine::Time::time() + j;
        for (int k = 1; k <= 30; ++k) {
            // The count is taken again each frame, so a particle that died earlier cannot hide a
            // new one.
            int n = s->particleCount();
            StepFrames(1);
            if (s->particleCount() > n) return k;
        }
        return -1;
    }
};

TEST_F(ParticleServiceTest, TheTemplateIsMadeWhenTheSceneHasNoManager) {
    // ExistingInstance only looks and does not create, so it can prove that the scene starts
    // without a manager.
    ASSERT_EQ(ParticleManager::ExistingInstance(), nullptr);
    ParticleManager* m = Manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ParticleManager::I(), m);
    ASSERT_GE(m->particleSystems.size(), 5u);
    for (int id = 0; id < int(m->particleSystems.size()); ++id) EXPECT_NE(m->SystemFor(id), nullptr) << id;
    // Every ground type's skid id names a shared system.
    for (const auto& g : GameSettings::I()->groundTypes) EXPECT_NE(m->SystemFor(g.skidParticlesIndex), nullptr);
    EXPECT_EQ(m->manualParticleSystems.size(), 1u);
}

TEST_F(ParticleServiceTest, RecordsTakeTheSystemDefaultsAndChangeToSwitchesThemOff) {
    ParticleManager* m = Manager();
    ParticleManager::Record r;
    m->GetCustomById(r, ParticleManager::IDSKID, true);
    ASSERT_TRUE(r);
    ParticleSystem* skid = m->SystemFor(ParticleManager::IDSKID);
    EXPECT_TRUE(r->enabled);
    EXPECT_EQ(r->particlesPS, skid->rateOverTime);
    EXPECT_EQ(r->lifetime, skid->startLifetime);
    EXPECT_EQ(r->startSize, skid->startSize);
    EXPECT_EQ(r->pos, engine::Vector3());
    // The same record moves to another system and takes over its defaults. It comes back disabled,
    // so a caller must enable it again before it emits.
    ParticleManager::ChangeTo(r, 5);
    ParticleSystem* dust = m->SystemFor(5);
    EXPECT_EQ(r->psId, 5);
    EXPECT_FALSE(r->enabled);
    EXPECT_EQ(r->lifetime, dust->startLifetime);
    EXPECT_EQ(r->startColor, dust->startColor);
    m->RemoveCustomPS(r);
    EXPECT_TRUE(m->customParticleSystems.empty());
}

TEST_F(ParticleServiceTest, EmissionCadenceFollowsTheRateAndTheJitter) {
    ParticleManager* m = Manager();
    StepFrames(1);
    struct Case { float rate, jitter; int frames; };
    // At 60 frames per second a record emits again at the first frame k with k / 60 - j > 1 / rate.
    const Case cases[] = {{100, 0.005f, 1}, {100, 0.01f, 2}, {100, 0.02f, 2},
                          {10, 0.005f, 7},  {10, 0.01f, 7},  {10, 0.02f, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " jitter " << c.jitter);
        auto r = m->AddCustomPS(ParticleManager::IDSMOKE, true, c.rate, 2.0f, {1, 1, 1, 1}, {1, 1}, 0);
        EXPECT_EQ(FramesToNextEmission(*m, r, c.jitter), c.frames);
        m->RemoveCustomPS(r);
    }
}

TEST_F(ParticleServiceTest, EmittedParticlesCarryTheRecord) {
    ParticleManager* m = Manager();
    StepFrames(1);
    // At 1000 per second the record is due after a millisecond, so only jitter can make it miss a
    // frame; hence between 5 and 10 particles after ten frames.
    auto r = m->AddCustomPS(ParticleManager::IDFIRE, true, 1000, 0.8f, {1, 0.5f, 0, 0.5f}, {0.5f, 0.75f}, 0);
    r->pos = {1, 2, 3};
    r->vel = {0, 4, 0};
    ParticleSystem* fire = m->SystemFor(ParticleManager::IDFIRE);
    for (int i = 0; i < 10; ++i) engine::Loop::Step(1.0f / 60.0f);
    ASSERT_GE(fire->particleCount(), 5);
    EXPECT_LE(fire->particleCount(), 10) << "at most one particle a record and frame";
    const auto& p = fire->particles().back();
    EXPECT_LT(p.randomSeed, 9999u);
    EXPECT_EQ(p.startColor.r, 255);
    // Half of 255 is 127.5, which is rounded up.
    EXPECT_EQ(p.startColor.g, 128);
    EXPECT_EQ(p.startColor.a, 128);
    EXPECT_FLOAT_EQ(p.startLifetime, 0.8f);
    EXPECT_GE(p.startSize, 0.5f);
    EXPECT_LE(p.startSize, 0.75f);
    r->enabled = false;
    int n = fire->particleCount();
    StepFrames(1);
    // Older particles may die in this frame, so the count may fall but must not grow.
    EXPECT_LE(fire->particleCount(), n);
}

TEST_F(ParticleServiceTest, UltraLowStopsEmissionForTheRestOfTheScene) {
    ParticleManager* m = Manager();
    StepFrames(1);
    EXPECT_FALSE(m->disableAllParticles);
    auto r = m->AddCustomPS(ParticleManager::IDSMOKE, true, 1000, 2.0f, {1, 1, 1, 1}, {1, 1}, 0);
    ParticleSystem* smoke = m->SystemFor(ParticleManager::IDSMOKE);
    StepFrames(3);
    int n = smoke->particleCount();
    EXPECT_GT(n, 0);
    engine::QualitySettings::SetQualityLevel(engine::QualitySettings::IndexOf("UltraLow"));
    StepFrames(2);
    EXPECT_TRUE(m->disableAllParticles);
    engine::QualitySettings::SetQualityLevel(engine::QualitySettings::IndexOf("High"));
    StepFrames(5);
    // The count was taken before the switch, so the two UltraLow frames must add nothing either.
    // Equality holds because the particles live two seconds and only about ten frames have passed.
    EXPECT_EQ(smoke->particleCount(), n) << "sticky: nothing new after switching back";
}

TEST_F(ParticleServiceTest, ManualParticlesAreHeldInPlaceAndABadIndexIsReported) {
    ParticleManager* m = Manager();
    StepFrames(1);
    // The template has a single manual system, so index 3 is out of range and no record is made.
    EXPECT_EQ(m->AddManualParticle(3, 1, {1, 1, 1, 1}, {1, 1}, {}), nullptr);
    auto a = m->AddManualParticle(0, 1.0f, {1, 0, 0, 1}, {1, 1}, {0, 1, 0});
    auto b = m->AddManualParticle(0, 1.0f, {0, 0, 1, 1}, {1, 1}, {0, 2, 0});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pId, 0);
    EXPECT_EQ(b->pId, 1);
    // Writing to the record does not move the particle at once; the next frame copies the values
    // over.
    a->pos = {5, 5, 5};
    a->remainingLifetime = 0.7f;
    StepFrames(1);
    ParticleSystem* flashes = m->particleSystemsManual[0].get();
    ASSERT_EQ(flashes->particleCount(), 2);
    EXPECT_EQ(flashes->particles()[0].position, engine::Vector3(5, 5, 5));
    EXPECT_EQ(flashes->particles()[1].startColor.b, 255);

    std::vector<std::string> errors;
    auto old = engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    // Only two particles exist, so this index points past the end. The manager must log an error
    // and leave the position unwritten.
    b->pId = 5000;
    b->pos = {9, 9, 9};
    a->pos = {6, 6, 6};
    StepFrames(1);
    // The old sink goes back before any assertion, since a failing one would leave the test with
    // the log still writing to a local vector.
    engine::Log::SetSink(old);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "manualParticleSystems[i].cP[j].pId");
    EXPECT_NE(flashes->particles()[0].position, engine::Vector3(9, 9, 9));
}

TEST_F(ParticleServiceTest, ASwitchedOffManualParticleKeepsItsSlotAndARemovedOneGivesItBack) {
    ParticleManager* m = Manager();
    StepFrames(1);
    auto a = m->AddManualParticle(0, 1.0f, {1, 0, 0, 1}, {1, 1}, {0, 1, 0});
    auto b = m->AddManualParticle(0, 1.0f, {0, 0, 1, 1}, {1, 1}, {0, 2, 0});
    a->remainingLifetime = 0.0f;  // switched off: its particle dies every frame
    StepFrames(2);
    // A spawner placing its particle within a frame, after the system's step took the dead one away.
    ParticleSystem* flashes = m->particleSystemsManual[0].get();
    // Removes the dead particle of a while its record remains, leaving one live particle but two
    // slots in use. An index taken from the live count would be 1, which belongs to b.
    flashes->Simulate(1.0f / 60.0f);
    auto c = m->AddManualParticle(0, 1.0f, {0, 1, 0, 1}, {1, 1}, {0, 3, 0});
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(c->pId, 2) << "not the slot of b";
    b->pos = {0, 2, 0};
    c->pos = {0, 3, 0};
    // Looks a particle up by place and remaining life, not by index, so it also notices when two
    // records write to the same slot.
    auto heldAt = [&](const engine::Vector3& p) {
        for (const auto& q : flashes->particles())
            if (q.position == p && q.remainingLifetime > 0.0f) return true;
        return false;
    };
    StepFrames(1);
    EXPECT_TRUE(heldAt({0, 2, 0}));
    EXPECT_TRUE(heldAt({0, 3, 0}));
    m->RemoveManualParticle(a);
    // Removing a closes the gap: the later records move down by one, b from 1 to 0 and c from 2 to
    // 1, and must still hold their own particles.
    EXPECT_EQ(b->pId, 0);
    EXPECT_EQ(c->pId, 1);
    StepFrames(1);
    EXPECT_EQ(flashes->particleCount(), 2);
    EXPECT_TRUE(heldAt({0, 2, 0}));
    EXPECT_TRUE(heldAt({0, 3, 0}));
}

TEST_F(ParticleServiceTest, SpawnerKeepsItsParticleAliveAndRestoresItAfterADisable) {
    Manager();
    auto* go = engine::GameObject::Create("Flash");
    go->transform()->SetPosition({1, 1, 1});
    auto* sp = go->AddComponent<ParticleSpawner>();
    // Three frames are 0.05 s, before the delay is over; the six after that bring it to 0.15 s.
    sp->delay = 0.1f;
    StepFrames(3);
    EXPECT_FALSE(sp->psS) << "placed only after its delay";
    StepFrames(6);
    ASSERT_TRUE(sp->psS);
    for (int i = 0; i < 120; ++i) StepFrames(1);  // two seconds: it lives on
    EXPECT_GT(sp->psS->remainingLifetime, 0.0f);
    EXPECT_EQ(sp->psS->pos, engine::Vector3(1, 1, 1));
    float left = sp->psS->remainingLifetime;
    sp->SetEnabled(false);
    // Disabling acts at once, without a frame, and keeps the record, so enabling can restore the
    // saved lifetime.
    EXPECT_EQ(sp->psS->remainingLifetime, 0.0f);
    sp->SetEnabled(true);
    EXPECT_FLOAT_EQ(sp->psS->remainingLifetime, left);
}

TEST_F(ParticleServiceTest, SmokeRecordsFollowTheirObjectAndLeaveWithIt) {
    ParticleManager* m = Manager();
    auto* go = engine::Object::Instantiate(engine::Resources::Load<engine::Template>("Prefabs/Effects/WreckSmoke"));
    ASSERT_NE(go, nullptr);
    StepFrames(1);
    auto* smoke = go->GetComponent<ParticleSmoke>();
    ASSERT_TRUE(smoke->psS && smoke->psF);
    EXPECT_EQ(smoke->psS->psId, ParticleManager::IDSMOKE);
    EXPECT_EQ(smoke->psF->psId, ParticleManager::IDFIRE);
    EXPECT_TRUE(smoke->psS->enabled && smoke->psF->enabled);
    go->transform()->SetPosition({4, 0, 4});
    StepFrames(1);
    EXPECT_EQ(smoke->psF->pos, engine::Vector3(4, 0, 4));
    // One record for smoke and one for fire; both must leave the manager when the object is
    // destroyed, or they would go on emitting without an owner.
    EXPECT_EQ(m->customParticleSystems.size(), 2u);
    engine::Object::Destroy(go);
    StepFrames(1);
    EXPECT_TRUE(m->customParticleSystems.empty());
}

TEST_F(ParticleServiceTest, CarEffectsNamesItsTemplatesAndClips) {
    CarEffects* fx = CarEffects::I();
    EXPECT_TRUE(fx->particleManagerPrefab);
    ASSERT_FALSE(fx->particlesDeath.empty());
    EXPECT_TRUE(fx->glassShatterPrefab);
    ASSERT_EQ(fx->crashAudio.size(), 3u);
    for (const auto& c : fx->crashAudio) EXPECT_TRUE(c);
    EXPECT_FALSE(fx->crashParticles.empty());
    EXPECT_EQ(fx->gearShiftingClips.size(), 2u);
    EXPECT_TRUE(fx->brakeClip);
    // A death burst flies apart and cleans itself up.
    auto* boom = engine::Object::Instantiate(fx->particlesDeath[0], {0, 0, 0}, engine::Quaternion::identity());
    ASSERT_NE(boom, nullptr);
    // The burst destroys itself, so the raw pointer must not be used after the wait; the Ref turns
    // null instead.
    engine::Ref<engine::GameObject> ref(boom);
    StepFrames(2);
    int alive = 0;
    for (auto* ps : boom->GetComponentsInChildren<ParticleSystem>()) alive += ps->particleCount();
    EXPECT_GT(alive, 50);
    StepFrames(60 * 4);
    EXPECT_EQ(ref.get(), nullptr);
}

}  // namespace
