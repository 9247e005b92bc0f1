// The wheel step, as three phases over one scratch entry a wheel: cast every wheel, then solve every wheel's
// suspension and tyre and push its body, then (after the rigid-body step) write the results back to the
// components. Wheels are grouped by body in instance-id order, so forces add up the same way on every run.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/detail/RayShapes.h"
#include "platform/physics/detail/TyreModel.h"
#include "platform/physics/detail/World.h"

namespace engine::physics_detail {

namespace {

// What one wheel's cast has found so far.
struct WheelRay {
    bool live = false;  // an enabled wheel with a cast of some length
    btVector3 from, to;
    std::int32_t mask = -1;
    float fraction = 1.0f;
    Collider* collider = nullptr;
    const btCollisionObject* object = nullptr;
    btVector3 normal;

    bool Admits(const Collider* c) const {
        return c && !c->isTrigger() && ((mask >> c->gameObject()->layer()) & 1);
    }
    void Offer(float f, const btCollisionObject* obj, Collider* c, const btVector3& n) {
        if (collider && f >= fraction) return;
        fraction = f;
        object = obj;
        collider = c;
        normal = n;
    }
};

// Bullet's own ray test, for shapes other than primitives and triangle meshes (convex hulls).
struct BulletRayCallback final : btCollisionWorld::RayResultCallback {
    const World* world = nullptr;
    WheelRay* ray = nullptr;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const Actor* a = ActorOf(r.m_collisionObject);
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = a ? world->ColliderOf(*a, child) : nullptr;
        if (!ray->Admits(c) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        ray->Offer(float(r.m_hitFraction), r.m_collisionObject, c,
                   normalInWorldSpace ? r.m_hitNormalLocal
                                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
        return r.m_hitFraction;
    }
};

// A wheel's ray in a mesh's frame: origin and direction in double precision, bounds in single.
struct LocalRay {
    WheelRay* ray = nullptr;
    double o[3], d[3];
    float lo[3], hi[3];
};

// The objects whose broadphase bounds overlap a car's casts.
struct OverlapCollector final : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* out = nullptr;
    const Rigidbody* ownBody = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Actor* a = ActorOf(obj);
        if (a && a->kind != ActorKind::Trigger && !(ownBody && a->body == ownBody)) out->push_back(obj);
        return true;
    }
};

// The triangles of a mesh within some bounds, in the mesh's frame.
struct TriangleCollector final : btTriangleCallback {
    std::vector<btVector3>* out = nullptr;
    void processTriangle(btVector3* t, int, int) override { out->insert(out->end(), {t[0], t[1], t[2]}); }
};

bool IsMeshShape(const btCollisionShape& shape) {
    int type = shape.getShapeType();
    return type == TRIANGLE_MESH_SHAPE_PROXYTYPE || type == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

// The ray from `o` along `d` (fraction 0..1) against the front face of triangle abc (the side (b - a) x (c - a)
// points to), in double precision: the fraction and the face's unit normal.
bool RayTriangle(const double o[3], const double d[3], const btVector3& a, const btVector3& b, const btVector3& c,
                 double& t, double n[3]) {
    const double e1[3] = {double(b.x()) - a.x(), double(b.y()) - a.y(), double(b.z()) - a.z()};
    const double e2[3] = {double(c.x()) - a.x(), double(c.y()) - a.y(), double(c.z()) - a.z()};
    const double nn[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double ao[3] = {o[0] - a.x(), o[1] - a.y(), o[2] - a.z()};
    const double facing = nn[0] * d[0] + nn[1] * d[1] + nn[2] * d[2];
    const double height = nn[0] * ao[0] + nn[1] * ao[1] + nn[2] * ao[2];
    if (!(facing < 0.0) || height < 0.0) return false;  // parallel, from behind, or the origin behind the face
    t = -height / facing;
    if (t > 1.0) return false;
    const double p[3] = {ao[0] + t * d[0], ao[1] + t * d[1], ao[2] + t * d[2]};
    // Barycentric test with the unnormalised normal.
    auto edge = [&](const double u[3], const double v[3]) {
        double x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        return x[0] * nn[0] + x[1] * nn[1] + x[2] * nn[2];
    };
    const double pb[3] = {p[0] - e1[0], p[1] - e1[1], p[2] - e1[2]};
    const double pc[3] = {p[0] - e2[0], p[1] - e2[1], p[2] - e2[2]};
    const double bc[3] = {e2[0] - e1[0], e2[1] - e1[1], e2[2] - e1[2]};
    const double ca[3] = {-e2[0], -e2[1], -e2[2]};
    if (edge(e1, p) < 0.0 || edge(bc, pb) < 0.0 || edge(ca, pc) < 0.0) return false;
    const double len = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
    for (int i = 0; i < 3; ++i) n[i] = nn[i] / len;
    return true;
}

// A world ray in an object's frame, in double precision.
void ToLocal(const btTransform& pose, const btVector3& from, const btVector3& to, double o[3], double d[3]) {
    const btMatrix3x3& basis = pose.getBasis();
    const btVector3& p = pose.getOrigin();
    const double rel[3] = {double(from.x()) - p.x(), double(from.y()) - p.y(), double(from.z()) - p.z()};
    const double dir[3] = {double(to.x()) - from.x(), double(to.y()) - from.y(), double(to.z()) - from.z()};
    for (int i = 0; i < 3; ++i) {
        o[i] = double(basis[0][i]) * rel[0] + double(basis[1][i]) * rel[1] + double(basis[2][i]) * rel[2];
        d[i] = double(basis[0][i]) * dir[0] + double(basis[1][i]) * dir[1] + double(basis[2][i]) * dir[2];
    }
}

bool Steps(const WheelCollider& w) { return !w.destroyed() && w.isActiveAndEnabled(); }

float InvEffectiveMass(const btRigidBody* body, const btVector3& rel, const btVector3& dir) {
    btVector3 rxd = rel.cross(dir);
    return body->getInvMass() * dir.dot(body->getLinearFactor() * dir) +
           rxd.dot((body->getInvInertiaTensorWorld() * rxd) * body->getAngularFactor());
}

}  // namespace

void World::SortWheels() {
    if (wheelsSorted_) return;
    // Grouped by body, in a fixed order (instance ids) so that forces add up the same way every run.
    std::sort(wheels_.begin(), wheels_.end(), [](const WheelCollider* x, const WheelCollider* y) {
        int bx = x->body_ ? x->body_->GetInstanceID() : -1, by = y->body_ ? y->body_->GetInstanceID() : -1;
        return bx != by ? bx < by : x->GetInstanceID() < y->GetInstanceID();
    });
    for (std::size_t i = 0; i < wheels_.size(); ++i) wheels_[i]->index_ = int(i);
    wheelsSorted_ = true;
}

// The attach point and axes of a wheel from its body's pose and the wheel's pose relative to the body, which is
// taken anew from the transforms only when game code moved something (the body's own moves leave it as it is).
void World::WheelFrame(WheelCollider& w, const Rigidbody& rb, const btRigidBody& b, WheelScratch& s) const {
    const Transform& t = *w.transform();
    if (t.version() != w.poseVersion_) {
        const Transform& bt = *rb.transform();
        Quaternion inv = Quaternion::Inverse(bt.rotation());
        w.localPosition_ = inv * (t.position() - bt.position());
        w.localRotation_ = inv * t.rotation();
        w.poseVersion_ = t.version();
    }
    const btTransform& frame = b.getWorldTransform();
    const btQuaternion q = frame.getRotation() * ToBt(w.localRotation_);
    const btVector3 origin = frame.getOrigin() - quatRotate(frame.getRotation(), rb.state_->com);
    s.attach = origin + quatRotate(frame.getRotation(), ToBt(w.localPosition_));
    const btMatrix3x3 axes(q);
    s.right = axes.getColumn(0);
    s.up = axes.getColumn(1);
    s.fwd = axes.getColumn(2);
}

// Phase 1: which wheels step, and the ground each one finds. One broadphase query a body for all its wheels;
// boxes, spheres and capsules (also as the children of a body) are tested exactly, triangle meshes by the
// triangles under the body in double precision, other shapes by Bullet's ray test.
void World::CastWheels() {
    SortWheels();
    wheelScratch_.resize(wheels_.size());
    std::size_t i = 0;
    while (i < wheels_.size()) {
        Rigidbody* rb = wheels_[i]->body_;
        std::size_t end = i;
        while (end < wheels_.size() && wheels_[end]->body_ == rb) ++end;
        btRigidBody* b = rb && rb->state_->inWorld ? rb->state_->rb.get() : nullptr;
        for (std::size_t k = i; k < end; ++k) {
            WheelScratch& s = wheelScratch_[k];
            s.w = wheels_[k];
            s.body = b;
            s.mode = WheelScratch::Mode::Off;
            s.hit = false;
            s.grounded = 0;
            s.preload = 0.0f;
        }
        if (!b) {
            i = end;
            continue;
        }
        const bool kinematic = rb->isKinematic_;
        bool command = false;
        for (std::size_t k = i; k < end; ++k) {
            WheelCollider& w = *wheels_[k];
            if (!Steps(w)) continue;
            if (w.commandChanged_ || w.motorTorque_ != 0.0f || w.brakeTorque_ != 0.0f || w.steerAngle_ != 0.0f)
                command = true;
            w.commandChanged_ = false;
        }
        if (command && !kinematic) b->activate(true);
        if (!kinematic && !b->isActive()) {
            // A sleeping body: the wheels keep their contact and stand still.
            for (std::size_t k = i; k < end; ++k) wheelScratch_[k].mode = WheelScratch::Mode::Asleep;
            i = end;
            continue;
        }
        CastGroup(*rb, *b, i, end, kinematic);
        i = end;
    }
}

void World::CastGroup(Rigidbody& rb, const btRigidBody& b, std::size_t first, std::size_t end, bool kinematic) {
    thread_local std::vector<WheelRay> rays;
    thread_local std::vector<const btCollisionObject*> objects;
    thread_local std::vector<btVector3> triangles;
    rays.assign(end - first, WheelRay{});
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    bool any = false;
    for (std::size_t k = first; k < end; ++k) {
        WheelCollider& w = *wheels_[k];
        WheelScratch& s = wheelScratch_[k];
        if (!Steps(w)) continue;
        s.mode = WheelScratch::Mode::Live;
        s.kinematic = kinematic;
        WheelFrame(w, rb, b, s);
        const float length = w.suspensionDistance_ + w.radius_;
        if (!(length > 0.0f)) continue;
        WheelRay& r = rays[k - first];
        r.live = true;
        r.from = s.attach;
        r.to = s.attach - s.up * length;
        r.mask = CollisionMask(w.gameObject()->layer());
        lo.setMin(r.from), lo.setMin(r.to), hi.setMax(r.from), hi.setMax(r.to);
        any = true;
    }
    if (!any) return;
    const btVector3 pad(0.01f, 0.01f, 0.01f);
    objects.clear();
    OverlapCollector collect;
    collect.out = &objects;
    collect.ownBody = &rb;
    broadphase_->aabbTest(lo - pad, hi + pad, collect);
    // A fixed order (object ids) so that equal hits are settled the same way on every run.
    std::sort(objects.begin(), objects.end(), [](const btCollisionObject* x, const btCollisionObject* y) {
        return x->getWorldArrayIndex() < y->getWorldArrayIndex();
    });

    for (const btCollisionObject* obj : objects) {
        const Actor& actor = *ActorOf(obj);
        const btCollisionShape& shape = *obj->getCollisionShape();
        const btTransform& pose = obj->getWorldTransform();
        auto staticLayerOk = [&](const WheelRay& r) { return actor.kind == ActorKind::Body || ((r.mask >> actor.layer) & 1); };
        float fraction = 1.0f;
        btVector3 n;
        if (IsPrimitive(shape)) {
            Collider* c = ColliderOf(actor, -1);
            for (WheelRay& r : rays)
                if (r.live && staticLayerOk(r) && r.Admits(c) &&
                    RayTestPrimitive(shape, pose, r.from, r.to, fraction, n) == PrimitiveRay::Hit)
                    r.Offer(fraction, obj, c, n);
            continue;
        }
        if (IsPrimitiveCompound(shape)) {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            {
                for (int ci = 0; ci < compound.getNumChildShapes(); ++ci) {
                    Collider* c = ColliderOf(actor, ci);
                    btTransform childPose = pose * compound.getChildTransform(ci);
                    for (WheelRay& r : rays)
                        if (r.live && r.Admits(c) && RayTestPrimitive(*compound.getChildShape(ci), childPose, r.from, r.to,
                                                            fraction, n) == PrimitiveRay::Hit)
                            r.Offer(fraction, obj, c, n);
                }
                continue;
            }
        }
        if (IsMeshShape(shape)) {
            Collider* c = ColliderOf(actor, -1);
            // The triangles within the casts' bounds in the mesh's frame (the bounds' corners taken there).
            btTransform inv = pose.inverse();
            btVector3 llo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), lhi = -llo;
            for (int corner = 0; corner < 8; ++corner) {
                btVector3 p((corner & 1) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(),
                            (corner & 4) ? hi.z() : lo.z());
                btVector3 q = inv * p;
                llo.setMin(q);
                lhi.setMax(q);
            }
            triangles.clear();
            TriangleCollector tc;
            tc.out = &triangles;
            static_cast<const btConcaveShape&>(shape).processAllTriangles(&tc, llo - pad, lhi + pad);
            // Each wheel's ray in the mesh's frame, and its bounds there (a little wider than the ray in single
            // precision: they only pick the triangles the exact test then takes).
            thread_local std::vector<LocalRay> local;
            local.clear();
            for (std::size_t k = 0; k < rays.size(); ++k) {
                WheelRay& r = rays[k];
                if (!r.live || !staticLayerOk(r) || !r.Admits(c)) continue;
                LocalRay& l = local.emplace_back();
                l.ray = &r;
                ToLocal(pose, r.from, r.to, l.o, l.d);
                for (int ax = 0; ax < 3; ++ax) {
                    const double a = l.o[ax], b = l.o[ax] + l.d[ax], pad = 1e-4 * (1.0 + std::fabs(a) + std::fabs(b));
                    l.lo[ax] = float(std::min(a, b) - pad);
                    l.hi[ax] = float(std::max(a, b) + pad);
                }
            }
            // Triangle by triangle (bounds taken once for every wheel), each wheel meeting them in the same order.
            for (std::size_t t = 0; !local.empty() && t + 2 < triangles.size(); t += 3) {
                const btVector3* v = &triangles[t];
                float mn[3], mx[3];
                for (int ax = 0; ax < 3; ++ax) {
                    mn[ax] = std::min({v[0][ax], v[1][ax], v[2][ax]});
                    mx[ax] = std::max({v[0][ax], v[1][ax], v[2][ax]});
                }
                for (const LocalRay& l : local) {
                    if (mx[0] < l.lo[0] || mn[0] > l.hi[0] || mx[1] < l.lo[1] || mn[1] > l.hi[1] || mx[2] < l.lo[2] ||
                        mn[2] > l.hi[2])
                        continue;  // most triangles under a car lie beside a given wheel
                    double tt, nn[3];
                    if (!RayTriangle(l.o, l.d, v[0], v[1], v[2], tt, nn)) continue;
                    const btVector3 n = btVector3(btScalar(nn[0]), btScalar(nn[1]), btScalar(nn[2]));
                    l.ray->Offer(float(tt), obj, c, pose.getBasis() * n);
                }
            }
            continue;
        }
        // Anything else (convex hulls, compounds holding them): Bullet's test, one wheel at a time.
        for (WheelRay& r : rays) {
            if (!r.live || !staticLayerOk(r)) continue;
            BulletRayCallback cb;
            cb.world = this;
            cb.ray = &r;
            cb.m_closestHitFraction = r.collider ? r.fraction : 1.0f;
            cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), r.from),
                                            btTransform(btQuaternion::getIdentity(), r.to),
                                            const_cast<btCollisionObject*>(obj), &shape, pose, cb);
        }
    }

    StaticShares(rb, first, end);
    int grounded = 0;
    for (std::size_t k = first; k < end; ++k) {
        const WheelRay& r = rays[k - first];
        WheelScratch& s = wheelScratch_[k];
        if (!r.live || !r.collider) continue;
        const float length = s.w->suspensionDistance_ + s.w->radius_;
        s.hit = true;
        s.distance = r.fraction * length;
        s.normal = r.normal.length2() > 1e-12f ? r.normal.normalized() : s.up;
        s.collider = r.collider;
        s.object = r.object;
        ++grounded;
    }
    for (std::size_t k = first; k < end; ++k) wheelScratch_[k].grounded = grounded;
}

