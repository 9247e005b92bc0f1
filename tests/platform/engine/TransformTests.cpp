// Hierarchy, local and world pose, conversions, re-parenting, lookup by path, the change counter, the cached world
// poses against a plain computation.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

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
    // Setting the pose a transform already has is no change.
    v = child->version();
    child->SetLocalPositionAndRotation(child->localPosition(), child->localRotation());
    child->SetPosition(child->position());
    child->SetLocalScale(child->localScale());
    EXPECT_EQ(child->version(), v);
}

// The world pose computed from scratch: the parent's world matrix times the local one, all the way up.
struct Plain {
    Matrix4x4 world;
    Quaternion rotation;
};
Plain PlainWorld(const Transform& t) {
    Matrix4x4 local = Matrix4x4::TRS(t.localPosition(), t.localRotation(), t.localScale());
    if (!t.parent()) return {local, t.localRotation()};
    Plain p = PlainWorld(*t.parent());
    return {p.world * local, Quaternion::Normalize(p.rotation * t.localRotation())};
}

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool SameBits(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i)
        if (!SameBits(a.m[i], b.m[i])) return false;
    return true;
}
bool SameBits(const Quaternion& a, const Quaternion& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

// Random edits, re-parenting and reads over a forest, with the caches left clean or dirty at random: every cached
// world pose equals the one computed from scratch to the bit, a version changes wherever the pose changed, and
// only there where the edit could reach.
TEST_F(TransformTest, CachedWorldPosesMatchThePlainComputationUnderRandomEdits) {
    std::mt19937 rng(7);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    std::vector<Transform*> ts;
    for (int i = 0; i < 24; ++i) {
        Transform* parent = i > 0 && pick(4) != 0 ? ts[pick(ts.size())] : nullptr;
        ts.push_back(GameObject::Create("N" + std::to_string(i), parent)->transform());
        ts.back()->SetLocalPosition({uni(-5, 5), uni(-5, 5), uni(-5, 5)});
    }
    auto randomPose = [&] { return Vector3(uni(-5, 5), uni(-5, 5), uni(-5, 5)); };
    auto randomRotation = [&] { return Quaternion::Euler(uni(-180, 180), uni(-180, 180), uni(-180, 180)); };
    int changedSeen = 0;
    for (int step = 0; step < 3000; ++step) {
        // Read a few poses, so that clean and dirty caches mix at every depth.
        for (int r = 0; r < 3; ++r) (void)ts[pick(ts.size())]->position();
        std::vector<std::uint32_t> versions;
        std::vector<Plain> before;
        for (Transform* t : ts) {
            versions.push_back(t->version());
            before.push_back(PlainWorld(*t));
        }
        Transform* t = ts[pick(ts.size())];
        switch (pick(9)) {
            case 0: t->SetLocalPosition(randomPose()); break;
            case 1: t->SetLocalRotation(randomRotation()); break;
            case 2: t->SetLocalScale({uni(0.5f, 2), uni(0.5f, 2), uni(0.5f, 2)}); break;
            case 3: t->SetPosition(randomPose()); break;
            case 4: t->SetPositionAndRotation(randomPose(), randomRotation()); break;
            case 5: t->SetLocalPositionAndRotation(t->localPosition(), t->localRotation()); break;  // no change
            case 6: t->Rotate({0, uni(-90, 90), 0}, Space::World); break;
            case 7: {
                Transform* p = ts[pick(ts.size())];
                t->SetParent(p->IsChildOf(t) ? nullptr : p, pick(2) == 0);
                break;
            }
            default: t->SetParent(nullptr, true); break;
        }
        for (std::size_t i = 0; i < ts.size(); ++i) {
            const Transform& u = *ts[i];
            const Plain now = PlainWorld(u);
            ASSERT_TRUE(SameBits(u.localToWorldMatrix(), now.world)) << "step " << step << " node " << i;
            ASSERT_TRUE(SameBits(u.rotation(), now.rotation)) << "step " << step << " node " << i;
            ASSERT_TRUE(SameBits(u.worldToLocalMatrix(), now.world.inverse())) << "step " << step << " node " << i;
            if (!SameBits(now.world, before[i].world)) {
                ASSERT_NE(u.version(), versions[i]) << "step " << step << " node " << i;
                ++changedSeen;
            }
            if (!u.IsChildOf(t)) {
                ASSERT_EQ(u.version(), versions[i]) << "step " << step << " node " << i;
            }
        }
    }
    EXPECT_GT(changedSeen, 1000);  // the edits did move things
}

}  // namespace
