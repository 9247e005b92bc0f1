#pragma once
// The race progress of one car: CompetitorBase (the state every competitor has) and CompetitorRace (laps, lap
// times, the distance driven along the route and the race order). The progress point chases the car along the
// route, halving the gap each frame; a lap counts at the finish line only after 90 % of the lap and at least one
// checkpoint of it.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

class RaceTrack;
class RaceTrackTrigger;

class CompetitorBase : public engine::Behaviour {
public:
    enum class State { Waiting = 0, Racing = 1, Finished = 2, Replay = 3 };
    State state = State::Waiting;
};

class CompetitorRace : public CompetitorBase {
public:
    int position = 0;  // 1-based race position
    int lap = 1;       // the lap being driven
    float lapTime = 0.0f, lastLapTime = 0.0f, bestLapTime = 0.0f, totalRaceTime = 0.0f;
    float totalDistance = 0.0f, lapDistance = 0.0f, raceProgress = 0.0f;
    engine::Ref<engine::Transform> car;  // the car's root
    engine::Ref<RaceTrack> track;
    std::vector<bool> passedCheckpoints;
    int id = 0;        // instance number, for ties
    engine::Vector3 progressPoint;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;

    bool IsRacerActive() const { return state == State::Racing; }
    // Negative when this competitor is ahead of the other (0 when they are equal or the same).
    int CompareTo(const CompetitorRace& other) const;
    void RegisterFinishLine();
    void RegisterCheckpoint(const RaceTrackTrigger& trigger);
    bool PassedAnyCheckpoint() const;
    // Whether this competitor drives the player's car.
    bool IsPlayer() const;
    // The lap length of the route (0 without a route).
    float trackLength() const;
};
