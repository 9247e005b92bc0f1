/*
 * Finds where a ray first enters a box, sphere or capsule. RayTestPrimitive carries the world ray
 * into the shape's frame, picks the solver by Bullet's shape type and turns the normal back to
 * world space. Each solver first settles an origin inside the shape through InsideHit, then looks
 * for an entry between fractions 0 and 1, and writes the hit only when it finds one. EnterSphere
 * serves both the sphere and the capsule's caps. Nothing is kept between calls.
 */
#include "platform/physics/detail/RayShapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics_detail {

namespace {

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void InsideHit(const RayD& ray, RayShapeHit& hit) {
    hit.fraction = 0.0;
    hit.inside = true;
    double len = std::sqrt(Dot(ray.delta, ray.delta));
    // A ray of zero length has no direction to oppose, so the normal falls back to +y instead of
    // dividing by zero.
    for (int i = 0; i < 3; ++i) hit.normal[i] = len > 0.0 ? -ray.delta[i] / len : (i == 1 ? 1.0 : 0.0);
}

// Smallest t in [0, 1] with |o + t d - c|^2 = r^2 entering the sphere at c; the origin is outside.
bool EnterSphere(const double o[3], const double d[3], const double c[3], double r, double& t) {
    double m[3] = {o[0] - c[0], o[1] - c[1], o[2] - c[2]};
    // These are the terms of a t^2 + 2 b t + k = 0. From (-3,0,0) along (4,0,0) to a unit sphere
    // at the origin, a is 16, b is -12 and k is 8, so the discriminant is 16 and t = (12 - 4) / 16
    // = 0.5, at x = -1.
    double a = Dot(d, d), b = Dot(m, d), k = Dot(m, m) - r * r;
    // Written as a negated test so that a NaN is refused along with a zero-length ray.
    if (!(a > 0.0) || b > 0.0) return false;  // pointing away
    double disc = b * b - a * k;
    if (disc < 0.0) return false;
    // The smaller root is the entry; the larger would be the way out.
    t = (-b - std::sqrt(disc)) / a;
    return t >= 0.0 && t <= 1.0;
}

}  // namespace

bool RayBox(const RayD& ray, const double half[3], RayShapeHit& hit) {
    const double* o = ray.origin;
    const double* d = ray.delta;
    // The faces belong to the inside, so an origin exactly on one gives fraction 0.
    if (std::fabs(o[0]) <= half[0] && std::fabs(o[1]) <= half[1] && std::fabs(o[2]) <= half[2]) {
        InsideHit(ray, hit);
        return true;
    }
    // Slabs: the ray enters the box at the latest of its entries into the three slabs, through that axis' face.
    double tEnter = -std::numeric_limits<double>::infinity(), tExit = std::numeric_limits<double>::infinity();
    int axis = -1;
    double sign = 0.0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to a slab would divide by zero. Outside that slab it can never enter the
        // box; within it the axis sets no bound.
        if (d[i] == 0.0) {
            if (std::fabs(o[i]) > half[i]) return false;
            continue;
        }
        // With half extent 1, origin -3 and delta 4 the slab spans 0.5 to 1, and the face entered
        // has normal -1.
        double t0 = (-half[i] - o[i]) / d[i], t1 = (half[i] - o[i]) / d[i];
        double s = -1.0;  // moving towards +: enters through the -half face
        // Moving towards minus meets the +half face first, so the times swap and the normal turns
        // positive.
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0;
        }
        // Being strict, this gives an entry exactly on an edge to the lower axis.
        if (t0 > tEnter) {
            tEnter = t0;
            axis = i;
            sign = s;
        }
        tExit = std::min(tExit, t1);
    }
    // Entering one slab after leaving another is a miss; below 0 the box lies behind the origin,
    // above 1 past the ray's end.
    if (axis < 0 || tEnter > tExit || tEnter > 1.0 || tEnter < 0.0) return false;
    hit.fraction = tEnter;
    hit.normal[0] = hit.normal[1] = hit.normal[2] = 0.0;
    hit.normal[axis] = sign;
    return true;
}

bool RaySphere(const RayD& ray, double radius, RayShapeHit& hit) {
    const double c[3] = {0.0, 0.0, 0.0};
    if (Dot(ray.origin, ray.origin) <= radius * radius) {
        InsideHit(ray, hit);
        return true;
    }
    double t;
    if (!EnterSphere(ray.origin, ray.delta, c, radius, t)) return false;
    hit.fraction = t;
    // The sphere is centred on the origin, so the hit point over the radius is already a unit
    // normal.
    for (int i = 0; i < 3; ++i) hit.normal[i] = (ray.origin[i] + t * ray.delta[i]) / radius;
    return true;
}

