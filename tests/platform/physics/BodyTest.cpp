#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/physics/CarRig.h"
#include "platform/physics/PhysicsFixture.h"
#include "platform/physics/detail/World.h"

namespace {

using namespace engine;
using wrk_test::MakeFloor;
using wrk_test::Recorder;

class BodyTest : public wrk_test::PhysicsTest {
protected:
    static Rigidbody* Ball(const Vector3& at, float radius = 0.5f, const char* name = "Ball") {
        GameObject* g = GameObject::Create(name);
        g->transform()->SetPosition(at);
        g->AddComponent<SphereCollider>()->SetRadius(radius);
        return g->AddComponent<Rigidbody>();
    }
    static Rigidbody* Crate(const Vector3& at, const Vector3& size = Vector3::one(), const char* name = "Crate") {
        GameObject* g = GameObject::Create(name);
        g->transform()->SetPosition(at);
        g->AddComponent<BoxCollider>()->SetSize(size);
        return g->AddComponent<Rigidbody>();
    }
};

TEST_F(BodyTest, ContactBeginsOncePerTouchWithTheApproachVelocity) {
    BoxCollider* floor = MakeFloor();
    auto* floorRec = floor->gameObject()->AddComponent<Recorder>();
    Rigidbody* crate = Crate(Vector3(0.0f, 5.5f, 0.0f));
    auto* rec = crate->gameObject()->AddComponent<Recorder>();
    Seconds(3.0f);  // falls 5 m, lands, rests
    ASSERT_EQ(rec->contacts.size(), 1u);
    ASSERT_EQ(floorRec->contacts.size(), 1u);
    const Collision& c = rec->contacts[0];
    const float impact = std::sqrt(2.0f * 9.81f * 5.0f);
    // The floor is still: other minus self points up at the landing speed (the solver has not stopped it yet).
    EXPECT_NEAR(c.relativeVelocity.y, impact, 0.08f * impact);
    EXPECT_NEAR(c.relativeVelocity.x, 0.0f, 0.1f);
    ASSERT_GT(c.contactCount(), 0);
    EXPECT_GT(c.GetContact(0).normal.y, 0.99f);  // towards the receiver
    EXPECT_NEAR(c.GetContact(0).point.y, 0.0f, 0.05f);
    EXPECT_GT(c.impulse.y, 0.0f);
    EXPECT_EQ(c.collider.get(), floor);
    EXPECT_EQ(c.gameObject.get(), floor->gameObject());
    EXPECT_EQ(c.rigidbody.get(), nullptr);
    EXPECT_EQ(c.root.get(), floor->transform());
    const Collision& f = floorRec->contacts[0];
    EXPECT_LT(f.GetContact(0).normal.y, -0.99f);
    EXPECT_NEAR(f.relativeVelocity.y, -impact, 0.08f * impact);
    EXPECT_EQ(f.rigidbody.get(), crate);

    // Lifted and dropped again: a new touch.
    crate->transform()->SetPosition(Vector3(0.0f, 2.0f, 0.0f));
    crate->SetVelocity(Vector3::zero());
    Seconds(2.0f);
    EXPECT_EQ(rec->contacts.size(), 2u);
}

// Destroys the other side's object the moment a contact begins.
class Wrecker : public Behaviour {
public:
    int calls = 0;
    void OnContactBegin(const Collision& c) override {
        ++calls;
        if (GameObject* go = c.gameObject.get(); go && go->transform()->parent() == nullptr && go->name() != "Floor")
            Object::DestroyImmediate(go);
    }
};

TEST_F(BodyTest, DestroyingObjectsDuringContactDeliveryIsSafe) {
    BoxCollider* floor = MakeFloor();
    auto* wrecker = floor->gameObject()->AddComponent<Wrecker>();
    std::vector<Ref<Recorder>> recs;
    for (int i = 0; i < 3; ++i) {
        Rigidbody* c = Crate(Vector3(float(i) * 2.0f, 1.0f, 0.0f));
        recs.emplace_back(c->gameObject()->AddComponent<Recorder>());
    }
    Seconds(1.0f);
    EXPECT_EQ(wrecker->calls, 3);
    for (auto& r : recs) EXPECT_EQ(r.get(), nullptr);
    Seconds(0.5f);
    EXPECT_EQ(wrecker->calls, 3);
}

// On its contact: destroys the object's last recorder and adds a new one.
class Meddler : public Behaviour {
public:
    Ref<Recorder> added;
    void OnContactBegin(const Collision&) override {
        auto recorders = gameObject()->GetComponents<Recorder>();
        if (!recorders.empty()) Object::Destroy(recorders.back());
        added = gameObject()->AddComponent<Recorder>();
    }
};

// Short and long component lists alike: each behaviour there when the contact begins hears of it once, one
// destroyed meanwhile before its turn does not, one added meanwhile does not.
TEST_F(BodyTest, AContactReachesTheBehavioursPresentWhenItBegan) {
    for (int recorders : {3, 40}) {
        SCOPED_TRACE(recorders);
        BoxCollider* floor = MakeFloor();
        Rigidbody* crate = Crate(Vector3(0.0f, 1.0f, 0.0f));
        GameObject* go = crate->gameObject();
        std::vector<Ref<Recorder>> first;
        first.emplace_back(go->AddComponent<Recorder>());
        auto* meddler = go->AddComponent<Meddler>();
        for (int i = 1; i < recorders; ++i) first.emplace_back(go->AddComponent<Recorder>());
        Seconds(1.0f);
        ASSERT_NE(meddler->added.get(), nullptr);
        EXPECT_TRUE(meddler->added->contacts.empty());
        EXPECT_EQ(first.back().get(), nullptr);
        for (std::size_t i = 0; i + 1 < first.size(); ++i) {
            ASSERT_NE(first[i].get(), nullptr);
            EXPECT_EQ(first[i]->contacts.size(), 1u) << "recorder " << i;
        }
        Object::DestroyImmediate(go);
        Object::DestroyImmediate(floor->gameObject());
    }
}

TEST_F(BodyTest, TriggerEnterAndExitReachBothSides) {
    GameObject* zone = GameObject::Create("Zone");
    zone->transform()->SetPosition(Vector3(0.0f, 5.0f, 0.0f));
    auto* box = zone->AddComponent<BoxCollider>();
    box->SetSize(Vector3(4.0f, 1.0f, 4.0f));
    box->SetIsTrigger(true);
    auto* zoneRec = zone->AddComponent<Recorder>();
    Rigidbody* ball = Ball(Vector3(0.0f, 8.0f, 0.0f));
    auto* ballRec = ball->gameObject()->AddComponent<Recorder>();
    Seconds(1.5f);  // falls through the zone
    ASSERT_EQ(zoneRec->enters.size(), 1u);
    EXPECT_EQ(zoneRec->enters[0].get(), ball->GetComponent<Collider>());
    ASSERT_EQ(ballRec->enters.size(), 1u);
    EXPECT_EQ(ballRec->enters[0].get(), box);
    EXPECT_EQ(zoneRec->exits.size(), 1u);
    EXPECT_TRUE(zoneRec->contacts.empty());
    EXPECT_LT(ball->transform()->position().y, 3.0f);  // no collision response

    // Enabling a trigger over a collider already inside raises an enter.
    ball->SetUseGravity(false);
    ball->SetVelocity(Vector3::zero());
    ball->transform()->SetPosition(Vector3(0.0f, 5.0f, 0.0f));
    box->SetEnabled(false);
    Steps(3);
    box->SetEnabled(true);
    Steps(2);
    EXPECT_EQ(zoneRec->enters.size(), 2u);
}

TEST_F(BodyTest, CollisionMatrixLetsIgnoredLayersPass) {
    BoxCollider* floor = MakeFloor();
    floor->gameObject()->SetLayer(11);
    Rigidbody* ghost = Crate(Vector3(0.0f, 2.0f, 0.0f));
    ghost->gameObject()->SetLayer(10);
    Rigidbody* solid = Crate(Vector3(5.0f, 2.0f, 0.0f));
    solid->gameObject()->SetLayer(9);
    Physics::IgnoreLayerCollision(10, 11);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(11, 10));
    EXPECT_FALSE(Physics::GetLayerCollisionMask(10) & (1 << 11));
    Seconds(2.0f);
    EXPECT_LT(ghost->transform()->position().y, -2.0f);
    EXPECT_NEAR(solid->transform()->position().y, 0.5f, 0.05f);
}

