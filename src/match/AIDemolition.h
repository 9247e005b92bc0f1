#pragma once
// AIDemolition: the demolition driver. It alternates at random between roaming to an arena waypoint and chasing
// a random other car (aiming where the target will be), and reverses away for 2 to 3 s when it stands against
// something.
#include "match/AIBase.h"
#include "platform/math/Vector2.h"

namespace engine { class Rigidbody; class Transform; }
class GameManagerDemolition;

class AIDemolition : public AIBase {
public:
    enum class State { Idle = 0, Chase = 1, Reversing = 2 };
    State state = State::Idle;
    float maxSteer = 1.0f, maxGas = 1.0f;
    static constexpr float minDistanceToWP = 5.0f;
    engine::Vector2 actionTimerMinMax{1.0f, 3.0f};
    float actionTimer = 0.0f, actionTimerNew = 0.0f;
    engine::Ref<GameManagerDemolition> game;
    engine::Ref<engine::Transform> wp, target;
    engine::Ref<engine::Rigidbody> targetRigidbody;

    void OnStart() override;
    void OnUpdate() override;
    void ChooseNextAction();
    void GetTarget();

private:
    bool TargetRunning() const;  // the target is still among the match's running cars
    void SteerTowards(const engine::Vector3& point);
};
