// The sun's shadows, the sky and normal maps, each as the quality levels gate them.
#include <cmath>

#include "RenderTestSupport.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

using namespace engine;

namespace {

// A ground square in the plane y = 0 facing up, `size` across.
std::shared_ptr<Mesh> Ground(float size) {
    auto m = std::make_shared<Mesh>();
    const float h = size / 2;
    m->SetVertices({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}});
    m->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    m->SetTriangles({0, 1, 2, 0, 2, 3});
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

class ShadowSkyTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        rendertest::SharedGpu();
        SceneTest::SetUp();
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf("Medium"));
    }
    void TearDown() override {
        RenderSettings::skybox.reset();
        RenderSettings::fog = false;
        SceneTest::TearDown();
    }

    Light* Sun(const Vector3& forward, LightShadows shadows) {
        GameObject* go = GameObject::Create("Sun");
        go->transform()->SetRotation(Quaternion::LookRotation(forward, std::fabs(forward.y) > 0.99f ? Vector3::forward() : Vector3::up()));
        Light* l = go->AddComponent<Light>();
        l->type = LightType::Directional;
        l->shadows = shadows;
        l->intensity = 1.0f;
        return l;
    }

    std::shared_ptr<Material> Lit(const Color& c) {
        auto m = std::make_shared<Material>(Shader::Find("Standard"));
        m->SetColor("_Color", c);
        m->SetFloat("_Glossiness", 0.0f);
        return m;
    }

    // The red channel of the screen pixel that shows the world point.
    int RedAt(const Image& img, Camera* cam, const Vector3& world) {
        const Vector3 s = cam->WorldToScreenPoint(world);
        return rendertest::PixelFromBottom(img, static_cast<int>(s.x), static_cast<int>(s.y)).r;
    }
};

// A grey ground under a sun shining down at 45 degrees towards +x, a 1 m cube 2 m above the origin: its shadow
// falls round (2, 0, 0); the ground at (-2, 0, 0) is in the sun. Seen from straight above.
TEST_F(ShadowSkyTest, TheSunCastsShadowsAsTheLevelAndTheRenderersAllow) {
    REQUIRE_GL();
    struct Case {
        const char* name;
        const char* level;
        LightShadows light;
        ShadowCastingMode cast;
        bool receive;
        bool shadowed;
    } cases[] = {
        {"Medium, hard", "Medium", LightShadows::Hard, ShadowCastingMode::On, true, true},
        {"High, soft", "High", LightShadows::Soft, ShadowCastingMode::On, true, true},
        {"Low has none", "Low", LightShadows::Soft, ShadowCastingMode::On, true, false},
        {"UltraLow has none", "UltraLow", LightShadows::Hard, ShadowCastingMode::On, true, false},
        {"a light without shadows", "High", LightShadows::None, ShadowCastingMode::On, true, false},
        {"a caster that casts none", "High", LightShadows::Soft, ShadowCastingMode::Off, true, false},
        {"a ground that takes none", "High", LightShadows::Soft, ShadowCastingMode::On, false, false},
        {"a shadow-only caster", "Medium", LightShadows::Hard, ShadowCastingMode::ShadowsOnly, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf(c.level));
        RenderSettings::ambientLight = Color(0.2f, 0.2f, 0.2f, 1);
        Sun(Vector3(1, -1, 0).normalized(), c.light);
        MeshRenderer* ground = MakeRenderer("Ground", Ground(40), Lit(Color(0.8f, 0.8f, 0.8f, 1)));
        ground->receiveShadows = c.receive;
        MeshRenderer* cube = MakeRenderer("Cube", rendertest::MakeCube(1.0f), Lit(Color(0.8f, 0.1f, 0.1f, 1)));
        cube->transform()->SetPosition(Vector3(0, 2, 0));
        cube->shadowCastingMode = c.cast;
        Camera* cam = MakeCamera(Vector3(0, 12, 0), Color(0, 0, 0, 1));
        cam->transform()->SetRotation(Quaternion::Euler(90, 0, 0));
        cam->fieldOfView = 40;
        const Image img = RenderScreen();
        const int sunny = RedAt(img, cam, Vector3(-2, 0, 0));
        const int shade = RedAt(img, cam, Vector3(2, 0, 0));
        // In the sun: 0.8 x (0.2 + cos 45); in the shadow: 0.8 x 0.2.
        EXPECT_NEAR(sunny, 255 * 0.8 * (0.2 + 0.7071), 8);
        if (c.shadowed) {
            EXPECT_NEAR(shade, 255 * 0.8 * 0.2, 8);
        } else {
            EXPECT_NEAR(shade, sunny, 10);  // the highlight moves a little across the ground
        }
        if (c.cast == ShadowCastingMode::ShadowsOnly) {
            EXPECT_NEAR(RedAt(img, cam, Vector3(0, 2.5f, 0)), sunny, 8) << "a shadow-only caster is not drawn";
        }
        // A fresh scene for the next case.
        TearDown();
        SetUp();
    }
}