// The weight each wheel of a body carries at rest: shares that add up to the body's weight and balance its centre
// of mass (no pitch or roll moment about it), as close to equal as that allows. Each spring carries its share as
// a preload, so every wheel rests at its target position whatever the mass, spring rate or travel, and a body
// whose centre of mass sits towards one axle still rests level. Wheels in a line (or fewer than three) cannot
// balance a moment and share equally. The shares are the suspension as built: they are taken anew when a wheel
// joins the body or its mass, centre of mass or gravity changes, not when a wheel is switched off or lost, so
// the corner of a lost wheel drops.
void World::StaticShares(const Rigidbody& rb, std::size_t first, std::size_t end) {
    auto& bs = *rb.state_;
    const float weight = rb.useGravity_ && !rb.isKinematic_ ? rb.mass_ * gravity_.magnitude() : 0.0f;
    const btVector3& com = bs.com;
    bool fresh = weight == bs.shareWeight && com == bs.shareCom;
    for (std::size_t k = first; k < end && fresh; ++k) {
        const WheelScratch& s = wheelScratch_[k];
        if (s.mode == WheelScratch::Mode::Live) fresh = s.w->shareBody_ == &rb && s.w->shareStamp_ == bs.shareStamp;
    }
    if (!fresh) {
        ++bs.shareStamp;
        bs.shareWeight = weight;
        bs.shareCom = com;
        double n = 0.0, sx = 0.0, sz = 0.0, sxx = 0.0, sxz = 0.0, szz = 0.0;
        for (std::size_t k = first; k < end; ++k) {
            const WheelScratch& s = wheelScratch_[k];
            if (s.mode != WheelScratch::Mode::Live) continue;
            const double x = double(s.w->localPosition_.x) - com.x(), z = double(s.w->localPosition_.z) - com.z();
            n += 1.0, sx += x, sz += z, sxx += x * x, sxz += x * z, szz += z * z;
        }
        const double equal = n > 0.0 ? double(weight) / n : 0.0;
        // w_i = equal + l0 + l1 x_i + l2 z_i with sum w = weight, sum w x = 0 and sum w z = 0 (the Lagrange
        // multipliers of the least change from equal shares): A l = (0, -equal sx, -equal sz).
        const double a[3][3] = {{n, sx, sz}, {sx, sxx, sxz}, {sz, sxz, szz}};
        auto det3 = [](const double m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double det = det3(a);
        double l[3] = {0.0, 0.0, 0.0};
        if (std::fabs(det) > 1e-9 * n * std::max(sxx, 1e-9) * std::max(szz, 1e-9)) {
            const double rhs[3] = {0.0, -equal * sx, -equal * sz};
            for (int c = 0; c < 3; ++c) {  // Cramer's rule
                double m[3][3];
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) m[i][j] = j == c ? rhs[i] : a[i][j];
                l[c] = det3(m) / det;
            }
        }
        for (std::size_t k = first; k < end; ++k) {
            const WheelScratch& s = wheelScratch_[k];
            if (s.mode != WheelScratch::Mode::Live) continue;
            WheelCollider& w = *s.w;
            const double x = double(w.localPosition_.x) - com.x(), z = double(w.localPosition_.z) - com.z();
            w.preload_ = float(std::max(0.0, equal + l[0] + l[1] * x + l[2] * z));  // none outside the wheelbase
            w.shareBody_ = &rb;
            w.shareStamp_ = bs.shareStamp;
        }
    }
    for (std::size_t k = first; k < end; ++k) {
        WheelScratch& s = wheelScratch_[k];
        if (s.mode == WheelScratch::Mode::Live) s.preload = s.w->preload_;
    }
}

