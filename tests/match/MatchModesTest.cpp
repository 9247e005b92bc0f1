// Whole matches in the track scenes, headless, through the game's own road: UtilityData, Utility::LoadLevel, the
// scene loader, the manager's opening, the countdown on real time, play, game over and the rewards.
#include <algorithm>
#include <cmath>

#include "MatchFixture.h"
#include "core/GamePrefabs.h"
#include "core/GameSettings.h"
#include "core/PlayerData.h"
#include "core/Save.h"
#include "core/Tracks.h"
#include "core/Utility.h"
#include "damage/CarHealth.h"
#include "damage/CarTrailer.h"
#include "core/UtilityData.h"
#include "match/AIDemolition.h"
#include "match/CompetitorRace.h"
#include "match/GameManagerDemolition.h"
#include "match/GameManagerFreedrive.h"
#include "match/GameManagerRacing.h"
#include "match/PlayerBase.h"
#include "match/PlayerCameraManager.h"
#include "platform/engine/GameObject.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "core/Cars.h"

using namespace engine;
using State = GameManagerBase::State;

namespace {

class MatchModesTest : public matchtest::RulesFixture {
protected:
    void TearDown() override {
        GameManagerBase::aiDrivesPlayer = false;
        RulesFixture::TearDown();
    }
    // Loads a track scene as a menu would and steps until its manager has spawned the cars.
    GameManagerBase* Load(UtilityData::SceneMode mode, int track, int difficulty = 0) {
        UtilityData::sceneMode = mode;
        const bool race = mode == UtilityData::SceneMode::Racing;
        if (race) {
            UtilityData::raceTrack = track;
            UtilityData::difficultyRace = difficulty;
        } else {
            UtilityData::demoTrack = track;
            UtilityData::difficultyDemo = difficulty;
        }
        std::string scene;
        if (mode == UtilityData::SceneMode::FreeDrive) scene = Tracks::I()->mapsFreedrive[static_cast<std::size_t>(track)].sceneName;
        else scene = Tracks::I()->GetTrack(race ? Tracks::ModeRace : Tracks::ModeDemolition, track)->sceneName;
        Utility::LoadLevel(scene, UtilityData::MatchType::Default, false);
        const bool spawned = StepUntil([] {
            GameManagerBase* gm = GameManagerBase::Instance();
            return gm && gm->playerCarTransform() != nullptr;
        });
        EXPECT_TRUE(spawned) << "no player car in " << scene;
        return GameManagerBase::Instance();
    }
    static Kyvo_CarControllerV3* Controller(Transform* car) {
        return car ? car->gameObject()->GetComponent<Kyvo_CarControllerV3>() : nullptr;
    }
    static CarHealth* Health(Transform* car) { return car ? car->gameObject()->GetComponent<CarHealth>() : nullptr; }
    // Stands a computer car 3 m before the arena's wall (or whatever stands first) on the +x side, seen from the
    // middle above the rise of the arena's bowl towards the wall, facing it; with a trailer hitched, the trailer
    // goes behind it. The car is left held still: frozen in place, its driver off.
    void StandBeforeTheWall(Transform* car, CarTrailer* trailer, Vector3& wall) {
        auto* ai = car->gameObject()->GetComponent<AIDemolition>();
        ASSERT_NE(ai, nullptr);
        auto* rb = car->gameObject()->GetComponent<Rigidbody>();
        const float ground = GroundBelow(Vector3(0, 0, 0), 5.0f);
        ASSERT_FALSE(std::isnan(ground));
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Vector3(0, ground + 2.5f, 0), Vector3(1, 0, 0), hit, 500.0f,
                                     Physics::AllLayers, QueryTriggerInteraction::Ignore));
        wall = hit.point;
        Vector3 at = wall - Vector3(3.0f, 0, 0);
        at.y = GroundBelow(at, 3.0f) + 0.3f;
        ASSERT_FALSE(std::isnan(at.y));
        car->SetPositionAndRotation(at, Quaternion::LookRotation(Vector3(1, 0, 0)));
        rb->SetVelocity(Vector3::zero());
        rb->SetAngularVelocity(Vector3::zero());
        if (trailer) trailer->OnReset();
        ai->SetEnabled(false);
        Kyvo_CarControllerV3* ctl = Controller(car);
        ctl->gasInput = ctl->brakeInput = ctl->steerInput = 0.0f;
        StepFrames(30);
        rb->SetConstraints(kFreezeAll);
        rb->SetVelocity(Vector3::zero());
        rb->SetAngularVelocity(Vector3::zero());
    }
};

