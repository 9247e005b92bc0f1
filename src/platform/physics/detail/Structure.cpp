// Bodies and colliders: the structure rebuild (components added, removed, enabled, reshaped), the transforms
// written by game code taken into the world, and the poses written back after a step.
#include <algorithm>
#include <cmath>

#include "platform/engine/Transform.h"
#include "platform/physics/detail/World.h"

namespace engine::physics_detail {

namespace {
// Speeds in metres and radians per second, handed to Bullet by ApplyBodyProperties. A body must
// stay under both for Bullet's deactivation time before it may fall asleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
// Static triangle meshes larger than this (m) enter the world in tiles about this size (StaticTiles.cpp).
constexpr float kStaticTileSize = 24.0f;
}  // namespace

// Walks from the component's own object up through its parents and returns the nearest registered
// body. A body that is not registered is passed over and the walk goes on above it, while a
// destroyed object met on the way ends it with nullptr.
Rigidbody* World::FindBody(const Component& c) const {
    for (GameObject* go = c.gameObject(); go; go = go->parentObject()) {
        if (go->destroyed()) return nullptr;
        if (auto* rb = go->GetComponent<Rigidbody>())
            if (rb->state_->registered) return rb;
    }
    return nullptr;
}

// The order of the passes matters: bodies come before the colliders that look for an owner,
// colliders before the compounds made of them, and compounds before joints, because
// RebuildCompound creates the Bullet bodies and marks their joints dirty. The flag is cleared
// first, so a mark set during the work is kept for the next call.
void World::RebuildStructure() {
    structureDirty_ = false;
    // Drop what was destroyed but not yet freed (Destroy marks at once, the hooks run at the end of the frame).
    for (Rigidbody* rb : std::vector<Rigidbody*>(bodies_))
        if (rb->destroyed() || !rb->gameObject()->activeInHierarchy()) Unregister(rb);
    // Like the loop above, this walks a copy, so the list itself may change under Unregister.
    for (Collider* c : std::vector<Collider*>(colliders_))
        if (c->destroyed() || !c->isActiveAndEnabled()) Unregister(c);

    // A body without a Bullet object yet is only marked here. It enters the world in the compound
    // pass below.
    for (Rigidbody* rb : bodies_)
        if (!rb->state_->inWorld) AddBody(*rb);
    // Poses are written back parents first, so that a body below another body is placed after its parent moved.
    {
        // Counts every transform above the body, not only those with bodies: a root has depth 0,
        // its grandchild 2. The stable sort keeps bodies of equal depth in their previous order.
        auto depth = [](const Rigidbody* rb) {
            int d = 0;
            for (const Transform* t = rb->transform()->parent(); t; t = t->parent()) ++d;
            return d;
        };
        std::vector<std::pair<int, Rigidbody*>> order;
        order.reserve(bodies_.size());
        for (Rigidbody* rb : bodies_) order.emplace_back(depth(rb), rb);
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < order.size(); ++i) bodies_[i] = order[i].second;
    }

    for (Collider* c : colliders_) {
        auto& s = *c->state_;
        Rigidbody* body = FindBody(*c);
        // Being a trigger wins over having a body: a trigger below a body never joins the
        // compound, it gets an object of its own and keeps the body as owner.
        ColliderRole role = c->isTrigger() ? ColliderRole::Trigger
                                           : (body ? ColliderRole::Child : ColliderRole::Static);
        Vector3 scale = AbsScale(c->transform()->lossyScale());
        // The limit is on the squared difference, so a change of about 0.00001 in scale is
        // ignored. Going from 1 to 1.001 gives 1e-6 and rebuilds the shape.
        if ((scale - s.shapeScale).sqrMagnitude() > 1e-10f) s.shapeDirty = true;
        // Detaching has to come first, as it undoes the attachment by the old role and owner,
        // which attaching overwrites.
        if (role != s.role || body != s.owner || s.shapeDirty) {
            DetachCollider(*c);
            AttachCollider(*c, role, body);
        }
        s.seenVersion = c->transform()->version();
    }
    fallFloorDirty_ = true;
    for (Rigidbody* rb : bodies_)
        if (rb->state_->compoundDirty) RebuildCompound(*rb);

