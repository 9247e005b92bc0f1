/*
 * Builds objects from JSON templates and checks that their physics components carry the written
 * values and work in the simulation. The first test parses text held in the code, instantiates it,
 * compares the getters and then steps the world to see which body each collider joined. The second
 * goes through resource files and follows one material from its own file to two colliders and on
 * to the ground hit of a wheel. Each template and instance is asserted before use, since the later
 * lines dereference it.
 */
#include <gtest/gtest.h>

#include "platform/physics/PhysicsFixture.h"

namespace {

using namespace engine;

class TemplateTest : public wrk_test::PhysicsTest {};

// The ids serve as targets for references: the hinge's {"ref": 2} names the car's Rigidbody, not
// an object. Door has a Rigidbody of its own, while FL and Zone have none; the checks on
// attachedRigidbody depend on that difference.
constexpr const char* kCar = R"({
  "id": 1, "name": "Car", "layer": 12, "transform": {"position": [0, 3, 0]},
  "components": [
    {"type": "BoxCollider", "size": [1.8, 0.6, 4.2], "center": [0, 0.3, 0]},
    {"type": "Rigidbody", "id": 2, "mass": 1500, "angularDrag": 0.1, "constraints": 42}
  ],
  "children": [
    {"id": 3, "name": "Door", "transform": {"position": [1, 0.3, 0]},
     "components": [
       {"type": "BoxCollider", "size": [0.1, 0.5, 1.0]},
       {"type": "Rigidbody", "mass": 20},
       {"type": "HingeJoint", "connectedBody": {"ref": 2}, "axis": [0, 1, 0], "anchor": [0, 0, 0.5],
        "useLimits": true, "limits": {"min": -10, "max": 60}, "breakForce": 5000}
     ]},
    {"id": 4, "name": "FL", "layer": 13, "transform": {"position": [-0.8, 0, 1.3]},
     "components": [
       {"type": "WheelCollider", "radius": 0.4, "suspensionDistance": 0.25,
        "suspensionSpring": {"spring": 50000, "damper": 3000, "targetPosition": 0.3},
        "forwardFriction": {"extremumSlip": 0.2, "extremumValue": 2, "asymptoteSlip": 2, "asymptoteValue": 2,
                            "stiffness": 1.5},
        "forceAppPointDistance": 0.35, "wheelDampingRate": 1}
     ]},
    {"id": 5, "name": "Zone", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 2}]}
  ]
})";

TEST_F(TemplateTest, PhysicsComponentsReadTheirFieldsFromATemplate) {
    auto tmpl = Template::FromText(kCar, "car.json");
    ASSERT_NE(tmpl, nullptr);
    GameObject* car = Object::Instantiate(*tmpl);
    ASSERT_NE(car, nullptr);
    auto* rb = car->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    // The comparison is exact, so 0.1 in the text must arrive as the very float that 0.1f gives.
    EXPECT_EQ(rb->mass(), 1500.0f);
    EXPECT_EQ(rb->angularDrag(), 0.1f);
    EXPECT_EQ(rb->constraints(), 42);
    EXPECT_EQ(car->GetComponent<BoxCollider>()->size(), Vector3(1.8f, 0.6f, 4.2f));

    Transform* door = car->transform()->Find("Door");
    ASSERT_NE(door, nullptr);
    auto* hinge = door->GetComponent<HingeJoint>();
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(hinge->connectedBody(), rb);  // the clone's own body
    EXPECT_EQ(hinge->axis(), Vector3::up());
    EXPECT_TRUE(hinge->useLimits());
    EXPECT_EQ(hinge->limits().min, -10.0f);
    EXPECT_EQ(hinge->limits().max, 60.0f);
    EXPECT_EQ(hinge->breakForce(), 5000.0f);

    auto* wheel = car->transform()->Find("FL")->GetComponent<WheelCollider>();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->radius(), 0.4f);
    EXPECT_EQ(wheel->suspensionDistance(), 0.25f);
    EXPECT_EQ(wheel->suspensionSpring().spring, 50000.0f);
    EXPECT_EQ(wheel->suspensionSpring().targetPosition, 0.3f);
    EXPECT_EQ(wheel->forwardFriction().stiffness, 1.5f);
    EXPECT_EQ(wheel->forwardFriction().extremumValue, 2.0f);
    EXPECT_EQ(wheel->forceAppPointDistance(), 0.35f);

    auto* zone = car->transform()->Find("Zone")->GetComponent<SphereCollider>();
    EXPECT_TRUE(zone->isTrigger());
    EXPECT_EQ(zone->radius(), 2.0f);

    // The clone simulates: the wheel belongs to the car's body, the door hangs on its hinge.
    Steps(5);
    // A collider without a body on its own object belongs to the one on its parent, so wheel and
    // zone report the car's. The door's collider stays with the door's body although the door is a
    // child of the car.
    EXPECT_EQ(wheel->attachedRigidbody(), rb);
    EXPECT_EQ(zone->attachedRigidbody(), rb);
    EXPECT_EQ(door->GetComponent<Collider>()->attachedRigidbody(), door->GetComponent<Rigidbody>());
    // This test makes no floor, so the car falls from its starting height of 3.
    EXPECT_LT(car->transform()->position().y, 3.0f);
}