// A change of the matrix or of a layer also reaches pairs that touch or overlap at that moment, sleeping ones too.
TEST_F(BodyTest, CollisionMatrixChangesReachPairsThatAlreadyTouch) {
    BoxCollider* floor = MakeFloor();
    floor->gameObject()->SetLayer(11);
    enum class Change { IgnoreWhileResting, MoveToIgnoredLayer, CollideAgainWhileOverlapping };
    for (Change change : {Change::IgnoreWhileResting, Change::MoveToIgnoredLayer, Change::CollideAgainWhileOverlapping}) {
        SCOPED_TRACE(int(change));
        Physics::IgnoreLayerCollision(9, 11, false);
        Physics::IgnoreLayerCollision(10, 11, true);
        bool overlapping = change == Change::CollideAgainWhileOverlapping;
        if (overlapping) Physics::IgnoreLayerCollision(9, 11, true);
        Rigidbody* crate = Crate(Vector3(0.0f, overlapping ? 0.0f : 0.5f, 0.0f));
        crate->gameObject()->SetLayer(9);
        crate->SetUseGravity(!overlapping);
        Seconds(3.0f);  // long enough to fall asleep when resting
        ASSERT_NEAR(crate->transform()->position().y, overlapping ? 0.0f : 0.5f, 0.05f);
        if (change == Change::IgnoreWhileResting) Physics::IgnoreLayerCollision(9, 11, true);
        if (change == Change::MoveToIgnoredLayer) crate->gameObject()->SetLayer(10);
        if (overlapping) Physics::IgnoreLayerCollision(9, 11, false);
        Seconds(1.0f);
        if (overlapping) EXPECT_GT(crate->transform()->position().y, 0.3f);  // pushed out of the floor
        else EXPECT_LT(crate->transform()->position().y, -1.0f);             // falls through
        Object::DestroyImmediate(crate->gameObject());
    }
}

// Static geometry never wakes by itself, so a body asleep on or beside it is not tested against it each step; a
// static collider that is moved, switched on or switched off wakes the bodies within its bounds, on a box floor and
// on a triangle-mesh floor alike.
TEST_F(BodyTest, StaticGeometryChangedBesideASleepingBodyWakesIt) {
    enum class Change { MovedIntoIt, SwitchedOnOverIt, FloorSwitchedOff };
    for (bool meshFloor : {false, true}) {
        for (Change change : {Change::MovedIntoIt, Change::SwitchedOnOverIt, Change::FloorSwitchedOff}) {
            SCOPED_TRACE(::testing::Message() << "mesh floor " << meshFloor << ", change " << int(change));
            Collider* floor = nullptr;
            if (meshFloor) {
                GameObject* g = GameObject::Create("MeshFloor");
                auto* mesh = g->AddComponent<MeshCollider>();
                mesh->SetSharedMesh(wrk_test::MakeArenaMesh(20, 60.0f, 0.0f));
                floor = mesh;
            } else {
                floor = MakeFloor();
            }
            Rigidbody* crate = Crate(Vector3(0.3f, 0.5f, 0.2f));
            GameObject* block = GameObject::Create("Block");
            block->transform()->SetPosition(Vector3(5.0f, 0.5f, 0.2f));
            block->AddComponent<BoxCollider>();
            if (change == Change::SwitchedOnOverIt) {
                block->transform()->SetPosition(Vector3(1.1f, 0.5f, 0.2f));
                block->SetActive(false);
            }
            Seconds(3.0f);
            ASSERT_TRUE(crate->IsSleeping());
            Seconds(1.0f);
            ASSERT_TRUE(crate->IsSleeping());  // resting on static geometry keeps it asleep
            ASSERT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
            switch (change) {
                case Change::MovedIntoIt: block->transform()->SetPosition(Vector3(1.1f, 0.5f, 0.2f)); break;
                case Change::SwitchedOnOverIt: block->SetActive(true); break;
                case Change::FloorSwitchedOff: floor->gameObject()->SetActive(false); break;
            }
            Seconds(1.0f);
            if (change == Change::FloorSwitchedOff) {
                EXPECT_LT(crate->transform()->position().y, -1.0f);  // falls
            } else {
                EXPECT_LT(crate->transform()->position().x, 0.15f);  // pushed out of the block
                EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.1f);
            }
            Object::DestroyImmediate(crate->gameObject());
            Object::DestroyImmediate(block);
            Object::DestroyImmediate(floor->gameObject());
        }
    }
}

