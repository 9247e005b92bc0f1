#pragma once
// CarComponents: the car's hub, on the car's root object. The car's parts reach each other through it: the
// controller, the wheels, the damage parts, the assembly, the drivers, the HUD.
//
// rigid and controller are set in the template or found on the hub's object. info, collision and health are
// components of higher libraries (the assembly, damage); those libraries add a finder (AddFinder) that fills
// their fields, so that a template need not name them. trailer is set by the trailer mode when a trailer is
// hitched. isPlayer is set at the first frame (the car carries the local player's driver) and overwritten by the
// networked car with whether this machine drives it.
#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace engine {
class Rigidbody;
}
class CarInfo;
class Kyvo_CarControllerV3;
class CarCollision;
class CarHealth;
class CarTrailer;

class CarComponents : public engine::Behaviour {
public:
    bool isPlayer = false;
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<CarInfo> info;
    engine::Ref<Kyvo_CarControllerV3> controller;
    engine::Ref<CarCollision> collision;
    engine::Ref<CarHealth> health;
    engine::Ref<CarTrailer> trailer;

    // Fills the references that are still missing: rigid and controller from the hub's object, then every
    // finder. Runs at creation and at the first frame; safe to call again.
    void Resolve();
    // A library that owns one of the hub's kinds adds a finder once (a static initialiser is fine); it fills its
    // field when it is empty, for example  c.health = c.GetComponent<CarHealth>();
    static void AddFinder(std::function<void(CarComponents&)> finder);

    void OnCreate() override;
    void OnStart() override;
};
