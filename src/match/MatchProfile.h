#pragma once
// Where the time of a match goes, for the match driver (bench/match): the phases the match code times itself, on
// the engine's profile (platform/engine/Profile.h, off in the game). The drivers time the cars' controller steps
// (vehicles) and their own decisions (drivers); damage, deformation and effects are timed where they run, and the
// physics world keeps its own step times (Physics::stepTimes).
#include "platform/engine/Profile.h"

namespace match {

enum class Phase { Vehicles, Drivers };

inline int PhaseSlot(Phase p) {
    static const int vehicles = engine::Profile::Slot("vehicles");
    static const int drivers = engine::Profile::Slot("drivers");
    return p == Phase::Vehicles ? vehicles : drivers;
}

class PhaseTimer {
public:
    explicit PhaseTimer(Phase p) : scope_(PhaseSlot(p)) {}

private:
    engine::ProfileScope scope_;
};

}  // namespace match