    for (Rigidbody* rb : bodies_) rb->state_->wheelCount = 0;
    for (WheelCollider* w : wheels_) {
        w->body_ = (w->destroyed() || !w->gameObject()->activeInHierarchy()) ? nullptr : FindBody(*w);
        if (w->body_) w->body_->state_->wheelCount++;
    }
    wheelsSorted_ = false;

    // A joint end whose body is not registered counts as absent. A joint that has its own body but
    // no constraint is tried again at every rebuild.
    for (Joint* j : joints_) {
        auto& js = *j->state_;
        Rigidbody* a = j->GetComponent<Rigidbody>();
        Rigidbody* b = j->connectedBody();
        if (a && !a->state_->registered) a = nullptr;
        if (b && !b->state_->registered) b = nullptr;
        if (js.dirty || a != js.a || b != js.b || (js.constraint == nullptr && a)) {
            RemoveJoint(*j);
            BuildJoint(*j);
        }
    }
}

// Undoes what AttachCollider did for the current role and leaves the collider at None. The shape
// is kept, so a change of role or owner alone does not build it anew.
void World::DetachCollider(Collider& c) {
    auto& s = *c.state_;
    switch (s.role) {
        case ColliderRole::None: break;
        case ColliderRole::Child:
            if (s.owner) {
                auto& bs = *s.owner->state_;
                bs.children.erase(std::remove(bs.children.begin(), bs.children.end(), &c), bs.children.end());
                bs.compoundDirty = true;
            }
            break;
        case ColliderRole::Static:
        case ColliderRole::Trigger:
            // Bodies are woken while the object is still in the world. Otherwise one asleep on a
            // removed floor would stay hanging there.
            ForEachWorldObject(s, [&](btCollisionObject* o) {
                if (s.role == ColliderRole::Static) WakeOverlapping(o);
                else WakeTouching(o);
                world_->removeCollisionObject(o);
            });
            // Freed only after the removal above, since the Bullet world holds plain pointers to
            // these objects.
            s.tiles.clear();
            s.object.reset();
            break;
    }
    s.role = ColliderRole::None;
    s.owner = nullptr;
    s.childIndex = -1;
}