// Whether a large static mesh enters the world in tiles depends on how much of its bounds its triangles cover,
// not on where their centres lie: a ground of a few large triangles stays one object as a fine one does (in tiles,
// each of its triangles would be a tile of its own), while meshes that leave most of their bounds empty (a ring
// round a hole, a wall running across the arena's diagonal) are tiled.
TEST_F(BodyTest, ALargeStaticMeshIsTiledOnlyWhereItLeavesItsBoundsEmpty) {
    // A flat square grid of `cells` x `cells` quads, `size` across, without the quads whose centre lies within
    // `hole` of the middle on both axes.
    auto grid = [](float size, int cells, float hole) {
        std::vector<Vector3> positions;
        std::vector<std::uint32_t> indices;
        const float cell = size / float(cells);
        for (int z = 0; z <= cells; ++z)
            for (int x = 0; x <= cells; ++x)
                positions.emplace_back(-0.5f * size + float(x) * cell, 0.0f, -0.5f * size + float(z) * cell);
        auto at = [cells](int x, int z) { return std::uint32_t(z * (cells + 1) + x); };
        for (int z = 0; z < cells; ++z)
            for (int x = 0; x < cells; ++x) {
                const float cx = -0.5f * size + (float(x) + 0.5f) * cell, cz = -0.5f * size + (float(z) + 0.5f) * cell;
                if (std::max(std::fabs(cx), std::fabs(cz)) < hole) continue;
                indices.insert(indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
                indices.insert(indices.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
            }
        return PhysicsMeshData::Make(std::move(positions), std::move(indices));
    };
    // A wall 3 m high from corner to corner of a `size` square, in `pieces` upright quads.
    auto diagonalWall = [](float size, int pieces) {
        std::vector<Vector3> positions;
        std::vector<std::uint32_t> indices;
        for (int i = 0; i <= pieces; ++i) {
            const float t = -0.5f * size + size * float(i) / float(pieces);
            positions.emplace_back(t, 0.0f, t);
            positions.emplace_back(t, 3.0f, t);
        }
        for (int i = 0; i < pieces; ++i) {
            const auto k = std::uint32_t(2 * i);
            indices.insert(indices.end(), {k, k + 1, k + 2, k + 2, k + 1, k + 3});
        }
        return PhysicsMeshData::Make(std::move(positions), std::move(indices));
    };
    struct Case {
        const char* name;
        std::shared_ptr<const PhysicsMeshData> mesh;
        bool tiled;
    };
    const Case cases[] = {
        {"coarse ground, 125 m triangles over 8 km", grid(8000.0f, 64, 0.0f), false},
        {"fine ground, 4 m triangles over 200 m", grid(200.0f, 50, 0.0f), false},
        {"coarse ground with a small hole", grid(960.0f, 8, 100.0f), false},
        {"ring round a hole", grid(200.0f, 50, 77.0f), true},
        {"wall across the diagonal", diagonalWall(240.0f, 1), true},
    };
    btDiscreteDynamicsWorld& world = physics_detail::World::Get().dynamics();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = world.getNumCollisionObjects();
        GameObject* ground = GameObject::Create("Ground");
        ground->AddComponent<MeshCollider>()->SetSharedMesh(c.mesh);
        Steps(1);
        const int objects = world.getNumCollisionObjects() - before;
        if (c.tiled) EXPECT_GT(objects, 1);
        else EXPECT_EQ(objects, 1);
        Object::DestroyImmediate(ground);
        Steps(1);
        EXPECT_EQ(world.getNumCollisionObjects(), before);
    }
}

// A static triangle mesh much larger than a car that leaves most of its bounds empty (a wall round an arena, a
// ring of road) enters the world in tiles with tight bounds; it still acts as one collider: rays report the
// mesh's own triangle and one hit, a body across the tiles' borders has one contact with it, and its material,
// layer and pose reach every part of it.
TEST_F(BodyTest, ALargeStaticMeshActsAsOneCollider) {
    // A flat square ring 24 m wide round a 152 m hole, of 4 m cells (two triangles each, front faces up), 200 m
    // across: tiles lie 24 m apart from its corner.
    constexpr int kCells = 50;
    constexpr float kSize = 200.0f, kCell = kSize / float(kCells), kHole = 77.0f;
    std::vector<Vector3> positions;
    std::vector<std::uint32_t> indices;
    std::vector<int> firstTriangle(kCells * kCells, -1);
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x) positions.emplace_back(-0.5f * kSize + float(x) * kCell, 0.0f, -0.5f * kSize + float(z) * kCell);
    auto at = [](int x, int z) { return std::uint32_t(z * (kCells + 1) + x); };
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
            const float cx = -0.5f * kSize + (float(x) + 0.5f) * kCell, cz = -0.5f * kSize + (float(z) + 0.5f) * kCell;
            if (std::max(std::fabs(cx), std::fabs(cz)) < kHole) continue;
            firstTriangle[std::size_t(z) * kCells + std::size_t(x)] = int(indices.size() / 3);
            indices.insert(indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
            indices.insert(indices.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
        }
    GameObject* ground = GameObject::Create("Ground");
    auto* mesh = ground->AddComponent<MeshCollider>();
    mesh->SetSharedMesh(PhysicsMeshData::Make(std::move(positions), std::move(indices)));
    auto* groundRec = ground->AddComponent<Recorder>();
    Steps(1);

    // The triangle under a point: the first of its cell holds the half towards the cell's low corner.
    struct Probe { float x, z; };
    for (Probe p : {Probe{-97.3f, -98.9f}, Probe{0.5f, 88.3f}, Probe{91.7f, -33.2f}, Probe{-84.1f, 19.9f}, Probe{98.8f, 97.5f}}) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.z);
        const float fx = (p.x + 0.5f * kSize) / kCell, fz = (p.z + 0.5f * kSize) / kCell;
        const int cx = int(fx), cz = int(fz);
        const int first = firstTriangle[std::size_t(cz) * kCells + std::size_t(cx)];
        ASSERT_GE(first, 0);
        const int expected = first + ((fx - float(cx)) + (fz - float(cz)) < 1.0f ? 0 : 1);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Vector3(p.x, 10.0f, p.z), Vector3::down(), hit));
        EXPECT_EQ(hit.collider.get(), mesh);
        EXPECT_EQ(hit.triangleIndex, expected);
        EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
        // A slanted ray over several tiles meets the mesh once.
        auto all = Physics::RaycastAll(Vector3(p.x - 30.0f, 10.0f, p.z - 30.0f), Vector3(30.0f, -10.0f, 30.0f), 100.0f);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].collider.get(), mesh);
    }
    EXPECT_FALSE(Physics::Raycast(Vector3(10.0f, 10.0f, -20.0f), Vector3::down()));  // the hole

    // A crate over the corner where four tiles meet.
    const float corner = -0.5f * kSize + 8.0f * 24.0f;
    Rigidbody* crate = Crate(Vector3(corner, 2.0f, corner), Vector3(2.0f, 1.0f, 2.0f));
    auto* rec = crate->gameObject()->AddComponent<Recorder>();
    Seconds(4.0f);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
    ASSERT_EQ(rec->contacts.size(), 1u);
    EXPECT_EQ(rec->contacts[0].collider.get(), mesh);
    EXPECT_EQ(groundRec->contacts.size(), 1u);
    EXPECT_TRUE(crate->IsSleeping());

    // Moved down by game code: the crate wakes and follows it down.
    ground->transform()->SetPosition(Vector3(0.0f, -1.0f, 0.0f));
    Seconds(2.0f);
    EXPECT_NEAR(crate->transform()->position().y, -0.5f, 0.05f);
    EXPECT_NEAR(crate->transform()->position().x, corner, 0.05f);

    // A bouncy material reaches every tile: a ball dropped on another tile bounces.
    auto rubber = std::make_shared<PhysicMaterial>("Rubber");
    rubber->bounciness = 1.0f;
    mesh->SetSharedMaterial(rubber);
    Rigidbody* ball = Ball(Vector3(-60.0f, 4.0f, 85.0f));
    ball->gameObject()->GetComponent<SphereCollider>()->SetSharedMaterial(rubber);
    float highest = -10.0f;
    bool landed = false;
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        const float y = ball->transform()->position().y;
        if (y < 0.0f) landed = true;  // its centre went below 0 only on the way down to the floor at -1
        if (landed) highest = std::max(highest, y);
    }
    EXPECT_TRUE(landed);
    EXPECT_GT(highest, 1.5f);

    // A layer that no longer collides with the crate's lets it fall through the whole mesh.
    crate->gameObject()->SetLayer(9);
    Physics::IgnoreLayerCollision(9, 12);
    ground->SetLayer(12);
    Seconds(1.0f);
    EXPECT_LT(crate->transform()->position().y, -2.0f);
    Physics::IgnoreLayerCollision(9, 12, false);
}

