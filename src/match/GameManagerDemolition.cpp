/*
 * Runs a demolition match from spawning to the final ranking. StartMid copies the track's
 * waypoints, spawns the opponents on start points 1 and up, then the player, and passes each
 * spawned car through set-up, AddActiveCar and HitchTrailer. From then on DestroyedCar drives the
 * match: it takes the wreck out of activeCars, gives it the lowest free row of places, and ends
 * the match when the player is out or one car remains. activeCars and places are the shared state,
 * and UpdateCarsLeft must follow a change to activeCars to keep the HUD count right.
 */
#include "match/GameManagerDemolition.h"

#include <algorithm>

#include "core/GameSettings.h"
#include "core/PlayerData.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/AIDemolition.h"
#include "match/MatchCars.h"
#include "match/MatchHud.h"
#include "match/Track.h"
#include "match/TrackLoader.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Random.h"
#include "vehicle/CarSettings.h"

using namespace engine;

GameManagerDemolition* GameManagerDemolition::I() {
    return SceneInstance<GameManagerDemolition>::Get();
}

void GameManagerDemolition::OnCreate() {
    GameManagerBase::OnCreate();
    SceneInstance<GameManagerDemolition>::Set(this);
}

int GameManagerDemolition::GetTrackId() { return UtilityData::demoTrack; }

int GameManagerDemolition::GetOpponentCount() {
    return OpponentsForDifficulty(UtilityData::difficultyDemo);
}

int GameManagerDemolition::GetBaseReward(int rank) { return GameSettings::I()->GetRewardDemo(rank); }

void GameManagerDemolition::StartPre() { GameManagerBase::StartPre(); }

void GameManagerDemolition::ResetCarOnTrack(float verticalOffset) {
    // Start point 0 serves as the reset place because StartMid gives the opponents points from 1
    // up. With no start point or no player car the call does nothing.
    if (spawnpoints.empty() || !spawnpoints[0] || !playerCarTransform()) return;
    ResetCarToGround(playerCarTransform(), spawnpoints[0]->position() + Vector3::up() * 2.0f, verticalOffset);
}

void GameManagerDemolition::StartMid() {
    // Cleared first, so a track without a path or without a Waypoints component leaves the list
    // empty instead of holding old points.
    waypoints.clear();
    if (TrackLoader* loader = TrackLoader::I())
        if (Track* t = loader->currentTrack.get())
            if (t->pathContainer)
                if (auto* w = t->pathContainer->gameObject()->GetComponent<Waypoints>()) waypoints = w->GetWaypoints();

    if (Utility::IsSinglePlayer()) {
        // The loop below uses k from 1 to count as a direct index into spawnpoints, so count has
        // to stay below its size. With 8 start points, that allows at most 7 opponents.
        const int count = match::ClampOpponentsToStarts(GetOpponentCount(), static_cast<int>(spawnpoints.size()), name());
        const std::vector<int> group = match::PlayerCarGroup();
        // n is how many opponents are drawn from the player's car group. The upper bound is
        // exclusive, so difficulty 3 draws 0 to 2, and after the added 2 the first two to four
        // opponents come from the group. Difficulty 0 skips the draw and leaves n at 2.
        int n = UtilityData::difficultyDemo > 0 ? Random::Range(0, UtilityData::difficultyDemo) : 0;
        n += 2;
        const int playerCar = UtilityData::IsCampaignMatch() ? UtilityData::campaignCar : PlayerData::SelectedCar();
        const CarSettingsVector p = match::LocalCarSettings(playerCar);
        const int seed = MatchSeed();
        SystemRandom r = match::InstanceGenerator();
        const int engineLimit = match::EngineIndexLocal(playerCar);
        const int catalogue = Cars::I()->Count();
        for (int k = 1; k <= count; ++k) {
            Cars::AIRacer racer = GetOpponent(k - 1, seed);
            // Short lists are padded with zeros, because the writes below index the part slots
            // directly.
            if (racer.carSettings.size() < static_cast<std::size_t>(CarSettings::CustomizationSettingsCount))
                racer.carSettings.resize(CarSettings::CustomizationSettingsCount, 0);
            racer.carSettings[CarSettings::IndexEngine] = r.Next(0, engineLimit);
            // The bound is exclusive, so the + 1 lets an opponent reach the player's own level:
            // tyre level 2 gives 0, 1 or 2. Each draw advances r, so changing their order changes
            // all the values that follow.
            racer.carSettings[CarSettings::IndexTyre] = r.Next(0, p[CarSettings::IndexTyre] + 1);
            racer.carSettings[CarSettings::IndexBrake] = r.Next(0, p[CarSettings::IndexBrake] + 1);
            racer.carSettings[CarSettings::IndexRollcage] = r.Next(0, p[CarSettings::IndexRollcage] + 1);
            racer.carSettings[CarSettings::IndexBumperFront] = r.Next(0, p[CarSettings::IndexBumperFront] + 1);
            racer.carSettings[CarSettings::IndexBumperRear] = r.Next(0, p[CarSettings::IndexBumperRear] + 1);
            racer.carSettings[CarSettings::IndexSidebars] = r.Next(0, p[CarSettings::IndexSidebars] + 1);
            int id;
            if (n >= 1 && !group.empty()) id = group[static_cast<std::size_t>(r.Next(0, static_cast<int>(group.size())))];
            else id = catalogue > 0 ? r.Next(0, catalogue) : 0;
            Transform* sp = spawnpoints[static_cast<std::size_t>(k)].get();
            Transform* car = SpawnOpponent(id, Cars::I()->GetCar(id).get(), sp->position(), sp->rotation());
            if (car) {
                SetupOpponent(car, racer);
                AddActiveCar(car);
                HitchTrailer(car);
            }
            // Runs after a failed spawn too, so n counts opponents tried, not cars on the track.
            --n;
        }
    }
    Vector3 pos;
    Quaternion rot;
    if (GetSpawnPointPlayer(pos, rot)) {
        const int carId = UtilityData::IsCampaignMatch() ? UtilityData::campaignCar : PlayerData::SelectedCar();
        if (Transform* car = SpawnPlayer(pos, rot, carId)) {
            SetupPlayer(car);
            AddActiveCar(car);
            HitchTrailer(car);
        }
    }
    // AddActiveCar has already refreshed the text for each car; this call covers a match in which
    // none was spawned.
    UpdateCarsLeft();
}

