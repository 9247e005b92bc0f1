// Screen-space drawing after the cameras: rectangles, textures, clipping, order, and captures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RenderTestSupport.h"
#include "platform/render/Overlay.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Texture.h"

using namespace engine;
using rendertest::PixelFromBottom;

namespace {

// Compares red, green and blue, each at most `tolerance` away from the wanted value, and ignores
// alpha. With the default of 3, a red of 252 passes for 255 and 251 does not.
bool Near(const Color32& c, int r, int g, int b, int tolerance = 3) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

class Overlay : public rendertest::SceneTest {
protected:
    void SetUp() override {
        rendertest::SharedGpu();
        SceneTest::SetUp();
        // The camera clears to black, so a pixel that no painter covered reads 0, 0, 0 in the
        // tests below.
        MakeCamera(Vector3(0, 0, -5), Color(0, 0, 0, 1));
    }
    void TearDown() override {
        // Painters are registered with ScreenOverlay and not with the scene, so one left behind
        // would go on drawing in the next test.
        for (auto id : ids_) ScreenOverlay::Remove(id);
        SceneTest::TearDown();
    }
    // Keeps the id for TearDown. Painters run from the lowest order to the highest, so a higher
    // one covers what lies under it.
    void Add(ScreenOverlay::Painter p, int order = 0) { ids_.push_back(ScreenOverlay::Add(std::move(p), order)); }
    std::vector<std::uint64_t> ids_;
};

TEST_F(Overlay, RectanglesAreDrawnInScreenPixelsFromTheLowerLeft) {
    REQUIRE_GL();
    Add([](OverlayPainter& p) {
        EXPECT_EQ(p.width(), kWidth);
        // The rectangle is x, y, width, height and covers x 0 to 15 and y 0 to 7, so (20, 2) lies
        // right of it and (2, 10) above it.
        p.DrawRect(Rect(0, 0, 16, 8), Color(1, 0, 0, 1));
        p.DrawRect(Rect(32, 24, 32, 24), Color(0, 0, 1, 0.5f));  // half transparent over black
    });
    Image image = RenderScreen();
    EXPECT_TRUE(Near(PixelFromBottom(image, 2, 2), 255, 0, 0));
    EXPECT_TRUE(Near(PixelFromBottom(image, 20, 2), 0, 0, 0));
    EXPECT_TRUE(Near(PixelFromBottom(image, 2, 10), 0, 0, 0));
    // Blue at alpha 0.5 over black gives 0.5 * 255 = 127.5, hence 128.
    EXPECT_TRUE(Near(PixelFromBottom(image, 40, 30), 0, 0, 128));
}

TEST_F(Overlay, TexturesClipsAndOrder) {
    REQUIRE_GL();
    auto tex = std::make_shared<Texture2D>(2, 1, TextureFormat::RGBA32, false);
    tex->SetPixels32({{0, 255, 0, 255}, {255, 255, 0, 255}});
    // Point filtering keeps the green texel from bleeding into the yellow half that is sampled
    // below.
    tex->SetFilterMode(FilterMode::Point);
    // Drawn second although added first: a higher order.
    Add([](OverlayPainter& p) { p.DrawRect(Rect(0, 0, 8, 8), Color(1, 1, 1, 1)); }, 10);
    Add([&](OverlayPainter& p) {
        p.DrawRect(Rect(0, 0, 8, 8), Color(1, 0, 0, 1));
        // The right half of the texture only.
        p.DrawRect(Rect(16, 0, 8, 8), Color(1, 1, 1, 1), tex.get(), Rect(0.5f, 0, 0.5f, 1));
        // The clip leaves x 32 to 35 of a rectangle that spans 30 to 39, so 31 and 37 stay black
        // although the rectangle covers them.
        p.PushClip(Rect(32, 0, 4, 48));
        p.DrawRect(Rect(30, 0, 10, 8), Color(0, 0, 1, 1));
        p.PopClip();
    });
    Image image = RenderScreen();
    EXPECT_TRUE(Near(PixelFromBottom(image, 4, 4), 255, 255, 255)) << "the later order covers";
    EXPECT_TRUE(Near(PixelFromBottom(image, 18, 4), 255, 255, 0));
    EXPECT_TRUE(Near(PixelFromBottom(image, 31, 4), 0, 0, 0)) << "left of the clip";
    EXPECT_TRUE(Near(PixelFromBottom(image, 33, 4), 0, 0, 255));
    EXPECT_TRUE(Near(PixelFromBottom(image, 37, 4), 0, 0, 0)) << "right of the clip";
}

TEST_F(Overlay, CapturesScaleTheOverlayWithTheFrame) {
    REQUIRE_GL();
    Add([](OverlayPainter& p) { p.DrawRect(Rect(0, 0, 16, 8), Color(1, 0, 0, 1)); });
    // At multiplier 2 the 16 x 8 rectangle covers 32 x 16 pixels of the image: (30, 14) is just
    // inside and (34, 4) just outside.
    Image twice = ScreenCapture::CaptureScreenshotAsImage(2);
    ASSERT_EQ(twice.width, 2 * kWidth);
    EXPECT_TRUE(Near(PixelFromBottom(twice, 30, 14), 255, 0, 0));
    EXPECT_TRUE(Near(PixelFromBottom(twice, 34, 4), 0, 0, 0));
}

TEST_F(Overlay, RemovedPaintersStopDrawing) {
    REQUIRE_GL();
    // Registered without the fixture's Add, because the test removes this painter itself. The
    // second Remove must report false, as the id is gone by then.
    const auto id = ScreenOverlay::Add([](OverlayPainter& p) { p.DrawRect(Rect(0, 0, 64, 48), Color(1, 0, 0, 1)); });
    EXPECT_TRUE(Near(PixelFromBottom(RenderScreen(), 5, 5), 255, 0, 0));
    EXPECT_TRUE(ScreenOverlay::Remove(id));
    EXPECT_FALSE(ScreenOverlay::Remove(id));
    EXPECT_TRUE(Near(PixelFromBottom(RenderScreen(), 5, 5), 0, 0, 0));
}

}  // namespace