TEST_F(BodyTest, HingeStaysWithinItsLimits) {
    Physics::SetGravity(Vector3::zero());
    Rigidbody* door = Crate(Vector3(0.5f, 1.0f, 0.0f), Vector3(1.0f, 2.0f, 0.1f), "Door");
    auto* hinge = door->gameObject()->AddComponent<HingeJoint>();
    hinge->SetAnchor(Vector3(-0.5f, 0.0f, 0.0f));
    hinge->SetAxis(Vector3::up());
    hinge->SetUseLimits(true);
    hinge->SetLimits({-30.0f, 45.0f});
    Steps(1);
    for (int i = 0; i < 100; ++i) {
        door->AddTorque(Vector3(0.0f, 200.0f, 0.0f));
        Steps(1);
    }
    EXPECT_NEAR(hinge->angle(), 45.0f, 3.0f);
    // The hinge line stays put.
    Vector3 hingePoint = door->transform()->TransformPoint(Vector3(-0.5f, 0.0f, 0.0f));
    EXPECT_LT(Vector3::Distance(hingePoint, Vector3(0.0f, 1.0f, 0.0f)), 0.02f);
    for (int i = 0; i < 150; ++i) {
        door->AddTorque(Vector3(0.0f, -200.0f, 0.0f));
        Steps(1);
    }
    EXPECT_NEAR(hinge->angle(), -30.0f, 3.0f);
    // The angle reads the own body's turn about the axis.
    Quaternion q = door->transform()->rotation();
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, q.eulerAngles().y), hinge->angle(), 1.0f);
}

