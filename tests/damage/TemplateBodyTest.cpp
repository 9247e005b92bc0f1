// The generated cars' dentable bodies and damageable parts, as a match dresses them: the body merged by its
// deformer with a bone for every hinged panel, the panels' hinge parts set up from the template, the engine's
// part in slot 0; then real crashes on the physics dent the bodies where they were hit, wear the front parts
// first and swing and tear off a rammed door. Pictures of a car before and after three hits are kept in the
// build folder (car_dents/).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DoorRam.h"
#include "damage/CarAccess.h"
#include "damage/CarCollision.h"
#include "damage/CarHealth.h"
#include "damage/CarPartHingeJoint.h"
#include "damage/CarParts.h"
#include "damage/CollisionManager.h"
#include "damage/MeshDeformer.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Light.h"
#include "platform/render/RenderTestSupport.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "vehicle/CarInfo.h"
#include "vehicle/VehicleFixture.h"

using namespace engine;
using namespace vehicle_test;

namespace {

struct Car {
    GameObject* root = nullptr;
    CarInfo* info = nullptr;
    MeshDeformer* md = nullptr;
    Rigidbody* body = nullptr;
    CarHealth* health = nullptr;
    CarCollision* collision = nullptr;
    TestDriver* driver = nullptr;
    std::vector<Vector3> undented;  // the combined body's vertices as merged

    CarPartHingeJoint* Panel(const char* name) const {
        Transform* t = root->transform()->Find(std::string("Chassis/CarBody/") + name);
        return t ? t->gameObject()->GetComponent<CarPartHingeJoint>() : nullptr;
    }
    const MeshDeformer::MeshPartGroupDeformation* Group(const Transform* bone) const {
        for (const auto& g : md->meshes)
            if (g.bone.get() == bone) return &g;
        return nullptr;
    }
    // How many vertices of the group on `bone` moved, among those whose bone-frame z passes `keep`.
    template <class Keep>
    int Moved(const Transform* bone, Keep keep) const {
        const auto* g = Group(bone);
        if (!g) return -1;
        int moved = 0;
        for (int k = g->offsetV; k < g->offsetV + g->countV; ++k) {
            const Vector3& a = undented[static_cast<std::size_t>(k)];
            if (keep(a) && Vector3::Distance(a, md->meV[static_cast<std::size_t>(k)]) > 1e-4f) ++moved;
        }
        return moved;
    }
    Transform* BodyBone() const { return root->transform()->Find("Chassis/CarBody"); }
    // Width, height and length of the car's body box.
    Vector3 Size() const {
        Transform* t = root->transform()->Find("BodyCollider");
        auto* box = t ? t->gameObject()->GetComponent<BoxCollider>() : nullptr;
        return box ? box->size() : Vector3::zero();
    }
};

class TemplateBodyTest : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        CarAccess::InstallVehicleSeams();
        hooks.Install();  // a match manager exists: the panels wait switched off, drawn by the merged body
        GameObject::Create("CollisionManager")->AddComponent<CollisionManager>();
    }

    // Car n of the catalogue from its template, dressed from its default vector (side bars `bars`) and merged,
    // as a match does.
    Car Spawn(int n, const Vector3& at, float yaw, int bars = 0) {
        Car c;
        auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car" + std::to_string(n));
        EXPECT_TRUE(t) << "car template " << n;
        if (!t) return c;
        c.root = Object::Instantiate(*t, at, Quaternion::Euler(0, yaw, 0));
        c.info = c.root->GetComponent<CarInfo>();
        c.md = c.root->GetComponent<MeshDeformer>();
        c.body = c.root->GetComponent<Rigidbody>();
        c.health = c.root->GetComponent<CarHealth>();
        c.collision = c.root->GetComponent<CarCollision>();
        if (!c.info || !c.info->data || !c.md) return c;
        CarSettingsVector v = CarInfo::GetLocalCarSettings(*c.info->data);
        v[CarInfo::IndexCar] = n;
        v[CarInfo::IndexSidebars] = bars;
        c.info->ApplyCarSettings(&v, false, true, false);
        c.undented = c.md->meV;
        c.driver = c.root->AddComponent<TestDriver>();
        c.driver->car = c.root->GetComponent<Kyvo_CarControllerV3>();
        return c;
    }

    RecordingHooks hooks;
};

}  // namespace

