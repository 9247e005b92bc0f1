// Image effects over the screen picture: each effect changes the picture the way its setting says, switched-off
// effects leave it alone, and the screen overlay is drawn over them untouched.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RenderTestSupport.h"
#include "platform/render/Overlay.h"
#include "platform/render/PostProcessing.h"

using namespace engine;
using rendertest::MakeQuad;
using rendertest::PixelFromBottom;

namespace {

class ImageEffects : public rendertest::SceneTest {
protected:
    void SetUp() override {
        rendertest::SharedGpu();
        SceneTest::SetUp();
        settings_ = std::make_shared<PostProcessSettings>();
        // PostProcessing and the fixture share this one object, so a test only changes fields of
        // `settings_` and renders again; nothing has to be set anew.
        PostProcessing::SetSettings(settings_);
        // With nothing in the scene the picture is one flat grey, 0.5 * 255 = 127.5 or byte 128,
        // and a change at a pixel can only come from an effect.
        MakeCamera(Vector3(0, 0, -5), Color(0.5f, 0.5f, 0.5f, 1.0f));
    }
    void TearDown() override {
        // The settings are global state, so they are taken out here to keep one test's effects
        // from reaching the next.
        PostProcessing::SetSettings(nullptr);
        SceneTest::TearDown();
    }
    // Renders a new frame on each call, so two calls around a change of settings compare before
    // and after.
    Color32 Centre() { return PixelFromBottom(RenderScreen(), kWidth / 2, kHeight / 2); }
    std::shared_ptr<PostProcessSettings> settings_;
};

TEST_F(ImageEffects, SwitchedOffEffectsLeaveThePictureAlone) {
    REQUIRE_GL();
    settings_->brightness = 0.5f;  // set but not switched on
    settings_->colorizeColor = Color32(255, 0, 0, 255);
    const Color32 c = Centre();
    EXPECT_NEAR(c.r, 128, 1);
    EXPECT_NEAR(c.g, 128, 1);
}

TEST_F(ImageEffects, BrightnessAndContrast) {
    REQUIRE_GL();
    settings_->brightnessContrast = true;
    // 0.5 + 0.25 = 0.75, which is byte 191; the tolerance of 2 covers the rounding.
    settings_->brightness = 0.25f;
    EXPECT_NEAR(Centre().r, 192, 2);
    settings_->brightness = 0.0f;
    settings_->contrast = 0.5f;  // mid grey stays mid grey
    EXPECT_NEAR(Centre().r, 128, 2);
    // The contrast is still 0.5 here. Mid grey is its fixed point, so brightness alone decides:
    // 0.5 - 0.5 = 0.
    PostProcessing::settings()->brightness = -0.5f;  // through the shared object
    EXPECT_LE(Centre().r, 3);
}

TEST_F(ImageEffects, ColorizeTintsByTheColourAndItsAlphaIsTheStrength) {
    REQUIRE_GL();
    settings_->colorize = true;
    // Full red at full strength keeps the red of the grey at 128 and takes its green to 0. At
    // alpha 128 the green goes only half way, from 128 to 64.
    settings_->colorizeColor = Color32(255, 0, 0, 255);
    Color32 c = Centre();
    EXPECT_NEAR(c.r, 128, 2);
    EXPECT_LE(c.g, 2);
    settings_->colorizeColor.a = 128;  // about half way
    c = Centre();
    EXPECT_NEAR(c.g, 64, 3);
}

TEST_F(ImageEffects, VignetteDarkensTheCornersMoreThanTheCentre) {
    REQUIRE_GL();
    settings_->vignette = true;
    settings_->vignetteExpandRadius = 1.0f;
    Image image = RenderScreen();
    const int centre = PixelFromBottom(image, kWidth / 2, kHeight / 2).r;
    const int corner = PixelFromBottom(image, 0, 0).r;
    EXPECT_GT(centre, 120);
    EXPECT_LT(corner, 10);
    settings_->vignetteExpandRadius = 3.0f;  // a wider radius keeps the corners brighter
    EXPECT_GT(PixelFromBottom(RenderScreen(), 0, 0).r, 80);
}

TEST_F(ImageEffects, BloomMakesTheSurroundingsOfBrightPartsGlow) {
    REQUIRE_GL();
    auto white = std::make_shared<Material>(Shader::Find("Unlit/Color"));
    MakeRenderer("Lamp", MakeQuad(0, 0, 0.6f, 0.6f), white);
    Camera* cam = Camera::main();
    cam->backgroundColor = Color(0, 0, 0, 1);
    // The lamp reaches from -0.3 to 0.3, so a point at x = 0.6 is clearly beside it. On the black
    // background that pixel reads 0 until bloom spreads light there.
    const Vector3 nearLamp = cam->WorldToScreenPoint(Vector3(0.6f, 0, 0));
    auto glow = [&] { return PixelFromBottom(RenderScreen(), int(nearLamp.x), int(nearLamp.y)).r; };
    const int without = glow();
    settings_->bloom = true;
    settings_->bloomIntensity = 4.0f;
    const int with = glow();
    EXPECT_EQ(without, 0);
    EXPECT_GT(with, 10);
}

TEST_F(ImageEffects, TheOverlayIsDrawnOverTheEffectsUntouched) {
    REQUIRE_GL();
    settings_->colorize = true;
    settings_->colorizeColor = Color32(255, 0, 0, 255);
    // Pure green is the colour that a full red tint would turn black, so it survives only if the
    // overlay is drawn after the effects. This fixture keeps no ids, so the test removes the
    // painter itself.
    const auto id = ScreenOverlay::Add([](OverlayPainter& p) { p.DrawRect(Rect(0, 0, 8, 8), Color(0, 1, 0, 1)); });
    Image image = RenderScreen();
    ScreenOverlay::Remove(id);
    const Color32 ui = PixelFromBottom(image, 2, 2);
    EXPECT_EQ(ui.g, 255);
    EXPECT_EQ(ui.r, 0);
}

TEST(PostProcessSettingsReset, ResetRestoresEveryDefault) {
    PostProcessSettings s;
    // The four switches are turned on together, so `anyEnabled` turns false only if Reset clears
    // each of them.
    s.bloom = s.vignette = s.colorize = s.brightnessContrast = true;
    s.bloomIntensity = 3;
    s.vignetteExpandRadius = 2.5f;
    s.colorizeColor = Color32(1, 2, 3, 4);
    s.brightness = 0.4f;
    s.contrast = -0.2f;
    s.Reset();
    EXPECT_FALSE(s.anyEnabled());
    // Compared with a fresh object, so the test follows the defaults when they change; brightness
    // and contrast are pinned to 0, their neutral value.
    EXPECT_FLOAT_EQ(s.bloomIntensity, PostProcessSettings().bloomIntensity);
    EXPECT_FLOAT_EQ(s.vignetteExpandRadius, PostProcessSettings().vignetteExpandRadius);
    EXPECT_EQ(s.colorizeColor.a, PostProcessSettings().colorizeColor.a);
    EXPECT_FLOAT_EQ(s.brightness, 0.0f);
    EXPECT_FLOAT_EQ(s.contrast, 0.0f);
}

}  // namespace