TEST_F(BodyTest, ConfigurableJointLocksItsLinearFreedomsAtTheGivenAnchors) {
    // A pendulum: the linear freedoms are locked at a world anchor, the angular ones are free.
    Rigidbody* bob = Crate(Vector3(1.0f, 5.0f, 0.0f), Vector3(0.4f, 0.4f, 0.4f), "Bob");
    auto* joint = bob->gameObject()->AddComponent<ConfigurableJoint>();
    joint->SetAnchor(Vector3(-1.0f, 0.0f, 0.0f));
    joint->SetConnectedAnchor(Vector3(0.0f, 5.0f, 0.0f));
    joint->xMotion = joint->yMotion = joint->zMotion = ConfigurableJointMotion::Locked;
    joint->ApplyMotions();
    Seconds(0.5f);
    Vector3 anchor = bob->transform()->TransformPoint(Vector3(-1.0f, 0.0f, 0.0f));
    EXPECT_LT(Vector3::Distance(anchor, Vector3(0.0f, 5.0f, 0.0f)), 0.03f);
    EXPECT_LT(bob->transform()->position().y, 4.5f);  // it swung down
    EXPECT_NEAR(Vector3::Distance(bob->transform()->position(), Vector3(0.0f, 5.0f, 0.0f)), 1.0f, 0.03f);

    // Freeing the linear freedoms (axes in the body's own frame) lets it drop.
    joint->xMotion = joint->yMotion = joint->zMotion = ConfigurableJointMotion::Free;
    joint->ApplyMotions();
    Seconds(0.5f);
    EXPECT_LT(bob->transform()->TransformPoint(Vector3(-1.0f, 0.0f, 0.0f)).y, 4.5f);
}

TEST_F(BodyTest, KinematicBodyMovedByItsTransformPushesAndReportsContacts) {
    MakeFloor();
    Rigidbody* crate = Crate(Vector3(0.0f, 0.5f, 0.0f));
    auto* rec = crate->gameObject()->AddComponent<Recorder>();
    Rigidbody* pusher = Crate(Vector3(-3.0f, 0.6f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), "Pusher");
    pusher->SetIsKinematic(true);
    auto* pusherRec = pusher->gameObject()->AddComponent<Recorder>();
    Seconds(0.5f);
    rec->contacts.clear();  // landing on the floor
    for (int i = 0; i < 30; ++i) {
        pusher->transform()->SetPosition(pusher->transform()->position() + Vector3(0.1f, 0.0f, 0.0f));
        Steps(1);
    }
    ASSERT_EQ(rec->contacts.size(), 1u);
    EXPECT_EQ(rec->contacts[0].rigidbody.get(), pusher);
    EXPECT_NEAR(rec->contacts[0].relativeVelocity.x, 5.0f, 0.5f);
    EXPECT_EQ(pusherRec->contacts.size(), 1u);
    EXPECT_GT(crate->transform()->position().x, 0.5f);
}

TEST_F(BodyTest, WorldStepsAgainAfterTheEngineRestarts) {
    Runtime::Shutdown();
    RuntimeOptions options;
    options.resourcesDir = resourcesDir();
    Runtime::Init(options);  // drops the loop's physics hooks; the first physics component brings them back
    Rigidbody* crate = Crate(Vector3(0.0f, 10.0f, 0.0f));
    Seconds(0.5f);
    EXPECT_LT(crate->transform()->position().y, 9.0f);
}

TEST_F(BodyTest, BodyBelowAMovingBodyKeepsItsOwnMotion) {
    Physics::SetGravity(Vector3::zero());
    for (bool childFirst : {true, false}) {
        SCOPED_TRACE(childFirst);
        GameObject* parent = GameObject::Create("Parent");
        parent->transform()->SetPosition(Vector3(0.0f, 0.0f, childFirst ? 0.0f : 20.0f));
        parent->AddComponent<BoxCollider>();
        GameObject* child = GameObject::Create("Child", parent->transform());
        child->transform()->SetLocalPosition(Vector3(0.0f, 3.0f, 0.0f));
        child->AddComponent<SphereCollider>();
        Rigidbody* childBody = nullptr;
        if (childFirst) childBody = child->AddComponent<Rigidbody>();
        Rigidbody* parentBody = parent->AddComponent<Rigidbody>();
        if (!childFirst) childBody = child->AddComponent<Rigidbody>();
        Steps(1);
        Vector3 start = child->transform()->position();
        parentBody->SetVelocity(Vector3(5.0f, 0.0f, 0.0f));
        Seconds(1.0f);
        EXPECT_NEAR(parent->transform()->position().x, 5.0f, 0.05f);
        EXPECT_LT(Vector3::Distance(child->transform()->position(), start), 0.01f);
        EXPECT_EQ(child->GetComponent<Collider>()->attachedRigidbody(), childBody);
        Object::DestroyImmediate(parent);
    }
}

TEST_F(BodyTest, ContinuousDetectionStopsAFastBodyAtAThinWall) {
    Physics::SetGravity(Vector3::zero());
    for (auto mode : {CollisionDetectionMode::Discrete, CollisionDetectionMode::Continuous}) {
        SCOPED_TRACE(int(mode));
        float z = mode == CollisionDetectionMode::Discrete ? 0.0f : 50.0f;
        GameObject* wall = GameObject::Create("Wall");
        wall->transform()->SetPosition(Vector3(5.0f, 0.0f, z));
        wall->AddComponent<BoxCollider>()->SetSize(Vector3(0.05f, 4.0f, 4.0f));
        Rigidbody* ball = Ball(Vector3(0.0f, 0.0f, z), 0.1f);
        ball->SetCollisionDetectionMode(mode);
        Steps(1);
        ball->SetVelocity(Vector3(200.0f, 0.0f, 0.0f));  // 4 m a step
        Steps(5);
        if (mode == CollisionDetectionMode::Discrete) {
            EXPECT_GT(ball->transform()->position().x, 5.0f);  // tunnelled
        } else {
            EXPECT_LT(ball->transform()->position().x, 5.0f);
        }
    }
}

