// Off-screen pictures of dressed cars: one car of each body style, assembled from its template and the saved
// choices, from the front, side and rear three-quarters, kept in the build folder (car_views/) for a person to
// look at. The check: the car covers a fair part of the picture without spilling out of it.
#include <filesystem>

#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Light.h"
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

}  // namespace
