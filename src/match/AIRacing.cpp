/*
 * Turns a race car's place on the route into driving inputs in two rhythms. The physics step works
 * out the look-ahead point, target speed, throttle, brake and steering; the frame step smooths the
 * steering and hands the values to the base class's input fields. Within the physics step the
 * order matters: the sensors and the stuck check run before the inputs that use their results.
 * Every one to two seconds the skill is worked out anew, and it sets the pedal sensitivities and
 * the boost values. Without a track, a competitor or a controller the physics step computes
 * nothing.
 */
#include "match/AIRacing.h"

#include <cmath>

#include "core/GameSettings.h"
#include "core/UtilityData.h"
#include "match/CompetitorRace.h"
#include "match/GameManagerRacing.h"
#include "match/MatchProfile.h"
#include "match/RaceTrack.h"
#include "match/Track.h"
#include "match/TrackLoader.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/physics/Physics.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

namespace {
// The pair holds the value at skill 0 in x and at skill 1 in y.
float LerpPair(const Vector2& range, float t) { return Mathf::Lerp(range.x, range.y, t); }
}  // namespace

void AIRacing::OnCreate() {
    AIBase::OnCreate();
    if (TrackLoader* loader = TrackLoader::I())
        if (Track* t = loader->currentTrack.get())
            if (t->pathContainer) track = t->pathContainer->gameObject()->GetComponent<RaceTrack>();
    rigid = gameObject()->GetComponent<Rigidbody>();
}

void AIRacing::OnStart() {
    AIBase::OnStart();
    c = gameObject()->GetComponent<CompetitorRace>();
    layers = GameSettings::I()->avoidanceLayers.value;
    skillBase = 0.2f + 0.1f * static_cast<float>(UtilityData::difficultyRace);
    wanderRate = Random::Range(0.01f, 0.12f);
    randomValue = Random::value() * 100.0f;
    // Real time here is the player loop's unscaled time, so headless matches repeat.
    switchToDynamicOffset = Time::unscaledTime() + 7.0f + Random::value() * 3.0f;
    if (track && c) {
        LookAhead();
        // A route point to the left means that the car stands right of the line, so it aims 3
        // units to the right of the route, otherwise 3 to the left. Cars thus keep their side
        // after the start instead of converging, until the wander takes over.
        targetOffset = transform()->InverseTransformPoint(followTargetPosition).x < 0.0f ? 3.0f : -3.0f;
    }
}

void AIRacing::OnUpdate() {
    AIBase::OnUpdate();
    match::PhaseTimer timer(match::Phase::Drivers);
    if (Time::time() > lastSkillRefresh + 1.0f) {
        // The random part puts the stamp up to a second into the future, which spreads the
        // refreshes of several cars over different frames.
        lastSkillRefresh = Time::time() + Random::value();
        UpdateSkill();
    }
    SendInputValues();
    // Pushed forward in each waiting frame, so the first boost can come no sooner than 3 to 5 s
    // after the wait ends.
    if (c && c->state == CompetitorBase::State::Waiting) lastBoostTime = Time::time() + Random::Range(3.0f, 5.0f);
}

void AIRacing::UpdateSkill() {
    const CompetitorRace* me = c.get();
    const GameManagerRacing* gm = GameManagerRacing::I();
    const CompetitorRace* player = gm ? gm->playerRaceCar.get() : nullptr;
    const float progress = me ? me->raceProgress : 0.0f;
    // The rubber band works only between progress 10 and 90; near the start and the end the offset
    // is fixed, whatever the gap to the player.
    if (progress < 10.0f) {
        skillOffset = 0.4f;
    } else if (progress > 90.0f) {
        skillOffset = 0.2f;
    } else {
        const float gap = (me && player) ? me->totalDistance - player->totalDistance : 0.0f;
        // Maps the gap to 0.5 (50 or more behind the player) up to 1 (50 or more ahead). A car 25
        // behind gets (25 / 100 + 1) * 0.5 = 0.625; a level car, or a race without a player car,
        // gets 0.75.
        d = ((Mathf::Clamp(gap, -50.0f, 50.0f) + 50.0f) / 100.0f + 1.0f) * 0.5f;
        skillOffset = GameSettings::I()->rbCurve.Evaluate(d);
    }
    skillCurrent = Mathf::Clamp(skillBase + skillOffset, 0.0f, 1.0f);
    throttleSensitivity = LerpPair(GameSettings::sensAcc, skillCurrent);
    brakeSensitivity = LerpPair(GameSettings::sensBrake, skillCurrent);
    boostCooldown = LerpPair(GameSettings::boostCooldown, skillCurrent);
    boostDuration = LerpPair(GameSettings::boostDuration, skillCurrent);
    boostProbability = LerpPair(GameSettings::boostProbability, skillCurrent);
}

