/*
 * Receives a car's contacts and turns pass damage into part hits and lost health. OnContactBegin
 * drops contacts within the car, stores the others and hands them to the manager, the deformer and
 * the camera; it hits no parts and lowers no health itself. That is done by Damage, or by
 * MP_Damage for a replicated collision, and both walk the same two part lists. Component
 * references are looked up on first use and again while they are empty.
 */
#include "damage/CarCollision.h"

#include <algorithm>
#include <cmath>

#include "core/Utility.h"
#include "damage/CarAccess.h"
#include "damage/CarHealth.h"
#include "damage/CarParts.h"
#include "damage/CollisionManager.h"
#include "damage/DamageHooks.h"
#include "damage/MeshDeformer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "vehicle/CarComponents.h"
#include "vehicle/CarPart.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "platform/engine/Profile.h"

using namespace engine;

void CarCollision::OnStart() {
    if (!health) health = gameObject()->GetComponent<CarHealth>();
    EnginePart();
}

CarPart* CarCollision::EnginePart() {
    if (carParts.empty()) carParts.emplace_back();
    // The search is repeated while the slot is empty, but the frame number holds it to one per
    // frame, so a car without an engine part does not search its hierarchy on each hit.
    if (!carParts[0] && engineSearchedFrame_ != Time::frameCount()) {
        engineSearchedFrame_ = Time::frameCount();
        carParts[0] = transform()->root()->gameObject()->GetComponentInChildren<CarPartEngine>();
    }
    return carParts[0];
}

CarHealth* CarCollision::Health() {
    if (!health) health = gameObject()->GetComponent<CarHealth>();
    return health;
}

CarComponents* CarCollision::Hub() const {
    if (!hub_) hub_ = gameObject()->GetComponent<CarComponents>();
    return hub_;
}

Kyvo_CarControllerV3* CarCollision::Controller() {
    if (!controller_) controller_ = gameObject()->GetComponent<Kyvo_CarControllerV3>();
    return controller_;
}

bool CarCollision::IsPlayer() const {
    CarComponents* hub = Hub();
    return hub && hub->isPlayer;
}

void CarCollision::OnFixedUpdate() {
    if (Kyvo_CarControllerV3* controller = Controller()) lastVelocity = controller->vel;
}

void CarCollision::OnContactBegin(const engine::Collision& c) {
    static const int kDamage = engine::Profile::Slot("damage");
    engine::ProfileScope scope(kDamage);
    CarHealth* h = Health();
    if (!h || c.contacts.empty()) return;
    Transform* hitRoot = c.root;
    // The root is worked out from the object when the contact does not carry one. If both are
    // missing, hitRoot stays null and the contact counts as foreign.
    if (!hitRoot && c.gameObject) hitRoot = c.gameObject->transform()->root();
    if (hitRoot == transform()->root()) return;  // the car's own parts
    lastCollision = c;
    if (CollisionManager* m = CollisionManager::I(); m && h->alive) m->AddCollision(c, *this);
    if (MeshDeformer* md = deformer_.Get(*gameObject())) md->Collision(c);
    if (IsPlayer()) DamageMatch::Get().PlayerCameraCollision(c);
}

bool CarCollision::PointInOABB(const Vector3& point, const Transform& box, const Vector3& h) {
    Vector3 p = box.InverseTransformPoint(point);
    // Works in the box's local space, so the box's rotation and scale are taken out of the point
    // first. A point exactly on a face is outside: with h.x = 0.5, a local x of 0.5 fails.
    return -h.x < p.x && p.x < h.x && -h.y < p.y && p.y < h.y && -h.z < p.z && p.z < h.z;
}

void CarCollision::Damage(const std::vector<ContactPoint>& contacts, float damage) {
    // The negated comparison also turns NaN away; isfinite is left to catch infinity.
    if (!(damage > 0.0f) || !std::isfinite(damage)) return;
    bool player = IsPlayer();
    EnginePart();
    // Parts may break off and unregister while they are hit: walk copies of the lists.
    auto parts = carParts;
    for (auto& ref : parts) {
        CarPart* part = ref;
        if (!part) continue;
        // A part is hit once however many contacts lie in its box: damage 2 with three contacts
        // inside gives a single Hit of 16.
        for (const ContactPoint& cp : contacts) {
            if (PointInOABB(cp.point, *part->transform(), part->boxSizeHalf)) {
                part->Hit(damage * kPartDamageScale, player);
                break;
            }
        }
    }
    auto extra = additionalCarParts;
    for (auto& ref : extra)
        if (CarPart* part = ref) part->Hit(damage * kPartDamageScale, player);
    // The parts above are hit on whichever device runs this, but health falls only where damage is
    // decided.
    if (CarAccess::CurrentSession().decidesDamage)
        if (CarHealth* h = Health()) h->ChangeHealth(-damage, true);
}

void CarCollision::MP_Damage(const Vector3& contactPoint, float damage) {
    if (!std::isfinite(damage) || !std::isfinite(contactPoint.x) || !std::isfinite(contactPoint.y) ||
        !std::isfinite(contactPoint.z)) {
        Log::Errorf("Car '{}': replicated collision refused (damage {})", gameObject()->name(), damage);
        return;
    }
    if (damage <= 0.0f) return;
    bool player = IsPlayer();
    EnginePart();
    auto parts = carParts;
    for (auto& ref : parts) {
        CarPart* part = ref;
        // The point can lie in several boxes; the first part in list order takes the hit, so the
        // engine in slot 0 has precedence. Damage, by contrast, hits each part that holds a
        // contact.
        if (part && PointInOABB(contactPoint, *part->transform(), part->boxSizeHalf)) {
            part->Hit(damage * kPartDamageScale, player);
            break;
        }
    }
    auto extra = additionalCarParts;
    for (auto& ref : extra)
        if (CarPart* part = ref) part->Hit(damage * kPartDamageScale, player);
    CollisionManager::CollisionParticles(contactPoint);
}

void CarCollision::AddAdditionalCarPart(CarPart* part) {
    // A part added twice is stored twice, is hit twice a pass and needs two removals.
    if (part) additionalCarParts.emplace_back(part);
}

void CarCollision::RemoveAdditionalCarPart(CarPart* part) {
    auto it = std::find_if(additionalCarParts.begin(), additionalCarParts.end(),
                           [&](const Ref<CarPart>& r) { return r.get() == part; });
    if (it != additionalCarParts.end()) additionalCarParts.erase(it);
    // Parts that were destroyed meanwhile leave the list too.
    additionalCarParts.erase(std::remove_if(additionalCarParts.begin(), additionalCarParts.end(),
                                            [](const Ref<CarPart>& r) { return !r; }),
                             additionalCarParts.end());
}

WRK_TYPE(CarCollision) {
    t.Field("health", &CarCollision::health).Field("carParts", &CarCollision::carParts);
}