void GameManagerDemolition::SetupOpponent(Transform* car, const Cars::AIRacer& racer) {
    GameManagerBase::SetupOpponent(car, racer);
    auto* ai = car->gameObject()->AddComponent<AIDemolition>();
    ai->playerName = racer.name;
    ai->aiID = racer.id;
}

void GameManagerDemolition::AddActiveCar(Transform* car) {
    GameManagerBase::AddActiveCar(car);
    UpdateCarsLeft();
}

void GameManagerDemolition::UpdateCarsLeft() {
    MatchHud::Get().SetCarsLeftText("Cars: " + std::to_string(activeCars.size()));
}

void GameManagerDemolition::DestroyedCar(GameObject* carObject, bool player) {
    if (!carObject) return;
    Transform* car = carObject->transform();
    if (playerSurvived && player) playerSurvived = false;
    RemoveActiveCar(car);
    MatchHud& hud = MatchHud::Get();
    if (hud.HasMarkers()) hud.RemoveMarker(car);
    const Color white(1, 1, 1, 1);
    if (player) hud.AddMessage(std::string("You have") + " been destroyed!", white, 2.0f, 1.0f);
    else hud.AddMessage(carObject->name() + " has" + " been destroyed!", white, 2.0f, 1.0f);
    AddPlayerToRanking(player ? PlayerData::PlayerName() : carObject->name(), player, false, car);
    // Wrecks in the list are skipped: a car destroyed as an object no longer counts as running.
    activeCars.erase(std::remove_if(activeCars.begin(), activeCars.end(), [](const Ref<Transform>& t) { return !t; }),
                     activeCars.end());
    // With four cars and four rows, the wrecks take rows 4, 3 and 2 in turn; one car is then left
    // and takes row 1. If the player has not been wrecked, that car must be the player's, which is
    // why playerSurvived can serve as the isPlayer flag.
    if (activeCars.size() == 1) {
        Transform* last = activeCars[0].get();
        AddPlayerToRanking(last->gameObject()->name(), playerSurvived, true, last);
    }
    // The player's wreck ends the match at once. The last-car case also asks for State::Playing,
    // so opponents who fight on afterwards do not end the match a second time.
    if (player || (activeCars.size() == 1 && state == State::Playing)) GameOver(GetPlayerRank());
    UpdateCarsLeft();
}

// Searches from the last row upwards, so earlier wrecks rank lower. If no row is free, nothing
// changes. The row in places is stored in either case, but the HUD row is written only while uiGO
// is set.
void GameManagerDemolition::AddPlayerToRanking(const std::string& rowName, bool isPlayer, bool lastCar, Transform* car) {
    for (int k = static_cast<int>(places.size()) - 1; k >= 0; --k) {
        Rank& row = places[static_cast<std::size_t>(k)];
        if (row.car || row.name != "-") continue;  // filled (its car may have gone since)
        row = Rank(rowName, CarModelOf(car), car);
        if (uiGO) {
            MatchHud::RankingRow r;
            r.name = rowName;
            r.carName = row.carModel;
            r.status = lastCar ? "Running" : "Wrecked";
            r.isPlayer = isPlayer;
            MatchHud::Get().SetRankingRow(k, r);
        }
        return;
    }
}

// Adds the driver alone; the name and id that SetupOpponent gives an opponent's driver are not set
// here.
void GameManagerDemolition::AddComputerDriver(Transform* car) { car->gameObject()->AddComponent<AIDemolition>(); }

WRK_TYPE_BASE(GameManagerDemolition, GameManagerBase) {}
