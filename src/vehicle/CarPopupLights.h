#pragma once
// CarPopupLights: pop-up headlamps that tilt about their x axis. Outside the main menu a change snaps at once
// and the component removes itself; in the menu the lamps turn towards the target at 70 degrees a second along
// the shorter way round. The current angle is kept in a field, not read back from the Euler angles (which fold
// beyond ±90 degrees).
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

class CarPopupLights : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Transform>> lightParts;
    int angleDown = 0;  // degrees about x
    int angleUp = 0;
    float target = 0.0f;

    static constexpr float kDegreesPerSecond = 70.0f;

    void SetLights(bool up, bool menu);
    void OnUpdate() override;
    float current() const { return current_; }

private:
    void Pose(float angle);
    float current_ = 0.0f;
    bool moving_ = false;
};
