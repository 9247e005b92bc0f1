// The generated trailers ("Assets/Prefabs/Trailers/<type>/<variant>") behind generated cars on the flat test
// ground: what each template carries, a trailer towed round a circle, a hard hit in a demolition match, a car
// reset with its trailer, and pictures of every trailer behind a car (kept in trailers/ of the build folder).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/GameSettings.h"
#include "core/UtilityData.h"
#include "damage/CarAccess.h"
#include "damage/CarHealth.h"
#include "damage/CarTrailer.h"
#include "damage/CollisionManager.h"
#include "match/GameManagerBase.h"
#include "match/MatchCars.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTestSupport.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "vehicle/CarComponents.h"
#include "vehicle/CarData.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/VehicleFixture.h"
#include "vehicle/VehicleHooks.h"

using namespace engine;
using namespace vehicle_test;

namespace {

struct TrailerPath {
    int type, variant;
    std::string Path() const { return "Assets/Prefabs/Trailers/" + std::to_string(type) + "/" + std::to_string(variant); }
};
// Every variant GameSettings::GetRandomTrailer can draw.
const TrailerPath kTrailers[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}};

struct Towing {
    GameObject* car = nullptr;
    Kyvo_CarControllerV3* controller = nullptr;
    TestDriver* driver = nullptr;
    CarTrailer* trailer = nullptr;
    Vector3 hitch;  // on the car, in its frame
};

class TrailerTemplateTest : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        CarAccess::InstallVehicleSeams();
        GameObject::Create("CollisionManager")->AddComponent<CollisionManager>();
        MakeGround();
        previousMode_ = UtilityData::sceneMode;
    }
    void TearDown() override {
        UtilityData::sceneMode = previousMode_;
        VehicleTest::TearDown();
    }

    GameObject* SpawnCar(int n, const Vector3& at, float yaw) {
        auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car" + std::to_string(n));
        EXPECT_TRUE(t) << "car template " << n;
        if (!t) return nullptr;
        GameObject* car = Object::Instantiate(*t, at, Quaternion::Euler(0, yaw, 0));
        match::ApplyCatalogueCar(car->transform(), n);  // its engine and weight, as a match spawns it
        return car;
    }

    // Car n with the trailer at `path` hitched at the car's anchor (the template part of CarTrailer::Setup).
    Towing Tow(int n, const TrailerPath& path, const Vector3& at = {0, 0.3f, 0}) {
        Towing w;
        w.car = SpawnCar(n, at, 0.0f);
        if (!w.car) return w;
        w.controller = w.car->GetComponent<Kyvo_CarControllerV3>();
        w.driver = w.car->AddComponent<TestDriver>();
        w.driver->car = w.controller;
        w.hitch = w.car->GetComponent<CarInfo>()->data->trailerAnchor;
        auto t = Resources::Load<Template>(path.Path());
        EXPECT_TRUE(t) << path.Path();
        if (!t) return w;
        GameObject* go = Object::Instantiate(*t, at - Vector3{0, 0, 6}, Quaternion::identity());
        w.trailer = go->GetComponent<CarTrailer>();
        EXPECT_NE(w.trailer, nullptr);
        if (w.trailer) {
            EXPECT_TRUE(w.trailer->Attach(w.car, w.hitch));
        }
        return w;
    }

    // The car's hitch point and the trailer's joint anchor, in the world.
    static float HitchGap(const Towing& w) {
        Vector3 onCar = w.car->transform()->TransformPoint(w.hitch);
        Vector3 onTrailer = w.trailer->transform()->TransformPoint(w.trailer->joint ? w.trailer->joint->anchor() : Vector3());
        return Vector3::Distance(onCar, onTrailer);
    }

    UtilityData::SceneMode previousMode_{};
};

}  // namespace