TEST_F(BodyTest, HingeBreaksAboveItsBreakForce) {
    Physics::SetGravity(Vector3::zero());
    Rigidbody* door = Crate(Vector3(0.5f, 1.0f, 0.0f), Vector3(1.0f, 2.0f, 0.1f), "Door");
    door->SetMass(20.0f);
    auto* hinge = door->gameObject()->AddComponent<HingeJoint>();
    hinge->SetAnchor(Vector3(-0.5f, 0.0f, 0.0f));
    hinge->SetAxis(Vector3::up());
    hinge->SetBreakForce(500.0f);
    Ref<HingeJoint> ref(hinge);
    Steps(2);
    door->AddForce(Vector3(0.0f, 0.0f, 100.0f));  // below the limit: it swings
    Steps(2);
    ASSERT_NE(ref.get(), nullptr);
    EXPECT_FALSE(hinge->broken());
    door->AddForce(Vector3(5000.0f, 0.0f, 0.0f), ForceMode::Impulse);  // pulls it off the hinge line
    Steps(2);
    EXPECT_EQ(ref.get(), nullptr);
    Steps(10);
    EXPECT_GT(door->transform()->position().x, 1.5f);
}

TEST_F(BodyTest, ExplosionPushesAwayWithLinearFalloff) {
    Physics::SetGravity(Vector3::zero());
    Rigidbody* nearBall = Ball(Vector3(2.0f, 0.0f, 0.0f));
    Rigidbody* farBall = Ball(Vector3(0.0f, 0.0f, -6.0f));
    Rigidbody* outside = Ball(Vector3(0.0f, 0.0f, 12.0f));
    Rigidbody* lifted = Ball(Vector3(0.0f, 0.0f, 4.0f));
    Steps(1);
    for (Rigidbody* rb : {nearBall, farBall, outside})
        rb->AddExplosionForce(100.0f, Vector3::zero(), 10.0f, 0.0f, ForceMode::VelocityChange);
    lifted->AddExplosionForce(100.0f, Vector3::zero(), 10.0f, 2.0f, ForceMode::VelocityChange);
    // Closest points: 1.5 and 5.5 from the centre.
    EXPECT_NEAR(nearBall->velocity().x, 100.0f * (1.0f - 1.5f / 10.0f), 0.5f);
    EXPECT_NEAR(farBall->velocity().z, -100.0f * (1.0f - 5.5f / 10.0f), 0.5f);
    EXPECT_NEAR(nearBall->velocity().y, 0.0f, 1e-3f);
    EXPECT_EQ(outside->velocity(), Vector3::zero());
    // The upward modifier lowers the centre for the direction: the push gains an upward part.
    Vector3 v = lifted->velocity();
    EXPECT_GT(v.y, 0.0f);
    EXPECT_GT(v.z, 0.0f);
    EXPECT_NEAR(v.magnitude(), 100.0f * (1.0f - 3.5f / 10.0f), 0.5f);
}

TEST_F(BodyTest, FreezeConstraintsHoldTheFrozenAxes) {
    struct Case {
        int flags;
        bool fallsY;
    };
    for (Case c : {Case{kFreezePositionX | kFreezePositionZ | kFreezeRotationY, true}, Case{kFreezeAll, false}}) {
        SCOPED_TRACE(c.flags);
        Rigidbody* rb = Crate(Vector3(float(c.flags), 10.0f, 0.0f));
        rb->SetConstraints(c.flags);
        Steps(1);
        Vector3 p0 = rb->transform()->position();
        for (int i = 0; i < 30; ++i) {
            rb->AddForce(Vector3(50.0f, 0.0f, -50.0f));
            rb->AddTorque(Vector3(0.0f, 20.0f, 0.0f));
            Steps(1);
        }
        Vector3 p = rb->transform()->position();
        EXPECT_NEAR(p.x, p0.x, 1e-4f);
        EXPECT_NEAR(p.z, p0.z, 1e-4f);
        EXPECT_NEAR(rb->angularVelocity().y, 0.0f, 1e-5f);
        if (c.fallsY) {
            EXPECT_LT(p.y, p0.y - 0.5f);
        } else {
            EXPECT_NEAR(p.y, p0.y, 1e-4f);
        }
    }
    EXPECT_EQ(int(kFreezePositionX | kFreezePositionZ | kFreezeRotationY), 42);
}

TEST_F(BodyTest, TransformWrittenByGameCodeMovesTheBodyAndForcesModes) {
    Physics::SetGravity(Vector3::zero());
    Rigidbody* rb = Crate(Vector3::zero());
    rb->SetMass(2.0f);
    Steps(1);
    rb->transform()->SetPosition(Vector3(3.0f, 0.0f, 0.0f));
    Steps(1);
    EXPECT_NEAR(rb->transform()->position().x, 3.0f, 1e-4f);
    rb->AddForce(Vector3(10.0f, 0.0f, 0.0f), ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().x, 5.0f, 1e-4f);
    rb->AddForce(Vector3(1.0f, 0.0f, 0.0f), ForceMode::VelocityChange);
    EXPECT_NEAR(rb->velocity().x, 6.0f, 1e-4f);
    rb->AddForce(Vector3(100.0f, 0.0f, 0.0f), ForceMode::Force);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 6.0f + 100.0f / 2.0f * 0.02f, 1e-3f);
    rb->AddRelativeTorque(Vector3(0.0f, 2.0f, 0.0f), ForceMode::VelocityChange);
    EXPECT_NEAR(rb->angularVelocity().y, 2.0f, 1e-4f);
    EXPECT_NEAR(rb->GetPointVelocity(rb->worldCenterOfMass() + Vector3(1.0f, 0.0f, 0.0f)).z, -2.0f, 1e-3f);
}

