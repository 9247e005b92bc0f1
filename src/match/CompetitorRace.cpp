/*
 * Measures how far one car has driven along the route and turns that into laps, lap times and a
 * race order. OnStart takes the route from the loaded track, OnUpdate moves the distance counters
 * towards the car, and the trigger callback reports checkpoints and the finish line. Both paths
 * share lap and lapDistance: OnUpdate holds the distance inside the current lap until
 * RegisterFinishLine opens the next one. Without a route, the update and the triggers do nothing.
 */
#include "match/CompetitorRace.h"

#include "core/Utility.h"
#include "match/GameManagerBase.h"
#include "match/GameManagerRacing.h"
#include "match/RaceTrack.h"
#include "match/Track.h"
#include "match/TrackLoader.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "vehicle/CarComponents.h"

using namespace engine;

void CompetitorRace::OnCreate() { car = transform(); }

void CompetitorRace::OnStart() {
    id = static_cast<int>(GetInstanceID());
    TrackLoader* loader = TrackLoader::I();
    Track* t = loader ? loader->currentTrack.get() : nullptr;
    // The route component sits on the track's path container, so the loader must have its current
    // track by now; otherwise track stays null.
    track = (t && t->pathContainer) ? t->pathContainer->gameObject()->GetComponent<RaceTrack>() : nullptr;
    passedCheckpoints.assign(track ? track->checkpoints.size() : 0, false);
    totalDistance = lapDistance = 0.0f;
    lap = 1;
    // A car that starts while the match is already running races at once.
    state = GameManagerBase::state == GameManagerBase::State::Playing ? State::Racing : State::Waiting;
}

float CompetitorRace::trackLength() const { return track ? track->trackLength : 0.0f; }

bool CompetitorRace::IsPlayer() const {
    const auto* cc = gameObject()->GetComponent<CarComponents>();
    // A car with CarComponents is judged by its flag alone; the manager's player car is compared
    // for cars without them.
    if (cc) return cc->isPlayer;
    const GameManagerBase* gm = GameManagerBase::Instance();
    return gm && gm->playerCarTransform() == transform();
}

void CompetitorRace::OnUpdate() {
    RaceTrack* r = track.get();
    if (!r || r->points.size() < 2 || r->trackLength <= 0.0f) return;
    const float L = r->trackLength;
    progressPoint = r->GetRoutePosition(totalDistance);
    const Vector3 d = r->GetRoutePointDirection(progressPoint, totalDistance);
    const Vector3 v = progressPoint - transform()->position();
    const float m = v.magnitude() * 0.5f;
    const float along = Vector3::Dot(v, d);
    // v points from the car to the progress point, so a negative value means the car has passed
    // it: a gap of 8 units adds 4. A point up to 5 units ahead stays put, and one further ahead is
    // pulled back.
    if (along < 0.0f) {
        totalDistance += m;
        lapDistance += m;
    } else if (along > 5.0f) {
        totalDistance -= m;
        lapDistance -= m;
    }
    if (state != State::Finished) {
        // The distance cannot enter the next lap before the finish line counts: with 1000 units
        // per lap, lap 2 stays within 1000 to 2000. If lap 1 was counted at 960, this lifts the
        // total to 1000.
        totalDistance = Mathf::Clamp(totalDistance, (lap - 1) * L, lap * L);
        lapDistance = Mathf::Clamp(lapDistance, 0.0f, L);
    }
    const GameManagerRacing* gm = GameManagerRacing::I();
    const int laps = gm && gm->lapCount > 0 ? gm->lapCount : 1;
    // Percent of the whole race: 1500 units driven with 1000 units per lap and 3 laps gives 50.
    raceProgress = state == State::Finished ? 100.0f : totalDistance / L / static_cast<float>(laps) * 100.0f;
    if (state == State::Racing) {
        lapTime += Time::deltaTime();
        totalRaceTime += Time::deltaTime();
    }
}

void CompetitorRace::OnTriggerEnter(Collider& other) {
    auto* trigger = other.gameObject()->GetComponent<RaceTrackTrigger>();
    if (!trigger || !track || !GameManagerRacing::I() || state != State::Racing) return;
    if (trigger->triggerType == RaceTrackTrigger::TriggerType::Checkpoint) RegisterCheckpoint(*trigger);
    else RegisterFinishLine();
}

void CompetitorRace::RegisterCheckpoint(const RaceTrackTrigger& trigger) {
    if (lapDistance < 0.0f) return;
    const int k = trigger.indexCheckpoint;
    if (k < 0 || k >= static_cast<int>(passedCheckpoints.size())) {
        Log::Errorf("checkpoint '{}' has index {} outside the track's {} checkpoints", trigger.name(), k,
                    passedCheckpoints.size());
        return;
    }
    passedCheckpoints[static_cast<std::size_t>(k)] = true;
}

bool CompetitorRace::PassedAnyCheckpoint() const {
    for (bool b : passedCheckpoints)
        if (b) return true;
    return false;
}

void CompetitorRace::RegisterFinishLine() {
    if (lapDistance < 0.9f * trackLength()) return;
    // A route without checkpoints cannot prove a lap; such a track is refused by the generator, and here the lap
    // counts on distance alone so that the race still ends.
    if (!passedCheckpoints.empty() && !PassedAnyCheckpoint()) return;
    // Cleared so that the new lap needs a checkpoint of its own.
    std::fill(passedCheckpoints.begin(), passedCheckpoints.end(), false);
    ++lap;
    lastLapTime = lapTime;
    // A best time of 0 means that no lap has been completed yet.
    if (bestLapTime == 0.0f || lapTime < bestLapTime) bestLapTime = lapTime;
    lapDistance = 0.0f;
    lapTime = 0.0f;
    // Reported last, so the manager sees the advanced lap and the stored lap times.
    if (GameManagerRacing* gm = GameManagerRacing::I()) gm->LapCompleted(*this);
}

int CompetitorRace::CompareTo(const CompetitorRace& o) const {
    if (&o == this) return 0;
    const bool fin = state == State::Finished, ofin = o.state == State::Finished;
    if (fin && ofin) {
        if (totalRaceTime < o.totalRaceTime) return -1;
        if (totalRaceTime > o.totalRaceTime) return 1;
        if (IsPlayer()) return -1;
        if (o.IsPlayer()) return 1;
        return id >= o.id ? -1 : 1;
    }
    if (fin) return -1;
    if (ofin) return 1;
    // Laps are compared first because raceProgress is refreshed in OnUpdate and can lag behind a
    // lap that was just counted.
    if (lap != o.lap) return lap > o.lap ? -1 : 1;
    if (raceProgress != o.raceProgress) return raceProgress > o.raceProgress ? -1 : 1;
    if (Utility::IsSinglePlayer()) return id < o.id ? -1 : (id > o.id ? 1 : 0);
    return 0;
}

WRK_TYPE(CompetitorBase) {}
WRK_TYPE_BASE(CompetitorRace, CompetitorBase) {}
