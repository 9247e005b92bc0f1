// The damage library's side of the vehicle seams: the hub finds the car's collision receiver and health, and
// the controller reads health and the body renderer through VehicleDamageHooks.
#include "damage/CarAccess.h"
#include "damage/CarCollision.h"
#include "damage/CarHealth.h"
#include "damage/MeshDeformer.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Renderer.h"
#include "vehicle/CarComponents.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/VehicleHooks.h"

namespace {

class DamageVehicleHooks final : public VehicleDamageHooks {
public:
    float CurrentHealth(const CarComponents& car) const override {
        CarHealth* h = car.health;
        if (!h) h = car.gameObject()->GetComponent<CarHealth>();
        return h ? h->curHealth : CarHealth::maxHealth;
    }
    engine::Renderer* BodyRenderer(const Kyvo_CarControllerV3& car) const override {
        MeshDeformer* md = CarAccess::Deformer(*car.gameObject());
        return md ? static_cast<engine::Renderer*>(md->smR.get()) : nullptr;
    }
};

}  // namespace

void CarAccess::InstallVehicleSeams() {
    static DamageVehicleHooks hooks;
    VehicleHooks::SetDamage([] { return &hooks; });
}

namespace {
[[maybe_unused]] const bool kRegistered = [] {
    CarAccess::InstallVehicleSeams();
    CarInfo::SetBodyFinder([](engine::GameObject& car) -> CarBody* { return car.GetComponent<MeshDeformer>(); });
    CarComponents::AddFinder([](CarComponents& c) {
        if (!c.collision) c.collision = c.gameObject()->GetComponent<CarCollision>();
        if (!c.health) c.health = c.gameObject()->GetComponent<CarHealth>();
    });
    return true;
}();
}  // namespace
