// Real crashes on the physics: cars of the vehicle rig with damage fitted, driven into each other and into walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "damage/CarAccess.h"
#include "damage/CarCollision.h"
#include "damage/CarHealth.h"
#include "damage/CarPartHingeJoint.h"
#include "damage/CollisionManager.h"
#include "damage/MeshDeformer.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "vehicle/VehicleFixture.h"
#include "vehicle/VehicleRig.h"
#include "vehicle/WheelModel.h"

using namespace engine;
using namespace vehicle_test;

namespace {

// A box that only takes hits and keeps its health (the bumpers of the test cars).
class BoxPart : public CarPart {};

// The pointers do not own anything: they point at components on the rig's root and on its two
// bumper children, so they must not be read once the root is destroyed.
struct DamageCar {
    Rig rig;
    CarHealth* health = nullptr;
    CarCollision* collision = nullptr;
    BoxPart* front = nullptr;
    BoxPart* rear = nullptr;
};

// The lowest corner of a box collider in the world.
float LowestPoint(const BoxCollider& box) {
    float lowest = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the side in x, y and z, so i = 5 gives (0.5, -0.5, 0.5). The
        // corner is scaled and offset in local space before it goes to the world, which makes the
        // result right for a tilted box too.
        const Vector3 corner(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        lowest = std::min(lowest, box.transform()->TransformPoint(box.center() + Vector3::Scale(corner, box.size())).y);
    }
    return lowest;
}

// Builds a flat sheet at x = 0, centred on the origin, with w along z and h along y. Both counts
// must be at least 2, because the spacing divides by nx - 1 and ny - 1.
std::shared_ptr<Mesh> Grid(int nx, int ny, float w, float h) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vector3> v;
    std::vector<uint32_t> t;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) v.push_back({0.0f, j * h / (ny - 1) - h * 0.5f, i * w / (nx - 1) - w * 0.5f});
    for (int i = 0; i + 1 < nx; ++i)
        for (int j = 0; j + 1 < ny; ++j) {
            // Vertices are stored column by column, so with ny = 10 the cell i = 2, j = 3 starts
            // at 23; 24 is the vertex above it and 33 the one beside it in the next column. Each
            // cell gets one triangle.
            uint32_t a = i * ny + j;
            t.insert(t.end(), {a, a + 1, a + static_cast<uint32_t>(ny)});
        }
    m->SetVertices(std::move(v));
    m->SetTriangles(std::move(t), 0);
    return m;
}

class CrashTest : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        CarAccess::InstallVehicleSeams();
        hooks.Install();
        // The manager has to exist before a test makes its cars, since it is what turns their
        // contacts into damage.
        GameObject::Create("CollisionManager")->AddComponent<CollisionManager>();
        MakeGround();
    }

    DamageCar MakeDamageCar(const std::string& name, const Vector3& at, float yaw) {
        CarBuild b = ReferenceCar();
        b.name = name;
        b.position = at;
        b.rotation = Quaternion::Euler(0, yaw, 0);
        DamageCar c;
        c.rig = BuildCar(b);
        c.health = c.rig.root->AddComponent<CarHealth>();
        c.collision = c.rig.root->AddComponent<CarCollision>();
        float half = b.geometry.length * 0.5f;
        // Creates a bumper as a child of the root and enters it in carParts, the list through
        // which the receiver's hits reach it. The lambda captures by reference, so it serves only
        // while b and c are alive in this method.
        auto part = [&](const char* n, float z) {
            GameObject* go = GameObject::Create(n, c.rig.root->transform());
            go->transform()->SetLocalPosition({0, 0.45f, z});
            auto* p = go->AddComponent<BoxPart>();
            // These are half sizes: the box reaches 0.6 m beyond the end of the car and 0.2 m
            // beyond each side, so contact points on the outer skin still fall inside it.
            p->boxSizeHalf = {b.geometry.width * 0.5f + 0.2f, 0.6f, 0.6f};
            c.collision->carParts.emplace_back(p);
            return p;
        };
        c.front = part("BumperFront", half);
        c.rear = part("BumperRear", -half);
        return c;
    }

    RecordingHooks hooks;
};

}  // namespace

