// Off-screen pictures of dressed cars: one car of each body style, assembled from its template and the saved
// choices, from the front, side and rear three-quarters, kept in the build folder (car_views/) for a person to
// look at. The check: the car covers a fair part of the picture without spilling out of it. And one car in the
// first generated arena under the sun and the sky on every quality level (car_place_<level>.png): shadows from
// "Medium" up, a sky from "Low" up.
#include <filesystem>

#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Shader.h"
#include "platform/render/RenderTestSupport.h"  // tests/platform/render
#include "platform/render/Screen.h"
#include "vehicle/CarInfo.h"
#include "vehicle/VehicleFixture.h"

using namespace engine;

namespace {

class CarPicturesTest : public vehicle_test::VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        if (!rendertest::SharedGpu().device) GTEST_SKIP() << "no off-screen OpenGL: " << rendertest::SharedGpu().error;
        Screen::SetResolution(640, 360, false);
        std::filesystem::create_directories(out_);
    }
    std::filesystem::path out_ = std::filesystem::path(WRK_BUILD_DIR) / "car_views";
};

TEST_F(CarPicturesTest, EveryBodyStyleFromThreeSides) {
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->backgroundColor = Color(0.55f, 0.66f, 0.8f, 1);
    cam->fieldOfView = 35;
    auto* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(Vector3(50, 30, 0));
    sun->AddComponent<Light>();
    const Color32 clear = cam->backgroundColor;
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car" + std::to_string(n));
        ASSERT_TRUE(t);
        GameObject* car = Object::Instantiate(*t, Vector3(0, 0, 0), Quaternion::identity());
        auto* rb = car->GetComponent<Rigidbody>();
        ASSERT_TRUE(rb);
        rb->SetIsKinematic(true);
        CarInfo* info = car->GetComponent<CarInfo>();
        ASSERT_TRUE(info && info->data);
        info->ApplyCarSettings(nullptr, true, true, false);
        Steps(2);
        struct View { const char* name; float yaw; };
        for (View v : {View{"front", 210.0f}, View{"side", 270.0f}, View{"rear", 330.0f}}) {
            const Quaternion q = Quaternion::Euler(12, v.yaw, 0);
            cam->transform()->SetRotation(q);
            cam->transform()->SetPosition(Vector3(0, 0.7f, 0) - (q * Vector3::forward()) * 9.0f);
            Steps(1);
            GraphicsDevice* d = GraphicsDevice::active();
            d->RenderFrame();
            RenderTarget screen = d->screen();
            Image img = d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 4);
            img.SavePng((out_ / ("car" + std::to_string(n) + "_" + v.name + ".png")).string());
            long covered = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const uint8_t* p = img.At(x, y);
                    if (std::abs(p[0] - clear.r) + std::abs(p[1] - clear.g) + std::abs(p[2] - clear.b) > 12) ++covered;
                }
            const double share = double(covered) / (double(img.width) * img.height);
            EXPECT_GT(share, 0.04) << v.name << ": the car shows";
            EXPECT_LT(share, 0.6) << v.name << ": and sits inside the picture";
        }
        Object::DestroyImmediate(car);
    }
}

TEST_F(CarPicturesTest, CarInAPlaceOnEveryQualityLevel) {
    auto arena = Resources::Load<Template>("Assets/Prefabs/Tracks_Demo/TrackDemo0");
    ASSERT_TRUE(arena);
    Object::Instantiate(*arena);
    auto* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(Vector3(42, 60, 0));
    Light* light = sun->AddComponent<Light>();
    light->shadows = LightShadows::Soft;
    light->intensity = 1.1f;
    RenderSettings::ambientLight = Color(0.42f, 0.42f, 0.45f, 1);
    auto sky = std::make_shared<Material>(Shader::Find("Sky/Gradient"));
    RenderSettings::skybox = sky;
    auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car2");
    ASSERT_TRUE(t);
    GameObject* car = Object::Instantiate(*t, Vector3(0, 0.6f, -8), Quaternion::Euler(0, 20, 0));
    car->GetComponent<CarInfo>()->ApplyCarSettings(nullptr, true, true, false);
    Steps(60);  // settles on its wheels
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->backgroundColor = Color(0, 1, 0, 1);
    cam->fieldOfView = 40;
    const Vector3 target = car->transform()->position() + Vector3(0, 0.3f, 0);
    cam->transform()->SetPosition(target + Vector3(-5.5f, 2.2f, -5.0f));
    cam->transform()->LookAt(target + Vector3(0, 0.8f, 0));
    Steps(1);

    std::vector<Image> shots;
    for (const std::string level : {"UltraLow", "Low", "Medium", "High"}) {
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf(level));
        GraphicsDevice* d = GraphicsDevice::active();
        d->RenderFrame();
        RenderTarget screen = d->screen();
        shots.push_back(d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 3));
        shots.back().SavePng((out_ / ("car_place_" + level + ".png")).string());
    }
    RenderSettings::skybox.reset();
    // The top row shows the sky: the camera's colour on "UltraLow", the sky from "Low" up.
    const uint8_t* ultraTop = shots[0].At(shots[0].width / 2, 0);
    const uint8_t* lowTop = shots[1].At(shots[1].width / 2, 0);
    EXPECT_EQ(ultraTop[1], 255);
    EXPECT_LT(lowTop[1], 250);
    EXPECT_GT(lowTop[2], lowTop[0]) << "a blue sky";
    // Shadows: many pixels below the horizon darker than on "Low" on the two upper levels, none on "Low". The
    // merged car body casts none (as in the game), so the shadows are the wheels' and the arena blocks'.
    const auto darker = [&](const Image& a, const Image& b) {
        long n = 0;
        for (int y = a.height / 3; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (int(b.At(x, y)[0]) - int(a.At(x, y)[0]) > 25) ++n;
        return double(n) / (double(a.width) * a.height);
    };
    EXPECT_GT(darker(shots[2], shots[1]), 0.005) << "Medium draws shadows";
    EXPECT_GT(darker(shots[3], shots[1]), 0.005) << "High draws shadows";
    EXPECT_LT(darker(shots[1], shots[0]), 0.001) << "Low draws none";
    Object::DestroyImmediate(car);
}

}  // namespace
