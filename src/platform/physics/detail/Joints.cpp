// Hinge and configurable joints: built from their components' fields, rebuilt after a change, removed when
// they break.
#include <algorithm>
#include <cmath>

#include "platform/physics/detail/World.h"

namespace engine::physics_detail {

// Undoes BuildJoint. The dirty flag is left alone, so a caller that wants the joint back must set
// it, as RemoveJointsOf does. A joint that has no constraint just has its body pointers cleared.
void World::RemoveJoint(Joint& j) {
    auto& js = *j.state_;
    if (js.constraint) {
        // Bullet's world keeps a bare pointer while js.constraint owns the object, so it has to
        // leave the world before it is freed.
        world_->removeConstraint(js.constraint.get());
        js.constraint.reset();
    }
    js.a = js.b = nullptr;
}

// Joints are matched by the bodies recorded when they were built, so one that is not built is
// passed over. RemoveJoint clears both pointers, and the dirty flag set after it asks for a
// rebuild.
void World::RemoveJointsOf(Rigidbody& rb) {
    for (Joint* j : joints_)
        if (j->state_->a == &rb || j->state_->b == &rb) {
            RemoveJoint(*j);
            j->state_->dirty = true;
        }
}

namespace {
btVector3 PerpendicularTo(const btVector3& n) {
    btVector3 p(0, 0, 0), q(0, 0, 0);
    btPlaneSpace1(n, p, q);
    return p;
}
// Builds a right-handed frame whose x is the main axis and whose y is the secondary axis less its
// part along x. Axis (0,0,2) with secondary (0,1,1) gives x (0,0,1), y (0,1,0), z (-1,0,0). A zero
// axis falls back to x, and a secondary parallel to the axis to some perpendicular, so nothing of
// zero length is normalized.
btMatrix3x3 FrameBasis(const Vector3& axis, const Vector3& secondary) {
    btVector3 x = ToBt(axis);
    if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
    x.normalize();
    btVector3 y = ToBt(secondary);
    y = y - x * x.dot(y);
    if (y.length2() < 1e-12f) y = PerpendicularTo(x);
    y.normalize();
    btVector3 z = x.cross(y);
    // The constructor takes rows, so this order puts x, y and z in the columns.
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}
}  // namespace

// Any earlier constraint must already be out through RemoveJoint, because the assignment near the
// end would free one the world still lists. The dirty flag is cleared even when a body is not
// ready and the build stops early, so another attempt needs the flag set again.
void World::BuildJoint(Joint& j) {
    auto& js = *j.state_;
    js.dirty = false;
    Rigidbody* a = j.GetComponent<Rigidbody>();
    if (!a || !a->state_->registered || !a->state_->rb || j.broken_) return;
    Rigidbody* b = j.connectedBody();
    if (b && (!b->state_->registered || !b->state_->rb)) return;  // built once the connected body is in
    btRigidBody* ra = a->state_->rb.get();
    // Without a connected body the joint holds to Bullet's shared fixed body, whose pose is the
    // identity, so frame B is then given in world coordinates.
    btRigidBody* rbB = b ? b->state_->rb.get() : &btTypedConstraint::getFixedBody();
    const Transform& ta = *a->transform();
    // Bullet places a body's origin at its centre of mass, so the scaled anchor is shifted by it:
    // scale 2, anchor (0,1,0) and centre (0,0.5,0) give (0,1.5,0).
    btVector3 anchorA = ToBt(Vector3::Scale(ta.lossyScale(), j.anchor())) - a->state_->com;
    btTransform worldA = ra->getWorldTransform();

    btMatrix3x3 basis;
    auto* hinge = dynamic_cast<HingeJoint*>(&j);
    auto* config = dynamic_cast<ConfigurableJoint*>(&j);
    if (hinge) {
        // Bullet's hinge turns about the frames' z axis.
        btVector3 z = ToBt(j.axis());
        if (z.length2() < 1e-12f) z = btVector3(1, 0, 0);
        z.normalize();
        btVector3 x = PerpendicularTo(z);
        btVector3 y = z.cross(x);
        basis = btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    } else {
        basis = FrameBasis(j.axis(), config ? config->secondaryAxis() : Vector3::up());
    }
    btTransform frameA(basis, anchorA);
    btTransform worldFrame = worldA * frameA;
    btTransform frameB;
    if (config) {
        // Here the anchors may lie apart: B's orientation is matched to the present pose, but its
        // origin comes from connectedAnchor, so locked axes pull the two points together.
        btVector3 ca = ToBt(config->connectedAnchor());
        if (b) ca = ToBt(Vector3::Scale(b->transform()->lossyScale(), config->connectedAnchor())) - b->state_->com;
        btMatrix3x3 basisB = b ? rbB->getWorldTransform().getBasis().transpose() * worldFrame.getBasis()
                               : worldFrame.getBasis();
        frameB = btTransform(basisB, ca);
    } else {
        // Both frames coincide in the world at build time, so the joint starts without error and a
        // hinge's limits count from this pose.
        frameB = b ? rbB->getWorldTransform().inverse() * worldFrame : worldFrame;
    }

    std::unique_ptr<btTypedConstraint> c;
    if (hinge) {
        auto h = std::make_unique<btHingeConstraint>(*ra, *rbB, frameA, frameB);
        if (hinge->useLimits()) {
            float lo = hinge->limits().min * SIMD_RADS_PER_DEG;
            float hi = hinge->limits().max * SIMD_RADS_PER_DEG;
            // Bullet reads a lower limit above the upper one as no limit, so reversed values are
            // swapped: 30 and -10 become -10 to 30.
            if (lo > hi) std::swap(lo, hi);
            h->setLimit(lo, hi, 0.9f, 0.3f, 1.0f);
        }
        c = std::move(h);
    } else {
        auto g = std::make_unique<btGeneric6DofSpring2Constraint>(*ra, *rbB, frameA, frameB, RO_XYZ);
        // Bullet's convention for an axis: equal limits lock it, and lower above upper, here 1 and
        // -1, frees it.
        auto lin = [&](ConfigurableJointMotion m, float limit, float& lo, float& hi) {
            if (m == ConfigurableJointMotion::Locked) lo = hi = 0.0f;
            else if (m == ConfigurableJointMotion::Limited) { lo = -std::fabs(limit); hi = std::fabs(limit); }
            else { lo = 1.0f; hi = -1.0f; }
        };
        btVector3 llo, lhi, alo, ahi;
        float lo, hi;
        lin(config->xMotion, config->linearLimit, lo, hi); llo.setX(lo); lhi.setX(hi);
        lin(config->yMotion, config->linearLimit, lo, hi); llo.setY(lo); lhi.setY(hi);
        lin(config->zMotion, config->linearLimit, lo, hi); llo.setZ(lo); lhi.setZ(hi);
        auto ang = [&](ConfigurableJointMotion m, float low, float high, float& lo2, float& hi2) {
            if (m == ConfigurableJointMotion::Locked) lo2 = hi2 = 0.0f;
            else if (m == ConfigurableJointMotion::Limited) {
                lo2 = std::min(low, high) * SIMD_RADS_PER_DEG;
                hi2 = std::max(low, high) * SIMD_RADS_PER_DEG;
            } else { lo2 = 1.0f; hi2 = -1.0f; }
        };
        ang(config->angularXMotion, config->lowAngularXLimit, config->highAngularXLimit, lo, hi);
        alo.setX(lo); ahi.setX(hi);
        // The min and max in ang sort the pair, so a limit of -30 still gives -30 to 30 degrees.
        ang(config->angularYMotion, -config->angularYLimit, config->angularYLimit, lo, hi);
        alo.setY(lo); ahi.setY(hi);
        ang(config->angularZMotion, -config->angularZLimit, config->angularZLimit, lo, hi);
        alo.setZ(lo); ahi.setZ(hi);
        g->setLinearLowerLimit(llo);
        g->setLinearUpperLimit(lhi);
        g->setAngularLowerLimit(alo);
        g->setAngularUpperLimit(ahi);
        c = std::move(g);
    }
    // Bullet compares the impulse of one step, so the force is multiplied by the step time: 100 at
    // 0.02 s gives 2. An infinite force keeps Bullet's default, which does not break, and a
    // negative one counts as zero.
    if (std::isfinite(j.breakForce())) c->setBreakingImpulseThreshold(std::max(j.breakForce(), 0.0f) * lastDt_);
    c->setUserConstraintPtr(&j);
    world_->addConstraint(c.get(), !j.enableCollision());
    js.constraint = std::move(c);
    js.a = a;
    js.b = b;
    // Column 2 is the frame's z, which for a hinge is its axis. It goes to world space here and
    // into B's space below, where HingeAngle needs it.
    js.axisA = quatRotate(worldA.getRotation(), basis.getColumn(2));
    btQuaternion qa = worldA.getRotation();
    btQuaternion qb = rbB->getWorldTransform().getRotation();
    js.relRest = qb.inverse() * qa;
    js.axisA = quatRotate(qb.inverse(), js.axisA);  // hinge axis in the connected frame
    // Sleeping bodies would not respond to the new constraint until something else woke them.
    ra->activate(true);
    if (b) rbB->activate(true);
    // Collision between the joined bodies may have changed.
    RefreshProxy(ra);
}

// Takes A's rotation relative to B since the build and keeps only the twist about the hinge axis.
// A quarter turn has w and v along the axis both 0.707, so atan2 gives 45 degrees, doubled to 90.
// An unbuilt joint reads 0.
float World::HingeAngle(const Joint& j) const {
    auto& js = *j.state_;
    if (!js.constraint || !js.a) return 0.0f;
    btRigidBody* ra = js.a->state_->rb.get();
    const btRigidBody* rbB = js.b ? js.b->state_->rb.get() : &btTypedConstraint::getFixedBody();
    btQuaternion rel = rbB->getWorldTransform().getRotation().inverse() * ra->getWorldTransform().getRotation();
    btQuaternion d = rel * js.relRest.inverse();
    btVector3 v(d.x(), d.y(), d.z());
    float twist = 2.0f * std::atan2(float(v.dot(js.axisA)), float(d.w()));
    float deg = twist * SIMD_DEGS_PER_RAD;
    while (deg > 180.0f) deg -= 360.0f;
    while (deg < -180.0f) deg += 360.0f;
    // The doubled arc can reach 360 either way, so the loops above bring it within -180 to 180:
    // 270 becomes -90.
    return deg;
}

// A broken joint (impulse above its break force) loses its constraint and its component is destroyed.
void World::RemoveBrokenJoints() {
    for (Joint* j : joints_) {
        auto& js = *j->state_;
        // Bullet disables a constraint whose impulse passes the threshold, and that is the sign
        // looked for here.
        if (js.constraint && !js.constraint->isEnabled()) {
            world_->removeConstraint(js.constraint.get());
            js.constraint.reset();
            // Makes BuildJoint refuse this joint from now on.
            j->broken_ = true;
            // Destruction waits until the walk is over, so it cannot change joints_ under the
            // loop.
            brokenJoints_.emplace_back(j, Ref<Joint>(j));
        }
    }
    for (auto& [raw, ref] : brokenJoints_)
        if (ref.get()) Object::Destroy(ref.get());
    brokenJoints_.clear();
}

}  // namespace engine::physics_detail
