/*
 * Answers the damage code's questions about a car, given an object in its hierarchy: the lookups
 * climb to the root first and search from there. The two caches keep a found component and use the
 * body revision to limit repeated failed searches. Quality and CurrentSession hold their results
 * in function statics that their callers share, without locking.
 */
#include "damage/CarAccess.h"

#include <cmath>

#include "damage/DamageHooks.h"
#include "damage/MeshDeformer.h"
#include "platform/engine/Time.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"
#include "platform/io/Log.h"
#include "vehicle/CarInfo.h"
#include "vehicle/VehicleHooks.h"

using namespace engine;

namespace {
GameObject* Root(const GameObject& car) { return car.transform()->root()->gameObject(); }
CarInfo* Info(const GameObject& car) { return Root(car)->GetComponent<CarInfo>(); }
// An infinite strength would pass the comparison alone, so isfinite is needed too; CarHealth
// divides by the result.
bool Usable(float strength) { return std::isfinite(strength) && strength > 0.0f; }
}  // namespace

float CarAccess::Strength(const GameObject& car) {
    const CarInfo* info = Info(car);
    return info && Usable(info->carStrength) ? info->carStrength : 1.0f;
}

float CarAccess::Strength(const GameObject& car, InfoCache& cache) {
    const CarInfo* info = cache.Get(car);
    return info && Usable(info->carStrength) ? info->carStrength : 1.0f;
}

const CarInfo* CarAccess::InfoCache::Get(const GameObject& car) {
    const unsigned revision = VehicleHooks::BodyRevision();
    // A found record is returned at once. After a failed search at revision 7, calls return null
    // without searching until the revision differs from 7; searched_ makes the first call search
    // even if the revision is still 0.
    if (!info_ && (!searched_ || revision != revision_)) {
        searched_ = true;
        revision_ = revision;
        info_ = Info(car);
    }
    return info_;
}

void CarAccess::CheckStrength(const GameObject& car) {
    const CarInfo* info = Info(car);
    if (info && !Usable(info->carStrength))
        Log::Errorf("Car '{}': strength {} is not usable; 1 is used", Root(car)->name(), info->carStrength);
}

MeshDeformer* CarAccess::Deformer(const GameObject& car) {
    return Root(car)->GetComponentInChildren<MeshDeformer>(true);
}

bool CarAccess::LimitDoorRotation(const GameObject& car) {
    // A car not dressed yet (index -1) has no side bars.
    const CarInfo* info = Info(car);
    // Index 0 counts as no side bars as well.
    return info && info->sidebarIndex > 0;
}

Utility::GraphicsQuality CarAccess::Quality() {
    // The app root is looked up, not created: a scene without one (tests, tools) has no quality level.
    static Ref<Utility> root;
    static int searched = -1;
    if (!root && searched != Time::frameCount()) {
        searched = Time::frameCount();
        root = Object::FindFirstObjectOfType<Utility>();
    }
    Utility* u = root;
    return u ? u->graphicsQuality : Utility::GraphicsQuality::None;
}

const CarAccess::Session& CarAccess::CurrentSession() {
    static Session s;
    static int frame = -1;
    static float time = -1.0f;
    // The time is compared too, since several physics steps can share one frame number. The
    // returned reference points at the static, so its values change at a later refresh; copy what
    // must outlast the step.
    if (frame != Time::frameCount() || time != Time::time()) {
        frame = Time::frameCount();
        time = Time::time();
        // One session search: the host test only matters online.
        s.singlePlayer = Utility::IsSinglePlayer();
        s.multiplayerHost = !s.singlePlayer && Utility::IsMultiplayerHost();
        s.decidesDamage = s.singlePlayer || s.multiplayerHost || DamageOnline::Get().SessionWithoutRunner();
    }
    return s;
}

MeshDeformer* CarAccess::DeformerCache::Get(const GameObject& car) {
    const unsigned revision = VehicleHooks::BodyRevision();
    if (!md_ && (!searched_ || revision != revision_)) {
        searched_ = true;
        revision_ = revision;
        md_ = Deformer(car);
    }
    return md_;
}
