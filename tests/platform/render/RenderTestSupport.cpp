#include "RenderTestSupport.h"

#include <cstdlib>

#include "platform/render/Light.h"

namespace rendertest {

using namespace engine;

Gpu& SharedGpu() {
    static Gpu* gpu = [] {
        // The context is kept until the process ends. Mesa's shader disk cache writes from a thread of its own,
        // and the software rasterizer keeps a pool of threads; either may still be running then, and the leak
        // checker's stop-the-world at exit crashes on them now and then (seen as "Tracer caught signal 11" after
        // a picture test). The tests compile without the disk cache and rasterize on the calling thread.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NUM_THREADS", "0", 0);
        auto* g = new Gpu();
        g->context = gl::EglContext::Create(g->error);
        if (g->context) g->device = GraphicsDevice::Create(g->error);
        if (!g->device) g->context.reset();
        return g;
    }();
    return *gpu;
}

void SceneTest::SetUp() {
    RuntimeOptions options;
    options.loadBuildSettings = false;
    options.initialSceneName = "RenderTest";
    Runtime::Init(options);
    Screen::SetResolution(kWidth, kHeight, false);
    if (GraphicsDevice* d = GraphicsDevice::active()) d->SetScreenSize(kWidth, kHeight);
    Graphics::invertCulling = false;
    RenderSettings::ambientLight = Color(0.2f, 0.2f, 0.2f, 1.0f);
}

void SceneTest::TearDown() {
    Runtime::Shutdown();
    Graphics::invertCulling = false;
}

Camera* SceneTest::MakeCamera(const Vector3& position, const Color& clear) {
    GameObject* go = GameObject::Create("Camera");
    go->transform()->SetPosition(position);
    Camera* cam = go->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = clear;
    return cam;
}

MeshRenderer* SceneTest::MakeRenderer(const std::string& name, std::shared_ptr<Mesh> mesh,
                                      std::shared_ptr<Material> material) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    MeshRenderer* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(material));
    return r;
}

Image SceneTest::RenderScreen() {
    GraphicsDevice* d = GraphicsDevice::active();
    d->RenderFrame();
    RenderTarget s = d->screen();
    return d->ReadFramebuffer(s.framebuffer, 0, 0, s.width, s.height, 4);
}

Color32 PixelFromBottom(const Image& image, int x, int y) {
    const uint8_t* p = image.At(x, image.height - 1 - y);
    return Color32(p[0], image.channels > 1 ? p[1] : p[0], image.channels > 2 ? p[2] : p[0],
                   image.channels > 3 ? p[3] : 255);
}

std::shared_ptr<Mesh> MakeQuad(float cx, float cy, float w, float h, float z, bool flipped) {
    auto m = std::make_shared<Mesh>();
    const float x0 = cx - w / 2, x1 = cx + w / 2, y0 = cy - h / 2, y1 = cy + h / 2;
    m->SetVertices({{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}});
    m->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    // Lower left, upper left, upper right: clockwise as seen from -z.
    if (flipped)
        m->SetTriangles({0, 2, 1, 0, 3, 2});
    else
        m->SetTriangles({0, 1, 2, 0, 2, 3});
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> MakeCube(float size) {
    auto m = std::make_shared<Mesh>();
    const float s = size / 2;
    std::vector<Vector3> v;
    std::vector<uint32_t> idx;
    // Each face: an origin corner and two edge vectors whose cross product points outward.
    struct Face { Vector3 o, a, b; };
    const Face faces[6] = {
        {{-s, -s, -s}, {0, 2 * s, 0}, {2 * s, 0, 0}},   // -z
        {{s, -s, s}, {0, 2 * s, 0}, {-2 * s, 0, 0}},    // +z
        {{-s, -s, s}, {0, 2 * s, 0}, {0, 0, -2 * s}},   // -x
        {{s, -s, -s}, {0, 2 * s, 0}, {0, 0, 2 * s}},    // +x
        {{-s, s, -s}, {0, 0, 2 * s}, {2 * s, 0, 0}},    // +y
        {{-s, -s, s}, {0, 0, -2 * s}, {2 * s, 0, 0}},   // -y
    };
    for (const Face& f : faces) {
        const uint32_t base = static_cast<uint32_t>(v.size());
        v.push_back(f.o);
        v.push_back(f.o + f.a);
        v.push_back(f.o + f.a + f.b);
        v.push_back(f.o + f.b);
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + i);
    }
    m->SetVertices(v);
    m->SetTriangles(idx);
    // Flat normals per face: the four corners of a face share it.
    std::vector<Vector3> n;
    for (const Face& f : faces) {
        const Vector3 normal = Vector3::Cross(f.a, f.b).normalized();
        for (int i = 0; i < 4; ++i) n.push_back(normal);
    }
    m->SetNormals(n);
    m->RecalculateBounds();
    return m;
}

}  // namespace rendertest
