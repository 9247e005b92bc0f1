// Loose parts (a wheel off a wreck, a fallen panel: light and thin) on the arena's triangle-mesh floor.
//
// Thin bodies on triangles. Bullet's convex test finds one contact point a step, and a body that slides or spins
// on a triangle finds its earlier points gone the next step (they are kept only while they move less than 2 cm
// along the surface). Held on one point at a time, a thin box (a wheel thrown off spinning) tilted into the
// triangles, and once its middle was below them it was pushed out underneath and fell through the floor (17 of
// 20 such throws). A thin box or hull against a triangle therefore looks for further points, turning itself
// slightly, while the pair has fewer than three, as a box against a box finds a whole face at once. Thick bodies
// (car bodies, crates) keep the single point: they cannot tilt their middle below a surface.
//
// Light bodies under wheels. A car's wheel whose cast meets a dynamic body pushes its tyre and spring forces back
// onto it. On a body much lighter than the car (a panel or wheel that came off, lying on the floor) those forces,
// thousands of newtons acting outside the contact solver at the wheel's force point high above the body, spun a
// 1 kg hood up at thousands of radians a second and shot it through the floor. The floor under such a body
// carries them: it keeps the forces it had before the tyre solve.
//
// Light bodies squeezed between a much heavier body and what they lie on: a loose wheel under a wreck, a wheel
// a car body scrapes over, a part pushed against a wall.
//
// The contact solver works through the contacts one after the other a fixed number of times a step. Each pass
// carries about the light body's own mass worth of the heavy body's weight through the light one into the ground,
// so with a 1500 kg wreck on a 1 kg wheel the wreck is hardly slowed and presses the wheel into the ground at the
// speed gravity gives it each step. Against a box floor the wheel ends up buried; against a triangle mesh (every
// arena floor), once the wheel's middle passed below the triangle the shortest way out is downwards, the contact
// pushes it through and it falls. More passes do not mend this in any affordable number (150 passes still lose
// a 1 kg or 5 kg wheel under a 1500 kg box); what holds is a mass ratio of at most about ten across a contact.
//
// So for the solve of a step, a dynamic body that a body more than kMaxRatio times heavier presses on, and that
// something else (the ground, a wall, another body) holds against that push, weighs a kMaxRatio-th of the
// heaviest such body; its inertia and the forces of its step grow with it, so that what they do to its motion is
// unchanged. It weighs its own mass again before the step's bodies move on. A light body that is merely hit or
// lies on a heavier one keeps its mass: only the squeeze makes the ratio matter.
#include <algorithm>

#include "platform/physics/detail/World.h"

namespace engine::physics_detail {

namespace {

// Largest mass ratio the solver sees across a contact of a squeezed body.
constexpr btScalar kMaxRatio = 10;
// A support holds the body against the push when its own push on the body points back within 60 degrees.
constexpr btScalar kOpposed = -0.5;

// Thinner than this (half the smallest extent, metres) a body's middle can go below a surface it digs into.
constexpr btScalar kThinHalf = 0.15;

bool Thin(const btCollisionShape& shape) {
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * btScalar(0.5);
    return half[half.minAxis()] < kThinHalf;
}

btRigidBody* Dynamic(const btCollisionObject* o) {
    btRigidBody* b = btRigidBody::upcast(const_cast<btCollisionObject*>(o));
    return b && !b->isStaticOrKinematicObject() && b->getInvMass() > 0 ? b : nullptr;
}

// The direction body `on` is pushed in by the other body of manifold m (sum of its contact normals).
btVector3 PushOn(const btPersistentManifold& m, const btCollisionObject* on) {
    btVector3 n(0, 0, 0);
    for (int i = 0; i < m.getNumContacts(); ++i) n += m.getContactPoint(i).m_normalWorldOnB;  // from body 1 to 0
    return m.getBody0() == on ? n : -n;
}

}  // namespace

ThinContacts::ThinContacts() : plain_(&depthSolver_), multiPoint_(&depthSolver_) {
    multiPoint_.m_numPerturbationIterations = 3;
    multiPoint_.m_minimumPointsPerturbationThreshold = 3;
}

btCollisionAlgorithm* ThinContacts::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                             const btCollisionObjectWrapper* body0,
                                                             const btCollisionObjectWrapper* body1) {
    const btCollisionShape* convex = body0->getCollisionShape();
    if (convex->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) convex = body1->getCollisionShape();
    return (Thin(*convex) ? multiPoint_ : plain_).CreateCollisionAlgorithm(info, body0, body1);
}