TEST_F(MatchModesTest, TheStatesFollowTheCountdownOnRealTimeAndCarsGetControlAtGo) {
    GameManagerBase* gm = Load(UtilityData::SceneMode::Demolition, 0);
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(GameManagerBase::state, State::WaitingForCountdown);
    // Opening: opponents of the easy row plus the player, frozen but for settling, one empty row each.
    const int opponents = GameSettings::I()->difficulties[0].opponents;
    ASSERT_EQ(static_cast<int>(gm->activeCars.size()), opponents + 1);
    EXPECT_EQ(gm->places.size(), gm->activeCars.size());
    for (auto& car : gm->activeCars) {
        EXPECT_EQ(car->gameObject()->GetComponent<Rigidbody>()->constraints(), 42);
        EXPECT_FALSE(Controller(car.get())->canControl) << "frozen until GO!";
        EXPECT_FALSE(Health(car.get())->invincible) << "in demolition every car can be wrecked";
    }
    EXPECT_EQ(hud_.carsLeft, "Cars: " + std::to_string(opponents + 1));

    // The app root hands the scene over one second after the loading screen went; then 1 s game time + 0.5 s
    // + "3", "2", "1" of one real second each, and "GO!".
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == State::Countdown; }, 5.0));
    const float start = Time::unscaledTime();
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == State::Playing; }, 10.0));
    EXPECT_NEAR(Time::unscaledTime() - start, 4.5f, 0.05f);
    EXPECT_EQ(hud_.countdownTexts, (std::vector<std::string>{"3", "2", "1", "GO!"}));
    for (auto& car : gm->activeCars) {
        EXPECT_TRUE(Controller(car.get())->canControl);
        EXPECT_EQ(car->gameObject()->GetComponent<Rigidbody>()->constraints(), 0);
    }
    ASSERT_TRUE(StepUntil([gm] { return gm->countdownDone(); }, 2.0));
    EXPECT_TRUE(hud_.pauseButtonInteractable);
    const float t0 = gm->time;
    StepFrames(60);
    EXPECT_NEAR(gm->time - t0, 1.0f, 0.02f) << "match time runs while Playing";
}

TEST_F(MatchModesTest, PauseStopsTimeInSinglePlayerAndAPauseRightAfterGoHolds) {
    GameManagerBase* gm = Load(UtilityData::SceneMode::Demolition, 1);
    ASSERT_NE(gm, nullptr);
    // Pausing before play only makes the overlay.
    gm->PauseGame(true);
    EXPECT_EQ(hud_.pauseCreated, 1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == State::Playing; }, 10.0));
    // Escape in the half second after "GO!": the countdown's last step must not undo it.
    ScriptedInput input;
    input.PressKey(KeyCode::Escape);
    StepFrames(2);
    input.ReleaseKey(KeyCode::Escape);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(hud_.pauseShown);
    StepFrames(60);  // a real second later the countdown is over
    EXPECT_TRUE(gm->countdownDone());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f) << "the pause holds";
    const float t = gm->time;
    StepFrames(30);
    EXPECT_FLOAT_EQ(gm->time, t);
    gm->PauseGame(false);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(hud_.pauseShown);
    EXPECT_EQ(hud_.pauseCreated, 1) << "the overlay is made once";
}