// The shadow stays put under the caster while the camera turns and moves a little (no swimming edges): the
// shadow's edge pixels in world space are the same seen from two camera poses.
TEST_F(ShadowSkyTest, ShadowsStayOnTheGroundAsTheCameraMoves) {
    REQUIRE_GL();
    Sun(Vector3(1, -1, 0).normalized(), LightShadows::Hard);
    MakeRenderer("Ground", Ground(60), Lit(Color(0.8f, 0.8f, 0.8f, 1)));
    MeshRenderer* cube = MakeRenderer("Cube", rendertest::MakeCube(1.0f), Lit(Color(0.8f, 0.1f, 0.1f, 1)));
    cube->transform()->SetPosition(Vector3(0, 2, 0));
    Camera* cam = MakeCamera(Vector3(0, 12, 0), Color(0, 0, 0, 1));
    cam->fieldOfView = 40;
    for (const Vector3& at : {Vector3(0, 12, 0), Vector3(1.3f, 12, -0.7f), Vector3(-0.9f, 11, 0.4f)}) {
        SCOPED_TRACE(::testing::Message() << "camera at " << at.x << ", " << at.z);
        cam->transform()->SetPosition(at);
        cam->transform()->SetRotation(Quaternion::Euler(90, at.x * 5, 0));
        const Image img = RenderScreen();
        // The shadow of the cube covers x 1..3 and z -0.5..0.5 on the ground.
        EXPECT_LT(RedAt(img, cam, Vector3(2.0f, 0, 0)), 60);
        EXPECT_LT(RedAt(img, cam, Vector3(1.7f, 0, 0.3f)), 60);
        EXPECT_GT(RedAt(img, cam, Vector3(2.0f, 0, 0.9f)), 150);
        EXPECT_GT(RedAt(img, cam, Vector3(3.4f, 0, 0)), 150);
    }
}

// The sky: overhead its sky colour, at the horizon the horizon colour, the sun's disc where the sun shines
// from; not drawn on "UltraLow", by a camera that clears with a solid colour, or without a sky material.
TEST_F(ShadowSkyTest, SkyCamerasDrawTheSkyWhereTheLevelHasOne) {
    REQUIRE_GL();
    auto sky = std::make_shared<Material>(Shader::Find("Sky/Gradient"));
    ASSERT_TRUE(sky->shader());
    sky->SetColor("_SkyColor", Color(0.1f, 0.2f, 0.9f, 1));
    sky->SetColor("_HorizonColor", Color(0.9f, 0.8f, 0.6f, 1));
    sky->SetColor("_GroundColor", Color(0.2f, 0.2f, 0.2f, 1));
    RenderSettings::skybox = sky;
    Camera* cam = MakeCamera(Vector3(0, 0, 0), Color(0, 1, 0, 1));
    cam->clearFlags = CameraClearFlags::Skybox;
    cam->fieldOfView = 60;

    const auto centre = [&](const Quaternion& q) {
        cam->transform()->SetRotation(q);
        const Image img = RenderScreen();
        return rendertest::PixelFromBottom(img, kWidth / 2, kHeight / 2);
    };
    const Color32 up = centre(Quaternion::Euler(-89, 0, 0));
    EXPECT_NEAR(up.r, 0.1 * 255, 12);
    EXPECT_NEAR(up.b, 0.9 * 255, 12);
    const Color32 horizon = centre(Quaternion::Euler(0, 0, 0));
    EXPECT_NEAR(horizon.r, 0.9 * 255, 12);
    EXPECT_NEAR(horizon.g, 0.8 * 255, 12);
    const Color32 down = centre(Quaternion::Euler(60, 0, 0));
    EXPECT_NEAR(down.r, 0.2 * 255, 12);

    // The sun, 30 degrees up ahead, shines brighter than the sky round it.
    Sun(Quaternion::Euler(30, 180, 0) * Vector3::forward(), LightShadows::None);
    const Color32 sun = centre(Quaternion::Euler(-30, 0, 0));
    EXPECT_GT(sun.r, 250);
    EXPECT_GT(sun.g, 250);

    const Color32 solidGreen(0, 255, 0, 255);
    QualitySettings::SetQualityLevel(QualitySettings::IndexOf("UltraLow"));
    const Color32 ultraLow = centre(Quaternion::Euler(-89, 0, 0));
    EXPECT_EQ(ultraLow.g, solidGreen.g);
    EXPECT_EQ(ultraLow.b, 0);
    QualitySettings::SetQualityLevel(QualitySettings::IndexOf("Low"));
    cam->clearFlags = CameraClearFlags::SolidColor;
    EXPECT_EQ(centre(Quaternion::Euler(-89, 0, 0)).g, 255);
    cam->clearFlags = CameraClearFlags::Skybox;
    RenderSettings::skybox.reset();
    EXPECT_EQ(centre(Quaternion::Euler(-89, 0, 0)).g, 255);
}

