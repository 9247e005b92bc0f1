/*
 * Turns touches and device tilt into steering, power, brake and boost values. SetupControls picks
 * the control set of the saved steer type and copies its buttons into the active references, and
 * the input methods read only those, so it has to run again when the saved choice or the car
 * changes. Touch buttons refresh themselves each frame and are then polled.
 */
#include "match/MobileControls.h"

#include "core/AppEvents.h"
#include "core/PlayerData.h"
#include "core/Save.h"
#include "core/Serialization.h"
#include "core/UtilityData.h"
#include "match/SteeringWheel.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"

using namespace engine;

namespace {
bool Held(const Ref<TouchButton>& b) { return b && b->pressed; }
}  // namespace

void TouchButton::OnUpdate() {
    // The state is rebuilt from the current touches, and ended ones are skipped, so the button
    // lets go in the frame the finger lifts.
    pressed = false;
    for (const Touch& t : Input::touches()) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        if (t.position.x >= screenRect.x && t.position.x <= screenRect.x + screenRect.width &&
            t.position.y >= screenRect.y && t.position.y <= screenRect.y + screenRect.height)
            pressed = true;
    }
    // At a rampSpeed of 4 the value reaches 1 after a quarter of a second, whatever the game's
    // time scale; release drops it to 0 at once.
    inputValue = pressed ? Mathf::MoveTowards(inputValue, 1.0f, rampSpeed * Time::unscaledDeltaTime()) : 0.0f;
}

MobileControls* MobileControls::I() {
    return SceneInstance<MobileControls>::Get();
}

void MobileControls::OnCreate() {
    SceneInstance<MobileControls>::Set(this);
    SetupControls();
}

void MobileControls::SetupControls() {
    steering = Save::Read("Steering", 2);
    steerType = static_cast<SteerType>(steering);
    // A campaign match brings its own car, so the nitro lock is checked for that one and not for
    // the garage choice.
    const int car = UtilityData::IsCampaignMatch() ? UtilityData::campaignCar : PlayerData::SelectedCar();
    const bool nitro = !Serialization::NitroLocked(car);
    for (int j = 0; j < static_cast<int>(steeringControls.size()); ++j) {
        ControlElements& set = steeringControls[static_cast<std::size_t>(j)];
        if (set.pnl) set.pnl->SetActive(j == steering);
        if (set.boost) set.boost->gameObject()->SetActive(nitro);
    }
    // Cleared before the choice, so that no button of the previous set stays active.
    accelerate = brake = boost = left = right = nullptr;
    wheel = nullptr;
    // A saved value outside the table leaves every panel hidden and every reference null;
    // steerInput then returns 0.
    if (steering < 0 || steering >= static_cast<int>(steeringControls.size())) return;
    const ControlElements& chosen = steeringControls[static_cast<std::size_t>(steering)];
    accelerate = chosen.accel;
    brake = chosen.brake;
    boost = chosen.boost;
    if (steerType == SteerType::Wheel) wheel = chosen.wheel;
    if (steerType == SteerType::TouchSteer) {
        left = chosen.left;
        right = chosen.right;
    }
}

float MobileControls::steerInput() {
    switch (steerType) {
        case SteerType::Wheel:
            return wheel ? wheel->steerInput : 0.0f;
        case SteerType::TiltToSteer: {
            // With a filter of 5 and a 0.02 s frame, a tenth of the difference is taken over. The
            // clamp keeps a long frame from overshooting the reading.
            const float k = Mathf::Clamp(filter * Time::deltaTime(), 0.0f, 1.0f);
            accel += (Input::acceleration() - accel) * k;
            // Shortening the vector to length 1 keeps steering within -1..1: x 0.9 and y -1.2 have
            // length 1.5 and give 0.6.
            Vector2 v(-accel.y, accel.x);
            if (v.magnitude() > 1.0f) v = v / v.magnitude();
            return v.y;
        }
        case SteerType::TouchSteer:
            // Left wins when both buttons are held.
            if (Held(left)) return -left->inputValue;
            if (Held(right)) return right->inputValue;
            return 0.0f;
    }
    return 0.0f;
}

// Accelerate wins over brake here, yet brakeInput still reports 1 when both are held.
float MobileControls::powerInput() const { return Held(accelerate) ? 1.0f : (Held(brake) ? -1.0f : 0.0f); }
float MobileControls::brakeInput() const { return Held(brake) ? 1.0f : 0.0f; }
float MobileControls::boostInput() const { return Held(boost) ? 1.0f : 0.0f; }

void MobileControls::RefreshControls() {
    MobileControls* c = I();
    if (!c) return;
    // Hidden sets are included, so their wheels are up to date when a set is shown later.
    for (auto& set : c->steeringControls)
        if (set.wheel) set.wheel->Test();
}

void MobileControls::LoadLayouts() { RefreshControls(); }

void MobileControls::ReloadControls() {
    SetupControls();
    LoadLayouts();
}

WRK_TYPE(TouchButton) { t.Field("screenRect", &TouchButton::screenRect).Field("rampSpeed", &TouchButton::rampSpeed); }
WRK_TYPE(MobileControls::ControlElements) {
    t.Field("accel", &MobileControls::ControlElements::accel)
        .Field("brake", &MobileControls::ControlElements::brake)
        .Field("boost", &MobileControls::ControlElements::boost)
        .Field("left", &MobileControls::ControlElements::left)
        .Field("right", &MobileControls::ControlElements::right)
        .Field("wheel", &MobileControls::ControlElements::wheel)
        .Field("pnl", &MobileControls::ControlElements::pnl);
}
WRK_TYPE(MobileControls) { t.Field("steeringControls", &MobileControls::steeringControls).Field("filter", &MobileControls::filter); }

// The controls' layout depends on the graphics quality's resolution.
namespace {
// Subscribes during static initialisation. The handler looks the instance up when the event fires,
// so it may fire while no controls exist.
[[maybe_unused]] const bool kAppEvents =
    (AppEvents::graphicsQualityApplied().Add([](int, bool) { MobileControls::RefreshControls(); }), true);
}  // namespace
