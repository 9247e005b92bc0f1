// Pictures of a generated car's effects in a free-drive map, rendered off-screen and kept in the build folder as
// test output (tests/audio/output/car_*.png): a launch burnout and the burning wreck. Each is also rendered with
// the effect's particles taken away; the two must differ over a visible part of the picture. Skipped without
// off-screen OpenGL.
#include <filesystem>
#include <memory>

#include "CarFxFixture.h"
#include "RenderTestSupport.h"
#include "audio/CarEffectsComponents.h"
#include "audio/ParticleManager.h"
#include "core/GamePrefabs.h"
#include "core/Tracks.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/GameManagerBase.h"
#include "platform/engine/GameObject.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Screen.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

namespace {

class CarFxPictureTest : public audiotest::CarFxFixture {
protected:
    static constexpr int kW = 640, kH = 360;
    void SetUp() override {
        CarFxFixture::SetUp();
        if (!rendertest::SharedGpu().device) GTEST_SKIP() << "no off-screen OpenGL: " << rendertest::SharedGpu().error;
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf("High"));
        Screen::SetResolution(kW, kH, false);
        GraphicsDevice::active()->SetScreenSize(kW, kH);
        std::filesystem::create_directories(out_);
    }
    // A camera of our own beside the car, the match's cameras switched off.
    void Look(const Vector3& from, const Vector3& at) {
        if (!camera_) {
            for (Camera* c : Camera::All()) c->SetEnabled(false);
            camera_ = GameObject::Create("PictureCamera")->AddComponent<Camera>();
            camera_->isMainCamera = true;
            camera_->farClipPlane = 1500;
            camera_->clearFlags = CameraClearFlags::SolidColor;
            camera_->backgroundColor = Color(0.56f, 0.7f, 0.86f, 1);
        }
        camera_->transform()->SetPosition(from);
        camera_->transform()->LookAt(at);
    }
    static Image Render() {
        GraphicsDevice* d = GraphicsDevice::active();
        d->RenderFrame();
        RenderTarget s = d->screen();
        return d->ReadFramebuffer(s.framebuffer, 0, 0, s.width, s.height, 4);
    }
    // The picture with the particles of the systems, and the share of pixels they change.
    double Shoot(const std::string& file, const std::vector<int>& systems) {
        std::vector<ParticleSystem*> shown;
        ParticleManager* m = ParticleManager::ExistingInstance();
        for (int id : systems)
            if (ParticleSystem* s = m ? m->SystemFor(id) : nullptr) shown.push_back(s);
        return Shoot(file, shown);
    }
    double Shoot(const std::string& file, const std::vector<ParticleSystem*>& systems) {
        Image with = Render();
        with.SavePng((out_ / file).string());
        for (ParticleSystem* s : systems) s->Clear();
        Image without = Render();
        long differ = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                const uint8_t* a = with.At(x, y);
                const uint8_t* b = without.At(x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24) ++differ;
            }
        return double(differ) / (double(with.width) * with.height);
    }

    Camera* camera_ = nullptr;
    std::filesystem::path out_ = std::filesystem::path(WRK_TEST_OUTPUT_DIR);
};

TEST_F(CarFxPictureTest, ABurnoutAndABurningWreck) {
    Kyvo_CarControllerV3* car = Drive();
    ASSERT_NE(car, nullptr);
    Transform* t = car->transform();
    // The launch: the driven (front) wheels spin and smoke; seen from ahead, beside the road.
    input_->PressKey(KeyCode::W);
    StepFrames(45);
    Look(t->position() + t->right() * 4.5f + t->forward() * 5.5f + Vector3(0, 1.4f, 0), t->position() + Vector3(0, 0.5f, 0));
    const double burnout = Shoot("car_burnout.png", {2, 5, 6, 7, ParticleManager::IDEXHAUST});
    RecordProperty("burnout_smoke_share", std::to_string(burnout));
    EXPECT_GT(burnout, 0.004) << "the tyre smoke is seen";
    input_->ReleaseKey(KeyCode::W);

    car->Destroy();
    StepFrames(150);
    Look(t->position() + t->right() * 8.0f - t->forward() * 5.0f + Vector3(0, 2.5f, 0), t->position() + Vector3(0, 1.5f, 0));
    const double wreck = Shoot("car_burning_wreck.png", {ParticleManager::IDSMOKE, ParticleManager::IDFIRE});
    RecordProperty("wreck_smoke_and_fire_share", std::to_string(wreck));
    EXPECT_GT(wreck, 0.02) << "the wreck's smoke and fire are seen";
}

TEST_F(CarFxPictureTest, SnowFallingOnTheSnowyMap) {
    Kyvo_CarControllerV3* car = Drive("WinterWorld");
    ASSERT_NE(car, nullptr);
    SnowManager* snow = SnowManager::I();
    ASSERT_TRUE(snow && !snow->particleSystems.empty());
    StepFrames(300);  // the air fills with flakes
    Transform* t = car->transform();
    Look(t->position() - t->forward() * 6.0f + Vector3(0, 2.5f, 0), t->position() + t->forward() * 10.0f);
    const double flakes = Shoot("winter_snow.png", std::vector<ParticleSystem*>{snow->particleSystems[0].get()});
    RecordProperty("snow_share", std::to_string(flakes));
    EXPECT_GT(flakes, 0.0006) << "flakes are seen (a light snowfall)";
}

}  // namespace
