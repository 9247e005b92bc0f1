#pragma once
// Loop: the player loop. One frame:
//   1. input poll (InputBackend::Poll)
//   2. physics steps: whole fixedDeltaTime steps out of an accumulator of scaled frame time, at most
//      maximumDeltaTime worth per frame. Each step: OnFixedUpdate of every behaviour (creation order), the
//      physics step (PhysicsHooks::Step), contact-begin and trigger callbacks (PhysicsHooks::DispatchContacts),
//      tasks waiting for the physics step. No steps run while the time scale is 0.
//   3. OnUpdate of every behaviour, then tasks waiting a frame, game or real seconds, a condition or an
//      asynchronous operation
//   4. OnLateUpdate; then the jobs-complete listeners (work scheduled this frame is finished here)
//   5. render (RenderBackend::Render, Present)
//   6. tasks waiting for the end of the frame; delayed destroys that came due; objects destroyed this frame are
//      freed; the asynchronous scene load advances.
// OnStart of components that have not started yet runs before each physics step and before the OnUpdate pass.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/engine/Backends.h"
#include "platform/engine/Event.h"

namespace engine {

struct RunOptions {
    // Stop after this many frames (0: no bound).
    std::uint64_t maxFrames = 0;
    // Stop after this many seconds (0: no bound): game seconds at fixedFrameTime when fixedFrameTime > 0, else
    // wall-clock seconds.
    double maxSeconds = 0.0;
    // > 0: every frame advances by exactly this much (headless runs); 0: frames advance by the wall clock.
    float fixedFrameTime = 0.0f;
};

class Loop {
public:
    // Runs one frame of `dt` unscaled seconds.
    static void Step(float dt);
    // Runs `frames` frames of `dt` each.
    static void StepFrames(int frames, float dt);
    // Runs frames of `dt` until at least `seconds` of unscaled time have passed.
    static void StepSeconds(double seconds, float dt);
    // The real-time loop of the game: runs until a bound of the options is reached, Quit is requested or the
    // render back-end reports that the window was closed. Paces frames to targetFrameRate unless the render
    // back-end does (vsync). Sends OnAppQuit to every behaviour before it returns. Returns the frames run.
    static std::uint64_t Run(const RunOptions& options);

    // Ends Run after the current frame.
    static void RequestQuit();
    static bool quitRequested();
    // SIGTERM and SIGINT end Run like a closed window (after the current frame, with OnAppQuit and so the
    // quit-time save) instead of killing the process. A second signal while that quit is under way ends the
    // process at once. The game binary installs them; tests do not.
    static void QuitOnTerminationSignals();
    // The signal that asked Run to end, 0 when none did.
    static int terminationSignal();

    // Frames per second Run aims at; <= 0 runs as fast as possible.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Back-ends (not owned; nullptr restores the null back-end).
    static void SetInputBackend(InputBackend* backend);
    static void SetRenderBackend(RenderBackend* backend);
    static void SetPhysicsHooks(PhysicsHooks* hooks);
    static InputBackend& inputBackend();
    static RenderBackend& renderBackend();
    static PhysicsHooks& physicsHooks();

    // Listeners run every frame after the late step (parallel jobs scheduled this frame are completed there).
    static Event<>& jobsComplete();

    // Application state broadcast to every behaviour of the loaded scenes (OnAppPause, OnAppFocus, OnAppQuit).
    static void SendAppPause(bool paused);
    static void SendAppFocus(bool focused);
    static void SendAppQuit();
    // True once SendAppQuit ran (teardown code tests it).
    static bool quitting();
};

}  // namespace engine
