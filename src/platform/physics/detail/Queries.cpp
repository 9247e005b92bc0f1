// Ray and sphere casts for game code, and the geometry of single colliders (world pose, inside test, closest
// point).
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

#include "platform/physics/detail/RayShapes.h"
#include "platform/physics/detail/World.h"

namespace engine::physics_detail {

namespace {
// Guards the casts to btConvexShape below; a null shape counts as not convex.
bool IsConvex(const btCollisionShape* s) { return s && s->isConvex(); }
}  // namespace

// A child collider has no pose of its own in Bullet, so its pose is the body's times its place in
// the compound. Other colliders use their own collision object. False means there is neither, and
// out is left untouched.
bool World::WorldTransformOf(const Collider& c, btTransform& out) const {
    const auto& s = *c.state_;
    if (s.role == ColliderRole::Child && s.owner && s.owner->state_->rb) {
        out = s.owner->state_->rb->getWorldTransform() * s.childTransform;
        return true;
    }
    if (s.object) {
        out = s.object->getWorldTransform();
        return true;
    }
    return false;
}

// Asks GJK for the signed distance from the point to the shape. The comparison is strict, so a
// point on the surface counts as outside.
bool World::ContainsPoint(const Collider& c, const btVector3& p) const {
    const auto& s = *c.state_;
    if (!IsConvex(s.shape.get())) return false;  // triangle meshes have no inside
    btTransform tr;
    if (!WorldTransformOf(c, tr)) return false;
    btGjkEpaSolver2::sResults res;
    btScalar d = btGjkEpaSolver2::SignedDistance(p, 0.0f, static_cast<const btConvexShape*>(s.shape.get()), tr, res);
    return d < 0.0f;
}

// The point itself comes back when it is inside or on a convex collider, and also when the
// collider has no shape or no pose, so an unchanged result does not prove contact.
Vector3 World::ClosestPoint(const Collider& c, const Vector3& point) const {
    const auto& s = *c.state_;
    btTransform tr;
    if (!s.shape || !WorldTransformOf(c, tr)) return point;
    btVector3 p = ToBt(point);
    if (IsConvex(s.shape.get())) {
        btGjkEpaSolver2::sResults res;
        btScalar d = btGjkEpaSolver2::SignedDistance(p, 0.0f, static_cast<const btConvexShape*>(s.shape.get()), tr, res);
        if (d <= 0.0f) return point;
        // The first witness is the point on the collider, already in world space.
        return FromBt(res.witnesses[0]);
    }
    btVector3 lo, hi;
    s.shape->getAabb(tr, lo, hi);
    // Shapes that are not convex are answered by their world bounding box, whose nearest point may
    // lie off the real surface. With a box from 0 to 2 on each axis, (5,1,-3) gives (2,1,0).
    btVector3 q(std::clamp(p.x(), lo.x(), hi.x()), std::clamp(p.y(), lo.y(), hi.y()), std::clamp(p.z(), lo.z(), hi.z()));
    return FromBt(q);
}

// --- queries ------------------------------------------------------------------------------------------------------

namespace {

// Broad-phase test shared by the ray and sweep queries: triggers, the ignored body and the layer mask.
bool QueryAdmitsObject(const World::QueryFilter& filter, const btBroadphaseProxy* proxy) {
    const Actor* a = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    // Objects without an Actor belong to no collider and cannot be reported.
    if (!a) return false;
    if (a->kind == ActorKind::Trigger && !filter.hitTriggers) return false;
    if (filter.ignoreBody && a->body == filter.ignoreBody) return false;
    // A body is let through whatever its layer, because its children may be on different ones;
    // QueryAcceptedCollider checks the layer of the child hit. Mask 5 admits layers 0 and 2 but
    // not 1.
    if (a->kind != ActorKind::Body && !((filter.layerMask >> a->layer) & 1)) return false;
    return true;
}

// The collider a query result stands for, or none when the filter rejects it (a body's compound children carry
// their own trigger flag and layer).
Collider* QueryAcceptedCollider(World& world, const World::QueryFilter& filter, const btCollisionObject* object,
                                int triangle) {
    const Actor* a = ActorOf(object);
    if (!a) return nullptr;
    // The index tells which part was met: a compound child from TestExactly, Bullet's
    // m_triangleIndex from the result callbacks, or -1 for neither.
    Collider* c = world.ColliderOf(*a, triangle);
    if (!c) return nullptr;
    if (c->isTrigger() && !filter.hitTriggers) return nullptr;
    if (!((filter.layerMask >> c->gameObject()->layer()) & 1)) return nullptr;
    return c;
}

// Boxes, spheres and capsules (also as a body's children) are tested exactly while the broadphase offers them
// and left out of Bullet's own test, which wanders by centimetres on large boxes; other shapes take Bullet's path.
struct QueryRayCallback final : btCollisionWorld::RayResultCallback {
    // World, filter, from and to must be set before rayTest, since needsCollision already runs the
    // exact tests with them.
    World* world = nullptr;
    World::QueryFilter filter;
    btVector3 from, to;
    // Chooses between collecting all accepted hits in `hits` and keeping only the nearest in
    // `best`.
    bool all = false;
    struct Hit {
        float fraction;
        Collider* collider;
        btVector3 normal;
        int triangle;
    };
    Hit best{1.0f, nullptr, {0, 0, 0}, -1};
    std::vector<Hit> hits;

