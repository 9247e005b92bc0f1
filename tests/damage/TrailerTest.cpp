// Trailers towed by the vehicle rig's car on the flat test ground.
#include <gtest/gtest.h>

#include <cmath>

#include "core/UtilityData.h"
#include "damage/CarAccess.h"
#include "damage/CarCollision.h"
#include "damage/CarHealth.h"
#include "damage/CarTrailer.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Renderer.h"
#include "vehicle/VehicleFixture.h"
#include "vehicle/VehicleRig.h"

using namespace engine;
using namespace vehicle_test;

namespace {

// Builds a cloud of points on the top and the two long sides of a w by h by l box, an n by n grid
// on each, for the trailer body to be dented. With n = 30 that is 30 x 30 x 3 = 2700 vertices.
// Pass at least 2 for n, since the spacing divides by n - 1.
std::shared_ptr<Mesh> Box(float w, float h, float l, int n) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vector3> v;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Both run from -0.5 to 0.5 inclusive, so the grid reaches the box's edges: for n =
            // 30, i = 0 gives -0.5 and i = 29 gives 0.5.
            float a = i / float(n - 1) - 0.5f, b = j / float(n - 1) - 0.5f;
            v.push_back({a * w, h * 0.5f, b * l});
            v.push_back({-w * 0.5f, b * h, a * l});
            v.push_back({w * 0.5f, b * h, a * l});
        }
    m->SetVertices(std::move(v));
    // One triangle is enough here, as the tests compare vertex positions and not the surface.
    m->SetTriangles({0, 1, 2}, 0);
    return m;
}

class TrailerTest : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        CarAccess::InstallVehicleSeams();
        hooks.Install();
        MakeGround();
        // The scene mode is static and outlives a test, so it is kept here and put back in
        // TearDown; each test sets its own before it attaches the trailer.
        previousMode = UtilityData::sceneMode;
    }
    void TearDown() override {
        UtilityData::sceneMode = previousMode;
        VehicleTest::TearDown();
    }

    // A two-wheeled box trailer of 400 kg whose hitch is 2.2 m ahead of its centre, with one breakable piece.
    CarTrailer* MakeTrailer(float breakForce = std::numeric_limits<float>::infinity()) {
        GameObject* t = GameObject::Create("Trailer");
        // The object stays inactive while its components are added and the trailer's fields are
        // filled in, so it goes live only once it is complete.
        t->SetActive(false);
        // Only a starting place: Attach moves the trailer so that its joint anchor meets the car's
        // hitch point, which the tests check before any step has run.
        t->transform()->SetPosition({0, 0.7f, -6});
        auto* rb = t->AddComponent<Rigidbody>();
        rb->SetMass(400.0f);
        GameObject* shell = GameObject::Create("Shell", t->transform());
        shell->transform()->SetLocalPosition({0, 0.4f, 0});
        shell->AddComponent<BoxCollider>()->SetSize({1.8f, 0.8f, 3.0f});
        GameObject* com = GameObject::Create("COM", t->transform());
        // The centre of mass is at z = 0.1 and the wheels are at z = -0.3, so the weight lies 0.4
        // m ahead of the axle and part of it rests on the hitch.
        com->transform()->SetLocalPosition({0, 0.1f, 0.1f});
        auto* j = t->AddComponent<ConfigurableJoint>();
        // HitchGap repeats this anchor as a constant, so change both together. The shell ends at z
        // = 1.5, which leaves 0.7 m of drawbar between it and the hitch.
        j->SetAnchor({0, 0.3f, 2.2f});
        // The three locked motions hold the anchor on the hitch point, while the limited angles
        // below leave the trailer free to pitch, to swing up to 80 degrees behind a turning car
        // and to roll a little.
        j->xMotion = j->yMotion = j->zMotion = ConfigurableJointMotion::Locked;
        j->angularXMotion = ConfigurableJointMotion::Limited;
        j->lowAngularXLimit = -20.0f;
        j->highAngularXLimit = 20.0f;
        j->angularYMotion = ConfigurableJointMotion::Limited;
        j->angularYLimit = 80.0f;
        j->angularZMotion = ConfigurableJointMotion::Limited;
        j->angularZLimit = 15.0f;
        // With the default of infinity no force can break the hitch, so a joint that disappears
        // must have been removed by the trailer's own damage. A finite value lets a collision tear
        // it off.
        j->SetBreakForce(breakForce);
        auto wheel = [&](const char* n, float x) {
            GameObject* w = GameObject::Create(n, t->transform());
            w->SetLayer(GameSettings::layerWheelCollider);
            w->transform()->SetLocalPosition({x, 0.0f, -0.3f});
            auto* wc = w->AddComponent<WheelCollider>();
            wc->SetRadius(0.35f);
            wc->SetSuspensionDistance(0.2f);
            wc->SetSuspensionSpring(JointSpring{20000.0f, 1500.0f, 0.5f});
            return wc;
        };
        GameObject* body = GameObject::Create("Body", t->transform());
        body->AddComponent<MeshFilter>()->SetSharedMesh(Box(1.8f, 0.8f, 3.0f, 30));
        body->AddComponent<MeshRenderer>();
        GameObject* piece = GameObject::Create("Lid", t->transform());
        // The shell's top is at 0.4 + 0.4 = 0.8 and the lid is 0.1 thick, so with its centre at
        // 0.85 it lies exactly on the shell.
        piece->transform()->SetLocalPosition({0, 0.85f, -1.0f});
        auto* lidBox = piece->AddComponent<BoxCollider>();
        lidBox->SetSize({1.6f, 0.1f, 1.0f});
        auto* lid = piece->AddComponent<CarPartTrailer>();
        auto* trailer = t->AddComponent<CarTrailer>();
        trailer->joint = j;
        trailer->rb = rb;
        trailer->com = com;
        trailer->wl = wheel("WL", -0.8f);
        trailer->wr = wheel("WR", 0.8f);
        trailer->meshBody = body->GetComponent<MeshFilter>();
        trailer->parts.emplace_back(lid);
        trailer->healthMax = 10.0f;
        // Must stay last, after every field above has been set.
        t->SetActive(true);
        return trailer;
    }

    // The rig's reference car with health and collision added, so that a test can see whether
    // losing the trailer wrecks the car.
    Rig MakeCar() {
        CarBuild b = ReferenceCar();
        Rig r = BuildCar(b);
        r.root->AddComponent<CarHealth>();
        r.root->AddComponent<CarCollision>();
        return r;
    }

    RecordingHooks hooks;
    UtilityData::SceneMode previousMode{};
};

