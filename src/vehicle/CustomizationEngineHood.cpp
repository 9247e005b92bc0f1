/*
 * Takes a hood over from its physics hinge and turns it by script. OnStart has to come first, as
 * it fills targetOpen and v from the hinge; HoodOpen and HoodClose then only change target, which
 * OnUpdate follows.
 */
#include "vehicle/CustomizationEngineHood.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"

using namespace engine;

// The sign is kept: limits of -60 and 10 give -60.
float CustomizationEngineHood::OpenAngle(float min, float max) { return std::fabs(min) > std::fabs(max) ? min : max; }

void CustomizationEngineHood::OnStart() {
    if (!hinge) hinge = GetComponent<HingeJoint>();
    if (HingeJoint* h = hinge.get()) {
        // The limits and the axis are copied out before the hinge is destroyed below.
        targetOpen = OpenAngle(h->limits().min, h->limits().max);
        v = h->axis();
        Object::DestroyImmediate(h);
    }
    if (auto* body = GetComponent<Rigidbody>()) Object::DestroyImmediate(body);
}

void CustomizationEngineHood::OnUpdate() {
    // At 0.02 s a frame this covers 6% of what remains: from 0 towards 50 it goes to 3, then 5.82,
    // slowing as it nears.
    targetCurrent = Mathf::Lerp(targetCurrent, target, 3.0f * Time::deltaTime());
    transform()->SetLocalEulerAngles(v * targetCurrent);
}

WRK_TYPE(CustomizationEngineHood) {
    t.Field("hinge", &CustomizationEngineHood::hinge)
        .Field("target", &CustomizationEngineHood::target)
        .Field("targetOpen", &CustomizationEngineHood::targetOpen);
}
