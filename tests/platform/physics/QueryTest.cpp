/*
 * Places boxes, a sphere and a mesh at known coordinates and checks what rays and sphere casts
 * report against distances worked out by hand. Objects are created and then queried, mostly
 * without a physics step between, so the queries must see new colliders at once. Layer masks, the
 * trigger setting and starts inside a shape decide which of the objects in line is the answer.
 */
#include <gtest/gtest.h>

#include "platform/physics/CarRig.h"
#include "platform/physics/PhysicsFixture.h"

namespace {

using namespace engine;

class QueryTest : public wrk_test::PhysicsTest {
protected:
    // The box keeps its default size, one unit a side, so its near face lies half a unit before
    // the given position; the expected distances rest on this.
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
    // The trigger's centre is at 3, so its near face is at 2.5.
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, 100.0f, Physics::AllLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider.get(), a);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.transform(), a->transform());
    // The calls from here on name no trigger mode and follow this setting; otherwise the zone at 3
    // would be the first hit for the mask without layer 8 too.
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
    // From 5 to the near face of the second block at 9.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST_F(QueryTest, RaycastAllIsSortedNearestFirst) {
    // Created out of order, so that the order of the results cannot come from the order of
    // creation.
    BoxCollider* far = Block(Vector3(0.0f, 0.0f, 20.0f), 0, false, "Far");
    BoxCollider* nearer = Block(Vector3(0.0f, 0.0f, 4.0f), 0, false, "Near");
    BoxCollider* mid = Block(Vector3(0.0f, 0.0f, 9.0f), 0, false, "Mid");
    // The direction has length 2, yet distances must come back in world units: 8.5 for the middle
    // block, not 4.25.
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
    // From below, the ray meets the back of the triangles and passes through.
    EXPECT_FALSE(Physics::Raycast(Vector3(1.3f, -5.0f, 2.1f), Vector3::up(), hit));
}

TEST_F(QueryTest, SphereCastFindsWhatARayMisses) {
    // Its near side is at x = 0.3, clear of a ray along the axis but within reach of a sphere of
    // radius 0.5.
    BoxCollider* post = Block(Vector3(0.8f, 0.0f, 6.0f));
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
    ASSERT_TRUE(Physics::SphereCast(Vector3::zero(), 0.5f, Vector3::forward(), hit, 20.0f));
    EXPECT_EQ(hit.collider.get(), post);
    // The sphere touches the post's edge at x = 0.3, z = 5.5 while its centre is still sqrt(0.25 -
    // 0.09) = 0.4 short of it, at about 5.1.
    EXPECT_NEAR(hit.distance, 5.5f - std::sqrt(0.25f - 0.09f), 0.05f);
    // The post is on layer 0, the one layer this mask leaves out.
    EXPECT_FALSE(Physics::SphereCast(Vector3::zero(), 0.5f, Vector3::forward(), hit, 20.0f, ~1));
}

// Rays onto a very large box, on a body's box and onto a sphere land on the surface everywhere, also kilometres
// from the box's centre.
TEST_F(QueryTest, RaysMeetLargeBoxesAndRoundShapesExactly) {
    wrk_test::MakeFloor(0.0f, 20000.0f);
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition(Vector3(-3000.0f, 10.0f, 0.0f));
    ball->AddComponent<SphereCollider>()->SetRadius(2.0f);
    Rigidbody* crate = Block(Vector3(4000.0f, 5.0f, 4000.0f))->gameObject()->AddComponent<Rigidbody>();
    // Kinematic, so the step below does not let it fall from the height the later rays expect.
    crate->SetIsKinematic(true);
    Steps(1);
    int misses = 0;
    float worst = 0.0f;
    for (int i = 0; i < 200; ++i) {
        float x = -9000.0f + 90.0f * float(i), z = 7000.0f - 71.0f * float(i);
        RaycastHit hit;
        // Starting at 0.55 keeps the rays under the ball and the crate, whose lowest points are at
        // 8 and 4.5, so only the floor can answer.
        if (!Physics::Raycast(Vector3(x, 0.55f, z), Vector3::down(), hit, 1.0f)) {
            ++misses;
            continue;
        }
        worst = std::fmax(worst, std::fabs(hit.distance - 0.55f));
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    }
    EXPECT_EQ(misses, 0);
    EXPECT_LT(worst, 1e-4f);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(-3000.0f + 1.2f, 20.0f, 0.0f), Vector3::down(), hit, 20.0f));
    // At 1.2 from the axis of a sphere of radius 2 the surface is sqrt(4 - 1.44) = 1.6 above the
    // centre, and the normal leans by 1.2 / 2 = 0.6.
    EXPECT_NEAR(hit.point.y, 10.0f + 1.6f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, 0.6f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast(Vector3(4000.2f, 9.0f, 4000.1f), Vector3::down(), hit, 20.0f));
    EXPECT_EQ(hit.rigidbody.get(), crate);
    // The crate's top is at 5.5, and the ray starts at 9.
    EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
    // Started inside: the crate is not reported, the floor below is.
    ASSERT_TRUE(Physics::Raycast(Vector3(4000.0f, 5.0f, 4000.0f), Vector3::down(), hit, 20.0f));
    // The floor has no rigidbody, which tells it apart from the crate.
    EXPECT_EQ(hit.rigidbody.get(), nullptr);
    // From above, both the crate and the floor under it are reported.
    EXPECT_EQ(Physics::RaycastAll(Vector3(4000.0f, 9.0f, 4000.0f), Vector3::down(), 20.0f).size(), 2u);
}

}  // namespace
