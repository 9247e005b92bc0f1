#pragma once
// CarPartHingeJoint: a hinged panel (hood, trunk; doors are CarPartHingeJointDoor) swung by a simulated hinge.
//
// The template carries a hinge joint, a rigid body and a collider on the panel; at creation the panel reads the
// joint's axis and limits, its connected body (the car) and its collider, and removes all three: in a match the
// panel object is switched off and drawn as part of the car's combined body. Dents within the panel's group add
// up (min(3 d, 0.07) each): above 0.2 the panel starts to swing (its object on, a simulated angular velocity
// driven by the car's motion, gravity and kicks from dents, bouncing off the limits); above 1.1 it falls off as a
// free body with the car's velocity, its group stops denting, and it is switched off 10 s later where it lies.
// At UltraLow quality a panel never swings but still falls off.
#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "vehicle/CarPart.h"

namespace engine {
class GameObject;
class HingeJoint;
class Rigidbody;
class Transform;
struct PhysicsMeshData;
}  // namespace engine
class Kyvo_CarControllerV3;

class CarPartHingeJoint : public CarPart {
public:
    static constexpr float maxMagnitude = 50.0f;
    static constexpr float dyn = 0.2f;       // accumulated dent at which the panel swings
    static constexpr float falloff = 1.1f;   // accumulated dent at which it falls off

    engine::Vector3 axis;
    engine::Vector2 limits;                  // (min, max) degrees
    engine::Ref<engine::Rigidbody> rbConnected;
    engine::Ref<engine::Transform> prntOriginal;
    engine::Vector3 posOriginal;
    bool active = false;
    bool disconnected = false;
    engine::Vector3 cCenter;
    engine::Vector3 cSize{1.0f, 1.0f, 1.0f};
    std::shared_ptr<const engine::PhysicsMeshData> collMesh;
    engine::Ref<Kyvo_CarControllerV3> car;
    engine::Vector3 axisAffectedByVelocity;
    engine::Vector3 center;
    float offset = 1.0f;
    engine::Vector3 tmp;
    engine::Vector3 fakedAngularVelocity;
    float gC = 0.0f;
    engine::Vector3 velAng;
    engine::Vector3 vel;
    float damage = 0.0f;
    engine::Ref<engine::GameObject> tmpCollider;
    engine::Ref<engine::GameObject> attCollider;

    void OnCreate() override { HingeCreate(); }
    // The creation step: reads and removes the template's joint, body and collider.
    virtual void HingeCreate();
    void OnFixedUpdate() override;
    void OnUpdate() override;

    void Collision(float d, const engine::Vector3& p, const engine::Vector3& n) override;
    void OnCarCollision(float d, const engine::Vector3& p, const engine::Vector3& n) override;

    // The swing that a velocity in world space drives about the hinge.
    engine::Vector3 HandleVelocity(const engine::Vector3& v) const;
    void FallOff();
    // Back to closed for a replay restart: off, undamaged, on its original parent at its original place.
    void ReplayReset();

private:
    engine::Task SwitchOffLater();
    engine::Coroutine switchOff_;
};

class CarPartHingeJointDoor : public CarPartHingeJoint {
public:
    // Full health; with side bars fitted the door opens at most 2 degrees outwards.
    void PartStart() override;
};
