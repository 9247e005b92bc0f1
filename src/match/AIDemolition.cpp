/*
 * Drives a computer car in a demolition match as a small state machine: each frame the current
 * state is turned into steering, gas and brake, and a timer or the loss of a goal picks the next
 * state. The action timer stands still until the countdown is over. Waypoints and targets both
 * come from the game manager looked up in OnStart; without it the car finds neither and keeps
 * choosing again.
 */
#include "match/AIDemolition.h"

#include <algorithm>

#include "match/GameManagerDemolition.h"
#include "match/MatchProfile.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/physics/Physics.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

void AIDemolition::OnStart() {
    AIBase::OnStart();
    game = GameManagerDemolition::I();
    // Each car gives up a little gas (down to 0.8 from 1) and steering (down to 0.9), so the field
    // does not drive in step.
    maxGas -= Random::Range(0.0f, 0.2f);
    maxSteer -= Random::Range(0.0f, 0.1f);
}

void AIDemolition::OnUpdate() {
    AIBase::OnUpdate();
    match::PhaseTimer timer(match::Phase::Drivers);
    const auto s = GameManagerBase::state;
    if (s == GameManagerBase::State::WaitingForCountdown || s == GameManagerBase::State::Countdown) return;
    inputBoost = 1.0f;
    actionTimer += Time::deltaTime();
    // Both timers start at 0, so the first frame after the countdown already chooses an action.
    // Chosen here, before the switch, the new state acts in this same frame; chosen inside the
    // switch, it acts in the next.
    if (actionTimerNew <= actionTimer) ChooseNextAction();
    inputGas = 0.0f;
    inputBrake = 0.0f;
    switch (state) {
        case State::Idle:
            if (wp && Vector3::Distance(transform()->position(), wp->position()) >= minDistanceToWP) {
                SteerTowards(wp->position());
                inputGas = maxGas * 0.7f;
            } else {
                ChooseNextAction();
            }
            break;
        case State::Chase:
            // A target wrecked since it was picked is no target: the wreck stands still and chasing it would
            // push a dead car round the arena until the action ends.
            if (target && !TargetRunning()) {
                target = nullptr;
                targetRigidbody = nullptr;
            }
            if (target) {
                const Vector3 v = targetRigidbody ? targetRigidbody->velocity() : Vector3::zero();
                const float dist = Vector3::Distance(transform()->position(), target->position());
                // Leads the target by one second per 100 units of distance, at most 2 s: at 50
                // units and a target speed of 20 it aims 10 units ahead.
                SteerTowards(target->position() + v * Mathf::Min(dist / 100.0f, 2.0f));
                inputGas = maxGas;
            } else {
                ChooseNextAction();
            }
            break;
        case State::Reversing:
            inputSteer = 0.0f;
            inputGas = 0.0f;
            inputBrake = 1.0f;
            break;
    }
}

void AIDemolition::ChooseNextAction() {
    actionTimer = 0.0f;
    auto* rb = gameObject()->GetComponent<Rigidbody>();
    // Only a car that hardly moves looks for an obstacle, so a fast approach to a rival is not
    // broken off.
    if (!rb || rb->velocity().magnitude() <= 1.0f) {
        const Vector3 origin = transform()->position() + transform()->up() * 0.75f;
        for (const RaycastHit& hit : Physics::RaycastAll(origin, transform()->forward(), 5.0f, Physics::AllLayers,
                                                         QueryTriggerInteraction::Ignore)) {
            Transform* t = hit.transform();
            // The ray can start inside the car's own colliders, so all hits are walked and those
            // under its own root skipped.
            if (t && t->root() != transform()->root()) {
                state = State::Reversing;
                actionTimerNew = Random::Range(2.0f, 3.0f);
                return;
            }
        }
    }
    state = Random::Range(0, 2) == 0 ? State::Idle : State::Chase;
    if (state == State::Chase) {
        GetTarget();
        actionTimerNew = Random::Range(actionTimerMinMax.x, actionTimerMinMax.y);
    } else {
        const GameManagerDemolition* g = game.get();
        if (g && !g->waypoints.empty())
            wp = g->waypoints[static_cast<std::size_t>(Random::Range(0, static_cast<int>(g->waypoints.size())))];
        else
            wp = nullptr;
        // Roaming lasts half as long as a chase: 0.5 to 1.5 s with the default range.
        actionTimerNew = Random::Range(actionTimerMinMax.x, actionTimerMinMax.y) * 0.5f;
    }
}

void AIDemolition::GetTarget() {
    target = nullptr;
    targetRigidbody = nullptr;
    const GameManagerDemolition* g = game.get();
    if (!g) return;
    std::vector<Transform*> others;
    for (const auto& c : g->activeCars)
        if (c && c.get() != transform()) others.push_back(c.get());
    if (others.empty()) return;
    target = others[static_cast<std::size_t>(Random::Range(0, static_cast<int>(others.size())))];
    targetRigidbody = target->gameObject()->GetComponent<Rigidbody>();
}

bool AIDemolition::TargetRunning() const {
    const GameManagerDemolition* g = game.get();
    if (!g || !target) return false;
    return std::any_of(g->activeCars.begin(), g->activeCars.end(),
                       [&](const Ref<Transform>& c) { return c.get() == target.get(); });
}

void AIDemolition::SteerTowards(const Vector3& point) {
    const Vector3 flat(point.x, transform()->position().y, point.z);
    const Vector3 local = transform()->InverseTransformPoint(flat);
    const float dist = Vector3::Distance(transform()->position(), flat);
    if (dist < 1e-3f) return;
    // The sideways share of the distance sets the steering: a point 10 units away and 2.5 to the
    // right gives 2.5 / 5 = 0.5 at maxSteer 1. From half the distance sideways, 30 degrees off the
    // nose, the steering is full.
    float steer = maxSteer * local.x / (0.5f * dist);
    if (car && car->direction < 0) steer = -steer;
    inputSteer = Mathf::Clamp(steer, -1.0f, 1.0f);
}

WRK_TYPE_BASE(AIDemolition, AIBase) {}
