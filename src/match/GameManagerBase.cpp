/*
 * Runs the common part of a match and leaves the mode-specific steps to virtual methods. OnStart
 * loads the track, lets the mode spawn its cars and freezes them; the scene event then starts the
 * countdown coroutine, which frees them and sets the state to Playing. That static state gates the
 * rest: the match clock, pausing and GameOver act only while Playing. activeCars, places and
 * carIds_ carry the cars from spawning to the result screen, where the ranking rows become text.
 * Two event handlers at the end of the code pass scene and pause events to the current manager.
 */
#include "match/GameManagerBase.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "audio/AudioManager.h"
#include "core/AppEvents.h"
#include "core/GameSettings.h"
#include "core/PlayerData.h"
#include "core/SceneData.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "damage/CarTrailer.h"
#include "match/MatchCars.h"
#include "match/MatchHud.h"
#include "match/PlayerBase.h"
#include "match/PlayerCameraManager.h"
#include "match/Track.h"
#include "match/TrackLoader.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/io/Log.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/physics/Physics.h"
#include "vehicle/CarComponents.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

// Static, so CompetitorRace reads it without a manager at hand. It keeps its value from the
// previous match until OnCreate resets it.
GameManagerBase::State GameManagerBase::state = GameManagerBase::State::WaitingForCountdown;
bool GameManagerBase::IsSinglePlayer = false;
std::optional<int> GameManagerBase::fixedSeed;
bool GameManagerBase::aiDrivesPlayer = false;

namespace {
// Height, pitch and roll stay free, so a car placed above the ground can drop and settle but
// cannot slide away or turn from its start direction.
constexpr int kConstraintsSettle = kFreezePositionX | kFreezePositionZ | kFreezeRotationY;  // 42
}  // namespace

GameManagerBase* GameManagerBase::Instance() {
    return SceneInstance<GameManagerBase>::Get();
}

void GameManagerBase::SetPlayerCarTransform(Transform* car) {
    _playerCarTransform = car;
    UtilityData::playerTransform = car;
}

Kyvo_CarControllerV3* GameManagerBase::ControllerOf(Transform* car) {
    return car ? car->gameObject()->GetComponent<Kyvo_CarControllerV3>() : nullptr;
}

// ---- hooks ------------------------------------------------------------------------------------------------------

void GameManagerBase::OnCreate() {
    IsSinglePlayer = true;
    state = State::WaitingForCountdown;
    SceneInstance<GameManagerBase>::Set(this);
}

// The order matters: StartPre fills the start positions that the mode's StartMid can use, and
// StartPost walks the cars that StartMid has added. Without SceneData, resetHeight keeps its
// default.
void GameManagerBase::OnStart() {
    StartPre();
    StartMid();
    StartPost();
    if (SceneData* sd = SceneData::I()) resetHeight = sd->resetHeight;
}

// Outside single player no countdown starts from here.
void GameManagerBase::OnSceneLoaded() {
    if (Utility::IsSinglePlayer()) StartCoroutine(Countdown(0.0f));
}

// A mode without its own override gets a logged error and track id 0, so StartPre still asks the
// loader for a track.
int GameManagerBase::GetTrackId() {
    Log::Error("wasd");
    return 0;
}

int GameManagerBase::GetBaseReward(int /*rank*/) {
    Log::Error("no");
    return 0;
}

// Unlike the two defaults above, this one throws, so a mode that calls it must override it.
int GameManagerBase::GetOpponentCount() { throw std::logic_error("GetOpponentCount is not implemented by this mode"); }

void GameManagerBase::StartPre() {
    TrackLoader* loader = TrackLoader::I();
    if (!loader) {
        Log::Errorf("{}: the scene has no TrackLoader; the match has no track", name());
        return;
    }
    Track* track = loader->LoadTrack(GetTrackId());
    spawnpoints.clear();
    if (!track || !track->spawnpointContainer) {
        Log::Errorf("{}: the track has no start positions", name());
        return;
    }
    // GetSpawnPointPlayer hands entry 0 to the player, so the order chosen here also decides where
    // the player starts.
    if (Utility::IsSinglePlayer()) spawnpoints = track->spawnpointContainer->GetSpawnpointsRandomOrder();
    else spawnpoints = track->spawnpointContainer->GetSpawnpointsTransformOrder();
}

