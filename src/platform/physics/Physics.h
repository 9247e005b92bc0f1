#pragma once
// Physics: the world's settings and queries. The umbrella header of the physics layer.
//
// The world is one rigid-body simulation stepped by the player loop at the fixed step: after every behaviour's
// physics-step hook the wheels push their bodies and the world advances; then the contact-begin and trigger
// callbacks found by that step are delivered. The physics layer installs itself as the loop's physics hooks the
// first time a physics component is enabled (Physics::Install does it explicitly).
//
// Queries see the world as of the last step, with the colliders and bodies added, removed or moved by game
// code since then taken in first.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace engine {

class Transform;

enum class QueryTriggerInteraction {
    UseGlobal,  // Physics::queriesHitTriggers()
    Ignore,
    Collide,
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;  // the collider's body, none for a static collider
    // Index of the triangle hit on a triangle-mesh collider, else -1.
    int triangleIndex = -1;
    Transform* transform() const;
};

// Time spent in each phase of the physics steps since the last Physics::ResetStepTimes (seconds), for
// benchmarks and profiling. subSteps counts the rigid-body steps (more than steps when fast pairs closed in).
struct PhysicsStepTimes {
    double sync = 0.0;        // structural changes and moved transforms taken in
    double wheelCasts = 0.0;  // the wheels' ground casts
    double tyreSolve = 0.0;   // suspension and tyre forces
    double bulletStep = 0.0;  // the rigid-body step with its sub-steps
    double writeBack = 0.0;   // sweeps, poses and wheel states written back, broken joints
    double contacts = 0.0;    // touching pairs compared with the last step's
    std::int64_t steps = 0;
    std::int64_t subSteps = 0;
    double total() const { return sync + wheelCasts + tyreSolve + bulletStep + writeBack + contacts; }
};

class Physics {
public:
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr std::int32_t AllLayers = -1;
    static constexpr std::int32_t DefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

    // Makes the physics world the loop's physics hooks (done automatically when a physics component is enabled).
    static void Install();

    static Vector3 gravity();
    static void SetGravity(const Vector3& g);

    // Collision matrix over layers 0..31 (symmetric; every pair collides by default).
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // Mask of the layers that `layer` collides with.
    static std::int32_t GetLayerCollisionMask(int layer);

    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);

    // First hit along the ray. A collider that contains the origin is not reported (nor a triangle face that
    // the ray meets from behind). The direction need not be normalised.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Infinity, std::int32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Infinity,
                        std::int32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every hit along the ray, nearest first (one per collider).
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Infinity,
                                              std::int32_t layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // First collider a sphere of `radius` meets when swept from `origin` along `direction`. Colliders the sphere
    // overlaps at the start are not reported. hit.distance is the distance the centre travelled.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = Infinity, std::int32_t layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Runs one physics step of dt now, outside the loop (what the loop's fixed step calls: wheels, world,
    // then the callbacks). For tools and benchmarks.
    static void Simulate(float dt);

    static PhysicsStepTimes stepTimes();
    static void ResetStepTimes();
};

}  // namespace engine