// Phase 2: suspension and tyre forces of every live wheel, pushed onto its body (and a dynamic ground body).
void World::SolveWheels(float dt) {
    for (WheelScratch& s : wheelScratch_) {
        if (s.mode != WheelScratch::Mode::Live) continue;
        WheelCollider& w = *s.w;
        btRigidBody* b = s.body;
        const float r = std::max(w.radius_, 1e-3f);
        const float inertia = std::max(0.5f * w.mass_ * r * r, 1e-4f);
        if (!s.hit) {
            s.omega = IntegrateFreeSpin(w.omega_, dt, inertia, w.motorTorque_, w.brakeTorque_, w.wheelDampingRate_);
            continue;
        }
        const btVector3 com = b->getCenterOfMassPosition();
        const float travel = std::max(w.suspensionDistance_, 0.0f);
        const float ext = std::clamp(s.distance - r, 0.0f, travel);
        const float compression = travel - ext;
        const float beyond = std::max(0.0f, r - s.distance);  // ground inside the fully compressed wheel
        btVector3 point = s.attach - s.up * (ext + r);
        const btVector3& n = s.normal;

        float steer = w.steerAngle_ * SIMD_RADS_PER_DEG;
        float cs = std::cos(steer), sn = std::sin(steer);
        btVector3 f0 = s.fwd * cs + s.right * sn;
        btVector3 r0 = s.right * cs - s.fwd * sn;
        btVector3 f = f0 - n * f0.dot(n);
        f = f.length2() > 1e-10f ? f.normalized() : n.cross(r0).normalized();
        btVector3 side = r0 - n * r0.dot(n);
        side = side.length2() > 1e-10f ? side.normalized() : f.cross(n).normalized();

        // The ground's own motion (a wheel on another body).
        const btRigidBody* ground = btRigidBody::upcast(s.object);
        bool groundMoves = ground && !ground->isStaticObject();
        bool groundDynamic = ground && !ground->isStaticOrKinematicObject();
        btVector3 groundVel(0, 0, 0);
        if (groundMoves) groundVel = ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition());
        btVector3 vPoint = b->getVelocityInLocalPoint(point - com) - groundVel;
        btVector3 vAttach = b->getVelocityInLocalPoint(s.attach - com) - groundVel;

        const JointSpring& sp = w.spring_;
        const float rest = std::clamp(sp.targetPosition, 0.0f, 1.0f) * travel;
        const float compressionRate = -float(vAttach.dot(s.up));
        // The preload carries the wheel's share of the weight, so the wheel rests at its target position.
        float fs = s.preload + sp.spring * (compression - rest) + sp.damper * compressionRate;
        fs += 4.0f * sp.spring * beyond;
        fs = std::max(0.0f, fs);

        // Force point: up the suspension axis from the bottom of the wheel at its rest position.
        btVector3 app = s.attach - s.up * ((travel - rest) + r) + s.up * w.forceAppPointDistance_;
        btVector3 rel = app - com;

        TyreInput in;
        in.dt = dt;
        in.load = fs;
        in.vLong = float(vPoint.dot(f));
        in.vLat = float(vPoint.dot(side));
        in.omega = w.omega_;
        in.radius = r;
        in.inertia = inertia;
        in.motorTorque = w.motorTorque_;
        in.brakeTorque = w.brakeTorque_;
        in.dampingRate = w.wheelDampingRate_;
        in.forward = w.forward_;
        in.sideways = w.sideways_;
        in.stickLong = w.stickLong_;
        in.stickLat = w.stickLat_;
        in.guessLong = w.forceLong_;
        in.guessLat = w.forceLat_;
        float share = 2.0f * float(std::max(s.grounded, 1));
        if (!s.kinematic) {
            in.invMassLong = share * InvEffectiveMass(b, rel, f);
            in.invMassLat = share * InvEffectiveMass(b, rel, side);
        }
        if (groundDynamic) {
            btVector3 grel = app - ground->getCenterOfMassPosition();
            in.invMassLong += InvEffectiveMass(ground, grel, f);
            in.invMassLat += InvEffectiveMass(ground, grel, side);
        }
        TyreOutput out;
        if (s.kinematic) {
            // No forces: the wheel spins freely and reports the slips of its motion.
            out.omega = IntegrateFreeSpin(w.omega_, dt, inertia, w.motorTorque_, w.brakeTorque_, w.wheelDampingRate_);
            float vs = std::max(std::fabs(in.vLong), kSlipSpeedEpsilon);
            out.forwardSlip = (r * out.omega - in.vLong) / vs;
            out.sidewaysSlip = std::atan2(in.vLat, vs);
        } else {
            out = SolveTyre(in);
            btVector3 force = f * out.forceLong + side * out.forceLat + s.up * fs;
            b->applyForce(force, rel);
            if (groundDynamic) {
                auto* g = const_cast<btRigidBody*>(ground);
                g->applyForce(-force, app - g->getCenterOfMassPosition());
                g->activate(true);
            }
        }
        s.extension = ext;
        s.load = fs;
        s.point = point;
        s.forward = f;
        s.side = side;
        s.omega = out.omega;
        s.forceLong = out.forceLong;
        s.forceLat = out.forceLat;
        s.forwardSlip = out.forwardSlip;
        s.sidewaysSlip = out.sidewaysSlip;
        s.stickLong = out.stickLong;
        s.stickLat = out.stickLat;
    }
}