// Handles only cars already in activeCars. OnCountdownEnd undoes both the freeze and the control
// lock, so an override of either method has to keep the pair matched.
void GameManagerBase::StartPost() {
    for (const auto& car : activeCars) {
        if (!car) continue;
        if (auto* rb = car->gameObject()->GetComponent<Rigidbody>()) rb->SetConstraints(kConstraintsSettle);
        // No control before "GO!", whatever the car template says.
        if (Kyvo_CarControllerV3* c = ControllerOf(car.get())) c->canControl = false;
    }
    // Replaces the rows that AddActiveCar inserted while the mode was spawning, leaving one empty
    // row for each active car.
    places.assign(activeCars.size(), Rank());
}

void GameManagerBase::AddActiveCar(Transform* car) {
    activeCars.emplace_back(car);
    allCars.emplace_back(car);
    // The new row goes in at the front, which moves existing rows down one place: with four rows
    // and a fifth active car, the old row 4 becomes row 5. If cars were removed earlier, there may
    // already be enough rows and none is added.
    if (places.size() < activeCars.size()) places.insert(places.begin(), Rank());
}

// Takes the car out of the running match only; its entries in allCars, places and carIds_ stay, so
// the result screen can still look up its model.
void GameManagerBase::RemoveActiveCar(Transform* car) {
    for (auto it = activeCars.begin(); it != activeCars.end(); ++it)
        if (it->get() == car) {
            activeCars.erase(it);
            return;
        }
}

void GameManagerBase::ReplaceActiveCar(Transform* oldCar, Transform* newCar) {
    for (auto& c : activeCars)
        if (c.get() == oldCar) {
            // Swapped in place, so the other cars keep their positions in the list. If the old car
            // is not listed, the new one is added below as an extra car.
            c = newCar;
            return;
        }
    AddActiveCar(newCar);
}

void GameManagerBase::OnUpdate() {
    if (state == State::Playing) time += Time::deltaTime();
    if (Input::GetKeyDown(KeyCode::Escape) || Input::GetButtonDown("Start")) OnEscapeButton();
}

// ---- countdown --------------------------------------------------------------------------------------------------

Task GameManagerBase::Countdown(float timePassed) {
    // Each wait is shortened by what is left of timePassed, which then shrinks by the wait's nominal length.
    auto shorten = [&timePassed](float nominal) {
        // With 1.2 s already passed, the 1 s wait becomes 0 and leaves 0.2 s, the 0.5 s wait
        // becomes 0.3 s, and each number then gets its full second. With nothing passed, "GO!"
        // comes after 4.5 s in single player.
        const float wait = Mathf::Max(0.0f, nominal - timePassed);
        timePassed = Mathf::Clamp(timePassed - nominal, 0.0f, 999.0f);
        return wait;
    };
    MatchHud& hud = MatchHud::Get();
    state = State::Countdown;
    countdownDone_ = false;
    hud.SetPauseButtonInteractable(false);
    hud.ShowCountdownText(false);
    // Only single player has this extra wait, and it is the one wait here that runs on game time
    // instead of real time.
    if (Utility::IsSinglePlayer()) {
        const float w = shorten(1.0f);
        co_await WaitForSeconds{w};
    }
    {
        const float w = shorten(0.5f);
        co_await WaitForSecondsRealtime{w};
    }
    const char* numbers[3] = {"3", "2", "1"};
    for (int n = 0; n < 3; ++n) {
        MatchHud::Get().ShowCountdownText(true);
        MatchHud::Get().SetCountdownText(numbers[n]);
        if (AudioManager* am = AudioManager::I()) am->PlayOneShotSound2D(am->countdownAudioBeep, 0.7f);
        const float w = shorten(1.0f);
        co_await WaitForSecondsRealtime{w};
    }
    MatchHud::Get().SetCountdownText("GO!");
    if (AudioManager* am = AudioManager::I()) am->PlayOneShotSound2D(am->countdownAudioStart, 0.7f);
    // Set before the hook, so an override of OnCountdownEnd already finds the match Playing. From
    // here on PauseGame and GameOver take effect, although the countdown text is still showing.
    state = State::Playing;
    OnCountdownEnd();
    co_await WaitForSecondsRealtime{0.5f};
    // A pause taken in the half second after "GO!" holds: the time scale stays where the pause put it.
    if (!paused_) Time::SetTimeScale(1.0f);
    MatchHud::Get().HideFadeIn();
    MatchHud::Get().ShowCountdownText(false);
    MatchHud::Get().SetPauseButtonInteractable(true);
    // Turns true half a second after the state became Playing, so the two are not interchangeable.
    countdownDone_ = true;
}