TEST_F(BodyTest, CollidersOfOneBodyFormACompoundAndSleep) {
    MakeFloor();
    GameObject* g = GameObject::Create("Dumbbell");
    g->transform()->SetPosition(Vector3(0.0f, 3.0f, 0.0f));
    for (float x : {-1.0f, 1.0f}) {
        GameObject* end = GameObject::Create("End", g->transform());
        end->transform()->SetLocalPosition(Vector3(x, 0.0f, 0.0f));
        end->AddComponent<BoxCollider>();
    }
    Rigidbody* rb = g->AddComponent<Rigidbody>();
    Seconds(5.0f);
    EXPECT_NEAR(rb->transform()->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(rb->worldCenterOfMass().x, rb->transform()->position().x, 0.05f);
    EXPECT_EQ(g->transform()->GetChild(0)->GetComponent<Collider>()->attachedRigidbody(), rb);
    EXPECT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
}

// The lowest corner of a box collider in the world.
float LowestPoint(const BoxCollider& box) {
    const Transform* t = box.transform();
    float lowest = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        lowest = std::min(lowest, t->TransformPoint(box.center() + Vector3::Scale(corner, box.size())).y);
    }
    return lowest;
}

// A loose wheel (a 0.25 x 0.8 x 0.8 m box) on an arena's triangle-mesh floor with a wreck or a truck (a box of a
// car's body) dropped on it stays on the floor. The contact solver could not carry a weight 1500 times the
// wheel's own through it: the wreck pressed the wheel into the floor, and once its middle had passed below the
// triangles the floor pushed it out below and it fell.
TEST_F(BodyTest, ALightBodyUnderAHeavyOneStaysOnATriangleMeshFloor) {
    GameObject* arena = GameObject::Create("Arena");
    arena->AddComponent<MeshCollider>()->SetSharedMesh(wrk_test::MakeArenaMesh(50, 100.0f, 0.0f));
    struct Case {
        const char* name;
        float wheelMass;
        bool upright;
        float heavyMass;
        Vector3 at;  // the heavy box's centre over the wheel's
        float tilt;  // degrees about its x axis
        float drop;  // height of its fall
        bool propped;  // it comes to rest on the wheel
    };
    const Case cases[] = {
        {"lying, wreck across it", 1.0f, false, 1500.0f, {-0.3f, 0.0f, 0.0f}, 0.0f, 0.3f, true},
        {"lying, wreck's end on it", 1.0f, false, 1500.0f, {-0.3f, 0.0f, 1.3f}, 0.0f, 0.3f, true},
        {"lying, tilted wreck", 1.0f, false, 1500.0f, {-0.3f, 0.0f, 1.7f}, 10.0f, 0.3f, true},
        {"lying, truck from 1.5 m", 1.0f, false, 3300.0f, {-0.3f, 0.0f, 0.0f}, 0.0f, 1.5f, true},
        {"lying 20 kg, truck", 20.0f, false, 3300.0f, {-0.3f, 0.0f, 0.0f}, 0.0f, 0.3f, true},
        {"standing, wreck on it", 1.0f, true, 1500.0f, {-0.3f, 0.0f, 1.3f}, 0.0f, 1.0f, false},
        {"standing, knocked over by a truck", 1.0f, true, 3300.0f, {-0.3f, 0.0f, 0.0f}, 0.0f, 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* wheel = GameObject::Create("Wheel");
        wheel->transform()->SetPositionAndRotation(Vector3(0.3f, c.upright ? 0.4f : 0.125f, 0.3f),
                                                   c.upright ? Quaternion::identity() : Quaternion::Euler(0, 0, 90));
        auto* box = wheel->AddComponent<BoxCollider>();
        box->SetSize(Vector3(0.25f, 0.8f, 0.8f));
        wheel->AddComponent<Rigidbody>()->SetMass(c.wheelMass);
        Seconds(0.5f);
        ASSERT_NEAR(LowestPoint(*box), 0.0f, 0.05f);

        const float top = c.upright ? 0.8f : 0.25f;
        Rigidbody* heavy = Crate(Vector3(0.3f, top + 0.25f + c.drop, 0.3f) + c.at, Vector3(1.8f, 0.5f, 4.2f), "Wreck");
        heavy->transform()->SetRotation(Quaternion::Euler(c.tilt, 0, 0));
        heavy->SetMass(c.heavyMass);
        float lowest = std::numeric_limits<float>::infinity();
        for (int i = 0; i < 500; ++i) {
            Steps(1);
            lowest = std::min(lowest, LowestPoint(*box));
        }
        EXPECT_GT(lowest, -0.1f) << "pressed into the floor";
        EXPECT_GT(LowestPoint(*box), -0.05f) << "at rest";
        EXPECT_GT(LowestPoint(*heavy->GetComponent<BoxCollider>()), -0.05f);
        if (c.propped) {
            EXPECT_GT(heavy->transform()->position().y, 0.3f) << "the wreck lies on the wheel";
        }
        Object::DestroyImmediate(heavy->gameObject());
        Object::DestroyImmediate(wheel);
    }
}

// A loose wheel thrown off a wreck lands on a triangle-mesh floor spinning and sliding and comes to rest on it. One
// contact point a step held it up (a body sliding on a triangle loses its earlier points every step), it tilted
// into the triangles and fell through the floor in 17 of these 20 throws.
TEST_F(BodyTest, AThinBoxThrownSpinningOntoATriangleMeshFloorComesToRestOnIt) {
    GameObject* arena = GameObject::Create("Arena");
    arena->AddComponent<MeshCollider>()->SetSharedMesh(wrk_test::MakeArenaMesh(64, 8000.0f, 0.0f));
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(::testing::Message() << "throw " << k);
        GameObject* wheel = GameObject::Create("Wheel");
        // Upright, 8 cm in the ground as a wheel's box is when it comes off.
        wheel->transform()->SetPositionAndRotation(Vector3(float(k) * 9.0f - 90.0f, 0.32f, 0.0f),
                                                   Quaternion::Euler(0.0f, float(k) * 17.0f, 0.0f));
        auto* box = wheel->AddComponent<BoxCollider>();
        box->SetSize(Vector3(0.25f, 0.8f, 0.8f));
        auto* rb = wheel->AddComponent<Rigidbody>();
        Steps(1);
        const float a = float(k) * 0.7f;
        rb->SetVelocity(Vector3(std::cos(a) * 7.0f, 0.0f, std::sin(a) * 7.0f));
        rb->SetAngularVelocity(Vector3(0.2f * std::sin(a * 3.0f), 6.7f, 2.0f * std::cos(a * 2.0f)));
        float lowest = std::numeric_limits<float>::infinity();
        for (int i = 0; i < 200; ++i) {
            Steps(1);
            lowest = std::min(lowest, LowestPoint(*box));
        }
        EXPECT_GT(lowest, -0.12f) << "dug into the floor";
        EXPECT_NEAR(LowestPoint(*box), 0.0f, 0.05f) << "at rest on the floor";
        Object::DestroyImmediate(wheel);
    }
}

