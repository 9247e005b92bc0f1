#pragma once
// MatchProfile: where the time of a match goes, for the match driver (bench/match). Off in the game: a timer
// then costs one branch. The drivers measure the cars' controller steps (vehicles) and their own decisions
// (drivers); the physics world keeps its own step times (Physics::stepTimes).
#include <array>
#include <chrono>

namespace match {

enum class Phase { Vehicles = 0, Drivers, Count };

struct MatchProfile {
    static inline bool enabled = false;
    static inline std::array<double, static_cast<int>(Phase::Count)> seconds{};
    static void Reset() { seconds.fill(0.0); }
};

// Adds the scope's wall time to a phase while profiling is on; `exclude` takes a nested phase's time back out.
class PhaseTimer {
public:
    explicit PhaseTimer(Phase p) : phase_(p) {
        if (MatchProfile::enabled) start_ = std::chrono::steady_clock::now();
    }
    ~PhaseTimer() {
        if (!MatchProfile::enabled) return;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        MatchProfile::seconds[static_cast<int>(phase_)] += s;
    }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    Phase phase_;
    std::chrono::steady_clock::time_point start_{};
};

}  // namespace match
