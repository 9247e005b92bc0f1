/*
 * Holds one provider function per hook interface and runs it again at each lookup, with a shared
 * default object standing in when there is no answer. It also places a car on the ground, and
 * keeps the counter by which cached body lookups notice that they are out of date.
 */
#include "vehicle/VehicleHooks.h"

#include "core/GameSettings.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/Kyvo_CarControllerV3.h"

namespace {

struct Providers {
    std::function<VehicleMatchHooks*()> match;
    std::function<VehicleHudHooks*()> hud;
    std::function<VehicleDamageHooks*()> damage;
    std::function<CarVisualHooks*()> visuals;
    std::function<VehicleEffectsHooks*()> effects;
    std::function<ParticleService*()> particles;
};

// Built on first use, so a provider can be registered from another file's static initialiser,
// whatever order those run in.
Providers& P() {
    static Providers p;
    return p;
}

// Each T has a single fallback object, shared by its callers, so T must be default constructible.
template <class T>
T& OrNull(const std::function<T*()>& provider) {
    static T none;
    T* t = provider ? provider() : nullptr;
    return t ? *t : none;
}

}  // namespace

void VehicleMatchHooks::ResetCarToGround(Kyvo_CarControllerV3& car, const engine::Vector3& position,
                                         float verticalOffset) {
    PlaceCarOnGround(car, position, verticalOffset);
}

void PlaceCarOnGround(Kyvo_CarControllerV3& car, const engine::Vector3& position, float verticalOffset) {
    engine::Transform* t = car.transform();
    t->SetRotation(engine::Quaternion::Euler(0.0f, t->localEulerAngles().y, 0.0f));
    engine::RaycastHit hit;
    // With position y 10 and offset 5 the ray starts at 15 and reaches down to -85; a hit at 2
    // puts the car at 2.75.
    const engine::Vector3 from = position + engine::Vector3::up() * verticalOffset;
    float height = t->position().y + 1.0f;
    if (engine::Physics::Raycast(from, engine::Vector3::down(), hit, 100.0f, GameSettings::I()->groundLayers.value))
        height = hit.point.y + 0.75f;
    t->SetPosition(engine::Vector3(position.x, height, position.z));
    // Otherwise the car would keep its old speed and spin after the move.
    if (engine::Rigidbody* rb = car.rigid.get()) {
        rb->SetVelocity(engine::Vector3::zero());
        rb->SetAngularVelocity(engine::Vector3::zero());
    }
}

namespace VehicleHooks {

void SetMatch(std::function<VehicleMatchHooks*()> provider) { P().match = std::move(provider); }
void SetHud(std::function<VehicleHudHooks*()> provider) { P().hud = std::move(provider); }
void SetDamage(std::function<VehicleDamageHooks*()> provider) {
    P().damage = std::move(provider);
    // Cached bodies came from the previous provider, so they have to be looked up again.
    BodyChanged();
}
void SetVisuals(std::function<CarVisualHooks*()> provider) { P().visuals = std::move(provider); }
void SetEffects(std::function<VehicleEffectsHooks*()> provider) { P().effects = std::move(provider); }
void SetParticles(std::function<ParticleService*()> provider) { P().particles = std::move(provider); }

VehicleMatchHooks& Match() { return OrNull(P().match); }
VehicleHudHooks& Hud() { return OrNull(P().hud); }
VehicleDamageHooks& Damage() { return OrNull(P().damage); }
CarVisualHooks& Visuals() { return OrNull(P().visuals); }
VehicleEffectsHooks& Effects() { return OrNull(P().effects); }
// ParticleService has pure virtual methods, so there can be no default object and callers must
// check for null.
ParticleService* Particles() { return P().particles ? P().particles() : nullptr; }

std::shared_ptr<ParticleEmitterRecord> NewEmitter(int id) {
    // A service that returns null for the id also leads to the detached record, so the result is
    // never null.
    if (ParticleService* s = Particles())
        if (auto r = s->GetCustomById(id)) return r;
    auto r = std::make_shared<ParticleEmitterRecord>();
    r->id = id;
    return r;
}

void ReleaseEmitter(const std::shared_ptr<ParticleEmitterRecord>& record) {
    if (!record) return;
    if (ParticleService* s = Particles()) s->Unregister(record);
}

namespace {
// Compare for equality only: the unsigned count wraps to 0 on overflow.
unsigned& Revision() {
    static unsigned revision = 0;
    return revision;
}
}  // namespace

unsigned BodyRevision() { return Revision(); }
void BodyChanged() { ++Revision(); }

void ResetForTests() {
    P() = Providers{};
    // Moves the count on instead of zeroing it, so that a remembered value does not match again.
    BodyChanged();
}

}  // namespace VehicleHooks
