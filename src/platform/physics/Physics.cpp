/*
 * Gives game code a static front to the single physics World and registers the physics types with
 * their serialised fields. Ray and sphere queries share one path: Prepare() checks the input,
 * brings the World up to date and fills in the end points and filter, then the World runs the
 * query. Settings and step times pass straight through to the World. The registrations at the end
 * pair document names with members, reaching private ones through PhysicsRegistration, which the
 * component classes name as a friend.
 */
#include "platform/physics/Physics.h"

#include <cmath>

#include "platform/engine/Loop.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/physics/detail/World.h"

namespace engine {

using physics_detail::ToBt;
using physics_detail::World;

// The collider is held by handle, so the result is null when nothing was hit or the collider has
// since been destroyed.
Transform* RaycastHit::transform() const {
    Collider* c = collider.get();
    return c ? c->transform() : nullptr;
}

// Loop receives the World's address, so from here on Loop can drive physics through the hook
// interface; Simulate() is the direct way to step.
void Physics::Install() { Loop::SetPhysicsHooks(&World::Get()); }

Vector3 Physics::gravity() { return World::Get().gravity(); }
void Physics::SetGravity(const Vector3& g) { World::Get().SetGravity(g); }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) { World::Get().SetIgnoreLayerCollision(a, b, ignore); }
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    // Layers run from 0 to 31, one bit each in a 32-bit mask. A layer outside that range is
    // reported as not ignored, while the mask query below answers 0 for it.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !World::Get().Collides(a, b);
}
std::int32_t Physics::GetLayerCollisionMask(int layer) {
    if (layer < 0 || layer > 31) return 0;
    return World::Get().CollisionMask(layer);
}

PhysicsStepTimes Physics::stepTimes() { return World::Get().stepTimes(); }
void Physics::ResetStepTimes() { World::Get().ResetStepTimes(); }

bool Physics::queriesHitTriggers() { return World::Get().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool on) { World::Get().queriesHitTriggers = on; }

namespace {

// Returns false for unusable input, and callers must then stop, because the end points and filter
// have not been filled in. maxDistance is both input and output: the capped value must be handed
// on to the World together with the end points it produced.
bool Prepare(const Vector3& origin, const Vector3& direction, float& maxDistance, btVector3& from, btVector3& to,
             std::int32_t layerMask, QueryTriggerInteraction q, World::QueryFilter& f) {
    World& w = World::Get();
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
    float len = direction.magnitude();
    // Written as !(len > ...) so that a NaN length is rejected along with a zero direction. A
    // maxDistance of 0 is allowed.
    if (!(len > 1e-12f) || !std::isfinite(len) || std::isnan(maxDistance) || maxDistance < 0.0f) return false;
    // The cap makes an infinite distance usable: infinity times a zero direction component would
    // be NaN in the end point.
    maxDistance = std::min(maxDistance, 1.0e5f);
    // Comes after the checks, so a rejected query costs no synchronisation, and before the World
    // is queried.
    w.Sync();
    from = ToBt(origin);
    // Dividing by len means the direction need not be a unit vector. Direction (0, 0, 2) with
    // maxDistance 10 gives a factor of 5 and an end point 10 units along z.
    to = ToBt(origin + direction * (maxDistance / len));
    f.layerMask = layerMask;
    // An explicit Collide wins over the global switch; UseGlobal follows it; any other value
    // leaves triggers out.
    f.hitTriggers = q == QueryTriggerInteraction::Collide ||
                    (q == QueryTriggerInteraction::UseGlobal && w.queriesHitTriggers);
    return true;
}

}  // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      std::int32_t layerMask, QueryTriggerInteraction triggers) {
    btVector3 from, to;
    World::QueryFilter f;
    // Invalid input counts as a miss and leaves hit untouched, so callers should read it only
    // after true.
    if (!Prepare(origin, direction, maxDistance, from, to, layerMask, triggers, f)) return false;
    return World::Get().RaycastClosest(from, to, f, &hit, maxDistance);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, std::int32_t layerMask,
                      QueryTriggerInteraction triggers) {
    btVector3 from, to;
    World::QueryFilter f;
    if (!Prepare(origin, direction, maxDistance, from, to, layerMask, triggers, f)) return false;
    // The null hit pointer asks only whether something is in the way, without details.
    return World::Get().RaycastClosest(from, to, f, nullptr, maxDistance);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            std::int32_t layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    btVector3 from, to;
    World::QueryFilter f;
    // Invalid input gives an empty list, the same answer as a ray that meets nothing.
    if (!Prepare(origin, direction, maxDistance, from, to, layerMask, triggers, f)) return out;
    World::Get().RaycastAll(from, to, f, maxDistance, out);
    return out;
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, std::int32_t layerMask, QueryTriggerInteraction triggers) {
    btVector3 from, to;
    World::QueryFilter f;
    // The radius is checked here because Prepare() knows only the ray. Zero passes; negative, NaN
    // and infinite radii count as a miss.
    if (!std::isfinite(radius) || radius < 0.0f) return false;
    if (!Prepare(origin, direction, maxDistance, from, to, layerMask, triggers, f)) return false;
    return World::Get().SphereCast(from, to, radius, f, &hit, maxDistance);
}

