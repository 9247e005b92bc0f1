#pragma once
// Time: the clocks of the player loop. Game time and frame time scale with the time scale; real time does not.
// The clocks belong to the running runtime (each Runtime::Init starts them at zero; a suspended runtime keeps its
// own); with no runtime they read as at start.
#include <cstdint>

namespace engine {

struct TimeState {
    double time = 0.0;
    double fixedTime = 0.0;
    double unscaledTime = 0.0;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.0f;
    float maximumDeltaTime = 0.1f;
    std::uint64_t frameCount = 0;
    bool inFixedStep = false;
    double fixedAccumulator = 0.0;
    double realStart = 0.0;  // clock at start-up
    double realOffset = 0.0; // tests may shift real time
};

class Time {
public:
    // Game seconds since start (scaled); inside a physics step, the time of that step.
    static float time() { return float(s_->time); }
    static double timeAsDouble() { return s_->time; }
    // Seconds of game time since the last frame (scaled, at most maximumDeltaTime); inside a physics step,
    // fixedDeltaTime.
    static float deltaTime() { return s_->inFixedStep ? s_->fixedDeltaTime : s_->deltaTime; }
    static float fixedDeltaTime() { return s_->fixedDeltaTime; }
    static void SetFixedDeltaTime(float dt) { s_->fixedDeltaTime = dt > 0.0001f ? dt : 0.0001f; }
    // Game time at the last physics step.
    static float fixedTime() { return float(s_->fixedTime); }
    static float unscaledTime() { return float(s_->unscaledTime); }
    static float unscaledDeltaTime() { return s_->unscaledDeltaTime; }
    // Wall-clock seconds since the engine started (also between frames).
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    // Frames started since start (the first frame is 1 while it runs).
    static int frameCount() { return int(s_->frameCount); }
    static float timeScale() { return s_->timeScale; }
    // Negative values count as 0.
    static void SetTimeScale(float scale) { s_->timeScale = scale > 0.0f ? scale : 0.0f; }
    // Upper bound of one frame's unscaled time fed into game time and the physics steps (a long hitch does not
    // run a burst of steps).
    static float maximumDeltaTime() { return s_->maximumDeltaTime; }
    static void SetMaximumDeltaTime(float dt) { s_->maximumDeltaTime = dt > s_->fixedDeltaTime ? dt : s_->fixedDeltaTime; }
    static bool inFixedTimeStep() { return s_->inFixedStep; }

    // Engine use (the loop writes these).
    static TimeState& state() { return *s_; }
    // Starts the clocks in use afresh.
    static void Reset();
    // The clocks to use (those of the current runtime), or none: the clocks of no runtime.
    static void Use(TimeState* clocks) { s_ = clocks ? clocks : &idle_; }

private:
    static inline TimeState idle_{};
    static inline TimeState* s_ = &idle_;
};

}  // namespace engine
