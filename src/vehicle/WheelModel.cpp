/*
 * Ties a visible wheel to one of the car's four wheel colliders, once, on start. The pivot's
 * position picks the collider, which then gets this model and is asked to update the pivot.
 */
#include "vehicle/WheelModel.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/render/Renderer.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/Kyvo_WheelCollider.h"

void WheelModel::OnStart() {
    if (!dynamicWheel) return;
    engine::Transform* pivot = transform()->parent();
    auto* car = GetComponentInParent<Kyvo_CarControllerV3>(true);  // the car may sit below another object
    if (!pivot || !car) return;
    const engine::Vector3 p = pivot->localPosition();
    // Exactly 0 counts as rear and as right: a pivot at x -0.8, z 1.3 is front left, one at the
    // origin rear right.
    const bool front = p.z > 0.0f, left = p.x < 0.0f;
    engine::Ref<Kyvo_WheelCollider>& slot = front ? (left ? car->FrontLeftWheelCollider : car->FrontRightWheelCollider)
                                                  : (left ? car->RearLeftWheelCollider : car->RearRightWheelCollider);
    if (Kyvo_WheelCollider* w = slot.get()) {
        // A later model at the same corner replaces the earlier one.
        w->wheelModel = this;
        w->UpdateWheelModelParentTransform();
    }
}

WRK_TYPE(WheelModel) {
    t.Field("wheel", &WheelModel::wheel);
    t.Field("brakeDisk", &WheelModel::brakeDisk);
    t.Field("brake", &WheelModel::brake);
    t.Field("shadow", &WheelModel::shadow);
    t.Field("dynamicWheel", &WheelModel::dynamicWheel);
}
