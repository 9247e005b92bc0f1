// Contacts and triggers: the touching collider pairs of a step, from Bullet's contact manifolds, through the
// ContactTracker into contact-begin and trigger records, delivered after the step.
#include <algorithm>

#include "platform/physics/detail/World.h"

namespace engine::physics_detail {

// A body's contacts carry the index of a child in its compound, which picks the collider; other
// actors hold just one. Null means a body without children, and GatherContacts drops such points.
Collider* World::ColliderOf(const Actor& a, int childIndex) const {
    if (a.kind != ActorKind::Body) return a.collider;
    const auto& kids = a.body->state_->children;
    if (kids.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < int(kids.size())) {
        // children are in compound order
        return kids[std::size_t(childIndex)];
    }
    // An index outside the list, such as -1, is credited to the first child, so the contact is
    // still reported.
    return kids.front();
}

// A collider attached to a body reports to the body's object, a loose one to its own.
GameObject* World::ReceiverOf(const Collider& c) const {
    const auto& s = *c.state_;
    if (s.owner) return s.owner->gameObject();
    return c.gameObject();
}

void World::GatherContacts() {
    auto& touches = scratchTouches_;
    touches.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        // Bullet keeps a manifold while bounds overlap, so one without points is not a touch.
        if (np == 0) continue;
        const Actor* a0 = ActorOf(m->getBody0());
        const Actor* a1 = ActorOf(m->getBody1());
        if (!a0 || !a1) continue;
        for (int p = 0; p < np; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            Collider* c0 = ColliderOf(*a0, pt.m_index0);
            Collider* c1 = ColliderOf(*a1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            touches.push_back({PairKey(c0->GetInstanceID(), c1->GetInstanceID()), m, p, c0, c1});
        }
    }
    // Points of one pair may lie in several manifolds. Sorting puts them side by side and gives
    // the tracker the key order its merge pass relies on; stability keeps points of equal key in
    // the order they were gathered.
    std::stable_sort(touches.begin(), touches.end(),
                     [](const TouchEntry& x, const TouchEntry& y) { return x.key < y.key; });

    // One pair a key; groupStart_ remembers where each pair's contact points begin.
    touchingNow_.clear();
    groupStart_.clear();
    for (std::size_t i = 0; i < touches.size(); ++i) {
        if (i > 0 && touches[i].key == touches[i - 1].key) continue;
        bool trigger = touches[i].c0->isTrigger() || touches[i].c1->isTrigger();
        touchingNow_.push_back({touches[i].key, trigger, {touches[i].c0, touches[i].c1, {}, {}}});
        groupStart_.push_back(i);
    }
    // The closing entry gives the last pair an end. Sorted keys 5, 5, 9 give starts 0, 2 and 3, so
    // pair 0 owns touches [0, 2) and pair 1 owns [2, 3).
    groupStart_.push_back(touches.size());

    // A trigger's events go to its own object even when it belongs to a body; the solid collider's
    // side goes to ReceiverOf.
    auto receiverFor = [this](Collider* c) {
        return Ref<GameObject>(c->isTrigger() ? c->gameObject() : ReceiverOf(*c));
    };
    contacts_.Update(touchingNow_, [&](PairEvent event, Tracker::Pair& pair, std::size_t index) {
        PairPayload& p = pair.payload;
        if (event == PairEvent::Exit) {
            // An ending pair comes from an earlier step, so its raw pointers may be stale; only
            // the Refs are read here.
            Collider* a = p.a.get();
            Collider* b = p.b.get();
            if (!a || !b) return;  // disabled or destroyed while inside: no exit
            triggerEvents_.push_back({receiverFor(a), Ref<Collider>(b), false});
            triggerEvents_.push_back({receiverFor(b), Ref<Collider>(a), false});
            return;
        }
        // Refs are made only for pairs that begin, since a continuing pair has its payload
        // replaced by the stored one.
        p.a = Ref<Collider>(p.rawA);
        p.b = Ref<Collider>(p.rawB);
        if (event == PairEvent::Enter) {
            triggerEvents_.push_back({receiverFor(p.rawA), Ref<Collider>(p.rawB), true});
            triggerEvents_.push_back({receiverFor(p.rawB), Ref<Collider>(p.rawA), true});
            return;
        }
        AddContactEvents(groupStart_[index], groupStart_[index + 1]);
    });
    // Cleared only after Update, because AddContactEvents reads the velocities from before the
    // step. SweepFastBodies skips bodies without this flag, so it has to run earlier.
    for (Rigidbody* rb : bodies_) rb->state_->hasPre = false;
}

// One contact-begin record for each side of the pair whose contact points are touches [first, end), seen from
// that side.
void World::AddContactEvents(std::size_t first, std::size_t end) {
    const auto& touches = scratchTouches_;
    const TouchEntry& pair = touches[first];
    for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? pair.c0 : pair.c1;
        Collider* other = side == 0 ? pair.c1 : pair.c0;
        Collision col;
        col.contacts.reserve(end - first);
        btVector3 sum(0, 0, 0), impulse(0, 0, 0);
        for (std::size_t k = first; k < end; ++k) {
            const TouchEntry& e = touches[k];
            // The sign is chosen for each point because manifolds of the same pair may list the
            // colliders in opposite order. Normals and impulse thus point towards self, and the
            // two sides get opposite impulses.
            const btManifoldPoint& pt = e.manifold->getContactPoint(e.point);
            // Bullet's normal points from body 1 to body 0 of the manifold.
            float sign = (e.c0 == self) ? 1.0f : -1.0f;
            btVector3 p = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            col.contacts.push_back({FromBt(p), FromBt(pt.m_normalWorldOnB * sign), pt.getDistance()});
            sum += p;
            impulse += pt.m_normalWorldOnB * (sign * pt.getAppliedImpulse());
        }
        btVector3 mean = sum / float(end - first);
        // Velocity of the collider's body at the mean contact point, taken from before the step
        // where recorded, as the solver has since changed it. A collider without a body counts as
        // standing still.
        auto velocityOf = [&](const Collider* c) {
            const Rigidbody* rb = c->state_->owner;
            if (!rb || !rb->state_->rb) return btVector3(0, 0, 0);
            const auto& bs = *rb->state_;
            if (!bs.hasPre) return bs.rb->getVelocityInLocalPoint(mean - bs.rb->getCenterOfMassPosition());
            return bs.preLin + bs.preAng.cross(mean - bs.preCom);
        };
        // Self moving at 10 along x into a standing collider sees -10.
        col.relativeVelocity = FromBt(velocityOf(other) - velocityOf(self));
        col.impulse = FromBt(impulse);
        col.collider = Ref<Collider>(other);
        col.rigidbody = Ref<Rigidbody>(other->state_->owner);
        col.gameObject = Ref<GameObject>(other->gameObject());
        col.layer = other->gameObject()->layer();
        col.root = Ref<Transform>(other->transform()->root());
        col.thisCollider = Ref<Collider>(self);
        contactEvents_.push_back({Ref<GameObject>(ReceiverOf(*self)), std::move(col)});
    }
}

