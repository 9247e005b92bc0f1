/*
 * Drives two modes that have no opponents: roaming with one car, and a test scene with a row of
 * cars. GameManagerFreedrive spawns its car in StartMid, makes it invincible and hands over
 * control at once; after that it handles the escape button, pausing and coins.
 * GameManagerTestDrive does its set-up in OnStart, and its SetupPlayer gives each car the settings
 * built by TestDriveSettings. Both need a spawnpoint: without one they log an error and spawn
 * nothing.
 */
#include "match/GameManagerFreedrive.h"

#include "audio/AudioManager.h"
#include "core/Cars.h"
#include "core/GamePrefabs.h"
#include "core/PlayerData.h"
#include "core/SceneData.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/MatchCars.h"
#include "match/MatchHud.h"
#include "match/PlayerBase.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarData.h"
#include "vehicle/CarInfo.h"
#include "vehicle/CarSettings.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

namespace {
int s_created = 0;  // free-drive managers created so far
}  // namespace

GameManagerFreedrive* GameManagerFreedrive::I() {
    // The wheels ask on every hit, also in matches that have no free-drive manager: there the scene is searched
    // again only when a manager has been created since the last search found none.
    static Ref<GameManagerFreedrive> found;
    // Starts at -1 while s_created starts at 0, so the first call searches even if no manager has
    // been created yet.
    static int createdAtSearch = -1;
    if (!found && createdAtSearch == s_created) return nullptr;
    createdAtSearch = s_created;
    found = SceneInstance<GameManagerFreedrive>::Get();
    return found.get();
}

void GameManagerFreedrive::OnCreate() {
    SceneInstance<GameManagerFreedrive>::Set(this);
    // Lets I() search again after a search that found nothing; without it, a manager created later
    // would stay unfound.
    ++s_created;
}

void GameManagerFreedrive::StartMid() {
    if (!spawnpoint) {
        Log::Errorf("{}: the map has no start position", name());
        return;
    }
    // A freeDriveCar of 0 falls back to the selected car, so catalogue id 0 can be driven here
    // only by being the selected one.
    const int carId = UtilityData::freeDriveCar != 0 ? UtilityData::freeDriveCar : PlayerData::SelectedCar();
    Transform* car = SpawnPlayer(spawnpoint->position(), spawnpoint->rotation(), carId);
    if (!car) return;
    SetupPlayer(car);
    MatchHud::Get().MinimapToggle(false);
    match::SetInvincible(car, true);
    // No countdown here: the car is the player's at once (cars come out of their templates without control).
    if (Kyvo_CarControllerV3* c = ControllerOf(car)) c->canControl = true;
}

void GameManagerFreedrive::OnEscapeButton() {
    if (inPhotoMode) return;
    MatchHud& hud = MatchHud::Get();
    // Escape closes one layer at a time: an open unlock panel uses up this press, and the next one
    // reaches the menu.
    if (hud.UnlockPanelShowing()) {
        hud.CloseUnlockPanel();
        return;
    }
    // The result of ToggleMenu decides between pausing and resuming, so time and sound follow the
    // menu.
    PauseGame(hud.ToggleMenu());
}

void GameManagerFreedrive::PauseGame(bool pause) {
    if (!pause) {
        Time::SetTimeScale(1.0f);
        AudioManager::SetVolumeSound();
        return;
    }
    const bool single = Utility::IsSinglePlayer();
    // Only a single-player game stops time and mutes the sound; otherwise the world runs on behind
    // the menu.
    Time::SetTimeScale(single ? 0.0f : 1.0f);
    if (single) AudioManager::SetVolumeSound(0.0f);
}

void GameManagerFreedrive::CollectedCoin(int amount) {
    Utility::AddMoney(amount);
    MatchHud::Get().CollectedCoin(amount);
}

void GameManagerTestDrive::OnStart() {
    if (auto canvas = GamePrefabs::I()->uiCanvasFreedrive) Object::Instantiate(*canvas);
    if (!spawnpoint) {
        Log::Errorf("{}: the test scene has no start position", name());
        return;
    }
    Transform* last = nullptr;
    for (std::size_t k = 0; k < cars.size(); ++k) {
        // Cars stand 3 units apart along the start's right axis, so k = 2 is 6 units to the right.
        // The offset uses the list index, so a car that fails to spawn leaves a gap.
        const Vector3 at = spawnpoint->position() + spawnpoint->right() * (3.0f * static_cast<float>(k));
        Transform* car = SpawnPlayer(at, spawnpoint->rotation(), cars[k]);
        if (!car) continue;
        SetupPlayer(car);
        if (Kyvo_CarControllerV3* c = ControllerOf(car)) c->canControl = true;  // neither frozen nor listed
        last = car;
    }
    MatchHud::Get().MinimapToggle(false);
    // last is the latest car that did spawn, so a failed entry at the end of the list does not
    // matter. An empty list leaves it null.
    if (last) match::SetInvincible(last, true);
    if (SceneData* sd = SceneData::I()) resetHeight = sd->resetHeight;
}

CarSettingsVector GameManagerTestDrive::TestDriveSettings(const CarData& data) {
    CarSettingsVector s(CarSettings::CustomizationSettingsCount, 0);
    s[CarSettings::IndexTyre] = 2;
    // A car without engine options keeps the 0 from the zero-filled vector.
    if (!data.engineOptions.empty()) s[CarSettings::IndexEngine] = data.engineOptions.back().engineIndex;
    return s;
}

// Replaces the base set-up instead of extending it: the settings come from the car's own data.
void GameManagerTestDrive::SetupPlayer(Transform* car) {
    if (!car) return;
    if (auto* info = car->gameObject()->GetComponent<CarInfo>()) {
        if (info->data) {
            CarSettingsVector s = TestDriveSettings(*info->data);
            info->ApplyCarSettings(&s, true, true, false);
        } else {
            Log::Errorf("{}: the car has no car data; it keeps its template's parts", car->gameObject()->name());
        }
    }
    if (auto* driver = car->gameObject()->GetComponent<PlayerBase>()) driver->playerName = PlayerData::PlayerName();
    // All test cars get the same name, so they cannot be told apart by it.
    car->gameObject()->SetName(PlayerData::PlayerName());
    MatchHud::Get().MinimapSetPlayer(playerCarTransform());
}

WRK_TYPE_BASE(GameManagerFreedrive, GameManagerBase) { t.Field("spawnpoint", &GameManagerFreedrive::spawnpoint); }
WRK_TYPE_BASE(GameManagerTestDrive, GameManagerBase) {
    t.Field("spawnpoint", &GameManagerTestDrive::spawnpoint).Field("cars", &GameManagerTestDrive::cars);
}