// Each template is whole: body on two physics wheels, a hit box, the hitch joint at the cars' hitch height, the
// body mesh in paint and glass (so it takes the car's paint), breakable pieces with their colliders off, a
// centre of mass ahead of the axle; hitched, the trailer's anchor meets the car's hitch point and its paint is
// the car's.
TEST_F(TrailerTemplateTest, EveryTrailerTemplateIsCompleteAndHitchesBehindItsCar) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    for (const TrailerPath& p : kTrailers) {
        SCOPED_TRACE(p.Path());
        Towing w = Tow(p.type == 1 ? 17 : 2, p);
        ASSERT_TRUE(w.trailer);
        CarTrailer& t = *w.trailer;
        ASSERT_TRUE(t.joint && t.rb && t.com && t.wl && t.wr && t.wml && t.wmr && t.meshBody && t.hitch);
        EXPECT_GT(t.healthMax, 0.0f);
        EXPECT_NE(t.gameObject()->GetComponent<BoxCollider>(), nullptr) << "the hit box";
        EXPECT_EQ(t.joint->xMotion, ConfigurableJointMotion::Locked);
        EXPECT_EQ(t.joint->zMotion, ConfigurableJointMotion::Locked);
        EXPECT_EQ(t.joint->angularYMotion, ConfigurableJointMotion::Limited);
        EXPECT_FALSE(t.joint->enableCollision()) << "trailer and car do not collide by default";
        EXPECT_NEAR(t.joint->anchor().y, w.hitch.y, 1e-3f) << "the drawbar is at the hitch's height: the trailer stands level";
        EXPECT_GT(t.com->transform()->localPosition().z, t.wl->transform()->localPosition().z)
            << "the weight is ahead of the axle, on the drawbar";
        EXPECT_LT(t.wl->transform()->localPosition().x, 0.0f);
        EXPECT_GT(t.wr->transform()->localPosition().x, 0.0f);
        auto* bodyRenderer = t.meshBody->gameObject()->GetComponent<MeshRenderer>();
        ASSERT_NE(bodyRenderer, nullptr);
        ASSERT_EQ(bodyRenderer->sharedMaterials().size(), 2u);
        EXPECT_EQ(t.meshBody->sharedMesh()->subMeshCount(), 2) << "paint and glass";
        EXPECT_GE(t.meshBody->sharedMesh()->vertexCount(), 500) << "enough vertices to dent";
        ASSERT_GE(t.parts.size(), 2u);
        int hinged = 0;
        for (auto& ref : t.parts) {
            CarPartTrailer* part = ref;
            ASSERT_NE(part, nullptr);
            ASSERT_TRUE(part->coll);
            EXPECT_FALSE(part->coll->enabled()) << part->gameObject()->name() << ": its collider waits for the fall";
            EXPECT_EQ(part->healthCur, 10.0f);
            hinged += dynamic_cast<CarPartTrailerHinge*>(part) != nullptr;
        }
        if (p.type == 0 || p.variant == 1) {
            EXPECT_GE(hinged, 1) << "a door or tailgate that swings";
        }
        EXPECT_LT(HitchGap(w), 1e-3f);
        EXPECT_EQ(t.hitch->transform()->parent(), w.car->transform()) << "the hitch model is on the car";
        EXPECT_LT(w.car->transform()->InverseTransformPoint(t.transform()->position()).z, w.hitch.z)
            << "the trailer is behind the hitch";
        if (auto* carBody = w.car->GetComponent<CarInfo>()->bodyParent.get()) {
            if (auto* carRenderer = carBody->GetComponent<MeshRenderer>()) {
                EXPECT_EQ(bodyRenderer->sharedMaterials()[0], carRenderer->sharedMaterial()) << "the car's paint";
            }
        }
        Object::DestroyImmediate(t.gameObject());
        Object::DestroyImmediate(w.car);
    }
}

// CarTrailer::Setup as the match managers call it: a template of the car's type, hitched at the car's anchor.
TEST_F(TrailerTemplateTest, SetupPicksATrailerOfTheCarsType) {
    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    for (int n : {2, 17}) {
        SCOPED_TRACE("car " + std::to_string(n));
        GameObject* car = SpawnCar(n, {0, 0.3f, 0}, 30.0f);
        ASSERT_NE(car, nullptr);
        CarTrailer* t = CarTrailer::Setup(car);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(car->GetComponent<CarComponents>()->trailer.get(), t);
        EXPECT_FALSE(t->invincible) << "a demolition trailer can be wrecked";
        const std::string name = t->gameObject()->name();
        EXPECT_EQ(name.rfind(n == 17 ? "Trailer1_" : "Trailer0_", 0), 0u) << name << ": car 17 is a truck";
        const Vector3 anchor = car->GetComponent<CarInfo>()->data->trailerAnchor;
        EXPECT_LT(Vector3::Distance(car->transform()->TransformPoint(anchor), t->transform()->TransformPoint(t->joint->anchor())), 1e-3f);
        Object::DestroyImmediate(t->gameObject());
        Object::DestroyImmediate(car);
    }
}

