/*
 * Tilts the lamp parts either at once or over several frames. SetLights picks the angle and the
 * mode; in the menu it only records target and sets moving_, and OnUpdate then steps current_
 * through Pose until the two meet.
 */
#include "vehicle/CarPopupLights.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"

using namespace engine;

void CarPopupLights::Pose(float angle) {
    current_ = angle;
    for (auto& part : lightParts)
        if (Transform* t = part.get()) t->SetLocalRotation(Quaternion::Euler(angle, 0.0f, 0.0f));
}

void CarPopupLights::SetLights(bool up, bool menu) {
    const float a = static_cast<float>(up ? angleUp : angleDown);
    if (!menu) {
        Pose(a);
        moving_ = false;
        Object::Destroy(this);
        return;
    }
    // Only a lamp at rest is read back; during a turn current_ already holds the exact angle, so a
    // reversal continues from there.
    if (!moving_ && !lightParts.empty() && lightParts[0]) current_ = lightParts[0]->localEulerAngles().x;
    target = a;
    moving_ = true;
}

void CarPopupLights::OnUpdate() {
    if (!moving_) return;
    Pose(Mathf::MoveTowardsAngle(current_, target, kDegreesPerSecond * Time::deltaTime()));
    // The difference is taken around the circle, so 350 and -10 count as arrived.
    if (Mathf::DeltaAngle(current_, target) == 0.0f) moving_ = false;
}

WRK_TYPE(CarPopupLights) {
    t.Field("lightParts", &CarPopupLights::lightParts)
        .Field("angleDown", &CarPopupLights::angleDown)
        .Field("angleUp", &CarPopupLights::angleUp)
        .Field("target", &CarPopupLights::target);
}