TEST_F(TemplateTest, SharedMaterialAssetsAreOneKeyAndReachTheWheel) {
    // Written before Ground is loaded, because the colliders there name this file by its path
    // without the extension.
    WriteResource("PhysicMaterials/Ice.json", R"({"type": "PhysicMaterial", "friction": 0.05, "bounciness": 0.1})");
    // Both tops lie at y = 0: the ground box is 1 high around -0.5, and the patch is 0.2 high
    // around -0.5 + 0.4 = -0.1. The patch covers x = 19 to 21, so the wheel at x = 0 stands over
    // the ground box alone.
    WriteResource("Ground.json", R"({"name": "Ground", "transform": {"position": [0, -0.5, 0]},
        "components": [{"type": "BoxCollider", "size": [50, 1, 50], "material": "PhysicMaterials/Ice"}],
        "children": [{"name": "Patch", "transform": {"position": [20, 0.4, 0]},
          "components": [{"type": "BoxCollider", "size": [2, 0.2, 2], "material": "PhysicMaterials/Ice"}]}]})");
    auto tmpl = Resources::Load<Template>("Ground");
    ASSERT_NE(tmpl, nullptr);
    GameObject* ground = Object::Instantiate(*tmpl);
    ASSERT_NE(ground, nullptr);
    auto ice = Resources::Load<PhysicMaterial>("PhysicMaterials/Ice");
    ASSERT_NE(ice, nullptr);
    EXPECT_FLOAT_EQ(ice->friction, 0.05f);
    // Pointers are compared, not values: a second material with the same friction would fail here.
    EXPECT_EQ(ground->GetComponent<BoxCollider>()->sharedMaterial(), ice);
    EXPECT_EQ(ground->transform()->Find("Patch")->GetComponent<BoxCollider>()->sharedMaterial(), ice);

    GameObject* carrier = GameObject::Create("Carrier");
    carrier->transform()->SetPosition(Vector3(0.0f, 0.5f, 0.0f));
    // A kinematic body does not fall, so the wheel is still at y = 0.5 when it casts.
    carrier->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* w = GameObject::Create("Wheel", carrier->transform());
    auto* wheel = w->AddComponent<WheelCollider>();
    wheel->SetRadius(0.35f);
    // Reach is radius plus travel, 0.35 + 0.3 = 0.65, enough for the ground 0.5 below.
    wheel->SetSuspensionDistance(0.3f);
    // The ground hit comes from the physics step, so one has to run before it is read.
    Steps(1);
    WheelHit hit;
    ASSERT_TRUE(wheel->GetGroundHit(hit));
    EXPECT_EQ(hit.collider->sharedMaterial(), ice);
}

}  // namespace