TEST_F(MatchModesTest, OpponentsWreckedOneByOneLeaveThePlayerFirstAndPayBasePlusDamage) {
    Save::Write("Money", 1000);
    GameManagerBase* gm = Load(UtilityData::SceneMode::Demolition, 2);
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == State::Playing; }, 10.0));
    Transform* player = gm->playerCarTransform();
    std::vector<Transform*> others;
    for (auto& c : gm->activeCars)
        if (c.get() != player) others.push_back(c.get());
    const int total = static_cast<int>(gm->activeCars.size());
    gm->AddPlayerDealtDamage(2.5f);  // 2.5 x 15 = 37.5, rounded to the even 38
    for (std::size_t k = 0; k < others.size(); ++k) {
        Controller(others[k])->Destroy();  // the wreck reports to the manager
        StepFrames(2);
        EXPECT_EQ(gm->places[static_cast<std::size_t>(total - 1 - static_cast<int>(k))].car.get(), others[k])
            << "the first wreck takes the last row";
    }
    EXPECT_EQ(GameManagerBase::state, State::GameOver);
    EXPECT_EQ(gm->GetPlayerRank(), 1);
    EXPECT_EQ(gm->places[0].car.get(), player);
    const int base = GameSettings::I()->GetRewardDemo(1);
    EXPECT_EQ(gm->rewardTotal, base + 38);
    EXPECT_EQ(Utility::GetCurrentMoney(), 1000 + base + 38);
    EXPECT_EQ(hud_.gameOverRank, 1);
    ASSERT_EQ(static_cast<int>(hud_.rows.size()), total);
    EXPECT_EQ(hud_.rows[0].status, "Running");
    EXPECT_TRUE(hud_.rows[0].isPlayer);
    EXPECT_EQ(hud_.rows[1].status, "Wrecked");
    // A second end (another report after game over) pays nothing more.
    gm->GameOver(1);
    EXPECT_EQ(Utility::GetCurrentMoney(), 1000 + base + 38);
}

TEST_F(MatchModesTest, APlayerWreckedFirstEndsTheMatchWithHisPlaceAndTheOthersFightOn) {
    Save::Write("Money", 0);
    GameManagerBase* gm = Load(UtilityData::SceneMode::Demolition, 0);
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == State::Playing; }, 10.0));
    const int total = static_cast<int>(gm->activeCars.size());
    Controller(gm->playerCarTransform())->Destroy();
    StepFrames(2);
    EXPECT_EQ(GameManagerBase::state, State::GameOver);
    EXPECT_EQ(gm->GetPlayerRank(), total) << "the first wreck is last";
    EXPECT_EQ(hud_.gameOverRank, total);
    EXPECT_EQ(Utility::GetCurrentMoney(), GameSettings::I()->GetRewardDemo(total));
    EXPECT_EQ(hud_.messages.back(), "You have been destroyed!");
    // The next wreck fills the row above and updates the open result screen.
    Transform* next = gm->activeCars[0].get();
    Controller(next)->Destroy();
    StepFrames(2);
    EXPECT_EQ(gm->places[static_cast<std::size_t>(total - 2)].car.get(), next);
    EXPECT_EQ(hud_.rows[static_cast<std::size_t>(total - 2)].status, "Wrecked");
}