void World::AttachCollider(Collider& c, ColliderRole role, Rigidbody* owner) {
    auto& s = *c.state_;
    Vector3 scale = AbsScale(c.transform()->lossyScale());
    if (s.shapeDirty || !s.shape) {
        s.shape = c.BuildShape(scale);
        s.shapeScale = scale;
        s.shapeDirty = false;
    }
    // Without a shape the role stays None, which differs from the role wanted, so each later
    // rebuild tries to build the shape again.
    if (!s.shape) return;
    s.role = role;
    s.owner = owner;
    if (role == ColliderRole::Child) {
        // A child gets no collision object. It is only listed here, and RebuildCompound must run
        // before the next step, because the body's present compound still holds plain pointers to
        // its former child shapes.
        owner->state_->children.push_back(&c);
        owner->state_->compoundDirty = true;
        return;
    }
    s.actor.kind = role == ColliderRole::Trigger ? ActorKind::Trigger : ActorKind::Static;
    s.actor.body = role == ColliderRole::Trigger ? owner : nullptr;
    s.actor.collider = &c;
    s.actor.layer = c.gameObject()->layer();
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setUserPointer(&s.actor);
    s.object->setWorldTransform(PoseOf(*c.transform(), c.localCenter()));
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (role == ColliderRole::Trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        // A trigger with a body moves along with it and so is kinematic. One without a body is
        // static.
        if (owner) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        else flags |= btCollisionObject::CF_STATIC_OBJECT;
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    s.object->setCollisionFlags(flags);
    s.object->setFriction(MaterialFriction(&c));
    s.object->setRestitution(MaterialBounciness(&c));
    // Thin walls around a 140 m square give a grid of 6 by 6 cells and cover the outer 20. That is
    // under 0.6 * 36 = 21.6, so they are split. A ground of that size covers all 36 and stays
    // whole. When tiles exist, s.object is not added to the world but still holds the pose they
    // copy.
    if (role == ColliderRole::Static) s.tiles = SplitStaticMesh(*s.shape, kStaticTileSize);
    for (auto& tile : s.tiles) {
        tile->object = std::make_unique<btCollisionObject>();
        tile->object->setCollisionShape(tile->shape.get());
        // Every tile points to the collider's one actor, so ActorOf gives the same answer
        // whichever tile is hit, and a layer change is stored once.
        tile->object->setUserPointer(&s.actor);
        tile->object->setWorldTransform(s.object->getWorldTransform());
        tile->object->setCollisionFlags(flags);
        tile->object->setFriction(s.object->getFriction());
        tile->object->setRestitution(s.object->getRestitution());
    }
    ForEachWorldObject(s, [&](btCollisionObject* o) {
        world_->addCollisionObject(o);
        if (role != ColliderRole::Static) return;
        // Static geometry never moves by itself: marked asleep (as Bullet marks static rigid bodies), so that a
        // body asleep on it is not tested against it every step, and its bounds are not taken anew every step.
        o->setActivationState(ISLAND_SLEEPING);
        // Wakes bodies asleep where the new geometry appears, so that they react to it.
        WakeOverlapping(o);
    });
}

// Bullet places a body by its centre of mass, so the origin is moved there: at position (0, 2, 0),
// unrotated, with com (0, -0.5, 0), the frame lies at (0, 1.5, 0). Uses the stored com, which must
// be current. WriteBack does the reverse.
btTransform World::BodyFrame(const Rigidbody& rb) const {
    const Transform& t = *rb.transform();
    btQuaternion q = ToBt(t.rotation());
    btVector3 p = ToBt(t.position());
    return btTransform(q, p + quatRotate(q, rb.state_->com));
}

// Makes the compound from the listed children, settles the centre of mass, and creates the Bullet
// body or gives the existing one the new shape, keeping its velocities.
void World::RebuildCompound(Rigidbody& rb) {
    auto& bs = *rb.state_;
    bs.compoundDirty = false;
    const Transform& t = *rb.transform();
    Quaternion bodyRot = t.rotation();
    Quaternion inv = Quaternion::Inverse(bodyRot);
    Vector3 bodyPos = t.position();

    struct Child {
        Collider* c;
        btTransform local;
        float volume;
    };
    std::vector<Child> kids;
    kids.reserve(bs.children.size());
    btVector3 weighted(0, 0, 0);
    float totalVolume = 0.0f;
    for (Collider* c : bs.children) {
        const Transform& ct = *c->transform();
        Vector3 rel = inv * (ct.TransformPoint(c->localCenter()) - bodyPos);
        Quaternion relRot = inv * ct.rotation();
        // The floor lets a flat collider still count and keeps the total above zero whenever there
        // are children.
        float vol = std::max(c->Volume(c->state_->shapeScale), 1e-6f);
        kids.push_back({c, btTransform(ToBt(relRot), ToBt(rel)), vol});
        weighted += ToBt(rel) * vol;
        totalVolume += vol;
    }
    if (rb.comSet_) {
        // A centre set by game code is in local units, while the body frame has no scale, so the
        // scale is applied here.
        bs.com = ToBt(Vector3::Scale(t.lossyScale(), rb.comLocal_));
    } else {
        // Mean of the child centres weighted by volume: volumes 1 at x = 0 and 3 at x = 2 give x =
        // 1.5.
        bs.com = totalVolume > 0.0f ? weighted / totalVolume : btVector3(0, 0, 0);
    }

    // Bullet's bounding tree over the children is only asked for with more than 8 of them.
    auto compound = std::make_unique<btCompoundShape>(kids.size() > 8);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        btTransform local = kids[i].local;
        // Bullet takes the shape's origin as the centre of mass, so the children are shifted
        // against it: with com at x = 1.5, children at 0 and 2 go to -1.5 and 0.5.
        local.setOrigin(local.getOrigin() - bs.com);
        compound->addChildShape(local, kids[i].c->state_->shape.get());
        kids[i].c->state_->childIndex = int(i);
        kids[i].c->state_->childTransform = local;
        kids[i].c->state_->seenVersion = kids[i].c->transform()->version();
    }

    btVector3 lin(0, 0, 0), ang(0, 0, 0);
    // Must follow the assignment of bs.com above, which BodyFrame reads.
    btTransform frame = BodyFrame(rb);
    if (bs.rb) {
        lin = bs.rb->getLinearVelocity();
        ang = bs.rb->getAngularVelocity();
        // Taken out before its shape is swapped, so that the world keeps no bounds or contact
        // pairs made with the old compound. AddBody below enters it again.
        if (bs.inWorld) world_->removeRigidBody(bs.rb.get());
        bs.inWorld = false;
    } else {
        // No Bullet body existed until now, so the velocities are those the component has stored.
        lin = ToBt(rb.velocity_);
        ang = ToBt(rb.angularVelocity_);
    }
    bs.compound = std::move(compound);
    if (!bs.rb) {
        // The mass of 1 is provisional, ApplyBodyProperties sets the real one. There is no motion
        // state: poses are passed by hand in SyncTransforms and WriteBack.
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, bs.compound.get());
        bs.rb = std::make_unique<btRigidBody>(info);
        bs.rb->setUserPointer(&bs.actor);
    } else {
        bs.rb->setCollisionShape(bs.compound.get());
    }
    bs.rb->setWorldTransform(frame);
    bs.rb->setInterpolationWorldTransform(frame);
    bs.rb->setLinearVelocity(lin);
    bs.rb->setAngularVelocity(ang);
    // Joints hold anchors in the body frame, which moved with the centre of mass.
    for (Joint* j : joints_)
        if (j->state_->a == &rb || j->state_->b == &rb) j->state_->dirty = true;
    bs.actor.layer = rb.gameObject()->layer();
    // Adding a body can make Bullet give it the world's gravity, so the properties, with the
    // body's own gravity, are applied afterwards.
    AddBody(rb);
    ApplyBodyProperties(rb);
    bs.seenVersion = t.version();
}