// The hitch point on the car and the trailer's joint anchor, in the world.
float HitchGap(const Rig& car, CarTrailer& t) {
    Vector3 onCar = car.root->transform()->TransformPoint({0, 0.3f, -2.5f});
    Vector3 onTrailer = t.transform()->TransformPoint({0, 0.3f, 2.2f});  // the joint's anchor
    return Vector3::Distance(onCar, onTrailer);
}

}  // namespace

TEST_F(TrailerTest, ATowedTrailerFollowsAroundACircleWithoutJitter) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    Rig car = MakeCar();
    CarTrailer* t = MakeTrailer();
    ASSERT_TRUE(t->Attach(car.root, {0, 0.3f, -2.5f}));
    EXPECT_TRUE(t->invincible) << "in a race the trailer cannot break";
    EXPECT_EQ(car.comps->trailer.get(), t);
    EXPECT_LT(HitchGap(car, *t), 1e-3f);
    // One second for the suspension to settle, so that the drop onto the wheels does not count as
    // jitter.
    Seconds(1.0f);
    car.driver->gas = 0.6f;
    car.driver->steer = 0.4f;
    float maxGap = 0.0f, maxSpin = 0.0f, maxPitchRoll = 0.0f, maxJerk = 0.0f;
    Vector3 lastW = t->rb->angularVelocity();
    for (int i = 0; i < 750; ++i) {  // 15 s: a few laps of the circle
        Steps(1);
        maxGap = std::max(maxGap, HitchGap(car, *t));
        Vector3 w = t->rb->angularVelocity();
        maxSpin = std::max(maxSpin, w.magnitude());
        // The change over a single step of 0.02 s: a smooth turn changes the spin little from step
        // to step, while a joint fighting the wheels would show up as jumps.
        maxJerk = std::max(maxJerk, (w - lastW).magnitude());
        lastW = w;
        Vector3 e = t->transform()->eulerAngles();
        // Euler angles run from 0 to 360, so a tilt of -1 degree reads as 359; mapped back to -1
        // it counts as 1 and not as a huge tilt.
        auto signedAngle = [](float a) { return a > 180.0f ? a - 360.0f : a; };
        maxPitchRoll = std::max({maxPitchRoll, std::abs(signedAngle(e.x)), std::abs(signedAngle(e.z))});
    }
    EXPECT_GT(car.car->speed, 15.0f) << "the car drives on with the trailer";
    float travelled = Vector3::Distance(t->transform()->position(), Vector3{0, 0.7f, -6});
    // This is the straight distance from the starting place, not the path driven. A circle can
    // bring the trailer back close to its start, hence the low limit.
    EXPECT_GT(travelled, 2.0f) << "the trailer moved with the car";
    EXPECT_LT(maxGap, 0.05f) << "the hitch holds";
    EXPECT_LT(maxSpin, 2.0f) << "no wild spinning";
    EXPECT_LT(maxJerk, 0.5f) << "the angular velocity changes smoothly from step to step";
    EXPECT_LT(maxPitchRoll, 10.0f) << "the trailer stays level";
    EXPECT_GT(t->healthCur, 0.0f);
}