void GameManagerBase::OnCountdownEnd() {
    for (const auto& car : activeCars) {
        if (!car) continue;
        if (Kyvo_CarControllerV3* c = ControllerOf(car.get())) c->canControl = true;
        // Removes every constraint, not just those set by StartPost.
        if (auto* rb = car->gameObject()->GetComponent<Rigidbody>()) rb->SetConstraints(0);
    }
}

// ---- spawning ---------------------------------------------------------------------------------------------------

Vector3 GameManagerBase::GetGroundedPos(const Vector3& position) {
    // The ray starts 1 m above the position and is 5 m long, so it finds ground down to 4 m below.
    // For a position at height 10 with ground at 9.5, the car is placed at 10.25. Without a hit
    // the position comes back unchanged, with no offset added.
    RaycastHit hit;
    if (Physics::Raycast(position + Vector3::up(), Vector3::down(), hit, 5.0f, GameSettings::I()->groundLayers.value,
                         QueryTriggerInteraction::Ignore))
        return Vector3(position.x, hit.point.y + carGroundOffset, position.z);
    return position;
}

// Returns null without a template or when nothing was instantiated; SpawnPlayer and SpawnOpponent
// pass that null on, so their callers have to check for it.
Transform* GameManagerBase::SpawnCar(Template* carTemplate, const Vector3& position, const Quaternion& rotation,
                                     bool setToGround) {
    if (!carTemplate) {
        Log::Error("SpawnCar: no car template");
        return nullptr;
    }
    const Vector3 at = setToGround ? GetGroundedPos(position) : position;
    GameObject* car = Object::Instantiate(*carTemplate, at, rotation);
    return car ? car->transform() : nullptr;
}

// Registers the car as the player's before catalogue data and driver are applied, so code run by
// those steps can already find it through the manager. It does not call AddActiveCar itself; a car
// missing from that list is skipped by the freeze and by the release after the countdown.
Transform* GameManagerBase::SpawnPlayer(const Vector3& position, const Quaternion& rotation, int carId) {
    auto model = Cars::I()->GetCar(carId);
    Transform* car = SpawnCar(model.get(), position, rotation, true);
    if (!car) return nullptr;
    SetPlayerCarTransform(car);
    carIds_.emplace_back(car, carId);
    match::ApplyCatalogueCar(car, carId);
    if (auto* cc = car->gameObject()->GetComponent<CarComponents>()) cc->isPlayer = true;
    if (Utility::IsSinglePlayer()) {
        // Exactly one kind of driver is chosen here: the mode's computer driver or the local
        // player.
        if (aiDrivesPlayer) AddComputerDriver(car);
        else car->gameObject()->AddComponent<PlayerLocal>();
    }
    return car;
}

Transform* GameManagerBase::SpawnOpponent(int carId, Template* carTemplate, const Vector3& position,
                                          const Quaternion& rotation) {
    Transform* car = SpawnCar(carTemplate, position, rotation, true);
    if (car) {
        // Recorded at spawning because CarIdOf and CarModelOf work from this list alone; a car
        // spawned directly through SpawnCar has no id there.
        carIds_.emplace_back(car, carId);
        match::ApplyCatalogueCar(car, carId);
    }
    return car;
}

void GameManagerBase::SetupPlayer(Transform* car) {
    if (!car) return;
    // The player's saved customisation, fitted and merged into the dentable body.
    if (Utility::IsSinglePlayer())
        if (auto* info = car->gameObject()->GetComponent<CarInfo>()) info->ApplyCarSettings(nullptr, true, true, false);
    car->gameObject()->SetName(PlayerData::PlayerName());
    // Uses the registered player car instead of the parameter, so SetPlayerCarTransform must have
    // run before.
    MatchHud::Get().MinimapSetPlayer(playerCarTransform());
}

void GameManagerBase::SetupOpponent(Transform* car, const Cars::AIRacer& racer) {
    if (!car) return;
    // The racer's own options, fitted and merged into the dentable body.
    if (auto* info = car->gameObject()->GetComponent<CarInfo>()) {
        // ApplyCarSettings gets a pointer to a local copy, so the racer passed in keeps its own
        // options.
        CarSettingsVector settings = racer.carSettings;
        info->ApplyCarSettings(&settings, false, true, false);
    }
    car->gameObject()->SetName(racer.name);
    MatchHud::Get().MinimapAddCar(car);
}

