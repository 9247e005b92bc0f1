// Audio and particle costs on the main thread.
//
//   BM_EightCarsAudioFrame: the sound hub of eight cars (every engine layer playing) and the audio pass of one
//                           frame, on the null back-end and, when a device opens, on OpenAL Soft. Target < 0.3 ms.
//   BM_Particles10k/Simulate: one frame of simulation of 10,000 live particles. Target < 1 ms.
//   BM_Particles10k/Quads:    building the camera-facing, sorted quads of the same particles for one camera.
#include <benchmark/benchmark.h>

#include "audio/AudioManager.h"
#include "audio/CarRig.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/io/Paths.h"
#include "platform/render/ParticleSystem.h"

namespace {

using audiotest::CarRig;

// Each benchmark declares this first, so it is destroyed last and the runtime outlives the cars
// and assets held in later locals. The overrides go in before Init, so that the runtime starts on
// the build's asset folders.
struct Engine {
    Engine() {
        engine::Paths::Overrides o;
        o.assetsDir = WRK_ASSET_DIRS;
        engine::Paths::SetOverrides(o);
        engine::Runtime::Init();
    }
    ~Engine() { engine::Runtime::Shutdown(); }
};

void EightCars(benchmark::State& state, engine::AudioMode mode) {
    Engine e;
    // Only a device that won't open ends the run; the result for the null back-end is ignored. The
    // early return still shuts the runtime down through e.
    if (!engine::AudioSystem::Start(mode) && mode == engine::AudioMode::Device) {
        state.SkipWithError("no audio device");
        return;
    }
    engine::Object::Instantiate(engine::Resources::Load<engine::Template>("Prefabs/Audio/AudioManager"));
    engine::GameObject::Create("Listener")->AddComponent<engine::AudioListener>();
    auto sound = engine::Resources::Load<EngineSound>("Assets/ScriptableObjects/EngineSounds/Engine5");
    // Every layer audible at once: flat curves at full volume.
    auto loud = std::make_shared<EngineSound>();
    // The clips are copied into a new object by member pointer, so the loaded asset keeps its own
    // curves.
    for (auto clip : {&EngineSound::clipIdle, &EngineSound::clipLowOff, &EngineSound::clipLowOn, &EngineSound::clipMedOff,
                      &EngineSound::clipMedOn, &EngineSound::clipHighOff, &EngineSound::clipHighOn, &EngineSound::clipMax,
                      &EngineSound::clipReverse})
        (*loud).*clip = (*sound).*clip;
    for (auto curve : {&EngineSound::idleVolCurve, &EngineSound::lowVolCurve, &EngineSound::medVolCurve,
                       &EngineSound::highVolCurve, &EngineSound::maxVolCurve, &EngineSound::reverseVolCurve})
        (*loud).*curve = engine::AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
    // Pitch slopes from 0.5 to 1.5 while volume stays flat, so a layer's pitch can vary without
    // the layer fading out.
    for (auto curve : {&EngineSound::idlePitchCurve, &EngineSound::lowPitchCurve, &EngineSound::medPitchCurve,
                       &EngineSound::highPitchCurve, &EngineSound::reversePitchCurve})
        (*loud).*curve = engine::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 1.5f);
    std::vector<CarRig> cars;
    for (int i = 0; i < 8; ++i) {
        // The cars stand 6 units apart along x, from 0 to 42, and only the first gets true as its
        // first argument.
        cars.push_back(CarRig::Make(i == 0, loud, 7000.0f, {float(i) * 6.0f, 0, 10}));
        cars.back().engine->gasPedalValueSetting = EngineLayers::GasPedalValue::NotSimulated;
        cars.back().engine->gasPedalValue = 0.5f;
        cars.back().state.gasInput = 1.0f;
        cars.back().state.direction = -1;  // reversing: the reverse layer too
        cars.back().state.rawEngineRPM = 5000.0f;
    }
    // Half a second of untimed frames lets the layers start before the voices are counted and the
    // timing begins.
    for (int f = 0; f < 30; ++f) {
        for (auto& c : cars) c.hub->UpdateWith(c.state);
        engine::Loop::Step(1.0f / 60.0f);
    }
    int voices = 0;
    for (auto* s : engine::AudioSystem::soundingSources()) voices += s->voiceCount();
    float rpm = 3000.0f;
    for (auto _ : state) {
        // The revs climb by 10 an iteration up to 6510, then drop back to 3000, so consecutive
        // iterations never feed the hubs the same value.
        rpm = rpm > 6500.0f ? 3000.0f : rpm + 10.0f;
        for (auto& c : cars) {
            c.state.rawEngineRPM = rpm;
            c.hub->UpdateWith(c.state);
        }
        // Only the audio pass runs here, not a whole Loop::Step, which keeps the rest of the frame
        // out of the figure.
        engine::AudioSystem::Update();
    }
    state.counters["voices"] = voices;
    // Audio stops while the cars and the runtime still exist; both go when the function returns.
    engine::AudioSystem::Stop();
}

void BM_EightCarsAudioFrame_Null(benchmark::State& s) { EightCars(s, engine::AudioMode::Null); }
void BM_EightCarsAudioFrame_OpenAL(benchmark::State& s) { EightCars(s, engine::AudioMode::Device); }
BENCHMARK(BM_EightCarsAudioFrame_Null)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EightCarsAudioFrame_OpenAL)->Unit(benchmark::kMicrosecond);

engine::ParticleSystem* TenThousand() {
    auto* ps = engine::GameObject::Create("PS")->AddComponent<engine::ParticleSystem>();
    ps->maxParticles = 20000;
    ps->force = {0, 0.5f, 0};
    ps->drag = 0.5f;
    ps->spin = 30;
    // Fills a grid of 100 by 100: particle 250 lands at x = 50, z = 2, as i / 100 is an integer
    // division.
    for (int i = 0; i < 10000; ++i) {
        engine::ParticleEmitParams e;
        e.position = {float(i % 100), 0.5f, float(i / 100)};
        e.velocity = {0.1f, 1.0f, 0.0f};
        // At 1/60 s a step this lifetime lasts about 60 million steps, so the particle count holds
        // during a run.
        e.startLifetime = 1e6f;
        // Seeding by index gives the same particles in each run.
        e.randomSeed = std::uint32_t(i);
        ps->Emit(e);
    }
    return ps;
}

void BM_Particles10k_Simulate(benchmark::State& state) {
    Engine e;
    auto* ps = TenThousand();
    for (auto _ : state) ps->Simulate(1.0f / 60.0f);
    state.counters["particles"] = ps->particleCount();
}
BENCHMARK(BM_Particles10k_Simulate)->Unit(benchmark::kMicrosecond);

void BM_Particles10k_Quads(benchmark::State& state) {
    Engine e;
    auto* ps = TenThousand();
    auto* r = ps->GetComponent<engine::ParticleSystemRenderer>();
    float x = 0;
    for (auto _ : state) {
        // The camera slides sideways a little before each call, while the particles stay where
        // they were emitted because nothing simulates them here.
        x += 0.01f;
        r->BuildQuads({50 + x, 5, -20}, {1, 0, 0}, {0, 1, 0});
    }
}
BENCHMARK(BM_Particles10k_Quads)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
