/*
 * Takes particles through their whole life: Emit adds them, Simulate moves and ages them,
 * GetParticles and SetParticles copy them out and back in, and the renderer turns the live ones
 * into quads. Most tests call Simulate themselves, so the time passed is known and results can be
 * worked out by hand; one also runs engine frames. Live particles keep their emission order, and
 * the tests rely on that to find a particle by its index.
 */
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineFixture.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"

namespace engine::testing {
namespace {

class ParticleSystemTest : public EngineFixture {
protected:
    ParticleSystem* System() { return GameObject::Create("PS")->AddComponent<ParticleSystem>(); }
    // The x position serves as a label that tells particles apart. The fixed seed makes random
    // start values repeatable; fields not set here keep their defaults.
    static ParticleEmitParams At(float x, float life = 1.0f, std::uint32_t seed = 7) {
        ParticleEmitParams e;
        e.position = {x, 0, 0};
        e.startLifetime = life;
        e.randomSeed = seed;
        return e;
    }
};

TEST_F(ParticleSystemTest, EmitIsVisibleAtOnceAndOrderIsStableAsParticlesDie) {
    auto* ps = System();
    // Adding the system also adds its renderer to the same object.
    EXPECT_NE(ps->GetComponent<ParticleSystemRenderer>(), nullptr);
    ps->Emit(At(0, 0.5f));
    ps->Emit(At(1, 2.0f));
    ps->Emit(At(2, 0.2f));
    ps->Emit(At(3, 2.0f));
    std::vector<Particle> buf;
    ASSERT_EQ(ps->GetParticles(buf), 4);
    EXPECT_EQ(buf[2].position.x, 2.0f);
    // 0.3 s exceeds only the 0.2 s lifetime. The particle emitted fourth moves down to index 2, so
    // an index is not a lasting handle to a particle.
    ps->Simulate(0.3f);  // the third dies; the others keep their order
    int n = ps->GetParticles(buf);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(buf[0].position.x, 0.0f);
    EXPECT_EQ(buf[1].position.x, 1.0f);
    EXPECT_EQ(buf[2].position.x, 3.0f);
    EXPECT_NEAR(buf[0].remainingLifetime, 0.2f, 1e-6f);
}

TEST_F(ParticleSystemTest, SetParticlesReplacesTheLiveSetAndMaxParticlesCaps) {
    auto* ps = System();
    ps->maxParticles = 3;
    for (int i = 0; i < 5; ++i) ps->Emit(At(float(i)));
    EXPECT_EQ(ps->particleCount(), 3);
    std::vector<Particle> buf(10);
    ps->GetParticles(buf);
    // The buffer is a copy: these edits reach the system only through SetParticles.
    buf[1].position = {9, 9, 9};
    buf[1].remainingLifetime = 0.25f;
    // The count decides how many entries are taken, not the size of the buffer, so the third live
    // particle is dropped.
    ps->SetParticles(buf, 2);
    ASSERT_EQ(ps->particleCount(), 2);
    EXPECT_EQ(ps->particles()[1].position, Vector3(9, 9, 9));
    ps->SetParticles(buf, 10);  // never more than maxParticles
    EXPECT_EQ(ps->particleCount(), 3);
    // A negative count acts as zero and clears the system.
    ps->SetParticles(buf, -4);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, SimulationInWorldSpaceWithGravityForceAndDrag) {
    auto* ps = System();
    ps->gameObject()->transform()->SetPosition({100, 0, 0});  // the system's own pose does not move particles
    ps->gravityModifier = 1.0f;
    ps->force = {0, 2, 0};
    ParticleEmitParams e = At(0, 5.0f);
    e.velocity = {1, 0, 0};
    ps->Emit(e);
    // One second in all. Gravity and force add up to -9.81 + 2 = -7.81, which is the final
    // vertical velocity, and x moves from 0 to 1 although the system stands at 100.
    for (int i = 0; i < 60; ++i) ps->Simulate(1.0f / 60.0f);
    const Particle& p = ps->particles()[0];
    EXPECT_NEAR(p.position.x, 1.0f, 1e-3f);
    EXPECT_NEAR(p.velocity.y, -7.81f, 1e-2f);
    ps->drag = 2.0f;
    ps->gravityModifier = 0.0f;
    ps->force = {};
    float before = ps->particles()[0].velocity.magnitude();
    ps->Simulate(0.1f);
    // Drag acts linearly within a step: the factor is 1 - 2 * 0.1 = 0.8, where an exponential
    // decay would give about 0.82.
    EXPECT_NEAR(ps->particles()[0].velocity.magnitude(), before * 0.8f, 1e-3f);
    // The per-frame hook advances by the frame time.
    StepFrames(30);
    // By hand 1.0 + 0.1 s have passed, and 30 frames of 1/60 s add 0.5 s. The tolerance is
    // slightly more than one frame.
    EXPECT_NEAR(ps->particles()[0].remainingLifetime, 5.0f - 1.1f - 0.5f, 0.02f);
}

TEST_F(ParticleSystemTest, OwnSizeComesFromTheRangeAndColourFadesOverLife) {
    auto* ps = System();
    ps->startSize = {2.0f, 4.0f};
    ps->alphaOverLifetime = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    ps->sizeOverLifetime = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 3.0f);
    // Each particle gets its own seed, since equal seeds would give equal sizes and no spread to
    // measure.
    for (std::uint32_t s = 0; s < 50; ++s) ps->Emit(At(0, 1.0f, s));
    ParticleEmitParams fixed = At(0, 1.0f);
    // Values set in the emit parameters take the place of the system's own, so this size may lie
    // outside the range 2 to 4.
    fixed.startSize = 0.5f;
    fixed.startColor = Color32(255, 128, 0, 200);
    ps->Emit(fixed);
    float lo = 10, hi = 0;
    for (int i = 0; i < 50; ++i) {
        lo = std::min(lo, ps->particles()[std::size_t(i)].startSize);
        hi = std::max(hi, ps->particles()[std::size_t(i)].startSize);
    }
    EXPECT_GE(lo, 2.0f);
    EXPECT_LE(hi, 4.0f);
    EXPECT_GT(hi - lo, 1.0f);
    ps->Simulate(0.5f);
    const Particle& p = ps->particles().back();
    EXPECT_FLOAT_EQ(p.startSize, 0.5f);
    // At half its life the size curve stands at 2, so 0.5 * 2 = 1, and the alpha curve at 0.5
    // halves the 200 / 255. The stored start values stay unchanged; the current ones are worked
    // out from them and the particle's age.
    EXPECT_NEAR(ps->CurrentSize(p), 1.0f, 1e-5f);
    EXPECT_NEAR(ps->CurrentColor(p).a, 200.0f / 255.0f * 0.5f, 1e-3f);
}

TEST_F(ParticleSystemTest, QuadsFaceTheCameraAndAreSortedBackToFront) {
    auto* ps = System();
    ParticleEmitParams e = At(0, 1.0f);
    e.startSize = 1.0f;
    e.position = {0, 0, 5};
    ps->Emit(e);
    e.position = {0, 0, 20};
    e.startSize = 2.0f;
    ps->Emit(e);
    auto* r = ps->GetComponent<ParticleSystemRenderer>();
    // The arguments are the camera's position, its right and its up direction. The near particle
    // was emitted first, so building in emission order would fail the checks below.
    r->BuildQuads({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    Mesh* m = r->mesh();
    // Each particle takes four vertices and two triangles, thus six indices.
    ASSERT_EQ(m->vertices().size(), 8u);
    ASSERT_EQ(m->triangles().size(), 12u);
    // The far (larger) particle comes first; every corner lies in its particle's plane facing the camera.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m->vertices()[std::size_t(i)].z, 20.0f);
    for (int i = 4; i < 8; ++i) EXPECT_FLOAT_EQ(m->vertices()[std::size_t(i)].z, 5.0f);
    float span = 0;
    for (int i = 0; i < 4; ++i) span = std::max(span, (m->vertices()[std::size_t(i)] - Vector3(0, 0, 20)).magnitude());
    EXPECT_NEAR(span, std::sqrt(2.0f), 1e-4f);  // half-diagonal of a 2 m quad
    Bounds b = r->bounds();
    // All vertices lie between z = 5 and z = 20, yet the bounds must reach at least one unit
    // further at both ends: the flat quads alone do not set the depth of the box.
    EXPECT_LE(b.min().z, 4.0f);
    EXPECT_GE(b.max().z, 21.0f);
}

}  // namespace
}  // namespace engine::testing
