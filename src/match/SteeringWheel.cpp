/*
 * Turns touches into a steering value, frame by frame. OnStart measures the widget and centres the
 * wheel; OnUpdate repeats that when the screen width has changed and reads no input in that frame.
 * Otherwise it looks for a touch inside the rectangle, adds the touch's change of angle to
 * wheelAngle or lets the wheel run back, then writes the graphic's rotation and steerInput.
 */
#include "match/SteeringWheel.h"

#include <cmath>

#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/render/Screen.h"

using namespace engine;

namespace {
// The result has no sign: (1, 0) and (-1, 0) both give 90, so OnUpdate takes the direction from
// the touch's side. The clamp keeps rounding from leaving acos's domain, which would give NaN.
float UnsignedAngleFromUp(const Vector2& v) {
    const float m = v.magnitude();
    if (m < 1e-15f) return 0.0f;
    return std::acos(Mathf::Clamp(v.y / m, -1.0f, 1.0f)) * Mathf::Rad2Deg;  // angle to (0, 1)
}
}  // namespace

void SteeringWheel::ComputeRect() {
    const float sh = static_cast<float>(Screen::height());
    // bottom-left, top-left, top-right corners of the widget
    const Vector2 bl(screenRect.x, screenRect.y), tl(screenRect.x, screenRect.y + screenRect.height),
        tr(screenRect.x + screenRect.width, screenRect.y + screenRect.height);
    wheelPosition.x = bl.x;
    wheelPosition.width = tr.x - bl.x;
    wheelPosition.height = tl.y - bl.y;
    // Flips y: with sh = 1000, bl.y = 100 and a height of 200 the top edge is 700, and
    // wheelCenter.y becomes 200, which matches the touches' y direction.
    wheelPosition.y = sh - bl.y - wheelPosition.height;
    wheelCenter = Vector2(wheelPosition.x + wheelPosition.width / 2, sh - wheelPosition.y - wheelPosition.height / 2);
    wheelBeingHeld = false;
    wheelAngle = 0.0f;
    if (wheel) wheel->SetLocalRotation(Quaternion::identity());
    oldWidth = Screen::width();
}

void SteeringWheel::OnStart() { ComputeRect(); }

void SteeringWheel::Test() {
    ComputeRect();
    // No screen has this width, so the next unpaused OnUpdate measures again.
    oldWidth = -1;
}

void SteeringWheel::OnUpdate() {
    if (Time::timeScale() == 0.0f) return;
    if (Screen::width() != oldWidth) {
        ComputeRect();
        return;
    }
    const float sh = static_cast<float>(Screen::height());
    wheelBeingHeld = false;
    for (const Touch& t : Input::touches()) {
        const Vector2 p = t.position;
        const float py = sh - p.y;
        if (p.x > wheelPosition.x && p.x < wheelPosition.x + wheelPosition.width && py > wheelPosition.y &&
            py < wheelPosition.y + wheelPosition.height) {
            wheelBeingHeld = true;
            touchPos = p;
            // The reference angle starts at the finger, so a new touch adds a delta of zero.
            if (t.phase == TouchPhase::Began) wheelTempAngle = UnsignedAngleFromUp(p - wheelCenter);
        }
    }
    if (wheelBeingHeld) {
        const float a = UnsignedAngleFromUp(touchPos - wheelCenter);
        if (Vector2::Distance(touchPos, wheelCenter) > 20.0f) {
            const float delta = a - wheelTempAngle;
            // The angle grows clockwise on the right and counter-clockwise on the left. From 30 to
            // 40 degrees on the right, wheelAngle goes from 0 to -10 and steerInput to 0.02 at a
            // maximumAngle of 500.
            if (touchPos.x > wheelCenter.x) wheelAngle -= delta;
            else wheelAngle += delta;
        }
        wheelAngle = Mathf::Clamp(wheelAngle, -maximumAngle, maximumAngle);
        // Also stored within 20 px of the centre, so leaving that zone adds no sudden jump.
        wheelTempAngle = a;
    } else {
        wheelAngle = Mathf::MoveTowards(wheelAngle, 0.0f, wheelFreeSpeed * Time::deltaTime());
    }
    if (wheel) wheel->SetLocalEulerAngles(Vector3(0, 0, wheelAngle));
    steerInput = -wheelAngle / maximumAngle;
}

WRK_TYPE(SteeringWheel) {
    t.Field("wheel", &SteeringWheel::wheel)
        .Field("screenRect", &SteeringWheel::screenRect)
        .Field("maximumAngle", &SteeringWheel::maximumAngle)
        .Field("wheelFreeSpeed", &SteeringWheel::wheelFreeSpeed);
}
