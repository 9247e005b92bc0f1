#pragma once
// GameManagerBase: the base of every match manager (demolition, race, free drive, test drive). It runs a match
// scene from its creation through spawning, the countdown, play, game over with the rewards, as fixed steps
// that call virtual hooks the modes override:
//
//   creation hook     state = WaitingForCountdown, IsSinglePlayer = true
//   first frame       StartPre (track and start order), StartMid (the mode spawns its cars), StartPost (every
//                     car frozen but for settling, the empty ranking), then the scene's reset height
//   OnSceneLoaded     (the app root, one second after the loading screen went away) starts the countdown on
//                     real time: 1 s of game time, 0.5 s, "3", "2", "1", "GO!" (state Playing, cars get control)
//   Playing           the drivers run the cars; the mode decides the end and calls GameOver(rank)
//   GameOver          pays base reward + round(dealt damage x 15) through Utility::AddMoney, shows the result
//
// The state is process-wide and outlives scenes; exactly one manager lives in a match scene. Nothing here waits
// for a frame to be drawn: a match runs the same with a window and headless. The screens are reached through
// MatchHud (null without a HUD).
#include <optional>
#include <string>
#include <vector>

#include "core/Cars.h"
#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Template.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace engine { class GameObject; class Transform; }
class Kyvo_CarControllerV3;

class GameManagerBase : public engine::Behaviour {
public:
    enum class State { WaitingForCountdown = 0, Countdown = 1, Playing = 2, GameOver = 3, Replay = 4 };

    // One row of the match ranking; the empty row has no car, name "-" and car model "".
    struct Rank {
        engine::Ref<engine::Transform> car;  // the car's root (its CarInfo lives there)
        std::string name = "-";
        std::string carModel;
        Rank() = default;
        Rank(std::string n, std::string model, engine::Transform* c) : car(c), name(std::move(n)), carModel(std::move(model)) {}
    };

    static bool IsSinglePlayer;
    static State state;
    // Tests and the match driver: when set, the opponent choice and the instance generators of the spawning use
    // this seed instead of the clock, so a match repeats exactly. Unset in the game.
    static std::optional<int> fixedSeed;
    // The match driver (bench/match): the player's car is driven by the mode's computer driver instead of the
    // local one, so a whole match runs without input. Off in the game.
    static bool aiDrivesPlayer;
    static constexpr float carGroundOffset = 0.75f;  // metres above the ground hit at which a car is placed

    std::vector<Rank> places;             // row 0 is first place
    float time = 0.0f;                    // match seconds while Playing
    bool inPhotoMode = false;
    std::vector<engine::Ref<engine::Transform>> activeCars;  // still in the match
    std::vector<engine::Ref<engine::Transform>> allCars;     // every car spawned
    std::vector<engine::Ref<engine::Transform>> spawnpoints; // match order; entry 0 is the player's
    float resetHeight = -500.0f;
    std::vector<engine::Ref<engine::Transform>> waypoints;   // demolition AI destinations
    bool uiGO = false;                    // the result screen was shown
    float playerDealtDamage = 0.0f;
    int rewardTotal = 0;
    bool uiP = false;                     // the pause overlay was created

    // The manager of the loaded scenes (searched again once the cached one was destroyed), or none.
    static GameManagerBase* Instance();

    engine::Transform* playerCarTransform() const { return _playerCarTransform.get(); }
    // Also stores the car in UtilityData::playerTransform.
    void SetPlayerCarTransform(engine::Transform* car);

    // ---- virtual operations, in the order of the match rules ------------------------------------------------
    virtual bool IsSinglePlayerOrHost() const { return true; }
    virtual void OnSceneLoaded();
    virtual void ResetCarOnTrack(float /*verticalOffset*/) {}
    virtual int GetTrackId();
    void OnCreate() override;
    virtual void StartPre();
    virtual void StartMid() {}
    virtual void StartPost();
    // The vehicle's wreck reports each wrecked car once (player: the car has the local driver).
    virtual void DestroyedCar(engine::GameObject* /*car*/, bool /*player*/) {}
    virtual void AddActiveCar(engine::Transform* car);
    void OnUpdate() override;
    virtual void OnEscapeButton() {}
    virtual engine::Transform* SpawnPlayer(const engine::Vector3& position, const engine::Quaternion& rotation, int carId);
    virtual engine::Transform* SpawnOpponent(int carId, engine::Template* carTemplate, const engine::Vector3& position,
                                             const engine::Quaternion& rotation);
    virtual void SetupPlayer(engine::Transform* car);
    virtual void SetupOpponent(engine::Transform* car, const Cars::AIRacer& racer);
    virtual void ReplaceActiveCar(engine::Transform* oldCar, engine::Transform* newCar);
    virtual void OnCountdownEnd();
    virtual void AddPlayerDealtDamage(float d) { playerDealtDamage += d; }
    virtual int GetBaseReward(int rank);
    virtual void GameOver(int rank);
    virtual void PauseGame(bool pause);
    virtual void ReplayPlaybackStart() { state = State::Replay; }
    // Modes override; the base raises a not-implemented error (std::logic_error).
    virtual int GetOpponentCount();
    // The computer driver the mode gives the player's car when aiDrivesPlayer is set (none in the base).
    virtual void AddComputerDriver(engine::Transform* /*car*/) {}

    // ---- fixed steps ---------------------------------------------------------------------------------------
    void OnStart() override;  // the opening sequence
    engine::Task Countdown(float timePassed);
    void RemoveActiveCar(engine::Transform* car);
    bool GetSpawnPointPlayer(engine::Vector3& position, engine::Quaternion& rotation) const;
    void EndGame();
    // 1-based row of the player's car, searched from the last row; 0 when no row holds it.
    int GetPlayerRank() const;
    // The catalogue id a car was spawned as (-1 for a car this manager did not spawn).
    int CarIdOf(const engine::Transform* car) const;
    // The display name of a car of this match ("" when unknown).
    std::string CarModelOf(const engine::Transform* car) const;

    static engine::Transform* SpawnCar(engine::Template* carTemplate, const engine::Vector3& position,
                                       const engine::Quaternion& rotation, bool setToGround);
    static engine::Vector3 GetGroundedPos(const engine::Vector3& position);
    static void ResetCarToGround(engine::Transform* car, const engine::Vector3& position, float verticalOffset);
    // In trailer mode (GameSettings::TrailerMode) hitches a trailer to a car the demolition or race manager spawned.
    static void HitchTrailer(engine::Transform* car);

    // Opponent choice: consecutive AI racers from a start drawn after re-seeding the global generator with seed.
    Cars::AIRacer GetOpponent(int i, int seed);
    static int GetAiId(int seed, int index);
    // The seed of this match's opponents: round(real time x 10), or fixedSeed.
    static int MatchSeed();

    // True while the match is paused by PauseGame (single player only stops time).
    bool paused() const { return paused_; }
    bool countdownDone() const { return countdownDone_; }

protected:
    // The opponents of the difficulty table's row for a stored difficulty (clamped to the table; 0 when empty).
    static int OpponentsForDifficulty(int difficulty);
    // The car's controller (none for a car without one).
    static Kyvo_CarControllerV3* ControllerOf(engine::Transform* car);

    engine::Ref<engine::Transform> _playerCarTransform;
    std::vector<std::pair<engine::Ref<engine::Transform>, int>> carIds_;  // car -> catalogue id

private:
    bool paused_ = false;
    bool countdownDone_ = false;
};
