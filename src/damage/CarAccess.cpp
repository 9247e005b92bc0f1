#include "damage/CarAccess.h"

#include "damage/MeshDeformer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"

using namespace engine;

namespace {
GameObject* Root(const GameObject& car) { return car.transform()->root()->gameObject(); }
}  // namespace

float CarAccess::Strength(const GameObject& car) { return 1.0f; }

void CarAccess::CheckStrength(const GameObject& car) {}

MeshDeformer* CarAccess::Deformer(const GameObject& car) {
    return Root(car)->GetComponentInChildren<MeshDeformer>(true);
}

bool CarAccess::LimitDoorRotation(const GameObject& car) { return false; }

Utility::GraphicsQuality CarAccess::Quality() {
    // The app root is looked up, not created: a scene without one (tests, tools) has no quality level.
    Utility* u = Object::FindFirstObjectOfType<Utility>();
    return u ? u->graphicsQuality : Utility::GraphicsQuality::None;
}
