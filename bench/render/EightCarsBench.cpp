// The frame time of a demolition start: eight generated cars, dressed and merged, on the first generated arena
// under its sun and sky, drawn off-screen at 1280 x 720 from a chase camera behind one of them, on each quality
// level (Medium is the one the target is for). The time covers the whole frame on the GPU as well (each frame
// ends by reading a pixel back). Target: 16.7 ms or less on Medium (60 frames a second).
// The time per iteration is the frame time; counters: "cpu_all_ms" the process's CPU time a frame over all its
// threads, "renderers" and "lights" (enabled, lit) in the scene.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "BenchSetup.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Shader.h"
#include "platform/render/RenderTestSupport.h"  // tests/platform/render
#include "vehicle/CarInfo.h"
#include "vehicle/VehicleRig.h"

using namespace engine;

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_EightCars(benchmark::State& state) {
    if (!rendertest::SharedGpu().device) {
        state.SkipWithError(("no off-screen OpenGL: " + rendertest::SharedGpu().error).c_str());
        return;
    }
    bench::FreshCarRuntime();
    Screen::SetResolution(1280, 720, false);
    GraphicsDevice* device = GraphicsDevice::active();
    device->SetScreenSize(1280, 720);
    QualitySettings::SetQualityLevel(static_cast<int>(state.range(0)));

    auto arena = Resources::Load<Template>("Assets/Prefabs/Tracks_Demo/TrackDemo0");
    if (!arena) {
        state.SkipWithError("no generated arena");
        Runtime::Shutdown();
        return;
    }
    Object::Instantiate(*arena);
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(Vector3(48, 35, 0));
    Light* light = sun->AddComponent<Light>();
    light->shadows = LightShadows::Soft;
    light->intensity = 1.1f;
    RenderSettings::ambientLight = Color(0.42f, 0.42f, 0.45f, 1);
    RenderSettings::skybox = std::make_shared<Material>(Shader::Find("Sky/Gradient"));

    // Eight cars on a ring facing its centre, as at a demolition start.
    std::vector<GameObject*> cars;
    for (int i = 0; i < 8; ++i) {
        auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car" + std::to_string(i % 7));
        const Quaternion facing = Quaternion::Euler(0, 180.0f + 45.0f * i, 0);
        GameObject* car = Object::Instantiate(*t, facing * Vector3(0, 0, -14) + Vector3(0, 0.6f, 0), facing);
        if (auto* rb = car->GetComponent<Rigidbody>()) rb->SetIsKinematic(true);
        car->GetComponent<CarInfo>()->ApplyCarSettings(nullptr, true, true, false);
        cars.push_back(car);
    }
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->isMainCamera = true;
    cam->fieldOfView = 60;
    cam->farClipPlane = 600;
    const Transform* lead = cars[0]->transform();
    cam->transform()->SetPosition(lead->position() - lead->forward() * 6.5f + Vector3(0, 2.4f, 0));
    cam->transform()->LookAt(lead->position() + lead->forward() * 10.0f);
    Loop::StepFrames(3, 0.02f);
    for (int i = 0; i < 3; ++i) device->RenderFrame();  // uploads and programs

    const RenderTarget screen = device->screen();
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        device->RenderFrame();
        Image pixel = device->ReadFramebuffer(screen.framebuffer, 640, 360, 1, 1);
        benchmark::DoNotOptimize(pixel.pixels.data());
    }
    // The work of a frame on every thread of the process (a software rasterizer draws on threads of its own), which
    // a loaded machine does not inflate the way it does the frame's wall time.
    state.counters["cpu_all_ms"] =
        benchmark::Counter(1000.0 * (ProcessCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations()));
    state.counters["renderers"] = static_cast<double>(Renderer::All().size());
    int lights = 0;
    for (Light* l : Light::All()) lights += l->isActiveAndEnabled() && l->intensity > 0.0f ? 1 : 0;
    state.counters["lights"] = lights;
    RenderSettings::skybox.reset();
    Runtime::Shutdown();
}
// 0 UltraLow, 1 Low, 2 Medium, 3 High.
BENCHMARK(BM_EightCars)->DenseRange(0, 3)->ArgName("level")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