// Treats the capsule as an open cylinder and two end spheres, and keeps the earliest entry that
// lies on the real surface.
bool RayCapsule(const RayD& ray, int axis, double radius, double halfHeight, RayShapeHit& hit) {
    const double* o = ray.origin;
    const double* d = ray.delta;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    auto insideAt = [&](const double p[3]) {
        // Clamping finds the nearest point of the middle segment. With half height 1 and radius
        // 0.5, a point on the axis at 1.3 is 0.3 from it, so inside.
        double along = std::clamp(p[axis], -halfHeight, halfHeight);
        double q[3] = {p[0], p[1], p[2]};
        q[axis] -= along;
        return Dot(q, q) <= radius * radius;
    };
    if (insideAt(o)) {
        InsideHit(ray, hit);
        return true;
    }
    // Past any valid fraction, so it stands for no hit yet.
    double best = 2.0;
    double normal[3] = {0.0, 0.0, 0.0};
    // The cylinder's side.
    double a = d[u] * d[u] + d[v] * d[v];
    // A ray along the axis cannot cross the side, so only the caps are left to try.
    if (a > 0.0) {
        double b = o[u] * d[u] + o[v] * d[v];
        double k = o[u] * o[u] + o[v] * o[v] - radius * radius;
        double disc = b * b - a * k;
        if (disc >= 0.0 && b <= 0.0) {
            double t = (-b - std::sqrt(disc)) / a;
            double along = o[axis] + t * d[axis];
            // The cylinder solved here is endless; an entry beyond the half height is left to the
            // caps.
            if (t >= 0.0 && t <= 1.0 && std::fabs(along) <= halfHeight) {
                best = t;
                normal[axis] = 0.0;
                normal[u] = (o[u] + t * d[u]) / radius;
                normal[v] = (o[v] + t * d[v]) / radius;
            }
        }
    }
    // The caps.
    for (double end : {-halfHeight, halfHeight}) {
        double c[3] = {0.0, 0.0, 0.0};
        c[axis] = end;
        double t;
        if (!EnterSphere(o, d, c, radius, t) || t >= best) continue;
        double p[3] = {o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
        // With half height 0 neither test applies, so the capsule behaves as a full sphere.
        if ((end < 0.0 && p[axis] > end) || (end > 0.0 && p[axis] < end)) continue;  // that part is the side
        best = t;
        for (int i = 0; i < 3; ++i) normal[i] = (p[i] - c[i]) / radius;
    }
    if (best > 1.0) return false;
    hit.fraction = best;
    for (int i = 0; i < 3; ++i) hit.normal[i] = normal[i];
    return true;
}

// The static casts in RayTestPrimitive rest on this test, so a new type here needs a case there as
// well.
bool IsPrimitive(const btCollisionShape& shape) {
    int type = shape.getShapeType();
    return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
}

// Only direct children are looked at, so a nested compound gives false. An empty one gives true
// and can then never be hit.
bool IsPrimitiveCompound(const btCollisionShape& shape) {
    if (!shape.isCompound()) return false;
    const auto& compound = static_cast<const btCompoundShape&>(shape);
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
        if (!IsPrimitive(*compound.getChildShape(i))) return false;
    return true;
}

// The outputs are written only on Hit; after Miss or NotPrimitive they keep what the caller put
// there.
PrimitiveRay RayTestPrimitive(const btCollisionShape& shape, const btTransform& pose, const btVector3& from,
                              const btVector3& to, float& fraction, btVector3& normal, bool* inside) {
    if (!IsPrimitive(shape)) return PrimitiveRay::NotPrimitive;
    // The ray in the shape's frame: differences of floats are exact in double, so large coordinates (a floor
    // kilometres wide, a car far from the origin) lose nothing.
    const btMatrix3x3& basis = pose.getBasis();
    const btVector3& p = pose.getOrigin();
    double rel[3] = {double(from.x()) - double(p.x()), double(from.y()) - double(p.y()),
                     double(from.z()) - double(p.z())};
    double dir[3] = {double(to.x()) - double(from.x()), double(to.y()) - double(from.y()),
                     double(to.z()) - double(from.z())};
    RayD ray{};
    for (int i = 0; i < 3; ++i) {
        // Local = basis^T * world: the columns of the basis are the shape's axes.
        ray.origin[i] = double(basis[0][i]) * rel[0] + double(basis[1][i]) * rel[1] + double(basis[2][i]) * rel[2];
        // The direction is rotated but not moved. A rotation keeps lengths, so the fraction found
        // in the shape's frame holds in the world too.
        ray.delta[i] = double(basis[0][i]) * dir[0] + double(basis[1][i]) * dir[1] + double(basis[2][i]) * dir[2];
    }
    RayShapeHit hit;
    bool found = false;
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            // Bullet stores a box's extents less its collision margin; this call gives the full
            // size.
            btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            const double half[3] = {double(h.x()), double(h.y()), double(h.z())};
            found = RayBox(ray, half, hit);
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            found = RaySphere(ray, double(static_cast<const btSphereShape&>(shape).getRadius()), hit);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(shape);
            // Bullet's half height covers the cylinder only, without the caps, which is what
            // RayCapsule expects.
            found = RayCapsule(ray, c.getUpAxis(), double(c.getRadius()), double(c.getHalfHeight()), hit);
            break;
        }
        default: return PrimitiveRay::NotPrimitive;
    }
    if (!found) return PrimitiveRay::Miss;
    if (inside) *inside = hit.inside;
    // Rounding to float waits until the solving is done.
    fraction = float(hit.fraction);
    btVector3 n(btScalar(hit.normal[0]), btScalar(hit.normal[1]), btScalar(hit.normal[2]));
    normal = basis * n;
    return PrimitiveRay::Hit;
}

}  // namespace engine::physics_detail