// Every body style: the deformer merged the body into one skinned mesh (paint and glass) and stands in for it
// in the car's assembly record; each hinged panel took its swing from the template's joint, which is gone with
// the panel's own body and collider; the engine's part fills slot 0; side bars narrow the doors' opening.
TEST_F(TemplateBodyTest, EveryCarHasAMergedBodyHingedPanelsAndAnEnginePart) {
    MakeGround();
    bool sawTrunk = false;
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        Car c = Spawn(n, {float(n) * 12.0f, 0.3f, 0}, 0.0f);
        ASSERT_TRUE(c.md && c.info && c.collision);
        EXPECT_TRUE(c.md->setup);
        EXPECT_TRUE(c.info->IsMerged()) << "the assembly record sees the merged body";
        ASSERT_TRUE(c.md->smR);
        ASSERT_EQ(c.md->smR->sharedMaterials().size(), 2u);
        EXPECT_TRUE(c.md->PaintMaterial() && c.md->PaintMaterial()->HasProperty("_Color0"));
        EXPECT_TRUE(c.md->GlassMaterial());
        EXPECT_GT(c.md->meV.size(), 2000u) << "dense enough to dent";
        EXPECT_TRUE(c.Group(c.BodyBone())) << "the body is a group of its own";

        struct Expect { const char* name; Vector3 axis; float min, max; };
        for (Expect e : {Expect{"Hood", {1, 0, 0}, -55, 0}, Expect{"Trunk", {1, 0, 0}, 0, 55},
                         Expect{"DoorL", {0, 1, 0}, 0, 70}, Expect{"DoorR", {0, 1, 0}, -70, 0}}) {
            SCOPED_TRACE(e.name);
            CarPartHingeJoint* h = c.Panel(e.name);
            if (!h && std::string(e.name) == "Trunk") continue;  // hatchbacks and pick-ups have no boot lid
            ASSERT_TRUE(h);
            EXPECT_EQ(h->axis, e.axis);
            EXPECT_EQ(h->limits.x, e.min);
            EXPECT_EQ(h->limits.y, e.max);
            EXPECT_EQ(h->rbConnected.get(), c.body) << "hinged to the car";
            EXPECT_EQ(h->car.get(), c.root->GetComponent<Kyvo_CarControllerV3>());
            GameObject* go = h->gameObject();
            EXPECT_FALSE(go->GetComponent<HingeJoint>());
            EXPECT_FALSE(go->GetComponent<Rigidbody>());
            EXPECT_TRUE(go->GetComponents<Collider>().empty());
            EXPECT_GT(h->cSize.x * h->cSize.y * h->cSize.z, 0.0f) << "it falls off with its own box";
            EXPECT_FALSE(go->activeSelf()) << "waits switched off; the merged body draws it";
            EXPECT_TRUE(c.Group(h->transform())) << "dents on its own bone";
            if (std::string(e.name) == "Trunk") {
                sawTrunk = true;
                EXPECT_EQ(h->offset, -1.0f) << "the lid lies behind its hinge: gravity closes it";
            }
            if (std::string(e.name) == "Hood") {
                EXPECT_EQ(h->offset, 1.0f);
            }
        }
        Steps(1);
        ASSERT_FALSE(c.collision->carParts.empty());
        EXPECT_TRUE(dynamic_cast<CarPartEngine*>(c.collision->carParts[0].get())) << "slot 0 is the engine";
        Object::DestroyImmediate(c.root);
    }
    EXPECT_TRUE(sawTrunk) << "some body style has a boot lid";

    // Side bars: a door that starts to swing opens 2 degrees at most.
    for (int bars : {0, 1}) {
        SCOPED_TRACE(bars);
        Car c = Spawn(2, {0, 0.3f, 30}, 0.0f, bars);
        CarPartHingeJoint* doors[2] = {c.Panel("DoorL"), c.Panel("DoorR")};
        ASSERT_TRUE(doors[0] && doors[1]);
        for (CarPartHingeJoint* d : doors)
            for (int k = 0; k < 4; ++k) d->Collision(1.0f, d->transform()->position(), Vector3::right());
        Steps(1);  // the doors, switched on, start
        ASSERT_TRUE(doors[0]->active && doors[0]->gameObject()->activeSelf());
        EXPECT_EQ(doors[0]->limits.y, bars ? 2.0f : 70.0f);
        EXPECT_EQ(doors[1]->limits.x, bars ? -2.0f : -70.0f);
        Object::DestroyImmediate(c.root);
    }
}