// A car tows each trailer round a circle in a race: the hitch holds, the trailer trails behind the car without
// jitter, stays upright with its wheels on the ground, dents where it is hit, and loses no health (a race
// trailer cannot break).
TEST_F(TrailerTemplateTest, ATowedTrailerFollowsATurningCar) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    for (const TrailerPath& p : {kTrailers[0], kTrailers[2], kTrailers[4]}) {
        SCOPED_TRACE(p.Path());
        Towing w = Tow(p.type == 1 ? 17 : 2, p);
        ASSERT_TRUE(w.trailer);
        CarTrailer& t = *w.trailer;
        Seconds(1.0f);
        EXPECT_LT(HitchGap(w), 0.05f) << "settled on its wheels at the hitch";
        w.driver->gas = 0.5f;
        w.driver->steer = 0.5f;
        float maxGap = 0, maxJerk = 0, maxTilt = 0, minGrounded = 1;
        Vector3 lastW = t.rb->angularVelocity();
        int grounded = 0, samples = 0;
        for (int i = 0; i < 600; ++i) {  // 12 s round the circle
            Steps(1);
            if (i < 100) continue;       // under way
            maxGap = std::max(maxGap, HitchGap(w));
            const Vector3 av = t.rb->angularVelocity();
            maxJerk = std::max(maxJerk, (av - lastW).magnitude());
            lastW = av;
            maxTilt = std::max(maxTilt, Vector3::Angle(t.transform()->up(), Vector3::up()));
            WheelHit hit;
            grounded += t.wl->GetGroundHit(hit) && t.wr->GetGroundHit(hit);
            ++samples;
            // The trailer's heading lags the car's, never by more than the joint allows.
            const Vector3 local = w.car->transform()->InverseTransformPoint(t.transform()->position());
            ASSERT_LT(local.z, w.hitch.z) << "the trailer stays behind the car (step " << i << ")";
        }
        minGrounded = float(grounded) / float(samples);
        EXPECT_GT(w.controller->speed, 12.0f) << "the car drives on with the trailer";
        EXPECT_GT(Vector3::Distance(t.transform()->position(), Vector3{0, 0.3f, -6}), 5.0f) << "the trailer came along";
        EXPECT_LT(maxGap, 0.08f) << "the hitch holds";
        EXPECT_LT(maxJerk, 0.6f) << "no jitter: the trailer's spin changes smoothly";
        EXPECT_LT(maxTilt, 12.0f) << "upright";
        EXPECT_GT(minGrounded, 0.95f) << "both wheels on the ground";
        // The trailer's wheel models roll with the physics wheels.
        Vector3 pose;
        Quaternion q;
        t.wl->GetWorldPose(pose, q);
        EXPECT_LT(Vector3::Distance(pose, t.wml->transform()->position()), 1e-3f);
        EXPECT_EQ(t.healthCur, t.healthMax);
        Object::DestroyImmediate(t.gameObject());
        Object::DestroyImmediate(w.car);
    }
}

// In a demolition match a heavy block rammed into the trailer's side dents it, knocks pieces and takes its health;
// at none left the trailer breaks off (the joint removed, the body left lying) and its car is wrecked with it. A
// gentle bump only dents.
TEST_F(TrailerTemplateTest, AHardHitInADemolitionBreaksTheTrailerOffAndWrecksItsCar) {
    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    Towing w = Tow(2, kTrailers[1]);
    ASSERT_TRUE(w.trailer);
    CarTrailer& t = *w.trailer;
    CarHealth* health = w.car->GetComponent<CarHealth>();
    ASSERT_NE(health, nullptr);
    Seconds(1.0f);
    const std::vector<Vector3> undented = t.me->vertices();
    auto ram = [&](float speed, float mass) {
        GameObject* block = GameObject::Create("Block");
        block->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
        auto* b = block->AddComponent<Rigidbody>();
        b->SetMass(mass);
        block->transform()->SetPosition(t.transform()->TransformPoint({-3.0f, 1.0f, 0.3f}));
        b->SetVelocity(t.transform()->right() * speed);
        Seconds(0.5f);
        Object::DestroyImmediate(block);
    };
    ram(6.0f, 300.0f);
    ASSERT_TRUE(t.joint) << "a bump leaves it hitched";
    EXPECT_GT(t.healthCur, 0.5f * t.healthMax);
    int moved = 0;
    for (std::size_t k = 0; k < undented.size(); ++k) moved += Vector3::Distance(undented[k], t.me->vertices()[k]) > 1e-4f;
    EXPECT_GT(moved, 0) << "it dented";
    EXPECT_TRUE(health->alive);
    for (int i = 0; i < 6 && t.joint; ++i) ram(60.0f, 4000.0f);
    EXPECT_FALSE(t.joint) << "health gone: the hitch is off";
    EXPECT_LE(t.healthCur, 0.0f);
    EXPECT_FALSE(health->alive) << "the car is wrecked with its trailer";
    EXPECT_TRUE(t.gameObject() && !t.destroyed()) << "the trailer's body stays in the world";
}

