#pragma once
// The on-screen driving controls: one control set per steer type (left/right buttons, tilt, the on-screen
// wheel), of which the saved choice ("Steering", default the wheel) is shown. PlayerLocal reads steerInput,
// powerInput, brakeInput and boostInput every frame. TouchButton is the hold button of a set: held while a touch
// lies on its screen rectangle, with a value that ramps up while it is held.
#include <array>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector3.h"

namespace engine { class GameObject; }
class SteeringWheel;

class TouchButton : public engine::Behaviour {
public:
    engine::Rect screenRect;   // pixels from the lower left of the screen (the layout writes it)
    float rampSpeed = 4.0f;    // inputValue per second while held (real time)
    bool pressed = false;
    float inputValue = 0.0f;   // 0..1
    void OnUpdate() override;
};

class MobileControls : public engine::Behaviour {
public:
    enum class SteerType { TouchSteer = 0, TiltToSteer = 1, Wheel = 2 };
    struct ControlElements {
        engine::Ref<TouchButton> accel, brake, boost, left, right;
        engine::Ref<SteeringWheel> wheel;
        engine::Ref<engine::GameObject> pnl;
    };

    SteerType steerType = SteerType::Wheel;
    int steering = 2;
    std::array<ControlElements, 3> steeringControls;  // by steer type
    engine::Ref<TouchButton> accelerate, brake, right, left, boost;
    engine::Ref<SteeringWheel> wheel;
    engine::Vector3 accel;    // low-pass-filtered device acceleration
    float filter = 5.0f;      // tilt filter rate per second

    static MobileControls* I();

    void OnCreate() override;  // SetupControls
    float steerInput();
    float powerInput() const;  // 1 accelerate, -1 brake, else 0
    float brakeInput() const;
    float boostInput() const;
    void SetupControls();
    // Recomputes the on-screen rectangles of every set's wheel; nothing when there is no instance.
    static void RefreshControls();
    void ReloadControls();
    void LoadLayouts();
};