TEST_F(MatchModesTest, FreeDriveSpawnsADrivableInvincibleCarAtOnceAndPaysCoins) {
    Save::Write("Money", 100);
    const State before = GameManagerBase::state;
    GameManagerBase* gm = Load(UtilityData::SceneMode::FreeDrive, 0);
    ASSERT_NE(gm, nullptr);
    auto* fd = dynamic_cast<GameManagerFreedrive*>(gm);
    ASSERT_NE(fd, nullptr);
    EXPECT_EQ(GameManagerBase::state, before) << "free drive keeps the last match state";
    EXPECT_TRUE(gm->activeCars.empty());
    Transform* car = gm->playerCarTransform();
    EXPECT_EQ(car->gameObject()->GetComponent<Rigidbody>()->constraints(), 0);
    EXPECT_TRUE(Controller(car)->canControl);
    ASSERT_NE(Health(car), nullptr);
    EXPECT_TRUE(Health(car)->invincible);
    // Health may run out, the car is not wrecked.
    Health(car)->ChangeHealth(-CarHealth::maxHealth, false);
    EXPECT_TRUE(Health(car)->alive);
    EXPECT_FALSE(Controller(car)->destroyed);
    ASSERT_NE(car->gameObject()->GetComponent<PlayerLocal>(), nullptr);
    // Full throttle from the keyboard: the car moves off without a countdown.
    ScriptedInput input;
    input.PressKey(KeyCode::W);
    const Vector3 start = car->position();
    StepFrames(300);
    EXPECT_GT(Vector3::Distance(car->position(), start), 5.0f);
    fd->CollectedCoin(500);
    EXPECT_EQ(Utility::GetCurrentMoney(), 600);
    EXPECT_EQ(hud_.coins, 500);
    // Escape opens the menu and pauses; the next one continues.
    hud_.menuOpen = false;
    input.PressKey(KeyCode::Escape);
    StepFrames(1);
    input.ReleaseKey(KeyCode::Escape);
    StepFrames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    input.PressKey(KeyCode::Escape);
    StepFrames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(MatchModesTest, ARaceSpawnsInvincibleCompetitorsOnTheGridAndOrdersThemByProgress) {
    UtilityData::laps = 1;
    GameManagerBase* gm = Load(UtilityData::SceneMode::Racing, 0, 1);
    auto* rm = dynamic_cast<GameManagerRacing*>(gm);
    ASSERT_NE(rm, nullptr);
    EXPECT_EQ(rm->raceCars.size(), gm->activeCars.size());
    ASSERT_TRUE(rm->playerRaceCar);
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == State::Playing; }, 10.0));
    for (auto& c : rm->raceCars) {
        EXPECT_EQ(c->state, CompetitorBase::State::Racing);
        EXPECT_TRUE(Health(c->transform())->invincible) << "race cars never wreck";
    }
    StepFrames(300);
    // The competitors move on after the manager sorted them in a frame: sort on this frame's progress.
    rm->CalculateRacePositions();
    // Positions are a permutation of 1..n in the sorted order.
    for (std::size_t k = 0; k < rm->raceCars.size(); ++k) EXPECT_EQ(rm->raceCars[k]->position, static_cast<int>(k) + 1);
    for (std::size_t k = 1; k < rm->raceCars.size(); ++k)
        EXPECT_LE(rm->raceCars[k - 1]->CompareTo(*rm->raceCars[k]), 0);
}

