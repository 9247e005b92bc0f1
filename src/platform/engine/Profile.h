#pragma once
// Profile: wall time by named phase, for benchmarks and whole-match timings. Off by default: a scope then costs
// one branch. Scopes nest and the time is exclusive: a phase timed inside another is taken out of the outer one,
// so the phases of a frame add up to at most the frame. Main thread only.
//
//   static const int kDamage = engine::Profile::Slot("damage");   // once, at first use
//   engine::ProfileScope scope(kDamage);                          // the rest of the block counts as damage
//
// A benchmark sets Profile::enabled, runs, and reads Profile::Seconds("damage").
#include <chrono>
#include <string>
#include <vector>

namespace engine {

class Profile {
public:
    static inline bool enabled = false;

    // The slot of a phase name (made on first use; the same name gives the same slot).
    static int Slot(const std::string& name) {
        auto& n = Names();
        for (std::size_t i = 0; i < n.size(); ++i)
            if (n[i] == name) return static_cast<int>(i);
        n.push_back(name);
        Totals().push_back(0.0);
        return static_cast<int>(n.size()) - 1;
    }
    // Seconds spent in a phase since the last Reset (0 for a name never timed).
    static double Seconds(const std::string& name) {
        const auto& n = Names();
        for (std::size_t i = 0; i < n.size(); ++i)
            if (n[i] == name) return Totals()[i];
        return 0.0;
    }
    static void Reset() {
        for (double& t : Totals()) t = 0.0;
    }

private:
    friend class ProfileScope;
    static std::vector<std::string>& Names() {
        static std::vector<std::string> names;
        return names;
    }
    static std::vector<double>& Totals() {
        static std::vector<double> totals;
        return totals;
    }
    static inline class ProfileScope* innermost_ = nullptr;
};

class ProfileScope {
public:
    explicit ProfileScope(int slot) : slot_(slot) {
        if (!Profile::enabled) return;
        active_ = true;
        outer_ = Profile::innermost_;
        Profile::innermost_ = this;
        start_ = std::chrono::steady_clock::now();
    }
    ~ProfileScope() {
        if (!active_) return;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        auto& totals = Profile::Totals();
        if (slot_ >= 0 && slot_ < static_cast<int>(totals.size())) totals[static_cast<std::size_t>(slot_)] += s - inner_;
        if (outer_) outer_->inner_ += s;
        Profile::innermost_ = outer_;
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    int slot_;
    bool active_ = false;
    ProfileScope* outer_ = nullptr;
    double inner_ = 0.0;
    std::chrono::steady_clock::time_point start_{};
};

}  // namespace engine
