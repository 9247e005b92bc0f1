/*
 * Parts without a hinge lose health through Hit, clamped between zero and maxHealth. An additional
 * part enlists with the CarCollision on its root object at start and has to leave that list while
 * it still hangs under the car, because the lookup goes through the transform's root. The engine
 * part passes player hits on to the HUD.
 */
#include "damage/CarParts.h"

#include <algorithm>

#include "damage/CarCollision.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/VehicleHooks.h"

using namespace engine;

namespace {
CarCollision* RootCollision(const Component& c) { return c.transform()->root()->gameObject()->GetComponent<CarCollision>(); }
}  // namespace

// --- CarPartAdditional -----------------------------------------------------------------------------------------

void CarPartAdditional::PartStart() {
    currentHealth = maxHealth;
    if (CarCollision* cc = RootCollision(*this)) cc->AddAdditionalCarPart(this);
}

void CarPartAdditional::Hit(float damage, bool /*isPlayer*/) {
    currentHealth = std::clamp(currentHealth - damage, 0.0f, maxHealth);
    // dynamic is set before the coroutine starts, so a further hit at zero health in the same
    // frame cannot start a second break-off.
    if (currentHealth <= 0.0f && !dynamic) {
        dynamic = true;
        StartCoroutine(BreakOff());
    }
}

Task CarPartAdditional::BreakOff() {
    co_await EndOfFrame{};
    GameObject* go = gameObject();
    if (!go->GetComponent<Rigidbody>()) go->AddComponent<Rigidbody>();
    // Unlisting comes before SetParent(nullptr): after that call root() would be the part itself
    // and the car's CarCollision could not be reached.
    if (CarCollision* cc = RootCollision(*this)) cc->RemoveAdditionalCarPart(this);
    transform()->SetParent(nullptr, true);
    Object::Destroy(go, 10.0f);
    Object::Destroy(this);
}

void CarPartAdditional::OnDestroyed() {
    if (!dynamic)
        if (CarCollision* cc = RootCollision(*this)) cc->RemoveAdditionalCarPart(this);
}

// --- CarPartEngine ---------------------------------------------------------------------------------------------

void CarPartEngine::PartStart() {
    currentHealth = maxHealth;
    relCarCenterOffset = transform()->root()->position() - transform()->position();
}

void CarPartEngine::Hit(float damage, bool isPlayer) {
    currentHealth = std::clamp(currentHealth - damage, 0.0f, maxHealth);
    if (isPlayer) VehicleHooks::Hud().DamagedPart(*this, damage > 1.0f);
}

WRK_TYPE_BASE(CarPartAdditional, CarPart) {}
WRK_TYPE_BASE(CarPartEngine, CarPart) {}