void World::AddBody(Rigidbody& rb) {
    auto& bs = *rb.state_;
    if (!bs.rb) {
        bs.compoundDirty = true;
        return;  // built by RebuildCompound
    }
    if (bs.inWorld) return;
    world_->addRigidBody(bs.rb.get());
    bs.inWorld = true;
}

void World::RemoveBody(Rigidbody& rb) {
    auto& bs = *rb.state_;
    if (bs.rb && bs.inWorld) {
        WakeTouching(bs.rb.get());
        world_->removeRigidBody(bs.rb.get());
    }
    bs.inWorld = false;
}

void World::ApplyBodyProperties(Rigidbody& rb) {
    auto& bs = *rb.state_;
    btRigidBody* b = bs.rb.get();
    if (!b) return;
    bool wasIn = bs.inWorld;
    int flags = b->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    bool kinematicNow = (flags & btCollisionObject::CF_KINEMATIC_OBJECT) != 0;
    // Bullet sorts a body by its static or kinematic state when it is added, so a change of that
    // state needs a removal here and a new entry at the end.
    if (kinematicNow != rb.isKinematic_ && wasIn) {
        world_->removeRigidBody(b);
        bs.inWorld = false;
    }
    // Bullet reads a mass of zero as immovable, so a body that is not kinematic keeps at least a
    // tiny one.
    float mass = std::max(rb.mass_, 1e-7f);
    btVector3 inertia(0, 0, 0);
    if (bs.compound && bs.compound->getNumChildShapes() > 0) {
        bs.compound->calculateLocalInertia(mass, inertia);
    } else {
        // With no child shapes, a mass of 10 gives 0.4 * 10 * 0.25 = 1 about each axis.
        inertia = btVector3(1, 1, 1) * (0.4f * mass * 0.25f);  // a sphere of radius 0.5
    }
    if (rb.isKinematic_) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b->setCollisionFlags(flags);
        b->setMassProps(0.0f, btVector3(0, 0, 0));
        b->setActivationState(DISABLE_DEACTIVATION);
    } else {
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
        // The flags go in before setMassProps, which sets or clears Bullet's static flag by the
        // mass. In the other order the flags read earlier would bring back the static flag of a
        // body that was kinematic until now.
        b->setCollisionFlags(flags);
        b->setMassProps(mass, inertia);
        // Bullet's setActivationState has no effect on a body in DISABLE_DEACTIVATION, so leaving
        // that state has to be forced.
        if (b->getActivationState() == DISABLE_DEACTIVATION) b->forceActivationState(ACTIVE_TAG);
    }
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(rb.useGravity_ && !rb.isKinematic_ ? ToBt(gravity_) : btVector3(0, 0, 0));
    // Drag as v *= 1 / (1 + drag * dt) per step, expressed in Bullet's (1 - d)^dt damping.
    float dt = lastDt_ > 0.0f ? lastDt_ : 0.02f;
    auto damping = [dt](float drag) {
        if (!(drag > 0.0f)) return 0.0f;
        // With drag 1 and dt 0.02, d = 1 - 1.02^-50, about 0.63, and (1 - d)^0.02 is again 1 /
        // 1.02 for the step. The value is exact only for the dt it was computed with.
        float d = 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
        return std::clamp(d, 0.0f, 1.0f);
    };
    b->setDamping(damping(rb.drag_), damping(rb.angularDrag_));
    int c = rb.constraints_;
    b->setLinearFactor(btVector3((c & kFreezePositionX) ? 0 : 1, (c & kFreezePositionY) ? 0 : 1,
                                 (c & kFreezePositionZ) ? 0 : 1));
    b->setAngularFactor(btVector3((c & kFreezeRotationX) ? 0 : 1, (c & kFreezeRotationY) ? 0 : 1,
                                  (c & kFreezeRotationZ) ? 0 : 1));
    // The factors only hold back later changes, so speed already present along a frozen axis is
    // removed here.
    b->setLinearVelocity(b->getLinearVelocity() * b->getLinearFactor());
    b->setAngularVelocity(b->getAngularVelocity() * b->getAngularFactor());
    b->setSleepingThresholds(kSleepLinear, kSleepAngular);
    // A compound has one friction and one bounciness in Bullet, taken from the first child in the
    // list.
    b->setFriction(bs.children.empty() ? 0.6f : MaterialFriction(bs.children.front()));
    b->setRestitution(bs.children.empty() ? 0.0f : MaterialBounciness(bs.children.front()));
    b->updateInertiaTensor();
    if (!bs.inWorld && bs.registered) {
        world_->addRigidBody(b);
        bs.inWorld = true;
    }
    b->activate(true);
}