    // In nearest mode each better hit also shortens m_closestHitFraction, which lets Bullet skip
    // what lies farther: hits at 0.6, 0.3 and 0.5 leave 0.3. In `all` mode that fraction must stay
    // at 1, or colliders behind the first would be lost.
    void Record(float fraction, Collider* c, const btVector3& n, int tri, const btCollisionObject* obj) {
        if (all) {
            hits.push_back({fraction, c, n, tri});
            return;
        }
        // The null test lets in a first hit at exactly fraction 1, the ray's end.
        if (fraction < best.fraction || !best.collider) {
            best = {fraction, c, n, tri};
            m_closestHitFraction = fraction;
            m_collisionObject = obj;
        }
    }
    // A ray that starts inside a primitive does not hit it, which matches the ContainsPoint check
    // on Bullet's path.
    void TestExactly(const btCollisionObject* obj, const btCollisionShape& shape, const btTransform& pose, int child) {
        Collider* c = QueryAcceptedCollider(*world, filter, obj, child);
        float fraction = 1.0f;
        btVector3 n;
        bool inside = false;
        if (c && RayTestPrimitive(shape, pose, from, to, fraction, n, &inside) == PrimitiveRay::Hit && !inside)
            Record(fraction, c, n, -1, obj);
    }
    // Doubles as the narrow test for primitives: it records their hits itself and returns false so
    // that Bullet does not test them again. True hands the object to Bullet, whose results arrive
    // in addSingleResult.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!QueryAdmitsObject(filter, proxy)) return false;
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const btCollisionShape& shape = *obj->getCollisionShape();
        // Bullet asks this of each object its broadphase walk meets; the callback is not const to its owner.
        auto* self = const_cast<QueryRayCallback*>(this);
        if (IsPrimitive(shape)) {
            self->TestExactly(obj, shape, obj->getWorldTransform(), -1);
            return false;
        }
        // A compound with even one other kind of child goes to Bullet as a whole, so no child is
        // tested twice.
        if (IsPrimitiveCompound(shape)) {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
                self->TestExactly(obj, *compound.getChildShape(i), obj->getWorldTransform() * compound.getChildTransform(i), i);
            return false;
        }
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = QueryAcceptedCollider(*world, filter, r.m_collisionObject, index);
        // Returning the present fraction rejects the hit without shortening the search.
        if (!c) return m_closestHitFraction;
        if (world->ContainsPoint(*c, from)) return m_closestHitFraction;  // the ray starts inside it
        // Bullet may give the normal in the object's frame; the rotation is then applied here.
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Only a triangle mesh outside a body reports a triangle. For a body the index has already
        // served to pick the collider, so the hit carries -1.
        bool mesh = ActorOf(r.m_collisionObject)->kind != ActorKind::Body && world->IsTriangleMesh(*c);
        int tri = mesh && r.m_localShapeInfo ? MeshTriangleOf(*r.m_collisionObject, r.m_localShapeInfo->m_triangleIndex) : -1;
        Record(float(r.m_hitFraction), c, n, tri, r.m_collisionObject);
        return all ? m_closestHitFraction : r.m_hitFraction;  // all: keep looking
    }
};

// The length is the caller's distance between from and to, so fraction 0.25 of 20 gives 5. The
// collider must not be null. A normal of almost no length is passed on as it is, since normalizing
// it would divide by zero.
void FillHit(RaycastHit& h, const btVector3& from, const btVector3& to, float fraction, Collider* c,
             const btVector3& normal, int triangle, float length) {
    h.point = FromBt(from.lerp(to, fraction));
    h.normal = FromBt(normal.length2() > 1e-12f ? normal.normalized() : normal);
    h.distance = fraction * length;
    h.collider = Ref<Collider>(c);
    h.rigidbody = Ref<Rigidbody>(c->attachedRigidbody());
    h.triangleIndex = triangle;
}

}  // namespace

