// Pictures of the particle effects, rendered off-screen and kept in the build folder as test output:
// a burnout (tyre smoke from the rear wheels) and a burning wreck (smoke and fire).
#include <gtest/gtest.h>

#include "audio/ParticleManager.h"
#include "core/boot/CoreFixture.h"
#include "platform/render/Light.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Screen.h"
#include "platform/render/Shader.h"
#include "RenderTestSupport.h"

namespace {

using namespace engine;

// Builds a small scene from boxes, photographs it once without particles, then lets particle
// effects run and counts the pixels that changed. SetUp places the camera, light, ground and car
// and keeps that first picture in background_. Each test starts one effect, steps the frames,
// renders again through the unmoved camera and passes a colour test to Changed. The order matters:
// background_ must be taken after the scene is complete and before particles exist, or the scene
// itself would count as change.
std::shared_ptr<Mesh> Box(Vector3 c, Vector3 size) {
    auto m = std::make_shared<Mesh>();
    Vector3 h = size * 0.5f;
    std::vector<Vector3> v;
    std::vector<std::uint32_t> t;
    // Six faces, each as its own four corners (clockwise seen from outside).
    const Vector3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& f : n) {
        // The helper axis must not be parallel to the normal, or the cross product would be zero
        // and the face would collapse; so the top and bottom faces use x and the others y. For the
        // +x face, u is (0, 1, 0) and w becomes (0, 0, 1).
        Vector3 u = std::abs(f.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 w = Vector3::Cross(f, u);
        std::uint32_t b = std::uint32_t(v.size());
        Vector3 ctr = c + Vector3(f.x * h.x, f.y * h.y, f.z * h.z);
        Vector3 du(u.x * h.x, u.y * h.y, u.z * h.z), dw(w.x * h.x, w.y * h.y, w.z * h.z);
        v.push_back(ctr - du - dw);
        v.push_back(ctr + du - dw);
        v.push_back(ctr + du + dw);
        v.push_back(ctr - du + dw);
        // Both windings on vertices of their own, so each side gets its own normal; the camera sees the outer one.
        for (int k = 0; k < 4; ++k) v.push_back(v[b + std::uint32_t(k)]);
        // The first six indices use corners b to b + 3, the last six use the copies b + 4 to b + 7
        // in reverse order. A box thus has 48 vertices and 72 indices.
        t.insert(t.end(), {b, b + 1, b + 2, b, b + 2, b + 3, b + 4, b + 6, b + 5, b + 4, b + 7, b + 6});
    }
    m->SetVertices(v);
    m->SetTriangles(t);
    m->RecalculateNormals();
    return m;
}

class ParticlePictureTest : public coretest::CoreFixture {
protected:
    static constexpr int kW = 480, kH = 270;
    void SetUp() override {
        CoreFixture::SetUp();
        // A skip in SetUp also keeps the test body from running, so background_ is not needed on
        // this path.
        if (!rendertest::SharedGpu().device) GTEST_SKIP() << "no off-screen OpenGL: " << rendertest::SharedGpu().error;
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf("High"));
        Screen::SetResolution(kW, kH, false);
        GraphicsDevice::active()->SetScreenSize(kW, kH);
        auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
        cam->transform()->SetPosition({-7, 3.0f, -9});
        cam->transform()->LookAt(Vector3(0, 1.2f, 0));
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color(0.45f, 0.6f, 0.8f, 1);
        cam->isMainCamera = true;
        auto* sun = GameObject::Create("Sun")->AddComponent<Light>();
        sun->transform()->SetRotation(Quaternion::Euler(50, 30, 0));
        auto solid = [](Color c) {
            auto m = std::make_shared<Material>(Shader::Find("Standard"));
            m->SetColor("_Color", c);
            return m;
        };
        // The heights stack without gaps: the ground's top is at y = 0, the car spans 0.25 to 1.25
        // and the cabin 1.25 to 1.85. The car's rear is at z = -2.1, the side the camera looks
        // from.
        Draw("Ground", Box({0, -0.05f, 0}, {60, 0.1f, 60}), solid(Color(0.32f, 0.32f, 0.34f, 1)));
        Draw("Car", Box({0, 0.75f, 0}, {1.8f, 1.0f, 4.2f}), solid(Color(0.55f, 0.08f, 0.06f, 1)));
        Draw("Cabin", Box({0, 1.55f, -0.3f}, {1.6f, 0.6f, 2.0f}), solid(Color(0.15f, 0.17f, 0.2f, 1)));
        background_ = Render();
    }
    void Draw(const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat) {
        auto* go = GameObject::Create(name);
        go->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(mat));
    }
    Image Render() {
        GraphicsDevice* d = GraphicsDevice::active();
        d->RenderFrame();
        RenderTarget s = d->screen();
        return d->ReadFramebuffer(s.framebuffer, 0, 0, s.width, s.height, 4);
    }
    // Pixels that differ clearly from the picture without particles, and those of them that match a test.
    template <class F>
    int Changed(const Image& img, F&& match) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const std::uint8_t* a = img.At(x, y);
                const std::uint8_t* b = background_.At(x, y);
                // The three channel differences are summed and alpha is ignored. A shift of 14 in
                // each gives 42 and counts, a shift of 13 gives 39 and does not. Both pictures
                // must have the same size, as one pair of coordinates indexes both.
                int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
                if (d > 40 && match(a)) ++n;
            }
        return n;
    }
    std::string Output(const std::string& name) {
        std::filesystem::create_directories(WRK_TEST_OUTPUT_DIR);
        return std::string(WRK_TEST_OUTPUT_DIR) + "/" + name;
    }
    Image background_;
};

