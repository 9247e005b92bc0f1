/*
 * Gives car parts their base health behaviour and registers the part kinds and template fields by
 * name.
 */
#include "vehicle/CarPart.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"

void CarPart::PartStart() { currentHealth = maxHealth; }

void CarPart::Hit(float damage, bool /*isPlayer*/) {
    // With 100 health left, a hit of 130 stops at 0; a negative damage heals, but never above
    // maxHealth.
    currentHealth = engine::Mathf::Clamp(currentHealth - damage, 0.0f, maxHealth);
}

WRK_ENUM(CarPart::Part) {
    e.Value("Body", CarPart::Part::Body);
    e.Value("Engine", CarPart::Part::Engine);
    e.Value("Wheel_FL", CarPart::Part::Wheel_FL);
    e.Value("Wheel_FR", CarPart::Part::Wheel_FR);
    e.Value("Wheel_RL", CarPart::Part::Wheel_RL);
    e.Value("Wheel_RR", CarPart::Part::Wheel_RR);
    e.Value("Other", CarPart::Part::Other);
}

WRK_TYPE(CarPart) {
    // currentHealth is not registered here, as PartStart derives it from maxHealth.
    t.Field("part", &CarPart::part);
    t.Field("maxHealth", &CarPart::maxHealth);
    t.Field("boxCenter", &CarPart::boxCenter);
    t.Field("boxSizeHalf", &CarPart::boxSizeHalf);
}
