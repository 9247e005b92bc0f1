// Cars meeting head-on at high closing speeds: they close more than a body's height in one step, and must still
// meet along the line of impact instead of one climbing onto the other, whatever the step phase of the impact.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/CarRig.h"
#include "platform/physics/PhysicsFixture.h"

namespace {

using namespace engine;
using wrk_test::CarRig;

class CrashTest : public wrk_test::PhysicsTest {};

struct Outcome {
    float maxRise = 0.0f;     // highest climb of either body above its start
    float maxTilt = 0.0f;     // largest angle of either body's up axis from vertical (degrees)
    float passed = -1e9f;     // how far the cars' centres went past each other along the line (> 0: through)
    float sideSpeed = 0.0f;   // largest sideways speed after the impact (m/s)
    float forwardAfter = 0.0f;  // largest speed either car keeps towards the other 1 s after the impact
};

// Two reference cars on a flat floor, facing each other along z, each coasting at `kmh` towards the other. The
// gap at the start is shifted by `phase` of one step's closing distance, so the impact falls at a different
// point within a step.
Outcome HeadOn(float kmh, float phase) {
    wrk_test::MakeFloor(0.0f, 600.0f);
    const float v = kmh / 3.6f;
    const float gap = 20.0f + phase * 2.0f * v * 0.02f;
    CarRig a = wrk_test::MakeCar(Vector3(0.0f, 0.6f, -gap * 0.5f - 2.1f), Quaternion::identity(), {}, "A");
    CarRig b = wrk_test::MakeCar(Vector3(0.0f, 0.6f, gap * 0.5f + 2.1f), Quaternion::Euler(0.0f, 180.0f, 0.0f), {},
                                 "B");
    for (int i = 0; i < 75; ++i) Loop::Step(0.02f);  // settle on the springs
    const float ya = a.root->transform()->position().y, yb = b.root->transform()->position().y;
    a.body->SetVelocity(Vector3(0.0f, 0.0f, v));
    b.body->SetVelocity(Vector3(0.0f, 0.0f, -v));
    Outcome o;
    int impactStep = -1;
    for (int i = 0; i < 200; ++i) {
        Loop::Step(0.02f);
        Vector3 pa = a.root->transform()->position(), pb = b.root->transform()->position();
        o.maxRise = std::fmax(o.maxRise, std::fmax(pa.y - ya, pb.y - yb));
        for (const CarRig* c : {&a, &b}) {
            float up = std::fmin(1.0f, std::fmax(-1.0f, c->root->transform()->up().y));
            o.maxTilt = std::fmax(o.maxTilt, std::acos(up) * 57.29578f);
        }
        o.passed = std::fmax(o.passed, pa.z - pb.z);
        if (impactStep < 0 && a.body->velocity().z < 0.8f * v) impactStep = i;
        if (impactStep >= 0) {
            o.sideSpeed = std::fmax(o.sideSpeed, std::fmax(std::fabs(a.body->velocity().x), std::fabs(b.body->velocity().x)));
            if (i == impactStep + 50)
                o.forwardAfter = std::fmax(a.body->velocity().z, -b.body->velocity().z);
        }
    }
    EXPECT_GE(impactStep, 0) << "the cars never met";
    Object::Destroy(a.root);
    Object::Destroy(b.root);
    for (GameObject* go : SceneManager::GetActiveScene().GetRootGameObjects()) Object::Destroy(go);
    Loop::Step(0.02f);
    return o;
}

TEST_F(CrashTest, HeadOnCarsMeetAlongTheLineOfImpactInEveryStepPhase) {
    for (float kmh : {100.0f, 150.0f}) {
        for (int k = 0; k < 12; ++k) {
            SCOPED_TRACE(::testing::Message() << kmh << " + " << kmh << " km/h, phase " << k << "/12");
            Outcome o = HeadOn(kmh, float(k) / 12.0f);
            EXPECT_LT(o.maxRise, 1.0f);
            EXPECT_LT(o.maxTilt, 30.0f);
            EXPECT_LT(o.passed, -3.0f) << "the cars went into or through each other";
            EXPECT_LT(o.sideSpeed, 0.15f * kmh / 3.6f);
            // After the impact neither car still drives on towards the other: they stop or rebound.
            EXPECT_LT(o.forwardAfter, 0.5f);
        }
    }
}

// A step split into sub-steps for a fast pair still advances every body by the whole step, also where the
// sub-steps do not divide the step evenly (a 0.025 s step split where two boxes meet). The split ends the first
// sub-step just after the pair meets and lets the contact take the rest of the step in one; a pair already
// touching, or too far apart to meet within the step, takes no split at all.
TEST_F(CrashTest, SubSteppedStepsAdvanceTheWholeStep) {
    auto box = [](const char* name, const Vector3& at, const Vector3& v) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->AddComponent<BoxCollider>()->SetSize(Vector3(1.0f, 1.0f, 1.0f));
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetVelocity(v);
        return rb;
    };
    struct Case {
        float dt;
        float closing;  // m/s
        float gap;      // between the unit boxes (m; below 0 they overlap, touching)
        int subSteps;   // the first step's
    };
    for (Case c : {Case{0.025f, 28.0f, 0.5f, 2},     // meeting within the step: until the contact, then the rest
                   Case{0.02f, 30.0f, -0.005f, 1},   // touching: the contact takes the whole step
                   Case{0.02f, 30.0f, 0.7f, 1},      // closing 0.6 m of 0.7: they meet in the next step
                   Case{0.02f, 30.0f, 0.47f, 1}}) {  // meeting 0.1 ms before the end: no sliver of a sub-step
        SCOPED_TRACE(::testing::Message() << "step " << c.dt << " s, gap " << c.gap << " m");
        const float x = 0.5f + 0.5f * c.gap;
        Rigidbody* a = box("A", Vector3(-x, 5.0f, 0.0f), Vector3(0.5f * c.closing, 0.0f, 0.0f));
        Rigidbody* b = box("B", Vector3(x, 5.0f, 0.0f), Vector3(-0.5f * c.closing, 0.0f, 0.0f));
        Rigidbody* free = box("Free", Vector3(0.0f, 5.0f, 100.0f), Vector3(0.0f, 0.0f, 10.0f));
        Physics::ResetStepTimes();
        Physics::Simulate(c.dt);
        EXPECT_EQ(Physics::stepTimes().subSteps, c.subSteps);
        EXPECT_NEAR(free->transform()->position().z, 100.0f + 10.0f * c.dt, 1e-4f);
        for (int i = 0; i < 5; ++i) Physics::Simulate(c.dt);
        EXPECT_NEAR(free->transform()->position().z, 100.0f + 60.0f * c.dt, 1e-4f) << "a step was lost";
        EXPECT_LT(a->transform()->position().x, b->transform()->position().x - 0.9f) << "the boxes went through";
        for (Rigidbody* rb : {a, b, free}) Object::Destroy(rb->gameObject());
        Loop::Step(0.02f);
    }
}

