// The game binary: starts the engine, loads the first scene of the build list and runs the player loop.
#include <cstdio>
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"
#include "platform/io/Log.h"
#include "platform/io/Paths.h"
#include "platform/render/RenderSystem.h"

namespace {

// Frame time of headless runs: a fixed 1/60 s so that runs repeat.
constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

// Installs the back-ends: the null ones headless, else those of the registered window layer. Falls back to
// headless when no window can be opened. Returns whether the run is headless.
bool InstallBackends(bool headless, engine::WindowedBackends& keep) {
    if (headless) return true;
    const auto& factory = engine::GetWindowedBackendFactory();
    if (!factory) {
        engine::Log::Warning("no window layer in this build; running headless");
        return true;
    }
    std::string error;
    if (!factory(keep, error)) {
        engine::Log::Warningf("cannot open a window ({}); running headless", error);
        return true;
    }
    if (keep.input) engine::Loop::SetInputBackend(keep.input.get());
    if (keep.render) engine::Loop::SetRenderBackend(keep.render.get());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    wrk::app::AppOptions options;
    std::string error;
    if (!wrk::app::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "wrecklund: %s\n\n%s", error.c_str(), wrk::app::Usage(argv[0]).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(wrk::app::Usage(argv[0]).c_str(), stdout);
        return 0;
    }
    engine::Paths::ApplyCommandLine(argc, argv);
    engine::Runtime::Init();

    engine::WindowedBackends windowed;
    bool headless = InstallBackends(options.headless, windowed);
    // Sound: the speakers when there is a window (silently the null back-end when no device opens), else none.
    if (!headless) engine::AudioSystem::Start(engine::AudioMode::Device);
    if (!options.screenshot.empty()) {
        if (headless)
            engine::Log::Warning("--screenshot: nothing is drawn when running headless");
        else
            engine::RenderSystem::ScreenshotAfterFrame(options.screenshot, 3, true);
    }

    // The first scene of the build list; without one the game stays in the empty scene "Empty".
    if (engine::SceneManager::sceneCountInBuildSettings() > 0) engine::SceneManager::LoadScene(0);

    engine::RunOptions run;
    run.maxFrames = options.frames;
    run.maxSeconds = options.seconds;
    run.fixedFrameTime = headless ? kHeadlessFrameTime : 0.0f;
    if (headless && options.frames == 0 && options.seconds == 0.0)
        engine::Log::Info("headless run without --frames or --seconds: runs until the game quits");
    std::uint64_t frames = engine::Loop::Run(run);
    engine::Log::Infof("wrecklund: {} frames, {:.2f} s of game time", frames, engine::Time::time());

    engine::Loop::SetInputBackend(nullptr);
    engine::Loop::SetRenderBackend(nullptr);
    engine::Runtime::Shutdown();
    engine::AudioSystem::Stop();
    windowed = {};
    return 0;
}
