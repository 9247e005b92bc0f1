#pragma once
// Joints between the Rigidbody on the joint's object and a connected body (or the world when there is none).
//
// A joint is built when it becomes enabled and both bodies are in the world, from its fields at that moment,
// with the bodies as they stand then; changing a field rebuilds it at the next physics step. A joint whose
// constraint force exceeds breakForce (N) breaks: the constraint goes away and the joint component is destroyed.
#include <limits>
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

namespace engine {

class Rigidbody;
namespace physics_detail {
class World;
struct JointState;
}  // namespace physics_detail

class Joint : public Component {
public:
    Joint();
    ~Joint() override;

    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    void SetConnectedBody(Rigidbody* body);
    // Local point of the joint on the own body's object.
    const Vector3& anchor() const { return anchor_; }
    void SetAnchor(const Vector3& a);
    // Primary axis in the own object's local space.
    const Vector3& axis() const { return axis_; }
    void SetAxis(const Vector3& a);
    float breakForce() const { return breakForce_; }
    void SetBreakForce(float f);
    // Whether the two joined bodies collide with each other.
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool on);
    bool broken() const { return broken_; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    void Changed();

    Ref<Rigidbody> connectedBody_;
    Vector3 anchor_ = Vector3::zero();
    Vector3 axis_ = Vector3::right();
    float breakForce_ = std::numeric_limits<float>::infinity();
    bool enableCollision_ = false;
    bool broken_ = false;

private:
    friend class physics_detail::World;
    friend struct PhysicsRegistration;
    std::unique_ptr<physics_detail::JointState> state_;
};

struct JointLimits {
    float min = 0.0f;  // degrees
    float max = 0.0f;
};

// One rotational freedom about `axis` through `anchor`.
class HingeJoint final : public Joint {
public:
    bool useLimits() const { return useLimits_; }
    void SetUseLimits(bool on);
    const JointLimits& limits() const { return limits_; }
    void SetLimits(const JointLimits& l);
    // Rotation of the own body about the axis relative to the connected body since the joint was built
    // (degrees, in -180..180), positive as a positive rotation about the axis.
    float angle() const;

private:
    friend struct PhysicsRegistration;
    bool useLimits_ = false;
    JointLimits limits_;
};

enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

// Six freedoms, each locked, limited or free, in the joint frame (x = axis, y = secondaryAxis, z = x cross y).
// The connected anchor is used as given (in the connected body's local space, or world space without a
// connected body): it is never configured automatically.
class ConfigurableJoint final : public Joint {
public:
    const Vector3& connectedAnchor() const { return connectedAnchor_; }
    void SetConnectedAnchor(const Vector3& a);
    const Vector3& secondaryAxis() const { return secondaryAxis_; }
    void SetSecondaryAxis(const Vector3& a);

    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    float linearLimit = 0.0f;          // m, for every Limited linear freedom (-limit..limit)
    float lowAngularXLimit = 0.0f;     // degrees
    float highAngularXLimit = 0.0f;
    float angularYLimit = 0.0f;        // degrees, symmetric
    float angularZLimit = 0.0f;
    // Call after changing the motions or limits above on a joint in the world.
    void ApplyMotions() { Changed(); }

private:
    friend struct PhysicsRegistration;
    Vector3 connectedAnchor_ = Vector3::zero();
    Vector3 secondaryAxis_ = Vector3::up();
};

}  // namespace engine
