/*
 * Collects the references through which a car's parts find each other, filling the empty ones
 * itself and then letting registered finders do the same.
 */
#include "vehicle/CarComponents.h"

#include <vector>

#include "platform/engine/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/VehicleHooks.h"

namespace {
// Being a local static, the list is built on first use, so a static initialiser elsewhere can add
// a finder whatever the initialisation order.
std::vector<std::function<void(CarComponents&)>>& Finders() {
    static std::vector<std::function<void(CarComponents&)>> f;
    return f;
}
}  // namespace

void CarComponents::AddFinder(std::function<void(CarComponents&)> finder) { Finders().push_back(std::move(finder)); }

void CarComponents::Resolve() {
    if (!rigid) rigid = GetComponent<engine::Rigidbody>();
    if (!controller) controller = GetComponent<Kyvo_CarControllerV3>();
    for (auto& f : Finders()) f(*this);
}

void CarComponents::OnCreate() { Resolve(); }

void CarComponents::OnStart() {
    Resolve();
    isPlayer = VehicleHooks::Match().HasPlayerLocal(*gameObject());
}

WRK_TYPE(CarComponents) {
    t.Field("isPlayer", &CarComponents::isPlayer);
    t.Field("rigid", &CarComponents::rigid);
    t.Field("controller", &CarComponents::controller);
}
