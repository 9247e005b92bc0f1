#pragma once
// Rigidbody: puts its object (and the colliders on it and below it) under the physics simulation.
//
// Defaults of a new body: mass 1, drag 0, angular drag 0.05, maximum angular velocity 7 rad/s, gravity on,
// not kinematic, no constraints, centre of mass from the colliders (volume-weighted centres).
// The body's pose is written to its transform after every physics step; a transform written by game code is
// taken over by the body before the next step (its velocity is kept).
#include <memory>

#include "platform/engine/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace engine {

enum class ForceMode {
    Force,           // N, applied over the next step
    Acceleration,    // m/s^2 over the next step, independent of mass
    Impulse,         // N s, at once
    VelocityChange,  // m/s, at once, independent of mass
};

// Freeze flags (world axes); combine with |.
enum RigidbodyConstraints : int {
    kConstraintsNone = 0,
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezePosition = 14,
    kFreezeRotation = 112,
    kFreezeAll = 126,
};

enum class CollisionDetectionMode {
    Discrete,              // contacts at the step's end poses
    Continuous,            // fast bodies are swept so that they do not pass through thin colliders
    ContinuousDynamic,
    ContinuousSpeculative,
};

namespace physics_detail {
class World;
struct BodyState;
}  // namespace physics_detail

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float mass);
    // Centre of mass in the object's local space.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(const Vector3& localPoint);
    // Back to the centre computed from the colliders.
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float radiansPerSecond);

    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool gravity);
    CollisionDetectionMode collisionDetectionMode() const { return detection_; }
    void SetCollisionDetectionMode(CollisionDetectionMode mode);
    // RigidbodyConstraints bits.
    int constraints() const { return constraints_; }
    void SetConstraints(int flags);

    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& w);
    // Velocity of the body at a world point.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPosition, ForceMode mode = ForceMode::Force);
    // Torques in world axes / in the body's local axes. Impulse divides by the inertia; VelocityChange adds to
    // the angular velocity directly and Acceleration adds torque * dt to it (inertia ignored).
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // A push away from `explosionPosition`, applied at the body's collider point closest to it. The strength
    // falls off linearly from `explosionForce` at distance 0 to nothing at `explosionRadius` (radius 0: no
    // falloff); the direction runs from the centre lowered by `upwardsModifier` to that point. Bodies whose
    // closest point lies beyond the radius are not affected.
    void AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class physics_detail::World;
    friend struct PhysicsRegistration;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    float maxAngularVelocity_ = 7.0f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    int constraints_ = 0;
    CollisionDetectionMode detection_ = CollisionDetectionMode::Discrete;
    bool comSet_ = false;
    Vector3 comLocal_ = Vector3::zero();  // when comSet_
    // Velocities while the body is not in the world.
    Vector3 velocity_ = Vector3::zero();
    Vector3 angularVelocity_ = Vector3::zero();
    std::unique_ptr<physics_detail::BodyState> state_;
};

}  // namespace engine