TEST_F(TrailerTest, AHardHitBreaksTheHitchAndTheCarDrivesOn) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    Rig car = MakeCar();
    // A race trailer loses no health, so this finite break force is what lets the hitch give way
    // here.
    CarTrailer* t = MakeTrailer(40000.0f);
    ASSERT_TRUE(t->Attach(car.root, {0, 0.3f, -2.5f}));
    Seconds(1.0f);
    car.driver->gas = 1.0f;
    Seconds(6.0f);
    ASSERT_TRUE(t->joint) << "driving does not break the hitch";
    // A heavy block from the side into the trailer.
    GameObject* block = GameObject::Create("Block");
    block->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    auto* b = block->AddComponent<Rigidbody>();
    b->SetMass(3000.0f);
    // Placed from the trailer's present pose, since it has been driving for seconds. The block's
    // near face starts 3.0 - 0.9 - 0.5 = 1.6 m from the shell's side, which it crosses in about
    // 0.06 s at 25 m/s.
    block->transform()->SetPosition(t->transform()->TransformPoint({-3.0f, 0.5f, 0}));
    b->SetVelocity(t->transform()->right() * 25.0f);
    Seconds(1.0f);
    EXPECT_FALSE(t->joint) << "the hitch broke";
    EXPECT_TRUE(car.root->GetComponent<CarHealth>()->alive) << "a broken hitch wrecks nothing";
    // Read after the break with the gas still full, so the comparison below shows whether the car
    // is held back once the trailer is gone.
    float speed = car.car->speed;
    Seconds(1.0f);
    EXPECT_GT(car.car->speed, 10.0f) << "the car drives on";
    EXPECT_GE(car.car->speed, speed * 0.8f);
    t->OnReset();  // a reset after the break puts the trailer back without its joint
    EXPECT_LT(HitchGap(car, *t), 1e-3f);
}

TEST_F(TrailerTest, InADemolitionMatchTheTrailersHealthWrecksTheCar) {
    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    Rig car = MakeCar();
    CarTrailer* t = MakeTrailer();
    ASSERT_TRUE(t->Attach(car.root, {0, 0.3f, -2.5f}));
    EXPECT_FALSE(t->invincible);
    Steps(2);
    // A copy, because the dent changes the mesh's own vertices.
    const std::vector<Vector3> before = t->me->vertices();
    Collision c;
    Vector3 lid = t->parts[0]->transform()->position();
    c.contacts.push_back({lid + Vector3{0, 0.1f, 0}, {0, -1, 0}, 0.0f});
    c.relativeVelocity = {0, -15.8114f, 0};  // squared 250: exactly 1 health
    // The contact is handed over directly instead of being simulated, so the closing speed is
    // exact. Health is taken within the call, from 10 to 9, while the dent is looked for after a
    // step.
    t->OnContactBegin(c);
    EXPECT_NEAR(t->healthCur, 9.0f, 1e-3f);
    EXPECT_LT(t->parts[0]->healthCur, 10.0f) << "the lid under the point took a hit";
    Steps(1);
    int moved = 0;
    for (std::size_t k = 0; k < before.size(); ++k) moved += !(t->me->vertices()[k] == before[k]);
    EXPECT_GT(moved, 0) << "the trailer body dented";
    // Contacts with no points are ignored.
    Collision empty;
    // At 100 m/s the square is 10000, far more than the trailer could survive if this contact
    // counted.
    empty.relativeVelocity = {0, 100, 0};
    t->OnContactBegin(empty);
    EXPECT_NEAR(t->healthCur, 9.0f, 1e-3f);
    // The square is 3600, 14.4 times that of the first hit, against the 9 health left.
    c.relativeVelocity = {0, -60, 0};
    t->OnContactBegin(c);
    Steps(1);
    EXPECT_FALSE(t->joint) << "health gone: the trailer breaks";
    EXPECT_FALSE(car.root->GetComponent<CarHealth>()->alive) << "and wrecks its car even at full health";
    // The car's own health is untouched: it is wrecked through the trailer, not by damage added to
    // its own.
    EXPECT_EQ(car.root->GetComponent<CarHealth>()->curHealth, 30.0f);
}