// Both flags are needed: Sync calls RebuildStructure only for structureDirty_, and that rebuilds
// only the compounds marked.
void World::MarkCompoundDirty(Rigidbody& rb) {
    rb.state_->compoundDirty = true;
    structureDirty_ = true;
}

btRigidBody* World::BtBody(const Rigidbody& rb) const { return rb.state_->rb.get(); }

// The first rebuild gives SyncTransforms current objects to work on. SyncTransforms may then find
// a new parent or scale, which it only marks, so a second rebuild takes these in before returning.
void World::Sync() {
    if (structureDirty_) RebuildStructure();
    SyncTransforms();
    if (structureDirty_) RebuildStructure();
}

void World::SyncTransforms() {
    for (Rigidbody* rb : bodies_) {
        auto& bs = *rb->state_;
        if (!bs.rb) continue;
        const Transform& t = *rb->transform();
        // WriteBack stores the version its own write produced, so a difference here means the
        // transform was changed by something else.
        if (t.version() != bs.seenVersion) {
            bs.seenVersion = t.version();
            if (bs.fellOut) {  // placed anew by game code: simulated again
                bs.fellOut = false;
                bs.rb->forceActivationState(ACTIVE_TAG);
            }
            btTransform frame = BodyFrame(*rb);
            bs.rb->setWorldTransform(frame);
            // Bullet derives a kinematic body's velocity from the step between its interpolation
            // transform and its world transform. The old one is therefore left in place for
            // kinematic bodies, while others are moved without such a step.
            if (!rb->isKinematic_) bs.rb->setInterpolationWorldTransform(frame);
            bs.rb->activate(true);
            world_->updateSingleAabb(bs.rb.get());
        }
        int layer = rb->gameObject()->layer();
        if (layer != bs.actor.layer) {
            bs.actor.layer = layer;
            RefreshProxy(bs.rb.get());
        }
    }
    for (Collider* c : colliders_) {
        auto& s = *c->state_;
        if (s.role == ColliderRole::None) continue;
        const Transform& t = *c->transform();
        if (t.version() != s.seenVersion) {
            s.seenVersion = t.version();
            if (s.role == ColliderRole::Static) fallFloorDirty_ = true;
            // Moved under another body or out of its own: the role or owner has to be settled by a
            // rebuild.
            if (FindBody(*c) != s.owner) {
                structureDirty_ = true;
                continue;
            }
            Vector3 scale = AbsScale(t.lossyScale());
            if ((scale - s.shapeScale).sqrMagnitude() > 1e-10f) {
                s.shapeDirty = true;
                if (s.owner) s.owner->state_->compoundDirty = true;
                structureDirty_ = true;
                continue;
            }
            if (s.role == ColliderRole::Child) {
                // Moved relative to its body by game code: refresh the child's place in the compound.
                auto& bs = *s.owner->state_;
                const Transform& bt = *s.owner->transform();
                Quaternion inv = Quaternion::Inverse(bt.rotation());
                Vector3 rel = inv * (t.TransformPoint(c->localCenter()) - bt.position());
                btTransform local(ToBt(inv * t.rotation()), ToBt(rel) - bs.com);
                // A child's version can change though it kept its place in the body, so the poses
                // are compared. The absolute value is taken because q and -q are the same
                // rotation.
                if ((local.getOrigin() - s.childTransform.getOrigin()).length2() > 1e-10f ||
                    std::fabs(local.getRotation().dot(s.childTransform.getRotation())) < 1.0f - 1e-7f) {
                    s.childTransform = local;
                    if (bs.compound && s.childIndex >= 0 && s.childIndex < bs.compound->getNumChildShapes())
                        bs.compound->updateChildTransform(s.childIndex, local, true);
                    if (bs.rb) {
                        world_->updateSingleAabb(bs.rb.get());
                        bs.rb->activate(true);
                    }
                }
            } else if (s.object) {
                s.object->setWorldTransform(PoseOf(t, c->localCenter()));
                ForEachWorldObject(s, [&](btCollisionObject* o) {
                    o->setWorldTransform(s.object->getWorldTransform());
                    if (s.role == ColliderRole::Static) WakeOverlapping(o);  // where it was
                    // WakeOverlapping runs on both sides of this update, so bodies resting on the
                    // geometry's former place wake as well as those it has reached.
                    world_->updateSingleAabb(o);
                    if (s.role == ColliderRole::Static) WakeOverlapping(o);  // where it is
                });
            }
        }
        if (s.object) {
            int layer = c->gameObject()->layer();
            if (layer != s.actor.layer) {
                s.actor.layer = layer;
                ForEachWorldObject(s, [&](btCollisionObject* o) { RefreshProxy(o); });
            }
        }
    }
}