// A head-on crash at 60 km/h: the fronts of both merged bodies are dented, their rears are not; the engines
// (at the front) lose health, the rear wheels do not.
TEST_F(TemplateBodyTest, AHeadOnCrashAt60DentsTheFrontsAndWearsTheFrontParts) {
    MakeGround();
    Car a = Spawn(4, {0, 0.3f, 0}, 0.0f);
    Car b = Spawn(4, {0, 0.3f, 30}, 180.0f);
    ASSERT_TRUE(a.md && b.md && a.md->setup && b.md->setup);
    Seconds(1.0f);
    const float v = 60.0f / 3.6f;
    a.body->SetVelocity(a.root->transform()->forward() * v);
    b.body->SetVelocity(b.root->transform()->forward() * v);
    a.driver->gas = b.driver->gas = 1.0f;
    for (int i = 0; i < 200 && a.health->curHealth == CarHealth::maxHealth; ++i) Steps(1);
    Steps(10);
    for (Car* c : {&a, &b}) {
        SCOPED_TRACE(c == &a ? "A" : "B");
        const float half = 0.5f * c->Size().z;
        const int front = c->Moved(c->BodyBone(), [&](const Vector3& p) { return p.z > 0.5f * half; });
        const int rear = c->Moved(c->BodyBone(), [&](const Vector3& p) { return p.z < -0.5f * half; });
        EXPECT_GT(front, 20) << "the front is dented";
        EXPECT_EQ(rear, 0) << "the rear is not";
        EXPECT_LT(c->health->curHealth, CarHealth::maxHealth);
        CarPart* engine = c->collision->carParts[0];
        ASSERT_TRUE(engine);
        EXPECT_LT(engine->currentHealth, engine->maxHealth) << "the engine takes the hit";
        EXPECT_EQ(c->collision->carParts[3]->currentHealth, 100.0f) << "rear-left wheel";
        EXPECT_EQ(c->collision->carParts[4]->currentHealth, 100.0f) << "rear-right wheel";
    }
}

