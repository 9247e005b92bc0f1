#pragma once
// Exact ray tests against the primitive collider shapes (box, sphere, capsule), in double precision in the
// shape's own frame. Bullet tests rays against convex shapes by an iterative convex cast whose hit distance
// wanders by centimetres on large shapes and misses now and then far from a large box's centre; a wheel resting
// on such a floor would jitter, lose the ground and creep. The wheels use these tests for primitives and keep
// Bullet's path for triangle meshes and convex hulls.
#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

struct RayD {
    double origin[3];
    double delta[3];  // end - origin; hits are reported as fractions of it in [0, 1]
};

struct RayShapeHit {
    double fraction = 0.0;
    double normal[3] = {0.0, 0.0, 0.0};  // unit outward normal at the hit, in the shape's frame
    bool inside = false;                 // the origin lies inside the shape (fraction 0)
};

// An origin inside the shape gives a hit at fraction 0 with the normal against the ray.
bool RayBox(const RayD& ray, const double half[3], RayShapeHit& hit);
bool RaySphere(const RayD& ray, double radius, RayShapeHit& hit);
// A capsule along `axis` (0 x, 1 y, 2 z) with a cylinder of half height `halfHeight` and hemispherical caps.
bool RayCapsule(const RayD& ray, int axis, double radius, double halfHeight, RayShapeHit& hit);

enum class PrimitiveRay { NotPrimitive, Miss, Hit };

// The ray from `from` to `to` in world space against `shape` at `pose`: the fraction along it and the world
// normal (`inside` tells an origin inside the shape). NotPrimitive for shapes other than boxes, spheres and
// capsules.
PrimitiveRay RayTestPrimitive(const btCollisionShape& shape, const btTransform& pose, const btVector3& from,
                              const btVector3& to, float& fraction, btVector3& normal, bool* inside = nullptr);
// A compound whose children are all primitives.
bool IsPrimitiveCompound(const btCollisionShape& shape);
bool IsPrimitive(const btCollisionShape& shape);

}  // namespace engine::physics_detail
