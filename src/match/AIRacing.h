#pragma once
// AIRacing: the race driver. It follows the route (a look-ahead point that grows with speed, offset sideways by a
// wandering Perlin noise after the first 7 to 10 s), slows for corners and for its own turn rate, boosts on
// straights, dodges what its four sensor rays see, backs out after 2 s spent at walking pace, and gets better or
// worse with a rubber band against the player.
#include "match/AIBase.h"
#include "platform/math/Vector3.h"
#include "platform/math/Quaternion.h"

class RaceTrack;
class CompetitorRace;
namespace engine { class Rigidbody; }

class AIRacing : public AIBase {
public:
    float throttleSensitivity = 0.8f, brakeSensitivity = 0.25f, steerSensitivity = 0.2f;
    float cautiousSpeedFactor = 0.1f, cautiousAngularVelocity = 15.0f;
    float minCautiousAngle = 10.0f, maxCautiousAngle = 50.0f;
    float boostProbability = 0.25f, speedModifier = 1.0f, boostCooldown = 5.0f;
    engine::Ref<RaceTrack> track;
    engine::Vector3 targetOffsetPosition;
    float targetOffset = 0.0f;
    float targetSpeed = 0.0f, currentSpeed = 0.0f;
    float stuckTimer = 0.0f, reverseTimer = 0.0f;
    bool reversing = false;
    float lastBoostTime = 0.0f, boostResetTimer = 0.0f, boostDuration = 1.0f;
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<CompetitorRace> c;
    float throttleInput = 0.0f, steerInput = 0.0f, brakeInput = 0.0f;
    int boostInput = 0;
    engine::Vector3 followTargetPosition;
    engine::Quaternion followTargetRotation = engine::Quaternion::identity();
    float wanderRate = 0.05f, randomValue = 0.0f;
    bool dynamicOffset = false;
    float switchToDynamicOffset = 0.0f;
    float skillBase = 0.2f, skillOffset = 0.0f, skillCurrent = 0.2f;
    float lastSkillRefresh = 0.0f;
    float d = 0.5f;
    float sidewayDistance = 2.5f, angleDistance = 8.0f, sensorHeight = 0.5f;
    float avoidanceSteer = 0.0f;
    int layers = 0;
    float lastInputSteer = 0.0f;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;
    void UpdateSkill();
    void SendInputValues();

private:
    void LookAhead();
    void Awareness();
    void Recovery();
};