// Pass a null hit to learn only whether something is in the way; a given hit is written only when
// the result is true.
bool World::RaycastClosest(const btVector3& from, const btVector3& to, const QueryFilter& f, RaycastHit* hit,
                           float length) {
    QueryRayCallback cb;
    cb.world = this;
    cb.filter = f;
    cb.from = from;
    cb.to = to;
    // Triangles are hit from their front side only, and convex shapes left to Bullet are tested
    // with its GJK cast.
    cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(from, to, cb);
    if (!cb.best.collider) return false;
    if (hit) FillHit(*hit, from, to, cb.best.fraction, cb.best.collider, cb.best.normal, cb.best.triangle, length);
    return true;
}

// Hits are appended to out in order of distance, and what it already holds stays.
void World::RaycastAll(const btVector3& from, const btVector3& to, const QueryFilter& f, float length,
                       std::vector<RaycastHit>& out) {
    QueryRayCallback cb;
    cb.world = this;
    cb.filter = f;
    cb.from = from;
    cb.to = to;
    cb.all = true;
    cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(from, to, cb);
    // Sorting has to come before the filter below, which keeps the first hit of each collider and
    // so the nearest. With A at 0.2 and 0.7 and B at 0.5, the result is A at 0.2, then B.
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const QueryRayCallback::Hit& a, const QueryRayCallback::Hit& b) { return a.fraction < b.fraction; });
    // One hit per collider (a compound or mesh may report several faces).
    std::vector<Collider*> seen;
    for (auto& h : cb.hits) {
        if (std::find(seen.begin(), seen.end(), h.collider) != seen.end()) continue;
        seen.push_back(h.collider);
        RaycastHit r;
        FillHit(r, from, to, h.fraction, h.collider, h.normal, h.triangle, length);
        out.push_back(std::move(r));
    }
}

namespace {
// Keeps the nearest accepted hit of a swept shape. Unlike the ray callback it leaves primitives to
// Bullet's own narrow test too.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    World* world = nullptr;
    World::QueryFilter filter;
    Collider* collider = nullptr;
    btVector3 point, normal;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryAdmitsObject(filter, proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = QueryAcceptedCollider(*world, filter, r.m_hitCollisionObject, index);
        if (!c) return m_closestHitFraction;
        if (r.m_hitFraction <= 1e-6f) return m_closestHitFraction;  // overlapping at the start
        // Hits can arrive in any order. The first one accepted is taken even at fraction 1, later
        // ones only when nearer.
        if (collider && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        // Despite its name Bullet gives this point in world space, so unlike the normal it needs
        // no transform.
        point = r.m_hitPointLocal;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};
}  // namespace

bool World::SphereCast(const btVector3& from, const btVector3& to, float radius, const QueryFilter& f,
                       RaycastHit* hit, float length) {
    // The floor on the radius keeps a zero or negative value from making a degenerate sphere.
    btSphereShape sphere(std::max(radius, 1e-4f));
    SweepCallback cb;
    cb.world = this;
    cb.filter = f;
    btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
    world_->convexSweepTest(&sphere, a, b, cb, 0.0f);
    if (!cb.collider) return false;
    if (hit) {
        RaycastHit& h = *hit;
        h.point = FromBt(cb.point);
        h.normal = FromBt(cb.normal.length2() > 1e-12f ? cb.normal.normalized() : cb.normal);
        // This is how far the sphere's centre travelled, not the distance to the hit point: radius
        // 0.5 moving 10 towards a wall 10 away stops at fraction 0.95, so 9.5.
        h.distance = cb.m_closestHitFraction * length;
        h.collider = Ref<Collider>(cb.collider);
        h.rigidbody = Ref<Rigidbody>(cb.collider->attachedRigidbody());
        h.triangleIndex = -1;
    }
    return true;
}

}  // namespace engine::physics_detail