// A normal map tilts the lighting of a flat quad facing the light: a map leaning 60 degrees along +u halves its
// light (the flat quad is lit fully, its highlight saturating), except on levels without normal maps; car paint
// shows its map (the dents) only where it is worn.
TEST_F(ShadowSkyTest, NormalMapsShadeWhereTheLevelDrawsThem) {
    REQUIRE_GL();
    RenderSettings::ambientLight = Color(0, 0, 0, 1);
    // Tilted 60 degrees towards +u: (sin 60, 0, cos 60) in the map's encoding.
    auto bump = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false);
    bump->SetPixel(0, 0, Color(0.5f + 0.5f * 0.866f, 0.5f, 0.5f + 0.5f * 0.5f, 1));
    bump->Apply();
    Sun(Vector3(0, 0, 1), LightShadows::None);  // shining along the view, onto the quad's front
    MakeCamera(Vector3(0, 0, -5), Color(0, 0, 0, 1));
    auto quadMesh = rendertest::MakeQuad(0, 0, 8, 8, 0);
    quadMesh->RecalculateTangents();
    ASSERT_EQ(quadMesh->tangents().size(), 4u);
    EXPECT_NEAR(quadMesh->tangents()[0].x, 1.0f, 1e-4f) << "u runs along +x on this quad";

    struct Case { const char* shader; const char* level; float damage; double expected; } cases[] = {
        {"Standard", "Medium", 0.0f, 0.5},
        {"Standard", "High", 0.0f, 0.5},
        {"Standard", "Low", 0.0f, 1.0},
        {"Tarnwell/Car Paint", "High", 0.0f, 1.0},  // a new car shows no dents
        {"Tarnwell/Car Paint", "High", 1.0f, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shader << " on " << c.level << ", damage " << c.damage);
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf(c.level));
        // The green channel of the quad's centre with and without the map.
        int green[2] = {0, 0};
        for (int withMap = 0; withMap < 2; ++withMap) {
            auto m = std::make_shared<Material>(Shader::Find(c.shader));
            m->SetColor("_Color", Color(1, 1, 1, 1));
            m->SetFloat("_Damage", c.damage);
            if (withMap) m->SetTexture("_BumpMap", bump);
            MeshRenderer* r = MakeRenderer("Quad", quadMesh, m);
            const Image img = RenderScreen();
            green[withMap] = rendertest::PixelFromBottom(img, kWidth / 2, kHeight / 2).g;
            Object::DestroyImmediate(r->gameObject());
        }
        ASSERT_GT(green[0], 20);
        EXPECT_NEAR(static_cast<double>(green[1]) / green[0], c.expected, 0.12)
            << "flat " << green[0] << ", mapped " << green[1];
    }
}

}  // namespace