int GameManagerBase::CarIdOf(const Transform* car) const {
    for (const auto& [t, id] : carIds_)
        if (t.get() == car) return id;
    return -1;
}

std::string GameManagerBase::CarModelOf(const Transform* car) const {
    const int id = CarIdOf(car);
    return id >= 0 ? Cars::I()->GetCarName(id) : std::string();
}

bool GameManagerBase::GetSpawnPointPlayer(Vector3& position, Quaternion& rotation) const {
    // Only logged: outside single player the method goes on and still returns entry 0.
    if (!Utility::IsSinglePlayer()) Log::Error("GetSpawnPointPlayer");
    // On failure both output parameters are left untouched, so the caller must check the result
    // before using them.
    if (spawnpoints.empty() || !spawnpoints[0]) {
        Log::Errorf("{}: no start position for the player", name());
        return false;
    }
    position = spawnpoints[0]->position();
    rotation = spawnpoints[0]->rotation();
    return true;
}

// ---- opponents --------------------------------------------------------------------------------------------------

int GameManagerBase::MatchSeed() {
    if (fixedSeed) return *fixedSeed;
    // The seed changes every tenth of a second: 12.34 s gives 123.
    return Mathf::RoundToInt(Time::realtimeSinceStartup() * 10.0f);
}

int GameManagerBase::GetAiId(int seed, int index) {
    const int n = static_cast<int>(Cars::I()->aiRacers.size());
    if (n == 0) {
        Log::Error("GetAiId: the car catalogue has no AI racers");
        return 0;
    }
    // Seeding again on each call makes every index of one match count from the same start. It also
    // resets the global generator, so later random draws continue from this seed.
    Random::InitState(seed);
    const int start = Random::Range(0, n);
    // With 5 racers and start 3, indices 0, 1 and 2 give racers 3, 4 and 0. Racers repeat once
    // there are more opponents than racers. The index must not be negative.
    return (index + start) % n;
}

Cars::AIRacer GameManagerBase::GetOpponent(int i, int seed) {
    // Campaign matches take their opponents from the campaign, which is not part of the game yet.
    return Cars::I()->GetAIRacer(GetAiId(seed, i));
}

// ---- end of the match -------------------------------------------------------------------------------------------

int GameManagerBase::GetPlayerRank() const {
    Transform* player = playerCarTransform();
    if (!player) return 0;
    // Searching from the end means that a car held by two rows gets the lower of the two places.
    for (int k = static_cast<int>(places.size()) - 1; k >= 0; --k)
        if (places[static_cast<std::size_t>(k)].car.get() == player) return k + 1;
    return 0;
}

// Ends play without paying or showing a result, which GameOver does afterwards. Leaving Playing
// also stops the match clock and makes later pause requests ineffective.
void GameManagerBase::EndGame() {
    state = State::GameOver;
    MatchHud& hud = MatchHud::Get();
    hud.HideIngameMenu();
    hud.DisablePlayer();
    if (PlayerCameraManager* cams = PlayerCameraManager::I()) cams->SetGameOverCamera(playerCarTransform());
}

void GameManagerBase::GameOver(int rank) {
    // EndGame leaves the Playing state, so a second call returns here and the reward is paid once.
    // A call before "GO!" is ignored as well.
    if (state != State::Playing) return;
    EndGame();
    if (UtilityData::matchType == UtilityData::MatchType::Campaign) {
        // Campaign results are stored by the campaign, which is not part of the game yet; nothing is paid.
        return;
    }
    // Dealt damage of 10.2 pays 153; with a base reward of 500 the player receives 653. A mode
    // that does not override GetBaseReward pays for damage only.
    const int damageReward = Mathf::RoundToInt(playerDealtDamage * 15.0f);
    const int baseReward = GetBaseReward(rank);
    Utility::AddMoney(damageReward + baseReward);
    rewardTotal = damageReward + baseReward;

    MatchHud& hud = MatchHud::Get();
    std::string modeText;
    if (UtilityData::sceneMode == UtilityData::SceneMode::Demolition) modeText = "Demolition\n" + UtilityData::demoTrackName;
    else if (UtilityData::sceneMode == UtilityData::SceneMode::Racing) modeText = "Racing\n" + UtilityData::raceTrackName;
    uiGO = true;
    hud.ShowGameOver(modeText, rank, Utility::FormatTime(time), baseReward, damageReward);
    hud.SetupRanking(static_cast<int>(places.size()));
    for (std::size_t k = 0; k < places.size(); ++k) {
        const Rank& row = places[k];
        MatchHud::RankingRow r;
        r.name = row.name;
        r.carName = row.car ? CarModelOf(row.car.get()) : std::string();
        // Row 0 with a car is shown as running. Of the other rows, those with no name or "-" were
        // never filled and show "-", and the rest count as wrecked.
        if (k == 0 && row.car) r.status = "Running";
        else if (row.name == "-" || row.name.empty()) r.status = "-";
        else r.status = "Wrecked";
        // The marked row follows the rank passed in, not the car in the row: rank 2 marks the
        // second row, and rank 0 marks none.
        r.isPlayer = static_cast<int>(k) + 1 == rank;
        hud.SetRankingRow(static_cast<int>(k), r);
    }
}