// Delivers all contact records first, then the trigger records.
void World::DispatchContacts() {
    // The records are taken out before delivery (a callback may step the world again) and their lists go back
    // empty afterwards, so that the next step fills them without growing them anew.
    std::vector<ContactEvent> contacts = std::move(spareContactEvents_);
    std::vector<TriggerEvent> triggers = std::move(spareTriggerEvents_);
    contacts.clear();
    triggers.clear();
    // The member lists become the emptied spares, so records added by a callback do not disturb
    // the lists being walked.
    contacts.swap(contactEvents_);
    triggers.swap(triggerEvents_);
    for (auto& e : contacts) {
        GameObject* go = e.receiver.get();
        // Checked at delivery, since an earlier callback may have destroyed or deactivated the
        // receiver.
        if (!go || !go->activeInHierarchy()) continue;
        go->SendContactBegin(e.collision);
    }
    for (auto& e : triggers) {
        GameObject* go = e.receiver.get();
        Collider* other = e.other.get();
        if (!go || !other || !go->activeInHierarchy()) continue;
        if (e.enter) go->SendTriggerEnter(*other);
        else go->SendTriggerExit(*other);
    }
    // Clearing releases the Refs but keeps the capacity for reuse.
    contacts.clear();
    triggers.clear();
    spareContactEvents_ = std::move(contacts);
    spareTriggerEvents_ = std::move(triggers);
}

}  // namespace engine::physics_detail