// Runs the same crash at three speeds with a fresh pair of cars each time, collects the summed
// losses of both cars, and compares them only after the loop, where index 0 is the slowest run.
TEST_F(CrashTest, HeadOnCrashesAtHigherSpeedsDoMoreDamage) {
    std::vector<float> partLoss, healthLoss;
    for (float kmh : {30.0f, 60.0f, 100.0f}) {
        SCOPED_TRACE(kmh);
        DamageCar a = MakeDamageCar("A", {0, 0.6f, 0}, 0.0f);
        DamageCar b = MakeDamageCar("B", {0, 0.6f, 14}, 180.0f);
        Seconds(0.5f);  // settle on the wheels
        // Each car gets the full speed towards the other, so 60 km/h means 16.67 m/s per car and a
        // closing speed of 33.3 m/s.
        float v = kmh / 3.6f;
        a.rig.body->SetVelocity({0, 0, v});
        b.rig.body->SetVelocity({0, 0, -v});
        // Steps one at a time up to the first hit on A's front, so every speed is measured at the
        // same stage of the crash. The limit of 150 ends the loop if the cars never meet; the loss
        // is then 0 and the first check below fails.
        for (int i = 0; i < 150 && a.front->currentHealth == 100.0f; ++i) Steps(1);
        Steps(5);
        // Two front bumpers start at 100 each and two cars at 30 each, hence 200 here and 60
        // below.
        partLoss.push_back(200.0f - a.front->currentHealth - b.front->currentHealth);
        healthLoss.push_back(60.0f - a.health->curHealth - b.health->curHealth);
        EXPECT_EQ(a.rear->currentHealth, 100.0f) << "the rear is untouched";
        EXPECT_EQ(b.rear->currentHealth, 100.0f);
        Object::DestroyImmediate(a.rig.root);
        Object::DestroyImmediate(b.rig.root);
        // The next pair starts in the same places, so the old one is removed and a step run before
        // it is built.
        Steps(1);
    }
    EXPECT_GT(partLoss[0], 0.0f) << "30 km/h already hits the bumpers";
    EXPECT_LT(partLoss[0], partLoss[1]);
    EXPECT_LT(partLoss[1], partLoss[2]);
    // A tie is allowed here because health loses whole points only. A contact at about 8.33 m/s is
    // worth 0.01 * 8.33^2 = 0.69, which marks the bumper but takes nothing from health.
    EXPECT_LE(healthLoss[0], healthLoss[1]);
    EXPECT_LT(healthLoss[1], healthLoss[2]);
}

TEST_F(CrashTest, ACarDrivenIntoAWallLosesItsFrontFirst) {
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->SetPosition({0, 1, 20});
    wall->AddComponent<BoxCollider>()->SetSize({20, 2, 1});
    // The wall's layer would otherwise count with 0.2: at 16.67 m/s the damage is 2.78, and 2.78 *
    // 0.2 = 0.56 is cut to 0, so the car's health would not drop.
    CollisionManager::I()->defaultMultiplier = 1.0f;
    DamageCar c = MakeDamageCar("Car", {0, 0.6f, 0}, 0.0f);
    Seconds(0.5f);
    c.rig.body->SetVelocity({0, 0, 60.0f / 3.6f});
    Seconds(2.0f);
    EXPECT_LT(c.front->currentHealth, 100.0f);
    EXPECT_EQ(c.rear->currentHealth, 100.0f);
    EXPECT_LT(c.health->curHealth, 30.0f);
    // Backing into the wall does nothing: a hit behind the centre deals no damage.
    float front = c.front->currentHealth, health = c.health->curHealth;
    // The car now faces -z while its velocity still points along +z at the wall, so the rear
    // arrives first. Clearing the spin left from the first crash keeps the front from swinging
    // round into the wall.
    c.rig.root->transform()->SetPositionAndRotation({0, 0.6f, 10}, Quaternion::Euler(0, 180, 0));
    c.rig.body->SetVelocity({0, 0, 10.0f});
    c.rig.body->SetAngularVelocity(Vector3::zero());
    Seconds(2.0f);
    EXPECT_EQ(c.rear->currentHealth, 100.0f);
    EXPECT_EQ(c.front->currentHealth, front);
    EXPECT_EQ(c.health->curHealth, health);
}

