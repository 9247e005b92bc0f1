// The game binary: starts the engine, loads the first scene of the build list and runs the player loop.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "app/DisplayLoss.h"
#include "core/Save.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"
#include "platform/io/Files.h"
#include "platform/io/FolderLock.h"
#include "platform/io/Log.h"
#include "platform/io/Paths.h"
#include "platform/io/Preferences.h"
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

// Holds the data and configuration folders for the life of the process: a second copy of the game on them
// would overwrite this one's progress. False when another process holds one (the message says so).
bool LockFolders(engine::FolderLock (&locks)[2]) {
    const std::string folders[2] = {engine::Paths::PersistentDataPath(), engine::Paths::ConfigPath()};
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && folders[1] == folders[0]) break;
        std::string error;
        switch (locks[i].Acquire(folders[i], error)) {
            case engine::FolderLock::Result::Acquired: break;
            case engine::FolderLock::Result::HeldElsewhere:
                std::fprintf(stderr, "wrecklund: %s; only one copy of the game can use it at a time.\n", error.c_str());
                return false;
            case engine::FolderLock::Result::Failed:
                // Nothing can be kept from this run anyway; the save-error panel will say so at the first save.
                engine::Log::Warningf("{}; running without the lock", error);
                break;
        }
    }
    // Holding both folders, this process is the only writer: what a killed writer left behind can go.
    engine::Files::RemoveStaleTemporaryFiles(Save::SaveFilePath());
    engine::Files::RemoveStaleTemporaryFiles(engine::Preferences::FilePath());
    return true;
}

// Names what is missing when there is no scene to start with; false then.
bool CheckStartScene() {
    bool folderMissing = false;
    for (const std::string& folder : engine::Paths::AssetsSearchPath()) {
        if (!engine::Files::Exists(folder)) {
            engine::Log::Errorf("the assets folder {} does not exist", folder);
            folderMissing = true;
        }
    }
    if (engine::SceneManager::sceneCountInBuildSettings() > 0) return true;
    const std::string list = engine::Resources::FilePath("BuildSettings", ".json");
    if (!engine::Files::Exists(list))
        engine::Log::Errorf("no scene to start: there is no build list ({}){}", list,
                            folderMissing ? "" : "; is --assets-dir right?");
    else
        engine::Log::Errorf("no scene to start: the build list {} names no scene", list);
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
    engine::FolderLock locks[2];
    if (!LockFolders(locks)) return 1;
    engine::Runtime::Init();
    if (!CheckStartScene()) {
        engine::Runtime::Shutdown();
        return 1;
    }
    // SIGTERM and SIGINT quit like closing the window: the quit-time save runs.
    engine::Loop::QuitOnTerminationSignals();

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

    engine::SceneManager::LoadScene(0);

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
    if (wrk::app::DisplayLost()) {
        // Everything is saved and shut down. The window cannot be closed on a display that is gone (closing it
        // waits for the server's answer forever), nor can anything that would close it at exit: end here.
        engine::Log::Info("wrecklund: saved and quit after losing the display");
        std::fflush(nullptr);
        std::_Exit(0);
    }
    windowed = {};
    return 0;
}