TEST_F(MatchModesTest, TestDriveLinesTheCarsUpToTheRightWithTestTyresAndTheLastEngineAndGuardsOnlyTheLast) {
    Cars* cars = Cars::I();
    ASSERT_GE(cars->Count(), 3);
    auto* spawn = GameObject::Create("TestSpawn");
    spawn->transform()->SetPosition(Vector3(10, 0, -4));
    spawn->transform()->SetEulerAngles(Vector3(0, 90, 0));
    auto* go = GameObject::Create("TestDrive");
    auto* td = go->AddComponent<GameManagerTestDrive>();
    td->spawnpoint = spawn->transform();
    // Cars whose first and last engines differ in their exhaust come first: the fitted engine shows in it.
    const auto& engines = CarCustomization::I()->engines;
    auto exhaustOf = [&](int e) { return engines[static_cast<std::size_t>(e)].exhaust; };
    std::vector<int> ids, others;
    for (auto& pc : cars->playerCars) {
        const CarData& d = *pc.Data();
        const bool tells = d.engineOptions.size() > 1 &&
                           exhaustOf(d.engineOptions.front().engineIndex) != exhaustOf(d.engineOptions.back().engineIndex);
        (tells ? ids : others).push_back(d.saveID);
    }
    ASSERT_FALSE(ids.empty()) << "no car whose engines tell apart";
    ids.insert(ids.end(), others.begin(), others.end());
    td->cars.assign(ids.begin(), ids.begin() + 3);
    StepFrames(1);
    std::vector<Transform*> spawned;
    for (auto* c : Object::FindObjectsOfType<Kyvo_CarControllerV3>()) spawned.push_back(c->transform());
    ASSERT_EQ(spawned.size(), 3u);
    const Vector3 right = spawn->transform()->right();
    std::vector<float> offsets;
    offsets.reserve(spawned.size());
    for (Transform* car : spawned) offsets.push_back(Vector3::Dot(car->position() - spawn->transform()->position(), right));
    std::sort(offsets.begin(), offsets.end());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(offsets[static_cast<std::size_t>(k)], 3.0f * k, 0.05f);
    Transform* last = nullptr;
    for (Transform* car : spawned)
        if (Vector3::Dot(car->position() - spawn->transform()->position(), right) > 5.0f) last = car;
    ASSERT_NE(last, nullptr);
    for (Transform* car : spawned) {
        EXPECT_EQ(Health(car)->invincible, car == last) << "only the last car is guarded";
        EXPECT_NE(car->gameObject()->GetComponent<PlayerLocal>(), nullptr) << "every car follows the local input";
        EXPECT_TRUE(Controller(car)->canControl);
        EXPECT_EQ(car->gameObject()->name(), PlayerData::PlayerName());
        auto* info = car->gameObject()->GetComponent<CarInfo>();
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->data, nullptr);
        EXPECT_EQ(info->tyreIndex, 2);
        EXPECT_EQ(info->currentEngineExhaustType, exhaustOf(info->data->engineOptions.back().engineIndex))
            << "the car's last engine is fitted";
    }
}