// Contacts are dispatched after the step, so callbacks run once the step has finished and not in
// the middle of it.
void Physics::Simulate(float dt) {
    World& w = World::Get();
    w.Step(dt);
    w.DispatchContacts();
}

// --- serialised fields --------------------------------------------------------------------------------------------

struct PhysicsRegistration {
    // Registers pointers to the members themselves, not to setters. The derived colliders add only
    // their own fields, since these two come through the base type.
    static void Collider_(TypeBuilder<Collider>& t) {
        t.Field("isTrigger", &Collider::isTrigger_);
        t.Field("material", &Collider::material_);
    }
    static void Box(TypeBuilder<BoxCollider>& t) {
        t.Field("center", &BoxCollider::center_);
        t.Field("size", &BoxCollider::size_);
    }
    static void Sphere(TypeBuilder<SphereCollider>& t) {
        t.Field("center", &SphereCollider::center_);
        t.Field("radius", &SphereCollider::radius_);
    }
    static void Capsule(TypeBuilder<CapsuleCollider>& t) {
        t.Field("center", &CapsuleCollider::center_);
        t.Field("radius", &CapsuleCollider::radius_);
        t.Field("height", &CapsuleCollider::height_);
        t.Field("direction", &CapsuleCollider::direction_);
    }
    // Only the convex flag is a field here; the mesh itself is not registered and is assigned
    // through SetSharedMesh().
    static void Mesh(TypeBuilder<MeshCollider>& t) { t.Field("convex", &MeshCollider::convex_); }
    static void Body(TypeBuilder<Rigidbody>& t) {
        // Documents are held to the rules of the setters.
        t.Field("mass", &Rigidbody::mass_, field_checks::Positive);
        // Zero is meaningful for drag, angular drag and the spin limit, whereas mass has the
        // stricter check: Bullet treats a mass of 0 as a static body.
        t.Field("drag", &Rigidbody::drag_, field_checks::NotNegative);
        t.Field("angularDrag", &Rigidbody::angularDrag_, field_checks::NotNegative);
        t.Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity_, field_checks::NotNegative);
        t.Field("isKinematic", &Rigidbody::isKinematic_);
        t.Field("useGravity", &Rigidbody::useGravity_);
        t.Field("constraints", &Rigidbody::constraints_);
        t.Field("collisionDetectionMode", &Rigidbody::detection_);
    }
    static void Wheel(TypeBuilder<WheelCollider>& t) {
        t.Field("radius", &WheelCollider::radius_, field_checks::NotNegative);
        t.Field("mass", &WheelCollider::mass_, field_checks::Positive);
        t.Field("suspensionDistance", &WheelCollider::suspensionDistance_, field_checks::NotNegative);
        // The document name is the string, not the member name: spring_ is stored as
        // "suspensionSpring", and forward_ and sideways_ below as "forwardFriction" and
        // "sidewaysFriction". Members can be renamed freely, but changing a string breaks existing
        // documents.
        t.Field("suspensionSpring", &WheelCollider::spring_);
        // Must be finite but may be negative, unlike the distances above.
        t.Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance_, field_checks::Finite);
        t.Field("forwardFriction", &WheelCollider::forward_);
        t.Field("sidewaysFriction", &WheelCollider::sideways_);
        t.Field("wheelDampingRate", &WheelCollider::wheelDampingRate_, field_checks::NotNegative);
    }
    // The broken flag and the World's state pointer are runtime data and stay out of the
    // serialised fields.
    static void Joint_(TypeBuilder<Joint>& t) {
        t.Field("connectedBody", &Joint::connectedBody_);
        t.Field("anchor", &Joint::anchor_);
        t.Field("axis", &Joint::axis_);
        t.Field("breakForce", &Joint::breakForce_);
        t.Field("enableCollision", &Joint::enableCollision_);
    }
    static void Hinge(TypeBuilder<HingeJoint>& t) {
        t.Field("useLimits", &HingeJoint::useLimits_);
        // A nested value whose own fields, min and max, are registered further down under
        // JointLimits.
        t.Field("limits", &HingeJoint::limits_);
    }
    static void Configurable(TypeBuilder<ConfigurableJoint>& t) {
        t.Field("connectedAnchor", &ConfigurableJoint::connectedAnchor_);
        t.Field("secondaryAxis", &ConfigurableJoint::secondaryAxis_);
        // The motions and limits are public members and would need no friendship; the two vectors
        // above are private. The motions are enums, with their value names registered below.
        t.Field("xMotion", &ConfigurableJoint::xMotion);
        t.Field("yMotion", &ConfigurableJoint::yMotion);
        t.Field("zMotion", &ConfigurableJoint::zMotion);
        t.Field("angularXMotion", &ConfigurableJoint::angularXMotion);
        t.Field("angularYMotion", &ConfigurableJoint::angularYMotion);
        t.Field("angularZMotion", &ConfigurableJoint::angularZMotion);
        t.Field("linearLimit", &ConfigurableJoint::linearLimit);
        t.Field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit);
        t.Field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit);
        t.Field("angularYLimit", &ConfigurableJoint::angularYLimit);
        t.Field("angularZLimit", &ConfigurableJoint::angularZLimit);
    }
};

}  // namespace engine

