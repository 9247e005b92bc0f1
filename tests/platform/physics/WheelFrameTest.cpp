// The wheel's signs and contact geometry are taken in the wheel's own frame, so they must not depend on which
// way the car faces, on a sloped ground or on a wheel object turned relative to the body (camber, toe).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/CarRig.h"
#include "platform/physics/PhysicsFixture.h"

namespace {

using namespace engine;
using wrk_test::CarRig;
using wrk_test::CarSpec;
using wrk_test::MakeCar;
using wrk_test::MakeFloor;

class WheelFrameTest : public wrk_test::PhysicsTest {};

TEST_F(WheelFrameTest, SignsHoldWhicheverWayTheCarFaces) {
    MakeFloor();
    for (float yaw : {0.0f, 90.0f, 200.0f, -45.0f}) {
        SCOPED_TRACE(yaw);
        CarRig car = MakeCar(Vector3(0.0f, 0.6f, 0.0f), Quaternion::Euler(0.0f, yaw, 0.0f));
        Seconds(1.0f);
        Transform& t = *car.root->transform();
        WheelHit h;

        // Sliding towards the car's right: every patch slides to its wheel's +x.
        for (float side : {1.0f, -1.0f}) {
            car.body->SetVelocity(t.right() * (3.0f * side) + t.forward() * 5.0f);
            Steps(1);
            for (WheelCollider* w : car.wheels) {
                ASSERT_TRUE(w->GetGroundHit(h));
                EXPECT_GT(h.sidewaysSlip * side, 0.3f) << w->gameObject()->name();
            }
        }
        car.body->SetVelocity(Vector3::zero());
        car.body->SetAngularVelocity(Vector3::zero());
        Seconds(0.5f);

        // Wheelspin from rest, then the front wheels locked at speed.
        car.Drive(3000.0f);
        Steps(10);
        ASSERT_TRUE(car.rl().GetGroundHit(h));
        EXPECT_GT(car.rl().rpm(), 0.0f);
        EXPECT_GT(h.forwardSlip, 0.25f);
        EXPECT_GT(car.forwardSpeed(), 0.5f);
        car.Drive(0.0f, 5000.0f);
        Steps(5);
        ASSERT_TRUE(car.fl().GetGroundHit(h));
        EXPECT_EQ(car.fl().rpm(), 0.0f);
        EXPECT_LT(h.forwardSlip, -0.5f);

        // A positive steering angle turns right moving forward: yaw rate about +y (left-handed, y up).
        car.Drive(0.0f, 0.0f, 0.0f, 15.0f);
        car.body->SetVelocity(t.forward() * 10.0f);
        Seconds(0.5f);
        EXPECT_GT(car.body->angularVelocity().y, 0.3f);

        // Reversing spins the wheels backwards; braking from reverse stops them at 0 and never turns them forward.
        car.Drive(-1500.0f);
        car.body->SetVelocity(Vector3::zero());
        car.body->SetAngularVelocity(Vector3::zero());
        Seconds(1.0f);
        EXPECT_LT(car.forwardSpeed(), -1.0f);
        for (WheelCollider* w : car.wheels) EXPECT_LT(w->rpm(), -10.0f) << w->gameObject()->name();
        car.Drive(0.0f, 3000.0f, 3000.0f);
        float highest = -1e9f;
        for (int i = 0; i < 100; ++i) {
            Steps(1);
            for (WheelCollider* w : car.wheels) highest = std::max(highest, w->rpm());
        }
        EXPECT_LE(highest, 0.0f);
        EXPECT_LT(car.speed(), 0.02f);
        Object::DestroyImmediate(car.root);
    }
}

// The ground point lies on the wheel's own -y axis at -(radius + extension), and the pose centre at -extension,
// for tilted ground and for wheel objects turned on the body.
TEST_F(WheelFrameTest, GroundPointLiesOnTheWheelsOwnAxis) {
    struct Row {
        const char* name;
        Vector3 groundEuler;  // of the floor and of the car placed on it
        Vector3 wheelEuler;   // local rotation of the front-left wheel object
    };
    const Row rows[] = {
        {"flat", {0, 0, 0}, {0, 0, 0}},
        {"slope", {8, 0, 6}, {0, 0, 0}},
        {"camber", {0, 0, 0}, {0, 0, 5}},
        {"slope and toe", {-6, 0, 4}, {3, 4, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GameObject* ground = GameObject::Create("Ground");
        Quaternion tilt = Quaternion::Euler(row.groundEuler.x, row.groundEuler.y, row.groundEuler.z);
        ground->transform()->SetRotation(tilt);
        auto* box = ground->AddComponent<BoxCollider>();
        box->SetSize(Vector3(100.0f, 1.0f, 100.0f));
        box->SetCenter(Vector3(0.0f, -0.5f, 0.0f));
        CarRig car = MakeCar(tilt * Vector3(0.0f, 0.6f, 0.0f), tilt * Quaternion::Euler(0.0f, 30.0f, 0.0f));
        car.fl().transform()->SetLocalRotation(Quaternion::Euler(row.wheelEuler.x, row.wheelEuler.y, row.wheelEuler.z));
        car.Drive(0.0f, 4000.0f, 4000.0f);  // parked on the slope
        Seconds(1.5f);
        for (WheelCollider* w : car.wheels) {
            WheelHit h;
            ASSERT_TRUE(w->GetGroundHit(h)) << w->gameObject()->name();
            Vector3 local = w->transform()->InverseTransformPoint(h.point);
            EXPECT_NEAR(local.x, 0.0f, 2e-3f) << w->gameObject()->name();
            EXPECT_NEAR(local.z, 0.0f, 2e-3f) << w->gameObject()->name();
            float extension = -local.y - w->radius();
            EXPECT_GE(extension, -1e-4f);
            EXPECT_LE(extension, w->suspensionDistance() + 1e-4f);
            Vector3 centre;
            Quaternion rotation;
            w->GetWorldPose(centre, rotation);
            Vector3 c = w->transform()->InverseTransformPoint(centre);
            EXPECT_NEAR(c.y, -extension, 2e-3f);
            EXPECT_NEAR(c.x, 0.0f, 1e-4f);
        }
        Object::DestroyImmediate(car.root);
        Object::DestroyImmediate(ground);
    }
}

// Trailer wheels get only tiny torques: with no damping the car rolls on without losing speed, at the wheel
// speed of its road speed, and the patch does not slip.
TEST_F(WheelFrameTest, TowedWheelsRollFreelyOnTheGround) {
    MakeFloor();
    CarSpec spec;
    spec.wheelDampingRate = 0.0f;
    for (float torque : {0.0f, 0.001f, -0.001f, 0.01f}) {
        SCOPED_TRACE(torque);
        CarRig car = MakeCar(Vector3(0.0f, 0.6f, 0.0f), Quaternion::identity(), spec);
        for (WheelCollider* w : car.wheels) w->SetMotorTorque(torque);
        Seconds(1.0f);
        car.body->SetVelocity(Vector3(0.0f, 0.0f, 10.0f));
        Seconds(1.0f);  // the wheels spin up to the road speed
        float before = car.forwardSpeed();
        Seconds(5.0f);
        float after = car.forwardSpeed();
        EXPECT_GT(before, 8.0f);
        EXPECT_NEAR(after, before, 0.005f * before);
        for (WheelCollider* w : car.wheels) {
            WheelHit h;
            ASSERT_TRUE(w->GetGroundHit(h));
            EXPECT_NEAR(w->rpm(), after / w->radius() * 60.0f / (2.0f * 3.14159265f), 0.01f * w->rpm());
            EXPECT_LT(std::fabs(h.forwardSlip), 0.01f);
        }
        Object::DestroyImmediate(car.root);
    }
}

// The body's load shares follow the wheels it still has: a wheel that falls off (destroyed now or at the end of
// the frame) or is switched off no longer counts.
TEST_F(WheelFrameTest, SprungMassFollowsTheWheelsLeftOnTheBody) {
    MakeFloor();
    enum class Removal { DestroyNow, DestroyLater, Disable };
    for (Removal how : {Removal::DestroyNow, Removal::DestroyLater, Removal::Disable}) {
        SCOPED_TRACE(int(how));
        CarRig car = MakeCar(Vector3(0.0f, 0.6f, 0.0f));
        Steps(2);
        EXPECT_NEAR(car.rr().sprungMass(), 375.0f, 1e-2f);
        GameObject* fl = car.fl().gameObject();
        if (how == Removal::DestroyNow) Object::DestroyImmediate(fl);
        else if (how == Removal::DestroyLater) Object::Destroy(fl);
        else car.fl().SetEnabled(false);
        Steps(2);
        EXPECT_NEAR(car.rr().sprungMass(), 500.0f, 1e-2f);
        Object::DestroyImmediate(car.root);
    }
}

}  // namespace