TEST_F(ParticlePictureTest, BurnoutSmokesFromTheRearWheels) {
    ParticleManager* m = ParticleManager::I();
    ASSERT_NE(m, nullptr);
    // The rear wheels spin on asphalt: their skid records (re-targeted to the ground's id) pour out smoke.
    const int id = GameSettings::I()->groundTypes.front().skidParticlesIndex;
    std::vector<ParticleManager::Record> wheels(2);
    const Vector3 at[2] = {{-0.85f, 0.3f, -1.4f}, {0.85f, 0.3f, -1.4f}};
    for (int i = 0; i < 2; ++i) {
        m->GetCustomById(wheels[std::size_t(i)], ParticleManager::IDSKID, false);
        ParticleManager::ChangeTo(wheels[std::size_t(i)], id);
        wheels[std::size_t(i)]->enabled = true;
        wheels[std::size_t(i)]->pos = at[i];
        // The smoke drifts backwards and slightly up, out from under the car and towards the
        // camera's side.
        wheels[std::size_t(i)]->vel = {0, 0.6f, -3.0f};
    }
    StepFrames(150);
    Image img = Render();
    img.SavePng(Output("burnout.png"));
    // Light grey passes: red is above 120 and close to blue. Bluish pixels fail on the gap between
    // red and blue.
    int smoke = Changed(img, [](const std::uint8_t* p) { return p[0] > 120 && std::abs(p[0] - p[2]) < 40; });
    // Recorded before the expectation, so the report holds the count even when the check fails.
    RecordProperty("smoke_pixels", smoke);
    // The limit is 129600 / 30 = 4320 pixels.
    EXPECT_GT(smoke, kW * kH / 30) << "a visible cloud of light tyre smoke";
}

TEST_F(ParticlePictureTest, AWreckSmokesAndBurns) {
    ASSERT_NE(ParticleManager::I(), nullptr);
    auto* wreck = Object::Instantiate(Resources::Load<Template>("Prefabs/Effects/WreckSmoke"));
    ASSERT_NE(wreck, nullptr);
    wreck->transform()->SetPosition({0, 1.3f, -1.7f});  // above the boot, in sight of the camera
    StepFrames(200);
    Image img = Render();
    img.SavePng(Output("burning-wreck.png"));
    // Strong red with little blue separates flames from pale smoke. No pixel can count as both
    // fire and smoke, since fire needs red above 200 and smoke red below 110.
    int fire = Changed(img, [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 80 && p[2] < 140; });
    int smoke = Changed(img, [](const std::uint8_t* p) { return p[0] < 110 && p[1] < 110 && p[2] < 120; });
    RecordProperty("fire_pixels", fire);
    RecordProperty("smoke_pixels", smoke);
    EXPECT_GT(fire, 150) << "orange flames";
    EXPECT_GT(smoke, kW * kH / 40) << "a dark smoke column";
}

}  // namespace
