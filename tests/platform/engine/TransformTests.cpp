// Hierarchy, local and world pose, conversions, re-parenting, lookup by path, the change counter.
#include <gtest/gtest.h>

#include "EngineFixture.h"

using namespace engine;

namespace {

class TransformTest : public engine::testing::EngineFixture {};

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(TransformTest, WorldPoseComposesParentsAndConvertsBothWays) {
    GameObject* car = GameObject::Create("Car");
    GameObject* wheel = GameObject::Create("Wheel", car->transform());
    Transform* c = car->transform();
    Transform* w = wheel->transform();
    c->SetPosition({10, 0, 5});
    c->SetRotation(Quaternion::Euler(0, 90, 0));  // facing +x
    c->SetLocalScale({2, 2, 2});
    w->SetLocalPosition({1, 0, 0});               // to the car's right

    // Yaw +90 turns the car's right (+x) to world -z; scale 2 doubles the offset.
    ExpectNear(w->position(), {10, 0, 3});
    ExpectNear(c->forward(), {1, 0, 0});
    ExpectNear(c->right(), {0, 0, -1});
    ExpectNear(w->lossyScale(), {2, 2, 2});

    const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 7}};
    for (const auto& p : points) {
        ExpectNear(w->InverseTransformPoint(w->TransformPoint(p)), p);
        ExpectNear(c->InverseTransformDirection(c->TransformDirection(p)), p);
        ExpectNear(c->InverseTransformVector(c->TransformVector(p)), p);
    }
    // Directions ignore scale, vectors do not.
    ExpectNear(c->TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(c->TransformVector({0, 0, 1}), {2, 0, 0});
    ExpectNear(c->localToWorldMatrix().MultiplyPoint3x4({0, 0, 0}), {10, 0, 5});
    ExpectNear(c->worldToLocalMatrix().MultiplyPoint3x4({10, 0, 5}), {0, 0, 0});

    // Moving the parent moves the child's world pose (the cache follows).
    c->SetPosition({0, 0, 0});
    ExpectNear(w->position(), {0, 0, -2});
}

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalPose) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    a->transform()->SetPosition({5, 0, 0});
    a->transform()->SetRotation(Quaternion::Euler(0, 180, 0));
    b->transform()->SetPosition({1, 2, 3});

    b->transform()->SetParent(a->transform(), true);
    ExpectNear(b->transform()->position(), {1, 2, 3});
    ExpectNear(b->transform()->localPosition(), {4, 2, -3});

    b->transform()->SetParent(nullptr, true);
    ExpectNear(b->transform()->position(), {1, 2, 3});

    b->transform()->SetParent(a->transform(), false);
    ExpectNear(b->transform()->localPosition(), {1, 2, 3});
    ExpectNear(b->transform()->position(), {4, 2, -3});

    // A cycle is refused.
    LogCapture capture;
    a->transform()->SetParent(b->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_TRUE(capture.Contains("descendant"));
}

TEST_F(TransformTest, SiblingOrderAndFindByPath) {
    GameObject* car = GameObject::Create("Car");
    GameObject* chassis = GameObject::Create("Chassis", car->transform());
    GameObject* a = GameObject::Create("A", chassis->transform());
    GameObject* b = GameObject::Create("B", chassis->transform());
    GameObject* c = GameObject::Create("C", chassis->transform());
    Transform* t = chassis->transform();
    EXPECT_EQ(t->childCount(), 3);
    EXPECT_EQ(t->GetChild(0), a->transform());
    EXPECT_EQ(t->GetChild(3), nullptr);
    c->transform()->SetSiblingIndex(0);
    EXPECT_EQ(t->GetChild(0), c->transform());
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 2);

    EXPECT_EQ(car->transform()->Find("Chassis/C"), c->transform());
    EXPECT_EQ(car->transform()->Find("Chassis/Z"), nullptr);
    EXPECT_EQ(car->transform()->Find("C"), nullptr);  // only direct children per path step
    c->SetActive(false);
    EXPECT_EQ(car->transform()->Find("Chassis/C"), c->transform());  // inactive ones are found
    EXPECT_EQ(c->transform()->root(), car->transform());
}

TEST_F(TransformTest, MotionHelpers) {
    Transform* t = GameObject::Create("T")->transform();
    t->Translate({0, 0, 2});
    ExpectNear(t->position(), {0, 0, 2});
    t->Rotate({0, 90, 0});
    t->Translate({0, 0, 1});  // along its own forward, now +x
    ExpectNear(t->position(), {1, 0, 2});
    t->Translate({0, 0, 1}, Space::World);
    ExpectNear(t->position(), {1, 0, 3});
    t->LookAt(Vector3{1, 0, 10});
    ExpectNear(t->forward(), {0, 0, 1});
    t->RotateAround({0, 0, 0}, {0, 1, 0}, 90);
    ExpectNear(t->position(), {3, 0, -1});
    // A car on its roof reads roll 180.
    t->SetRotation(Quaternion::Euler(0, 30, 180));
    EXPECT_NEAR(t->eulerAngles().z, 180.0f, 1e-3f);
}

TEST_F(TransformTest, VersionGrowsWhenTheWorldPoseMayHaveChanged) {
    Transform* parent = GameObject::Create("P")->transform();
    Transform* child = GameObject::Create("C", parent)->transform();
    auto v = child->version();
    (void)child->position();  // reading changes nothing
    EXPECT_EQ(child->version(), v);
    parent->SetPosition({1, 0, 0});
    EXPECT_GT(child->version(), v);
    v = child->version();
    child->SetLocalScale({2, 2, 2});
    EXPECT_GT(child->version(), v);
    v = child->version();
    Transform* other = GameObject::Create("O")->transform();
    child->SetParent(other, false);
    EXPECT_GT(child->version(), v);
    auto pv = parent->version();
    child->SetLocalPosition({3, 0, 0});
    EXPECT_EQ(parent->version(), pv);  // a child's change leaves its parent alone
}

}  // namespace