// Takes one door through its whole life: closed and switched off, swinging after enough hits, then
// off the car. The throw counter runs on through both loops, so the lower bounds of 3 and 16 are
// totals from the first throw.
TEST_F(CrashTest, ADoorHitFromTheSideSwingsOnItsHingeAndFallsOff) {
    DamageCar c = MakeDamageCar("Car", {0, 0.6f, 0}, 0.0f);
    auto paint = std::make_shared<Material>(Shader::Find("Tarnwell/Car Paint"));
    Transform* body = c.rig.root->transform()->Find("Chassis/CarBody");
    ASSERT_NE(body, nullptr);
    // The body's right side as one panel, the left door as a panel on its own bone at its hinge (front edge).
    GameObject* side = GameObject::Create("SideR", body);
    side->transform()->SetLocalPosition({0.95f, 0.6f, 0});
    side->AddComponent<MeshFilter>()->SetSharedMesh(Grid(40, 10, 3.6f, 0.6f));
    side->AddComponent<MeshRenderer>()->SetSharedMaterial(paint);
    GameObject* door = GameObject::Create("DoorL", body);
    // The door stays off until its body, joint, limits, box and panel are all in place, so that
    // activation finds it complete.
    door->SetActive(false);
    door->transform()->SetLocalPosition({-0.95f, 0.6f, 0.6f});
    auto* rb = door->AddComponent<Rigidbody>();
    // The door's origin is at the hinge on its front edge, so the middle of the 1.2 m panel lies
    // 0.6 m behind it.
    rb->SetCenterOfMass({0, 0, -0.6f});
    auto* joint = door->AddComponent<HingeJoint>();
    joint->SetAxis({0, 1, 0});
    joint->SetLimits({-70.0f, 0.0f});
    joint->SetConnectedBody(c.rig.body);
    door->AddComponent<BoxCollider>()->SetSize({0.1f, 0.6f, 1.2f});
    auto* hinge = door->AddComponent<CarPartHingeJointDoor>();
    GameObject* panel = GameObject::Create("DoorLPanel", door->transform());
    panel->transform()->SetLocalPosition({0, 0, -0.6f});
    panel->AddComponent<MeshFilter>()->SetSharedMesh(Grid(20, 10, 1.2f, 0.6f));
    panel->AddComponent<MeshRenderer>()->SetSharedMaterial(paint);
    door->SetActive(true);
    // No step runs between SetActive(true) and these checks, so the door switches itself off
    // within the activation. The lower limit of the removed joint must live on in the hinge
    // component.
    EXPECT_EQ(door->GetComponent<HingeJoint>(), nullptr) << "the template's joint gives way to the simulated hinge";
    EXPECT_FALSE(door->activeSelf()) << "in a match the closed door waits switched off";
    EXPECT_EQ(hinge->limits.x, -70.0f);
    auto* md = c.rig.root->AddComponent<MeshDeformer>();
    // The order matters: the side becomes entry 0 and the door entry 1, which is how the checks
    // further down find the door in md->meshes.
    for (auto [mf, bone] : {std::pair{side->GetComponent<MeshFilter>(), body}, {panel->GetComponent<MeshFilter>(), door->transform()}}) {
        MeshDeformer::MeshPart p;
        p.mF = mf;
        p.boneMD = bone;
        p.radius = 1.0f;
        // The centre is given in the space of the part's own bone: the side's place on the body,
        // or the panel's place behind the hinge.
        p.bounds = Bounds(bone == body ? Vector3{0.95f, 0.6f, 0} : Vector3{0, 0, -0.6f}, {0.2f, 0.6f, 1.2f});
        md->meshParts.push_back(p);
    }
    md->CombineMeshes(false);
    ASSERT_TRUE(md->setup);
    Seconds(0.5f);

    // A heavy block thrown at the left door again and again.
    GameObject* block = GameObject::Create("Block");
    block->AddComponent<BoxCollider>()->SetSize({0.6f, 0.6f, 0.8f});
    auto* blockBody = block->AddComponent<Rigidbody>();
    blockBody->SetMass(400.0f);
    // Aims at the middle of the door, 0.6 m behind its hinge, from 2.5 m out on the left. At 12
    // m/s the block covers the gap in about 0.2 s, well inside the half second that is run.
    // Stopping the car first keeps the pushes of earlier throws from adding up.
    auto throwAtDoor = [&] {
        Vector3 target = door->transform()->position() + c.rig.root->transform()->forward() * -0.6f;
        block->transform()->SetPositionAndRotation(target - Vector3{2.5f, 0, 0}, Quaternion::identity());
        blockBody->SetVelocity({12, 0, 0});
        blockBody->SetAngularVelocity(Vector3::zero());
        c.rig.body->SetVelocity(Vector3::zero());
        Seconds(0.5f);
    };
    int throws = 0;
    while (!hinge->active && throws < 10) {
        throwAtDoor();
        ++throws;
    }
    ASSERT_TRUE(hinge->active) << "the door starts to swing after a few dents";
    EXPECT_GE(throws, 3);
    EXPECT_TRUE(door->activeSelf());
    // Nothing is thrown in the next half second, so a changed angle comes from the door's own
    // motion.
    float before = door->transform()->localEulerAngles().y;
    Seconds(0.5f);
    EXPECT_NE(door->transform()->localEulerAngles().y, before) << "it swings";
    // Kept as a separate copy, because later throws go on changing the mesh and the final check
    // compares against this state.
    const std::vector<Vector3> dentedBefore = md->me->vertices();
    while (!hinge->disconnected && throws < 60) {
        throwAtDoor();
        ++throws;
    }
    ASSERT_TRUE(hinge->disconnected) << "after " << throws << " throws";
    EXPECT_GE(throws, 16);
    EXPECT_EQ(door->transform()->parent(), nullptr);
    EXPECT_NE(door->GetComponent<Rigidbody>(), nullptr);
    // The door keeps its dents and its group stops denting.
    EXPECT_TRUE(md->meshes[1].fellOff);
    // The damage is compared exactly: one more throw at the fallen door must add nothing at all.
    float damage = hinge->damage;
    throwAtDoor();
    EXPECT_EQ(hinge->damage, damage);
    // The dents of the door's vertices are still there after it fell.
    int moved = 0;
    const auto& now = md->me->vertices();
    // Looks only at the door's range of the combined vertices. A vertex counts if it has moved
    // since the copy was taken or if its x has left 0, the plane in which Grid laid the sheet.
    for (int k = md->meshes[1].offsetV; k < md->meshes[1].offsetV + md->meshes[1].countV; ++k)
        moved += Vector3::Distance(now[k], dentedBefore[k]) > 0.0f || now[k].x != 0.0f;
    EXPECT_GT(moved, 0);
}

