#pragma once
// CustomizationEngineHood: the hood of a garage car, opened and closed by the engine screen. At its first frame
// it takes the hood hinge's axis and the limit of larger magnitude (the upper one when they are equal) as the open
// angle, then removes the physics hinge and the hood's body so the hood no longer swings; every frame it eases
// towards the target angle (3 x frame time of the way).
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

namespace engine {
class HingeJoint;
}

class CustomizationEngineHood : public engine::Behaviour {
public:
    engine::Ref<engine::HingeJoint> hinge;
    float target = 0.0f, targetCurrent = 0.0f, targetOpen = 0.0f;  // degrees
    engine::Vector3 v;                                             // the hinge axis

    void HoodOpen() { target = targetOpen; }
    void HoodClose() { target = 0.0f; }
    // The open angle of limits (min, max): the one of larger magnitude, max when they are equal.
    static float OpenAngle(float min, float max);

    void OnStart() override;
    void OnUpdate() override;
};