btScalar SqueezeSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                   int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                   const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                   btDispatcher* dispatcher) {
    world_.WeighSqueezedBodies(manifolds, numManifolds);
    btScalar residual = btSequentialImpulseConstraintSolver::solveGroup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer, dispatcher);
    world_.RestoreSqueezedBodies();
    return residual;
}

void World::WeighSqueezedBodies(btPersistentManifold* const* manifolds, int count) {
    pressed_.clear();
    // Light bodies pressed on by a much heavier one, and the direction of that push.
    for (int k = 0; k < count; ++k) {
        const btPersistentManifold& m = *manifolds[k];
        if (m.getNumContacts() == 0) continue;
        btRigidBody* a = Dynamic(m.getBody0());
        btRigidBody* b = Dynamic(m.getBody1());
        if (!a || !b) continue;
        btRigidBody* light = a->getInvMass() > b->getInvMass() ? a : b;
        btRigidBody* heavy = light == a ? b : a;
        const btScalar heavyMass = 1 / heavy->getInvMass();
        if (heavyMass * light->getInvMass() <= kMaxRatio) continue;
        auto it = std::find_if(pressed_.begin(), pressed_.end(), [&](const Pressed& p) { return p.body == light; });
        if (it == pressed_.end()) {
            pressed_.push_back(Pressed{light});
            it = pressed_.end() - 1;
        }
        it->heavyMass = std::max(it->heavyMass, heavyMass);
        it->push += PushOn(m, light);
    }
    if (pressed_.empty()) return;
    // Held against the push by anything that is not pressing with it.
    for (int k = 0; k < count; ++k) {
        const btPersistentManifold& m = *manifolds[k];
        if (m.getNumContacts() == 0) continue;
        for (Pressed& p : pressed_) {
            if (p.squeezed || (m.getBody0() != p.body && m.getBody1() != p.body)) continue;
            const btVector3 push = PushOn(m, p.body);
            const btScalar lengths = push.length() * p.push.length();
            p.squeezed = lengths > 0 && push.dot(p.push) < kOpposed * lengths;
        }
    }
    for (Pressed& p : pressed_) {
        if (!p.squeezed) continue;
        btRigidBody& b = *p.body;
        const btScalar scale = p.heavyMass / kMaxRatio * b.getInvMass();
        p.force = b.getTotalForce();
        p.torque = b.getTotalTorque();
        p.inertiaInverse = b.getInvInertiaDiagLocal();
        b.setMassProps(p.heavyMass / kMaxRatio, b.getLocalInertia() * scale);
        b.updateInertiaTensor();
        b.clearForces();
        b.applyCentralForce(p.force * scale);
        b.applyTorque(p.torque * scale);
    }
}

void World::RestoreSqueezedBodies() {
    for (Pressed& p : pressed_) {
        if (!p.squeezed) continue;
        btRigidBody& b = *p.body;
        // The mass as World::ApplyBodyProperties gives it, the inertia as it was.
        b.setMassProps(std::max(ActorOf(&b)->body->mass_, 1e-7f), b.getLocalInertia());
        b.setInvInertiaDiagLocal(p.inertiaInverse);
        b.updateInertiaTensor();
        b.clearForces();
        b.applyCentralForce(p.force);
        b.applyTorque(p.torque);
    }
    pressed_.clear();
}

void World::HoldLightGround() {
    heldGround_.clear();
    for (const WheelScratch& s : wheelScratch_) {
        if (s.mode != WheelScratch::Mode::Live || !s.hit || !s.body) continue;
        btRigidBody* ground = Dynamic(s.object);
        if (!ground || ground->getInvMass() <= kMaxRatio * s.body->getInvMass()) continue;
        if (std::any_of(heldGround_.begin(), heldGround_.end(), [&](const HeldGround& h) { return h.body == ground; }))
            continue;
        heldGround_.push_back(HeldGround{ground, ground->getTotalForce(), ground->getTotalTorque()});
    }
}

void World::ReleaseLightGround() {
    for (const HeldGround& h : heldGround_) {
        h.body->clearForces();
        h.body->applyCentralForce(h.force);
        h.body->applyTorque(h.torque);
    }
    heldGround_.clear();
}

}  // namespace engine::physics_detail