// Velocities and centres of mass before the step, for the relative velocities of the contacts it finds.
void World::RecordVelocities() {
    for (Rigidbody* rb : bodies_) {
        auto& bs = *rb->state_;
        if (!bs.rb) continue;
        bs.preLin = bs.rb->getLinearVelocity();
        bs.preAng = bs.rb->getAngularVelocity();
        bs.preCom = bs.rb->getCenterOfMassPosition();
        bs.hasPre = true;
    }
}

// Copies the poses Bullet computed to the transforms. Kinematic bodies are left out, as their
// transforms drive Bullet and not the reverse.
void World::WriteBack() {
    for (Rigidbody* rb : bodies_) {
        auto& bs = *rb->state_;
        btRigidBody* b = bs.rb.get();
        if (!b || !bs.inWorld || rb->isKinematic_) continue;
        // Maximum angular velocity, and frozen axes stay still even against integration drift.
        btVector3 w = b->getAngularVelocity();
        float maxW = rb->maxAngularVelocity_;
        // A spin of 10 with a maximum of 7 is scaled by 0.7 and keeps its axis. A negative maximum
        // means no limit.
        if (maxW >= 0.0f && w.length2() > maxW * maxW) b->setAngularVelocity(w * (maxW / w.length()));
        if (rb->constraints_ != 0) {
            b->setLinearVelocity(b->getLinearVelocity() * b->getLinearFactor());
            b->setAngularVelocity(b->getAngularVelocity() * b->getAngularFactor());
        }
        Transform& t = *rb->transform();
        // A sleeping body stays where it is, unless a parent body just carried its transform along.
        if (!b->isActive() && t.version() == bs.seenVersion) continue;
        const btTransform& tr = b->getWorldTransform();
        btQuaternion q = tr.getRotation();
        // Reverses BodyFrame: from the centre of mass back to the transform's position.
        btVector3 pos = tr.getOrigin() - quatRotate(q, bs.com);
        t.SetPositionAndRotation(FromBt(pos), FromBt(q));
        bs.seenVersion = t.version();
        // The children were carried along by the body, so their new versions are noted to spare
        // SyncTransforms the check. Triggers are not in this list and have their objects moved
        // there.
        for (Collider* c : bs.children) c->state_->seenVersion = c->transform()->version();
    }
}


}  // namespace engine::physics_detail
