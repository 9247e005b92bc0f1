/*
 * Runs a lap race from the starting grid until the last car is in. StartMid spawns the opponents
 * and then the player; SetupOpponent and SetupPlayer attach a CompetitorRace to each car, and
 * AddActiveCar and StartPost gather these into raceCars. OnCountdownEnd sets the competitors
 * racing, OnUpdate sorts raceCars and refreshes places and the HUD, and LapCompleted hands a car
 * that has driven its laps to FinishedRace. StartPre must set lapCount before laps or rewards are
 * judged by it. raceCars is kept in race order, so index k there belongs to places[k].
 */
#include "match/GameManagerRacing.h"

#include <algorithm>

#include "core/GameSettings.h"
#include "core/PlayerData.h"
#include "core/Serialization.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/AIRacing.h"
#include "match/CompetitorRace.h"
#include "match/MatchCars.h"
#include "match/MatchHud.h"
#include "match/PlayerBase.h"
#include "match/RaceTrack.h"
#include "match/Track.h"
#include "match/TrackLoader.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/math/Random.h"
#include "vehicle/CarSettings.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

namespace {
const Color kWhite(1, 1, 1, 1);
}  // namespace

GameManagerRacing* GameManagerRacing::I() {
    return SceneInstance<GameManagerRacing>::Get();
}

void GameManagerRacing::OnCreate() {
    GameManagerBase::OnCreate();
    SceneInstance<GameManagerRacing>::Set(this);
}

int GameManagerRacing::GetTrackId() { return UtilityData::raceTrack; }

int GameManagerRacing::GetOpponentCount() {
    return OpponentsForDifficulty(UtilityData::difficultyRace);
}

int GameManagerRacing::GetBaseReward(int rank) { return GameSettings::I()->GetRewardRace(rank, lapCount); }

void GameManagerRacing::StartPre() {
    GameManagerBase::StartPre();
    lapCount = UtilityData::laps;
    TrackLoader* loader = TrackLoader::I();
    // A missing loader, track, path or RaceTrack component all end in a null route. That is logged
    // and the match still goes on.
    Track* t = loader ? loader->currentTrack.get() : nullptr;
    RaceTrack* route = (t && t->pathContainer) ? t->pathContainer->gameObject()->GetComponent<RaceTrack>() : nullptr;
    if (!route) Log::Errorf("{}: the race track has no route", name());
    else if (route->checkpoints.empty())
        Log::Errorf("{}: the race track has no checkpoint; laps count on distance alone", name());
}

void GameManagerRacing::StartMid() {
    if (Utility::IsSinglePlayer()) {
        int count = GetOpponentCount();
        count = match::ClampOpponentsToStarts(count, static_cast<int>(spawnpoints.size()), name());
        const std::vector<int> group = match::PlayerCarGroup();
        // Sets how many opponents share the player's car group. The integer range leaves out its
        // upper end: difficulty 2 draws 0 or 1, which makes n 2 or 3.
        int n = UtilityData::difficultyRace > 0 ? Random::Range(0, UtilityData::difficultyRace) : 0;
        n += 2;
        const int playerCar = UtilityData::IsCampaignMatch() ? UtilityData::campaignCar : PlayerData::SelectedCar();
        const CarSettingsVector p = match::LocalCarSettings(playerCar);
        const int seed = MatchSeed();
        SystemRandom r = match::InstanceGenerator();
        const int engineLimit = match::EngineIndexLocal(playerCar);
        for (int k = 1; k <= count; ++k) {
            Cars::AIRacer racer = GetOpponent(k - 1, seed);
            racer.carSettings[CarSettings::IndexEngine] = r.Next(0, engineLimit);
            // These part bounds are exclusive and have no + 1, so an opponent stays below the
            // player's level: tyre level 3 gives 0, 1 or 2. Demolition adds 1 and lets opponents
            // draw level.
            racer.carSettings[CarSettings::IndexTyre] = r.Next(0, p[CarSettings::IndexTyre]);
            racer.carSettings[CarSettings::IndexBrake] = r.Next(0, p[CarSettings::IndexBrake]);
            racer.carSettings[CarSettings::IndexRollcage] = r.Next(0, p[CarSettings::IndexRollcage]);
            int id;
            // Once n is used up, or if the group is empty, the opponent drives the same model as
            // the player. This pick uses Random::Range and not r, so it does not shift the
            // sequence of part and nitro draws.
            if (n >= 1 && !group.empty()) id = group[static_cast<std::size_t>(Random::Range(0, static_cast<int>(group.size())))];
            else id = playerCar;
            Transform* sp = spawnpoints[static_cast<std::size_t>(k)].get();
            Transform* car = SpawnOpponent(id, Cars::I()->GetCar(id).get(), sp->position(), sp->rotation());
            // Skips the --n below as well, so after a failed spawn the next opponent still draws
            // on the same count of group cars.
            if (!car) continue;
            // Must come before AddActiveCar, which looks for the CompetitorRace added here; the
            // other way round the car would stay out of raceCars until StartPost rebuilds the
            // list.
            SetupOpponent(car, racer);
            // r.Next(100) gives 0 to 99. If NitroLocked holds for the player's car, only 91 to 99
            // pass, a 9 in 100 chance; otherwise 41 to 99 pass, 59 in 100.
            if (Kyvo_CarControllerV3* c = ControllerOf(car))
                c->useNOS = Serialization::NitroLocked(playerCar) ? r.Next(100) > 90 : r.Next(100) > 40;
            AddActiveCar(car);
            HitchTrailer(car);
            --n;
        }
    }
    Vector3 pos;
    Quaternion rot;
    if (!GetSpawnPointPlayer(pos, rot)) return;
    const int carId = UtilityData::IsCampaignMatch() ? UtilityData::campaignCar : PlayerData::SelectedCar();
    Transform* car = SpawnPlayer(pos, rot, carId);
    if (!car) return;
    // The same order holds for the player: the set-up adds the competitor that AddActiveCar then
    // lists.
    SetupPlayer(car);
    AddActiveCar(car);
    HitchTrailer(car);
}