TEST_F(CrashTest, AWheelThatFallsOffInFreeDriveRollsAwayAsABodyOfItsOwn) {
    hooks.freeDrive = true;
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->SetPosition({-1.0f, 1, 20});
    // The wall spans x from -2.25 to 0.25, so it meets mainly the left half of the car, where the
    // wheel under test sits.
    wall->AddComponent<BoxCollider>()->SetSize({2.5f, 2, 1});
    CollisionManager::I()->defaultMultiplier = 1.0f;
    DamageCar c = MakeDamageCar("Car", {0, 0.6f, 0}, 0.0f);
    Kyvo_WheelCollider* fl = c.rig.wheels[0];
    fl->boxSizeHalf = {0.7f, 0.8f, 1.0f};  // reaches the front-left corner of the body
    // Entering the wheel as a car part lets it take hits in the same way as the bumpers.
    c.collision->carParts.emplace_back(fl);
    GameObject* pivot = GameObject::Create("PivotFL", c.rig.root->transform());
    pivot->transform()->SetLocalPosition(c.rig.wheelObjects[0]->transform()->localPosition());
    GameObject* model = GameObject::Create("WheelModelFL", pivot->transform());
    model->AddComponent<WheelModel>();
    Seconds(0.5f);
    // 30 - 26 leaves 4. With true as the second argument a single call takes at most 6 at strength
    // 1, which would leave 24.
    c.health->ChangeHealth(-26.0f, false);  // a wreck-to-be: wheels come off only on a car at 5 health or less
    // An invincible car still loses health down to 0 but stays alive, so the repeated hits below
    // do not lift it out of the range in which wheels come off.
    c.health->invincible = true;            // free drive: the player is never wrecked
    int hits = 0;
    // A Rigidbody on the model is the sign that the wheel has come off. The inner loop stops on
    // that very step, so the position read afterwards belongs to the start of its flight.
    while (!model->GetComponent<Rigidbody>() && hits < 60) {
        c.rig.root->transform()->SetPositionAndRotation({0, 0.6f, 10}, Quaternion::identity());
        c.rig.body->SetVelocity({0, 0, 16.0f});
        c.rig.body->SetAngularVelocity(Vector3::zero());
        for (int i = 0; i < 50 && !model->GetComponent<Rigidbody>(); ++i) Steps(1);
        ++hits;
    }
    ASSERT_NE(model->GetComponent<Rigidbody>(), nullptr) << "the wheel came off after " << hits << " hits";
    EXPECT_EQ(model->transform()->parent(), nullptr);
    // Thrown off, it flies and rolls away over the ground, and the car, put back, leaves it where it lies.
    const Vector3 at = model->transform()->position();
    Seconds(0.5f);
    const Vector3 moved = model->transform()->position() - at;
    // Height is left out, so merely dropping to the ground does not count as moving away.
    EXPECT_GT(Vector3(moved.x, 0.0f, moved.z).magnitude(), 0.3f) << "it moves on its own";
    c.rig.root->transform()->SetPositionAndRotation({0, 0.6f, 0}, Quaternion::identity());
    c.rig.body->SetVelocity(Vector3::zero());
    Seconds(2.0f);
    const Vector3 lies = model->transform()->position();
    Seconds(1.0f);
    EXPECT_LT(Vector3::Distance(model->transform()->position(), lies), 0.05f) << "at rest where it fell";
    // The small margin below 0 allows for the box sinking slightly into the ground where it rests.
    EXPECT_GT(LowestPoint(*model->GetComponent<BoxCollider>()), -0.05f) << "on the ground, not in it";
    EXPECT_EQ(c.rig.car->FrontLeftWheelCollider.get(), nullptr) << "the car drives on three wheels";
}