// Bodies resting into each other are pushed apart by a share of their overlap each solve. A step split for a fast
// pair elsewhere ends in a short sub-step; that sub-step must not push them apart as if it were a whole step
// (each short solve taking the same share out would drive them apart many times faster: cars that touched in a
// sub-step of 0.1 ms were thrown off at 60 m/s).
TEST_F(CrashTest, ASplitStepPushesOverlappingBodiesApartAsAWholeStepDoes) {
    auto box = [](const char* name, const Vector3& at, float v) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->AddComponent<BoxCollider>()->SetSize(Vector3(1.0f, 1.0f, 1.0f));
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetVelocity(Vector3(v, 0.0f, 0.0f));
        return rb;
    };
    // The speed at which two unit boxes 3 cm into each other part after one 0.02 s step, with or without a fast
    // pair 100 m away whose meeting splits the step 17 ms into it.
    auto parting = [&](bool split) {
        Rigidbody* c = box("C", Vector3(-0.485f, 5.0f, 0.0f), 0.0f);
        Rigidbody* d = box("D", Vector3(0.485f, 5.0f, 0.0f), 0.0f);
        Rigidbody* a = split ? box("A", Vector3(-0.6925f, 5.0f, 100.0f), 15.0f) : nullptr;
        Rigidbody* b = split ? box("B", Vector3(0.6925f, 5.0f, 100.0f), -15.0f) : nullptr;
        Physics::ResetStepTimes();
        Physics::Simulate(0.02f);
        EXPECT_EQ(Physics::stepTimes().subSteps, split ? 2 : 1);
        const float speed = d->velocity().x - c->velocity().x;
        for (Rigidbody* rb : {a, b, c, d})
            if (rb) Object::Destroy(rb->gameObject());
        Loop::Step(0.02f);
        return speed;
    };
    const float whole = parting(false);
    const float split = parting(true);
    EXPECT_GT(whole, 0.05f) << "the boxes were not pushed apart at all";
    EXPECT_LT(split, 1.5f * whole);
}

// Whatever the gap at the start of the step in which a fast pair meets, and whether the bodies turn as they
// come, the contact is first found shallow: at most a quarter of the smaller body's smallest extent deep (a
// quarter metre for unit boxes), where a plain step would find them more than a metre into each other.
TEST_F(CrashTest, AFastPairIsFirstFoundTouchingAtAShallowDepth) {
    for (float spin : {0.0f, 6.0f}) {
        for (int k = 0; k < 8; ++k) {
            const float closing = 80.0f;                        // 1.6 m a step
            const float gap = 3.0f + float(k) / 8.0f * 1.6f;  // the meeting falls at every eighth of a step
            SCOPED_TRACE(::testing::Message() << "spin " << spin << " rad/s, gap " << gap << " m");
            auto box = [spin](const char* name, float x, float v) {
                GameObject* go = GameObject::Create(name);
                go->transform()->SetPosition(Vector3(x, 5.0f, 0.0f));
                go->AddComponent<BoxCollider>()->SetSize(Vector3(1.0f, 1.0f, 1.0f));
                auto* rb = go->AddComponent<Rigidbody>();
                rb->SetUseGravity(false);
                rb->SetVelocity(Vector3(v, 0.0f, 0.0f));
                rb->SetAngularVelocity(Vector3(0.0f, spin, 0.0f));
                return go->AddComponent<wrk_test::Recorder>();
            };
            wrk_test::Recorder* a = box("A", -0.5f - 0.5f * gap, 0.5f * closing);
            wrk_test::Recorder* b = box("B", 0.5f + 0.5f * gap, -0.5f * closing);
            for (int i = 0; i < 5 && a->contacts.empty(); ++i) Loop::Step(0.02f);
            ASSERT_FALSE(a->contacts.empty()) << "the boxes never met";
            float deepest = 0.0f;
            for (const ContactPoint& p : a->contacts.front().contacts) deepest = std::fmin(deepest, p.separation);
            EXPECT_GT(deepest, -0.25f);
            Object::Destroy(a->gameObject());
            Object::Destroy(b->gameObject());
            Loop::Step(0.02f);
        }
    }
}

}  // namespace