void GameManagerRacing::StartPost() {
    GameManagerBase::StartPost();
    // AddActiveCar has already listed the cars spawned in StartMid. Without emptying the list
    // first, each would stand in it twice and take two positions.
    raceCars.clear();
    for (const auto& car : activeCars)
        if (car)
            if (auto* c = car->gameObject()->GetComponent<CompetitorRace>()) raceCars.emplace_back(c);
}

void GameManagerRacing::AddActiveCar(Transform* car) {
    GameManagerBase::AddActiveCar(car);
    if (car)
        if (auto* c = car->gameObject()->GetComponent<CompetitorRace>()) raceCars.emplace_back(c);
}

void GameManagerRacing::ReplaceActiveCar(Transform* oldCar, Transform* newCar) {
    GameManagerBase::ReplaceActiveCar(oldCar, newCar);
    CompetitorRace* fresh = newCar ? newCar->gameObject()->GetComponent<CompetitorRace>() : nullptr;
    // The new competitor takes over the old one's slot, so the order holds until the next sort. If
    // newCar is null or has no CompetitorRace, the slot becomes null and CalculateRacePositions
    // drops it.
    for (auto& r : raceCars)
        if (r && r->transform() == oldCar) r = fresh;
}

void GameManagerRacing::SetupPlayer(Transform* car) {
    GameManagerBase::SetupPlayer(car);
    match::SetInvincible(car, true);
    // The HUD status, ResetCarOnTrack and the finish all use this reference to tell the player's
    // competitor from the others.
    playerRaceCar = car->gameObject()->AddComponent<CompetitorRace>();
    if (auto* driver = car->gameObject()->GetComponent<PlayerBase>()) driver->playerName = car->gameObject()->name();
}

void GameManagerRacing::SetupOpponent(Transform* car, const Cars::AIRacer& racer) {
    GameManagerBase::SetupOpponent(car, racer);
    auto* ai = car->gameObject()->AddComponent<AIRacing>();
    car->gameObject()->AddComponent<CompetitorRace>();
    ai->playerName = racer.name;
    ai->aiID = racer.id;
    match::SetInvincible(car, true);
}

void GameManagerRacing::OnCountdownEnd() {
    GameManagerBase::OnCountdownEnd();
    // LapCompleted ignores a competitor that is not Racing, so laps count only from this point on.
    for (const auto& car : activeCars)
        if (car)
            if (auto* c = car->gameObject()->GetComponent<CompetitorRace>()) c->state = CompetitorBase::State::Racing;
}

void GameManagerRacing::ResetCarOnTrack(float verticalOffset) {
    if (!playerRaceCar || !playerCarTransform()) return;
    // The car returns to its own progress along the route, not to the grid, and is placed from 2
    // units above that point.
    ResetCarToGround(playerCarTransform(), playerRaceCar->progressPoint + Vector3::up() * 2.0f, verticalOffset);
}