// Phase 3: what the components report until the next step.
void World::WriteWheels(float dt) {
    for (WheelScratch& s : wheelScratch_) {
        WheelCollider& w = *s.w;
        if (s.mode == WheelScratch::Mode::Asleep) {
            w.omega_ = 0.0f;
            w.rpm_ = 0.0f;
            continue;
        }
        if (s.mode == WheelScratch::Mode::Off || !s.hit) {
            w.grounded_ = false;
            w.forceLong_ = w.forceLat_ = 0.0f;
            w.hit_ = WheelHit{};
            w.extension_ = w.suspensionDistance_;
            w.stickLong_ = w.stickLat_ = 0.0f;
        }
        if (s.mode == WheelScratch::Mode::Off) {
            w.omega_ = 0.0f;
            w.rpm_ = 0.0f;
            continue;
        }
        w.omega_ = s.omega;
        w.poseVersion_ = w.transform()->version();  // the body's write-back moved it, not game code
        if (s.hit) {
            w.stickLong_ = s.stickLong;
            w.stickLat_ = s.stickLat;
            w.forceLong_ = s.forceLong;
            w.forceLat_ = s.forceLat;
            w.grounded_ = true;
            w.extension_ = s.extension;
            WheelHit& h = w.hit_;
            h.point = FromBt(s.point);
            h.normal = FromBt(s.normal);
            h.forwardDir = FromBt(s.forward);
            h.sidewaysDir = FromBt(s.side);
            h.force = s.load;
            h.forwardSlip = s.forwardSlip;
            h.sidewaysSlip = s.sidewaysSlip;
            if (h.collider.get() != s.collider) h.collider = Ref<Collider>(s.collider);
        }
        w.rpm_ = w.omega_ * (60.0f / SIMD_2_PI);
        w.spinAngle_ = std::fmod(w.spinAngle_ + w.rpm_ * 6.0f * dt, 360.0f);
        if (w.spinAngle_ < 0.0f) w.spinAngle_ += 360.0f;
    }
}

}  // namespace engine::physics_detail