TEST_F(MatchModesTest, TheDemolitionAIBacksAwayFromAWallAndWithNoCarLeftToChaseReDecidesEveryFrame) {
    GameManagerBase* gm = Load(UtilityData::SceneMode::Demolition, 0);
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == State::Playing; }, 10.0));
    Transform* player = gm->playerCarTransform();
    Transform* car = nullptr;
    for (auto& c : gm->activeCars)
        if (c.get() != player) car = c.get();
    ASSERT_NE(car, nullptr);
    auto* ai = car->gameObject()->GetComponent<AIDemolition>();
    ASSERT_NE(ai, nullptr);
    auto* rb = car->gameObject()->GetComponent<Rigidbody>();
    Vector3 wall;
    ASSERT_NO_FATAL_FAILURE(StandBeforeTheWall(car, nullptr, wall));
    Kyvo_CarControllerV3* ctl = Controller(car);
    ai->SetEnabled(true);
    ai->actionTimer = ai->actionTimerNew;
    StepFrames(1);
    ASSERT_EQ(ai->state, AIDemolition::State::Reversing) << "standing before the wall, it backs away";
    EXPECT_GE(ai->actionTimerNew, 2.0f);
    EXPECT_LE(ai->actionTimerNew, 3.0f);
    rb->SetConstraints(0);
    // Brake held, no gas, wheels straight, for the whole action; standing, the brake engages reverse.
    bool reverseGear = false;
    for (float last = -1.0f; ai->actionTimer > last;) {
        last = ai->actionTimer;
        EXPECT_EQ(ai->state, AIDemolition::State::Reversing);
        StepFrames(1);
        if (ai->actionTimer <= last) break;  // the next decision
        EXPECT_FLOAT_EQ(ctl->brakeInput, 1.0f);
        EXPECT_FLOAT_EQ(ctl->gasInput, 0.0f);
        EXPECT_FLOAT_EQ(ctl->steerInput, 0.0f);
        reverseGear = reverseGear || ctl->direction == -1;
    }
    EXPECT_TRUE(reverseGear) << "the car backs away";

    // A target wrecked in the middle of a chase is dropped in the same frame: the driver decides again and, when
    // it chases, chases a car still running.
    ASSERT_GE(gm->activeCars.size(), 3u);
    Transform* victim = nullptr;
    for (auto& c : gm->activeCars)
        if (c.get() != car && c.get() != player) victim = c.get();
    ASSERT_NE(victim, nullptr);
    ai->state = AIDemolition::State::Chase;
    ai->target = victim;
    ai->targetRigidbody = victim->gameObject()->GetComponent<Rigidbody>();
    ai->actionTimer = 0.5f;
    ai->actionTimerNew = 100.0f;
    Controller(victim)->Destroy();
    StepFrames(1);
    EXPECT_LT(ai->actionTimer, 0.1f) << "decided again";
    if (ai->state == AIDemolition::State::Chase) {
        EXPECT_NE(ai->target.get(), victim);
        EXPECT_TRUE(std::any_of(gm->activeCars.begin(), gm->activeCars.end(),
                                [&](const Ref<Transform>& c) { return c.get() == ai->target.get(); }));
    }

    // Every other car wrecked: a chase finds no target and the driver decides again at once, every frame.
    for (auto& c : std::vector<Ref<Transform>>(gm->activeCars.begin(), gm->activeCars.end()))
        if (c.get() != car) Controller(c.get())->Destroy();
    StepFrames(2);
    EXPECT_EQ(GameManagerBase::state, State::GameOver);
    // A chase without a target is decided again in the frame it notices, and no target is ever found.
    for (int f = 0; f < 40; ++f) {
        ai->state = AIDemolition::State::Chase;
        ai->target = nullptr;
        ai->actionTimer = 5.0f;
        ai->actionTimerNew = 100.0f;
        StepFrames(1);
        EXPECT_LT(ai->actionTimer, 0.1f) << "decided again";
        EXPECT_FALSE(ai->target) << "no car to chase";
    }
}

// With a trailer hitched the demolition driver backs away from a wall as without: it shifts into reverse and the
// car with its trailer moves away from the wall.
TEST_F(MatchModesTest, WithATrailerHitchedTheDemolitionAIStillBacksAwayFromAWall) {
    GameManagerBase* gm = Load(UtilityData::SceneMode::Demolition, 0);
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == State::Playing; }, 10.0));
    Transform* car = nullptr;
    for (auto& c : gm->activeCars)
        if (c.get() != gm->playerCarTransform()) car = c.get();
    ASSERT_NE(car, nullptr);
    CarTrailer* trailer = CarTrailer::Setup(car->gameObject());
    ASSERT_NE(trailer, nullptr);
    Vector3 wall;
    ASSERT_NO_FATAL_FAILURE(StandBeforeTheWall(car, trailer, wall));
    auto* ai = car->gameObject()->GetComponent<AIDemolition>();
    auto* rb = car->gameObject()->GetComponent<Rigidbody>();
    ai->SetEnabled(true);
    ai->actionTimer = ai->actionTimerNew;
    StepFrames(1);
    ASSERT_EQ(ai->state, AIDemolition::State::Reversing);
    rb->SetConstraints(0);
    const float before = wall.x - car->position().x;
    bool reverseGear = false;
    for (int f = 0; f < 110; ++f) {  // within the action's 2 to 3 s
        ASSERT_EQ(ai->state, AIDemolition::State::Reversing);
        StepFrames(1);
        reverseGear = reverseGear || Controller(car)->direction == -1;
    }
    EXPECT_TRUE(reverseGear) << "the car shifts into reverse with its trailer";
    EXPECT_GT(wall.x - car->position().x, before + 0.5f) << "and backs away from the wall";
}

}  // namespace