void GameManagerRacing::OnUpdate() {
    GameManagerBase::OnUpdate();
    // GameOver is not excluded: the opponents race on after the player's finish, and the results
    // table below needs their current order.
    if (state != State::WaitingForCountdown && state != State::Replay) {
        CalculateRacePositions();
        MatchHud::Get().SetRaceStatus(RaceStatus());
    }
    if (state == State::GameOver && uiGO) {
        MatchHud& hud = MatchHud::Get();
        // Relies on the sort made earlier in this same update, so that competitor k and
        // places[k].name belong together. Rows beyond the end of places show "-" as the name.
        for (std::size_t k = 0; k < raceCars.size(); ++k) {
            CompetitorRace* c = raceCars[k].get();
            if (!c) continue;
            MatchHud::RankingRow row;
            row.name = places.size() > k ? places[k].name : std::string("-");
            row.carName = CarModelOf(c->transform());
            row.status = c->state == CompetitorBase::State::Finished ? Utility::FormatTime(c->totalRaceTime) : "Racing";
            row.isPlayer = c == playerRaceCar.get();
            hud.SetRankingRow(static_cast<int>(k), row);
        }
    }
}

void GameManagerRacing::CalculateRacePositions() {
    // Destroyed competitors have to go first, since the sort and the loop below dereference each
    // entry without a null check.
    raceCars.erase(std::remove_if(raceCars.begin(), raceCars.end(), [](const Ref<CompetitorRace>& c) { return !c; }),
                   raceCars.end());
    std::stable_sort(raceCars.begin(), raceCars.end(),
                     [](const Ref<CompetitorRace>& a, const Ref<CompetitorRace>& b) { return a->CompareTo(*b) < 0; });
    for (std::size_t k = 0; k < raceCars.size(); ++k) {
        CompetitorRace* c = raceCars[k].get();
        // Positions count from 1, so index 0 is first place. A competitor beyond the end of places
        // still gets its position, but no row.
        c->position = static_cast<int>(k) + 1;
        if (c->car && k < places.size()) {
            const auto* driver = c->gameObject()->GetComponent<PlayerBase>();
            places[k] = Rank(driver ? driver->playerName : c->gameObject()->name(), CarModelOf(c->car.get()), c->car.get());
        }
    }
}

MatchHud::RaceStatus GameManagerRacing::RaceStatus() const {
    const CompetitorRace* p = playerRaceCar.get();
    MatchHud::RaceStatus st;
    st.hasPlayer = p != nullptr;
    if (p) {
        st.position = p->position;
        st.activeCars = static_cast<int>(raceCars.size());
        // After the finish the lap counter has moved past the last lap; the HUD keeps showing the last one.
        st.lap = std::min(p->lap, lapCount);
        st.laps = lapCount;
        st.totalTime = p->totalRaceTime;
        st.lapTime = p->lapTime;
        st.progress = p->raceProgress;
    }
    return st;
}

// Expects r.lap to have moved on to the lap now beginning. With lapCount 3, lap 2 shows "New Lap",
// lap 3 shows "Final Lap", and lap 4 is past the limit, so the car goes to FinishedRace. At lap 1
// no lap time exists yet and the last-lap text is blank.
void GameManagerRacing::LapCompleted(CompetitorRace& r) {
    if (r.state != CompetitorBase::State::Racing) return;
    if (&r == playerRaceCar.get()) {
        MatchHud& hud = MatchHud::Get();
        hud.AddMessage(r.lap < lapCount ? "New Lap" : "Final Lap", kWhite, 2.0f, 1.0f);
        hud.SetLastLapText(r.lap >= 2 ? Utility::FormatTime(r.lastLapTime) : std::string());
    }
    if (lapCount < r.lap) FinishedRace(r);
}

void GameManagerRacing::FinishedRace(CompetitorRace& r) {
    // Set first, so any further LapCompleted call for this car returns at once and it cannot
    // finish twice.
    r.state = CompetitorBase::State::Finished;
    MatchHud& hud = MatchHud::Get();
    if (hud.HasMarkers()) hud.RemoveMarker(r.transform());
    if (&r == playerRaceCar.get()) {
        // The player's car cruises on under an AI driver beside the local one.
        r.gameObject()->AddComponent<AIRacing>();
        // The place is the one from the latest CalculateRacePositions run; it is not worked out
        // anew at the line.
        GameOver(r.position);
    } else {
        const auto* driver = r.gameObject()->GetComponent<PlayerBase>();
        hud.AddMessage((driver ? driver->playerName : r.gameObject()->name()) + " finished the race.", kWhite, 2.0f, 1.0f);
    }
}

void GameManagerRacing::AddComputerDriver(Transform* car) { car->gameObject()->AddComponent<AIRacing>(); }

WRK_TYPE_BASE(GameManagerRacing, GameManagerBase) {}