using namespace engine;

// The macro body fills in the builder t; the string is the type's registered name.
WRK_TYPE_NAMED(engine::PhysicMaterial, "PhysicMaterial") {
    t.Field("friction", &PhysicMaterial::friction);
    t.Field("bounciness", &PhysicMaterial::bounciness);
}
WRK_TYPE_NAMED(engine::WheelFrictionCurve, "WheelFrictionCurve") {
    t.Field("extremumSlip", &WheelFrictionCurve::extremumSlip);
    t.Field("extremumValue", &WheelFrictionCurve::extremumValue);
    t.Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip);
    t.Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue);
    t.Field("stiffness", &WheelFrictionCurve::stiffness);
}
WRK_TYPE_NAMED(engine::JointSpring, "JointSpring") {
    // Spring and damper may be zero but not negative; the target position only has to be finite.
    t.Field("spring", &JointSpring::spring, field_checks::NotNegative);
    t.Field("damper", &JointSpring::damper, field_checks::NotNegative);
    t.Field("targetPosition", &JointSpring::targetPosition, field_checks::Finite);
}
WRK_TYPE_NAMED(engine::JointLimits, "JointLimits") {
    t.Field("min", &JointLimits::min);
    t.Field("max", &JointLimits::max);
}
// Each enumerator is paired with a name, so a new one needs a line here as well.
WRK_ENUM_NAMED(engine::ConfigurableJointMotion, "ConfigurableJointMotion") {
    e.Value("Locked", ConfigurableJointMotion::Locked);
    e.Value("Limited", ConfigurableJointMotion::Limited);
    e.Value("Free", ConfigurableJointMotion::Free);
}
WRK_ENUM_NAMED(engine::CollisionDetectionMode, "CollisionDetectionMode") {
    e.Value("Discrete", CollisionDetectionMode::Discrete);
    e.Value("Continuous", CollisionDetectionMode::Continuous);
    e.Value("ContinuousDynamic", CollisionDetectionMode::ContinuousDynamic);
    e.Value("ContinuousSpeculative", CollisionDetectionMode::ContinuousSpeculative);
}
// Holds the fields common to the four collider types below, which name Collider as their base.
// Collider is abstract, so only the derived types can be created.
WRK_TYPE_NAMED(engine::Collider, "Collider") { PhysicsRegistration::Collider_(t); }
WRK_TYPE_NAMED_BASE(engine::BoxCollider, "BoxCollider", Collider) { PhysicsRegistration::Box(t); }
WRK_TYPE_NAMED_BASE(engine::SphereCollider, "SphereCollider", Collider) { PhysicsRegistration::Sphere(t); }
WRK_TYPE_NAMED_BASE(engine::CapsuleCollider, "CapsuleCollider", Collider) { PhysicsRegistration::Capsule(t); }
WRK_TYPE_NAMED_BASE(engine::MeshCollider, "MeshCollider", Collider) { PhysicsRegistration::Mesh(t); }
WRK_TYPE_NAMED(engine::Rigidbody, "Rigidbody") { PhysicsRegistration::Body(t); }
// Registered without a base, so the shared Collider fields are not attached to it here.
WRK_TYPE_NAMED(engine::WheelCollider, "WheelCollider") { PhysicsRegistration::Wheel(t); }
WRK_TYPE_NAMED(engine::Joint, "Joint") { PhysicsRegistration::Joint_(t); }
// Both concrete joints name Joint as base, which gives them the anchor, axis, break force and
// connected body fields without repeating them.
WRK_TYPE_NAMED_BASE(engine::HingeJoint, "HingeJoint", Joint) { PhysicsRegistration::Hinge(t); }
WRK_TYPE_NAMED_BASE(engine::ConfigurableJoint, "ConfigurableJoint", Joint) { PhysicsRegistration::Configurable(t); }