// A heavy block thrown again and again at a generated car's left door: the door dents on its own bone, starts
// to swing on its hinge, falls off as a body of its own and keeps its dents.
TEST_F(TemplateBodyTest, ARammedDoorSwingsFallsOffAndKeepsItsDents) {
    MakeGround();
    Car c = Spawn(2, {0, 0.3f, 0}, 0.0f);
    CarPartHingeJoint* door = c.Panel("DoorL");
    ASSERT_TRUE(door);
    Transform* doorBone = door->transform();
    Seconds(1.0f);
    const damagetest::RamResult ram = damagetest::RamDoor(*c.root->transform(), *c.body, *door, [] { Seconds(0.4f); });
    EXPECT_TRUE(ram.swung) << "it swung before it fell";
    ASSERT_TRUE(door->disconnected) << "after " << ram.throws << " throws";
    EXPECT_EQ(doorBone->parent(), nullptr) << "off the car";
    EXPECT_TRUE(doorBone->gameObject()->GetComponent<Rigidbody>());
    const auto* g = c.Group(doorBone);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->fellOff);
    const int dented = c.Moved(doorBone, [](const Vector3&) { return true; });
    EXPECT_GT(dented, 0) << "the door kept its dents";
    // Further crashes no longer dent it.
    const std::vector<Vector3> before = c.md->meV;
    c.md->JobDeform(doorBone->position(), -c.root->transform()->right(), 400.0f);
    Steps(1);
    for (int k = g->offsetV; k < g->offsetV + g->countV; ++k)
        ASSERT_EQ(before[static_cast<std::size_t>(k)], c.md->meV[static_cast<std::size_t>(k)]);
}

// Pictures a person can judge: a generated car before and after three hits (front corner, left door, rear),
// each view kept as car_dents/<view>_before.png and _after.png. The pictures differ where the hits were.
TEST_F(TemplateBodyTest, PicturesOfAGeneratedCarBeforeAndAfterThreeHits) {
    if (!rendertest::SharedGpu().device) GTEST_SKIP() << "no off-screen OpenGL: " << rendertest::SharedGpu().error;
    Screen::SetResolution(640, 360, false);
    const std::filesystem::path out = std::filesystem::path(WRK_BUILD_DIR) / "car_dents";
    std::filesystem::create_directories(out);
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->backgroundColor = Color(0.55f, 0.66f, 0.8f, 1);
    cam->fieldOfView = 35;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(Vector3(50, 30, 0));
    sun->AddComponent<Light>();
    Car c = Spawn(2, {0, 0, 0}, 0.0f);
    ASSERT_TRUE(c.md && c.md->setup);
    c.body->SetIsKinematic(true);
    Steps(2);
    struct View { const char* name; float yaw; };
    const View views[] = {{"front_left", 150.0f}, {"rear_left", 30.0f}};
    auto shoot = [&](const View& v) {
        const Quaternion q = Quaternion::Euler(12, v.yaw, 0);
        cam->transform()->SetRotation(q);
        cam->transform()->SetPosition(Vector3(0, 0.7f, 0) - (q * Vector3::forward()) * 8.0f);
        Steps(1);
        GraphicsDevice* d = GraphicsDevice::active();
        d->RenderFrame();
        RenderTarget screen = d->screen();
        return d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 4);
    };
    std::vector<Image> before;
    for (const View& v : views) {
        before.push_back(shoot(v));
        before.back().SavePng((out / (std::string(v.name) + "_before.png")).string());
    }
    // Three crashes as hard as the dents get, their normals pointing into the body.
    const float half = 0.5f * c.Size().z, side = 0.5f * c.Size().x;
    c.md->JobDeform(c.root->transform()->TransformPoint({-side * 0.8f, 0.6f, half * 0.95f}), Vector3(0.5f, 0, -0.8f), 200.0f);
    c.md->JobDeform(c.root->transform()->TransformPoint({-side, 0.7f, 0.1f}), Vector3(1, 0, 0), 200.0f);
    c.md->JobDeform(c.root->transform()->TransformPoint({side * 0.4f, 0.7f, -half}), Vector3(0, 0, 1), 200.0f);
    for (std::size_t i = 0; i < std::size(views); ++i) {
        Image after = shoot(views[i]);
        after.SavePng((out / (std::string(views[i].name) + "_after.png")).string());
        int changed = 0;
        for (int y = 0; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x) {
                const uint8_t* p = before[i].At(x, y);
                const uint8_t* q = after.At(x, y);
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30) ++changed;
            }
        EXPECT_GT(changed, 150) << views[i].name << ": the dents show";
        EXPECT_LT(changed, after.width * after.height / 5) << views[i].name << ": the rest is as it was";
    }
}
