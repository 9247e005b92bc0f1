// Distance fog: off by default, near surfaces keep their colour, far ones take the fog colour.
#include "RenderTestSupport.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"

using namespace engine;

namespace {

class FogTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        rendertest::SharedGpu();
        SceneTest::SetUp();
    }
    void TearDown() override {
        RenderSettings::fog = false;
        RenderSettings::fogDensity = 0.006f;
        SceneTest::TearDown();
    }
    // The centre pixel of a red quad filling the view at distance z, fog on or off.
    Color32 RedAt(float z, bool fog) {
        RenderSettings::fog = fog;
        RenderSettings::fogColor = Color(0, 0, 1, 1);
        RenderSettings::fogDensity = 0.02f;
        auto m = std::make_shared<Material>(Shader::Find("Unlit/Color"));
        m->SetColor("_Color", Color(1, 0, 0, 1));
        MeshRenderer* r = MakeRenderer("Quad", rendertest::MakeQuad(0, 0, z * 4, z * 4, z), m);
        MakeCamera(Vector3(0, 0, 0), Color(0, 0, 0, 1));
        Image img = RenderScreen();
        Object::DestroyImmediate(r->gameObject());
        return rendertest::PixelFromBottom(img, kWidth / 2, kHeight / 2);
    }
};

TEST_F(FogTest, FarSurfacesTakeTheFogColour) {
    REQUIRE_GL();
    const Color32 off = RedAt(200, false);
    EXPECT_EQ(off.r, 255);
    EXPECT_EQ(off.b, 0) << "no fog unless it is switched on";
    const Color32 near = RedAt(5, true);
    EXPECT_GT(near.r, 240) << "5 m: almost no fog";
    const Color32 mid = RedAt(50, true);  // (0.02 * 50)^2 = 1: exp(-1) of the surface is left
    EXPECT_NEAR(mid.r, 255 * 0.368, 6);
    EXPECT_NEAR(mid.b, 255 * 0.632, 6);
    const Color32 far = RedAt(200, true);
    EXPECT_LT(far.r, 3);
    EXPECT_GT(far.b, 250);
}

}  // namespace