void AIRacing::SendInputValues() {
    const auto s = GameManagerBase::state;
    // The physics step goes on computing inputs during the countdown, so they are cleared here in
    // each frame before they are passed on.
    if (s == GameManagerBase::State::WaitingForCountdown || s == GameManagerBase::State::Countdown) {
        boostInput = 0;
        avoidanceSteer = throttleInput = steerInput = 0.0f;
    }
    inputGas = throttleInput;
    inputBrake = brakeInput;
    // Steering moves by at most 3 per second, so a swing from -1 to 1 takes two thirds of a second
    // and a sensor that flickers does not jerk the wheel.
    inputSteer = Mathf::MoveTowards(lastInputSteer, steerInput + avoidanceSteer, 3.0f * Time::deltaTime());
    lastInputSteer = inputSteer;
    inputBoost = boostInput > 0 ? 2.5f : 1.0f;
}

// Callers must have checked the track and the competitor. The speed is the one stored by the
// previous physics step; at 100 the point lies 25 ahead, if the track's limits allow it, and a
// negative speed gives the minimum.
void AIRacing::LookAhead() {
    RaceTrack* r = track.get();
    const float ahead = c->lapDistance + r->startLineDistance +
                        Mathf::Clamp(currentSpeed * 0.25f, r->minTargetDistance, r->maxTargetDistance);
    followTargetPosition = r->GetRoutePointPosition(ahead);
    followTargetRotation = Quaternion::LookRotation(r->GetRoutePointDirection(ahead));
}

