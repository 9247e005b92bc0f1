/*
 * Changes ride height through the live physics wheels: OnUpdate reads the present distance back
 * from one wheel, and SetAll writes the next value to all four, so no separate progress is stored.
 */
#include "vehicle/LerpSuspensionHeight.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Physics.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/Kyvo_WheelCollider.h"

using namespace engine;

void LerpSuspensionHeight::OnStart() {
    if (!car) car = GetComponent<Kyvo_CarControllerV3>();
}

void LerpSuspensionHeight::SetAll(float distance) {
    if (!car) return;
    for (const Ref<Kyvo_WheelCollider>& w : {car->FrontLeftWheelCollider, car->FrontRightWheelCollider,
                                             car->RearLeftWheelCollider, car->RearRightWheelCollider})
        if (w && w->wheelCollider) w->wheelCollider->SetSuspensionDistance(distance);
}

void LerpSuspensionHeight::SetTarget(float f, bool lerp) {
    target = f;
    if (lerp) return;
    // Fetched here because this call may come before OnStart.
    car = GetComponent<Kyvo_CarControllerV3>();
    SetAll(f);
    // Stops OnUpdate from acting again should the component outlive this call.
    done_ = true;
    Object::Destroy(this);
}

void LerpSuspensionHeight::OnUpdate() {
    if (done_ || !car || !car->RearRightWheelCollider || !car->RearRightWheelCollider->wheelCollider) return;
    const float now = car->RearRightWheelCollider->wheelCollider->suspensionDistance();
    // A 0.02 s frame moves 0.02 m, so 0.20 to 0.30 takes about five frames.
    const float current = Mathf::MoveTowards(now, target, Time::deltaTime());
    SetAll(current);
    // Exact comparison is enough, since MoveTowards returns the target on arrival.
    if (current == target) {
        done_ = true;
        Object::Destroy(this);
    }
}

WRK_TYPE(LerpSuspensionHeight) {
    t.Field("car", &LerpSuspensionHeight::car).Field("target", &LerpSuspensionHeight::target);
}