// Cars driven over loose parts (a torn-off panel, a lost wheel) lying on a triangle-mesh floor leave them there. A
// wheel whose cast met the part pushed its whole tyre and spring load (thousands of newtons) onto the 1 kg body, at
// the force point above the tyre: it spun up at thousands of radians a second and was shot through the floor.
TEST_F(BodyTest, ACarDrivenOverALoosePartLeavesItOnTheFloor) {
    GameObject* arena = GameObject::Create("Arena");
    arena->AddComponent<MeshCollider>()->SetSharedMesh(wrk_test::MakeArenaMesh(64, 8000.0f, 0.0f));
    const Vector3 parts[] = {{1.4f, 0.04f, 1.0f}, {0.8f, 0.25f, 0.8f}};  // a panel, a wheel lying flat
    for (const Vector3& size : parts) {
        SCOPED_TRACE(::testing::Message() << "part " << size.y << " m thick");
        GameObject* part = GameObject::Create("Part");
        part->transform()->SetPosition(Vector3(0.8f, 0.5f * size.y, 12.0f));  // under the left wheels' track
        auto* box = part->AddComponent<BoxCollider>();
        box->SetSize(size);
        Rigidbody* rb = part->AddComponent<Rigidbody>();
        wrk_test::CarRig car = wrk_test::MakeCar(Vector3(0.0f, 0.45f, 0.0f));
        Seconds(0.5f);
        car.body->SetVelocity(Vector3(0.0f, 0.0f, 10.0f));
        float lowest = std::numeric_limits<float>::infinity(), fastest = 0.0f;
        for (int i = 0; i < 150; ++i) {
            car.Drive(300.0f);
            Steps(1);
            lowest = std::min(lowest, LowestPoint(*box));
            fastest = std::max(fastest, rb->velocity().magnitude());
        }
        ASSERT_GT(car.root->transform()->position().z, 20.0f) << "the car drove over it";
        EXPECT_GT(lowest, -0.1f) << "pressed into the floor";
        EXPECT_LT(fastest, 15.0f) << "thrown";
        EXPECT_NEAR(LowestPoint(*box), 0.0f, 0.05f) << "it lies on the floor";
        Object::DestroyImmediate(car.root);
        Object::DestroyImmediate(part);
    }
}

// Only a squeezed light body is solved heavier: one that a heavy body runs into on a slippery floor is knocked
// away as its own mass gives it, and the heavy body hardly slows.
TEST_F(BodyTest, ALightBodyAHeavyOneRunsIntoKeepsItsOwnMass) {
    auto ice = std::make_shared<PhysicMaterial>("Ice", 0.0f);
    MakeFloor(0.0f, 400.0f, ice);
    Rigidbody* light = Crate(Vector3(0.0f, 0.125f, 3.0f), Vector3(0.8f, 0.25f, 0.8f), "Wheel");  // lying
    Rigidbody* heavy = Crate(Vector3(0.0f, 0.25f, 0.0f), Vector3(1.8f, 0.5f, 4.2f), "Wreck");
    heavy->SetMass(1500.0f);
    light->GetComponent<BoxCollider>()->SetSharedMaterial(ice);
    heavy->GetComponent<BoxCollider>()->SetSharedMaterial(ice);
    Seconds(0.2f);
    heavy->SetVelocity(Vector3(0.0f, 0.0f, 5.0f));
    Seconds(1.0f);
    ASSERT_GT(light->transform()->position().z, 4.0f) << "it was hit";
    // 1500 / 1501 of the speed when the whole mass of the wheel is taken along; as a 150 kg body, 1500 / 1650.
    EXPECT_GT(heavy->velocity().z, 4.98f);
}

// A body pressed through a floor (or driven off the edge of a map) falls until it lies far below every static
// collider; there it is stopped and left out of the simulation, so it does not fall and cost a step for ever.
// Placing it anew puts it back into the simulation.
TEST_F(BodyTest, ABodyFallenFarBelowTheWorldIsStoppedUntilPlacedAgain) {
    MakeFloor();  // its bottom at y = -1
    Rigidbody* crate = Crate(Vector3(0.0f, -3.0f, 0.0f), Vector3::one(), "Sunk");
    Seconds(4.0f);  // about 80 m down: still falling
    EXPECT_LT(crate->velocity().y, -30.0f);
    EXPECT_FALSE(crate->IsSleeping());

    Seconds(4.0f);  // past 200 m below the floor
    const float stoppedAt = crate->transform()->position().y;
    EXPECT_LT(stoppedAt, -200.0f);
    EXPECT_GT(stoppedAt, -206.0f);  // stopped in the step that crossed the limit, not later
    EXPECT_EQ(crate->velocity(), Vector3::zero());
    EXPECT_TRUE(crate->IsSleeping());
    crate->WakeUp();
    crate->AddForce(Vector3(0.0f, 1000.0f, 0.0f));
    Seconds(2.0f);
    EXPECT_FLOAT_EQ(crate->transform()->position().y, stoppedAt);

    crate->transform()->SetPosition(Vector3(0.0f, 3.0f, 0.0f));  // a reset puts it back on top
    Seconds(3.0f);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
}

}  // namespace
