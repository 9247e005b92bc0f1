// Soft particles: billboards fade where they come near the opaque scene behind them, by the scene's depth.
#include <cmath>
#include <memory>
#include <string>

#include "RenderTestSupport.h"
#include "platform/render/Material.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

using namespace engine;

namespace {

class SoftParticleTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        rendertest::SharedGpu();
        SceneTest::SetUp();
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf("Medium"));
    }

    static std::shared_ptr<Material> Flat(const Color& c) {
        auto m = std::make_shared<Material>(Shader::Find("Unlit/Color"));
        m->SetColor("_Color", c);
        return m;
    }
};

// A camera at the origin looking along +z at a red particle quad 5 m away, over the whole view. A blue wall
// covers the left half of the view at some depth; the right half shows the black clear colour behind the quad.
// With a fade distance of 1 / 1.5 m, a wall 0.2 m behind leaves the quad 30 % opaque in front of it, one 3 m
// behind leaves it whole, one in front hides it; the clear colour behind never fades it.
TEST_F(SoftParticleTest, BillboardsFadeByTheirDistanceToTheSceneBehind) {
    REQUIRE_GL();
    struct Case {
        const char* name;
        const char* shader;
        float wallZ;
        bool softLevel;
        int target;        // 0 the screen, else a render texture with that many depth bits
        bool orthographic;
        float expectAlpha;  // the quad's share of the pixel in front of the wall (-1: the wall hides it)
    } cases[] = {
        {"wall 0.2 m behind", "Particles", 5.2f, true, 0, false, 0.3f},
        {"wall 0.5 m behind", "Particles", 5.5f, true, 0, false, 0.75f},
        {"wall 3 m behind", "Particles", 8.0f, true, 0, false, 1.0f},
        {"wall in front", "Particles", 4.8f, true, 0, false, -1.0f},
        {"level without soft particles", "Particles", 5.2f, false, 0, false, 1.0f},
        {"additive", "Particles/Additive", 5.2f, true, 0, false, 0.3f},
        {"render texture, 16-bit depth", "Particles", 5.2f, true, 16, false, 0.3f},
        {"render texture, 24-bit depth", "Particles", 5.2f, true, 24, false, 0.3f},
        {"orthographic camera", "Particles", 5.2f, true, 0, true, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QualitySettings::SetSoftParticles(c.softLevel);
        Camera* cam = MakeCamera(Vector3(0, 0, 0), Color(0, 0, 0, 1));
        cam->fieldOfView = 60.0f;
        cam->nearClipPlane = 0.3f;
        cam->farClipPlane = 100.0f;
        if (c.orthographic) {
            cam->orthographic = true;
            cam->orthographicSize = 2.0f;
        }
        std::shared_ptr<RenderTexture> rt;
        if (c.target) {
            rt = std::make_shared<RenderTexture>(kWidth, kHeight, c.target);
            cam->SetTargetTexture(rt);
        }
        MakeRenderer("Wall", rendertest::MakeQuad(-10.0f, 0.0f, 20.0f, 20.0f, c.wallZ), Flat(Color(0, 0, 1, 1)));
        auto particle = std::make_shared<Material>(Shader::Find(c.shader));
        particle->SetColor("_Color", Color(1, 0, 0, 1));
        ASSERT_FLOAT_EQ(particle->GetFloat("_InvFade"), 1.5f);
        MakeRenderer("Smoke", rendertest::MakeQuad(0.0f, 0.0f, 40.0f, 40.0f, 5.0f), particle);

        Image img = RenderScreen();
        if (rt) img = rt->ReadPixels();
        ASSERT_EQ(img.width, kWidth);
        auto fromBottom = [&](int x, int y) { return rendertest::PixelFromBottom(img, x, y); };
        // Right: only the clear colour behind, the quad at full strength.
        const Color32 right = fromBottom(kWidth * 3 / 4, kHeight / 2);
        EXPECT_GE(right.r, 250);
        EXPECT_LE(right.b, 5);
        // Left: the wall, seen through the quad by the expected share.
        const Color32 left = fromBottom(kWidth / 4, kHeight / 2);
        if (c.expectAlpha < 0.0f) {
            EXPECT_LE(left.r, 5);
            EXPECT_GE(left.b, 250);
        } else if (std::string(c.shader) == "Particles/Additive") {
            EXPECT_NEAR(left.r, 255.0f * c.expectAlpha, 8.0f);
            EXPECT_GE(left.b, 250);  // added onto the wall
        } else {
            EXPECT_NEAR(left.r, 255.0f * c.expectAlpha, 8.0f);
            EXPECT_NEAR(left.b, 255.0f * (1.0f - c.expectAlpha), 8.0f);
        }
        // A fresh scene (and level) for the next case.
        TearDown();
        SetUp();
    }
}

}  // namespace