void AIRacing::OnFixedUpdate() {
    PlayerBase::OnFixedUpdate();
    match::PhaseTimer timer(match::Phase::Drivers);
    RaceTrack* r = track.get();
    Kyvo_CarControllerV3* ctl = car.get();
    if (!r || !c || !ctl || r->points.size() < 2) return;
    const float dt = Time::deltaTime();

    // 2. the look-ahead point and the node whose segment it lies on (the distance wrapped into the lap)
    LookAhead();
    const float L = r->trackLength;
    float ahead = c->lapDistance + r->startLineDistance +
                  Mathf::Clamp(currentSpeed * 0.25f, r->minTargetDistance, r->maxTargetDistance);
    if (L > 0.0f) ahead = Mathf::Repeat(ahead, L);
    const int node = r->GetNodeIndexAtDistance(ahead);
    // 3. wander
    if (dynamicOffset) targetOffset = (2.0f * Mathf::PerlinNoise(Time::time() * wanderRate, randomValue) - 1.0f) * 8.0f;
    else if (Time::unscaledTime() > switchToDynamicOffset) dynamicOffset = true;
    // 4.
    targetOffsetPosition = followTargetPosition + (followTargetRotation * Vector3::right()) * targetOffset;
    // 5. speed
    const RaceTrackNode* n = r->NodeAt(node);
    const float base = (n ? n->targetSpeed : r->minAiSpeed) * speedModifier;
    const float turn = rigid ? rigid->angularVelocity().magnitude() : 0.0f;
    // An angular velocity of 2 rad/s gives 2 * 15 = 30, halfway between 10 and 50, so caution is
    // 0.5 and the target speed falls to 0.55 of the base with the default factor of 0.1.
    const float caution = Mathf::InverseLerp(minCautiousAngle, maxCautiousAngle, turn * cautiousAngularVelocity);
    // The controller's speed is unsigned; backwards (reverse gear) counts as negative.
    currentSpeed = ctl->direction < 0 ? -ctl->speed : ctl->speed;
    targetSpeed = Mathf::Lerp(base, base * cautiousSpeedFactor, caution);
    // 6. boost
    if (targetSpeed > 1.25f * currentSpeed && caution < 0.25f && currentSpeed > 50.0f) {
        if (c->IsRacerActive() && Time::time() > lastBoostTime) {
            // The cooldown starts before the draw, so a failed draw also waits it out; otherwise a
            // draw in every physics step would soon succeed whatever the probability.
            lastBoostTime = Time::time() + boostCooldown + Random::value();
            if (Random::value() < boostProbability) boostInput = 1;
        }
    } else if (boostInput == 1) {
        boostResetTimer += dt;
        if (boostResetTimer > boostDuration) {
            boostResetTimer = 0.0f;
            boostInput = 0;
        }
    }
    // 7. after the finish it cruises
    if (c->state == CompetitorBase::State::Finished) targetSpeed = 60.0f + randomValue * 0.1f;
    // 8.
    Awareness();
    Recovery();
    // 9. steering at the target point
    const Vector3 local = transform()->InverseTransformPoint(targetOffsetPosition);
    // At the default sensitivity of 0.2 a point 25 degrees to the side gives 25 * 0.2 / 10 = 0.5,
    // and full steering comes at 50 degrees. The sign turns the steering round when the car rolls
    // backwards.
    const float steer = Mathf::Clamp(std::atan2(local.x, local.z) * Mathf::Rad2Deg * steerSensitivity / 10.0f, -1.0f, 1.0f) *
                        Mathf::Sign(currentSpeed);
    // 10. throttle and brake towards the target speed
    const float s = targetSpeed < currentSpeed ? brakeSensitivity : throttleSensitivity;
    // One signed value serves both pedals, so they never work together here: 5 below the target at
    // sensitivity 0.8 gives throttle 0.4, and 20 above it at 0.25 gives brake 0.5.
    const float e = Mathf::Clamp((targetSpeed - currentSpeed) * s / 10.0f, -1.0f, 1.0f);
    throttleInput = Mathf::Clamp(e, 0.0f, 1.0f);
    brakeInput = -Mathf::Clamp(e, -1.0f, 0.0f);
    steerInput = steer;
    // 11.
    if (reversing) {
        throttleInput = 0.0f;
        brakeInput = 1.0f;
        steerInput = -steer;
    }
}

void AIRacing::Awareness() {
    avoidanceSteer = 0.0f;
    const Vector3 origin = transform()->position() + transform()->up() * sensorHeight;
    const Vector3 fwd = transform()->forward(), up = transform()->up();
    struct Sensor { float angle; float length; float steer; };
    const Sensor sensors[4] = {{30.0f, angleDistance, -0.5f}, {-30.0f, angleDistance, 0.5f},
                               {90.0f, sidewayDistance, -0.3f}, {-90.0f, sidewayDistance, 0.3f}};
    // The last sensor that hits wins, so the side rays overrule the slanted ones: hits at 30 and
    // -90 degrees end in 0.3, a steer to the right.
    for (const Sensor& s : sensors) {
        const Vector3 dir = Quaternion::AngleAxis(s.angle, up) * fwd;
        RaycastHit hit;
        if (Physics::Raycast(origin, dir, hit, s.length, layers, QueryTriggerInteraction::Ignore) &&
            hit.transform() && hit.transform()->root() != transform()->root())
            avoidanceSteer = s.steer;
    }
}

void AIRacing::Recovery() {
    // A car waiting on the grid or cruising after the finish may stand still without being taken
    // for stuck.
    if (!c || c->state != CompetitorBase::State::Racing) return;
    const float dt = Time::deltaTime();
    if (currentSpeed <= 2.0f) stuckTimer += dt;
    // The stuck timer stays at or above 2 while the car backs up, which keeps this branch running
    // until 1.5 s have passed; clearing both timers then starts a new count.
    if (stuckTimer >= 2.0f) {
        reversing = true;
        reverseTimer += dt;
        if (reverseTimer >= 1.5f) {
            stuckTimer = reverseTimer = 0.0f;
            reversing = false;
        }
    }
}

WRK_TYPE_BASE(AIRacing, AIBase) {}