void GameManagerBase::PauseGame(bool pause) {
    MatchHud& hud = MatchHud::Get();
    // The overlay is created on the first request, even if the match is not Playing and the
    // request then has no further effect.
    if (!uiP) {
        hud.CreatePause();
        uiP = true;
    }
    if (state != State::Playing) return;
    const bool single = Utility::IsSinglePlayer();
    // Outside single player the overlay is shown but time and sound go on. paused_ records only a
    // pause that stops time, which Countdown checks before it restores the time scale.
    Time::SetTimeScale(pause && single ? 0.0f : 1.0f);
    paused_ = pause && single;
    hud.ShowPause(pause);
    if (!pause) AudioManager::SetVolumeSound();
    else if (single) AudioManager::SetVolumeSound(0.0f);
}

void GameManagerBase::ResetCarToGround(Transform* car, const Vector3& position, float verticalOffset) {
    if (!car) return;
    // Only the heading is kept, so a car lying on its side or roof is set upright facing the same
    // way.
    const float yaw = car->localEulerAngles().y;
    car->SetRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
    RaycastHit hit;
    // Used when the ray finds no ground: the car goes 1 m above its present height, while x and z
    // still come from the requested position.
    float height = car->position().y + 1.0f;
    // The ray is 100 m long from its raised start, so an offset of 5 lets it reach 95 m below the
    // position.
    if (Physics::Raycast(position + Vector3::up() * verticalOffset, Vector3::down(), hit, 100.0f,
                         GameSettings::I()->groundLayers.value, QueryTriggerInteraction::Ignore))
        height = hit.point.y + carGroundOffset;
    car->SetPosition(Vector3(position.x, height, position.z));
    if (auto* rb = car->gameObject()->GetComponent<Rigidbody>()) {
        // Without this the car would carry its old speed and spin into the new place.
        rb->SetVelocity(Vector3::zero());
        rb->SetAngularVelocity(Vector3::zero());
    }
    if (auto* cc = car->gameObject()->GetComponent<CarComponents>())
        if (CarTrailer* t = cc->trailer.get()) t->OnReset();
}

void GameManagerBase::HitchTrailer(Transform* car) {
    if (car && GameSettings::I()->TrailerMode()) CarTrailer::Setup(car->gameObject());
}

WRK_TYPE(GameManagerBase) {}

// The match manager starts once the loading screen of its scene is gone, and pauses when the pause menu asks.
namespace {
// The handlers are registered once, while this constant is initialised; its value has no use. They
// look up the manager when an event arrives, so a new scene needs no new registration, and without
// a manager the event is dropped.
[[maybe_unused]] const bool kAppEvents = [] {
    AppEvents::sceneHandedOver().Add([] {
        if (GameManagerBase* gm = GameManagerBase::Instance()) gm->OnSceneLoaded();
    });
    AppEvents::pauseRequested().Add([](bool paused) {
        if (GameManagerBase* gm = GameManagerBase::Instance()) gm->PauseGame(paused);
    });
    return true;
}();
}  // namespace

int GameManagerBase::OpponentsForDifficulty(int difficulty) {
    const auto& rows = GameSettings::I()->difficulties;
    // Has to come before the clamp, whose upper bound would be -1 for an empty table.
    if (rows.empty()) return 0;
    // With 3 rows, difficulty 7 uses row 2 and difficulty -1 uses row 0.
    const int d = std::clamp(difficulty, 0, static_cast<int>(rows.size()) - 1);
    return rows[static_cast<std::size_t>(d)].opponents;
}
