#include <gtest/gtest.h>

#include "platform/physics/CarRig.h"
#include "platform/physics/PhysicsFixture.h"

namespace {

using namespace engine;

class QueryTest : public wrk_test::PhysicsTest {
protected:
    static BoxCollider* Block(const Vector3& at, int layer = 0, bool trigger = false, const char* name = "Block") {
        GameObject* g = GameObject::Create(name);
        g->SetLayer(layer);
        g->transform()->SetPosition(at);
        auto* b = g->AddComponent<BoxCollider>();
        b->SetIsTrigger(trigger);
        return b;
    }
};

TEST_F(QueryTest, RaycastFirstHitHonoursMaskTriggersAndStartInside) {
    BoxCollider* a = Block(Vector3(0.0f, 0.0f, 5.0f), 8);
    BoxCollider* zone = Block(Vector3(0.0f, 0.0f, 3.0f), 0, true);
    BoxCollider* b = Block(Vector3(0.0f, 0.0f, 10.0f), 9);
    RaycastHit hit;

    ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, 100.0f, Physics::AllLayers,
                                 QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider.get(), zone);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, 100.0f, Physics::AllLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider.get(), a);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.transform(), a->transform());
    Physics::SetQueriesHitTriggers(false);
    ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
    EXPECT_EQ(hit.collider.get(), a);

    // Layer mask without layer 8: the second block.
    ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, 100.0f, ~(1 << 8)));
    EXPECT_EQ(hit.collider.get(), b);
    // Too short.
    EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::forward(), 4.0f, 1 << 9));
    // Starting inside the first block: it is not reported.
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f, 0.0f, 5.0f), Vector3::forward(), hit));
    EXPECT_EQ(hit.collider.get(), b);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST_F(QueryTest, RaycastAllIsSortedNearestFirst) {
    BoxCollider* far = Block(Vector3(0.0f, 0.0f, 20.0f), 0, false, "Far");
    BoxCollider* nearer = Block(Vector3(0.0f, 0.0f, 4.0f), 0, false, "Near");
    BoxCollider* mid = Block(Vector3(0.0f, 0.0f, 9.0f), 0, false, "Mid");
    auto hits = Physics::RaycastAll(Vector3::zero(), Vector3(0.0f, 0.0f, 2.0f), 50.0f);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider.get(), nearer);
    EXPECT_EQ(hits[1].collider.get(), mid);
    EXPECT_EQ(hits[2].collider.get(), far);
    EXPECT_NEAR(hits[1].distance, 8.5f, 1e-3f);
}

TEST_F(QueryTest, TriangleMeshIsHitFromTheFrontOnly) {
    GameObject* g = GameObject::Create("Arena");
    auto* mesh = g->AddComponent<MeshCollider>();
    mesh->SetSharedMesh(wrk_test::MakeArenaMesh(10, 20.0f, 0.0f));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(1.3f, 5.0f, 2.1f), Vector3::down(), hit));
    EXPECT_EQ(hit.collider.get(), mesh);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_GE(hit.triangleIndex, 0);
    EXPECT_FALSE(Physics::Raycast(Vector3(1.3f, -5.0f, 2.1f), Vector3::up(), hit));
}

TEST_F(QueryTest, SphereCastFindsWhatARayMisses) {
    BoxCollider* post = Block(Vector3(0.8f, 0.0f, 6.0f));
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
    ASSERT_TRUE(Physics::SphereCast(Vector3::zero(), 0.5f, Vector3::forward(), hit, 20.0f));
    EXPECT_EQ(hit.collider.get(), post);
    EXPECT_NEAR(hit.distance, 5.5f - std::sqrt(0.25f - 0.09f), 0.05f);
    EXPECT_FALSE(Physics::SphereCast(Vector3::zero(), 0.5f, Vector3::forward(), hit, 20.0f, ~1));
}

}  // namespace