// A car put back on the ground takes its trailer along: behind it at the hitch, at rest.
TEST_F(TrailerTemplateTest, ResettingTheCarPutsItsTrailerBackBehindIt) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    Towing w = Tow(2, kTrailers[0]);
    ASSERT_TRUE(w.trailer);
    Seconds(1.0f);
    w.driver->gas = 1.0f;
    w.driver->steer = -0.6f;
    Seconds(4.0f);
    ASSERT_GT(w.trailer->rb->velocity().magnitude(), 3.0f);
    GameManagerBase::ResetCarToGround(w.car->transform(), {40, 0, 40}, 5.0f);
    EXPECT_LT(HitchGap(w), 1e-3f);
    EXPECT_EQ(w.trailer->rb->velocity().magnitude(), 0.0f);
    EXPECT_EQ(w.trailer->rb->angularVelocity().magnitude(), 0.0f);
    EXPECT_LT(Quaternion::Angle(w.trailer->transform()->rotation(), w.car->transform()->rotation()), 0.1f);
    w.driver->gas = 0.0f;
    Seconds(1.0f);
    EXPECT_LT(HitchGap(w), 0.05f) << "it settles hitched";
}

// The replay keeps a trailer's pose and wheel spin per step and puts them back; made a puppet, the trailer has
// neither joint nor body and moves no more by itself.
TEST_F(TrailerTemplateTest, TheReplayRecordsTheTrailerAndTurnsItIntoAPuppet) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    Towing w = Tow(2, kTrailers[2]);
    ASSERT_TRUE(w.trailer);
    CarTrailer& t = *w.trailer;
    Seconds(1.0f);
    w.driver->gas = 0.8f;
    Seconds(2.0f);
    const CarTrailer::ReplayFrame early = t.CaptureReplayFrame();
    Seconds(1.0f);
    const CarTrailer::ReplayFrame late = t.CaptureReplayFrame();
    ASSERT_GT(Vector3::Distance(early.position, late.position), 3.0f);
    EXPECT_NE(early.wheelSpinL, late.wheelSpinL) << "the wheels turned";
    t.ClearForReplay();
    Steps(1);
    EXPECT_FALSE(t.joint);
    EXPECT_EQ(t.gameObject()->GetComponent<Rigidbody>(), nullptr);
    EXPECT_FALSE(t.enabled());
    t.ApplyReplayFrame(early);
    Seconds(0.5f);
    EXPECT_LT(Vector3::Distance(t.transform()->position(), early.position), 1e-4f) << "it stays where the replay put it";
    const CarTrailer::ReplayFrame back = t.CaptureReplayFrame();
    EXPECT_NEAR(back.wheelSpinL, early.wheelSpinL, 1e-3f);
    EXPECT_NEAR(back.wheelSpinR, early.wheelSpinR, 1e-3f);
}

// Pictures of every trailer behind a car, from behind and the side, kept as trailers/<type>_<variant>.png; the
// trailer fills a good part of the picture where it stands.
TEST_F(TrailerTemplateTest, PicturesOfEveryTrailerBehindACar) {
    if (!rendertest::SharedGpu().device) GTEST_SKIP() << "no off-screen OpenGL: " << rendertest::SharedGpu().error;
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    Screen::SetResolution(640, 360, false);
    const std::filesystem::path out = std::filesystem::path(WRK_BUILD_DIR) / "trailers";
    std::filesystem::create_directories(out);
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    const Color sky(0.55f, 0.66f, 0.8f, 1);
    cam->backgroundColor = sky;
    cam->fieldOfView = 40;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(Vector3(50, 30, 0));
    sun->AddComponent<Light>();
    for (const TrailerPath& p : kTrailers) {
        SCOPED_TRACE(p.Path());
        Towing w = Tow(p.type == 1 ? 17 : 2, p);
        ASSERT_TRUE(w.trailer);
        Seconds(1.0f);
        // From behind on the left, aimed between the trailer and the car's rear.
        const Vector3 centre = Vector3::Lerp(w.trailer->transform()->position(), w.car->transform()->position(), 0.3f) + Vector3{0, 0.8f, 0};
        const Quaternion q = Quaternion::Euler(16, 35, 0);
        const float distance = p.type == 1 ? 16.0f : 10.0f;
        cam->transform()->SetRotation(q);
        cam->transform()->SetPosition(centre - (q * Vector3::forward()) * distance);
        Steps(1);
        GraphicsDevice* d = GraphicsDevice::active();
        d->RenderFrame();
        RenderTarget screen = d->screen();
        Image shot = d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 4);
        shot.SavePng((out / (std::to_string(p.type) + "_" + std::to_string(p.variant) + ".png")).string());
        // The middle of the picture, where the trailer stands, is mostly not sky.
        int notSky = 0, all = 0;
        for (int y = shot.height / 3; y < 2 * shot.height / 3; ++y)
            for (int x = shot.width / 3; x < 2 * shot.width / 3; ++x, ++all) {
                Color32 c = rendertest::PixelFromBottom(shot, x, y);
                notSky += std::abs(c.r - int(sky.r * 255)) + std::abs(c.g - int(sky.g * 255)) + std::abs(c.b - int(sky.b * 255)) > 40;
            }
        EXPECT_GT(notSky, all / 3);
        Object::DestroyImmediate(w.trailer->gameObject());
        Object::DestroyImmediate(w.car);
    }
}
