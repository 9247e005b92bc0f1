// Touch phases across frames, the mouse as a touch, and the emulated accelerometer.
#include <gtest/gtest.h>

#include <cmath>

#include "InputTestSupport.h"
#include "platform/io/Log.h"

namespace engine::testing {
namespace {

using Touches = InputFixture;
using Accelerometer = InputFixture;

// Gives the phase as text so that a failed comparison prints "Moved" instead of a bare number. A
// value outside the five listed phases falls through the switch and comes back as "?".
const char* PhaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return "Began";
        case TouchPhase::Moved: return "Moved";
        case TouchPhase::Stationary: return "Stationary";
        case TouchPhase::Ended: return "Ended";
        case TouchPhase::Canceled: return "Canceled";
    }
    return "?";
}

TEST_F(Touches, PhasesAcrossFrames) {
    // Events are scheduled relative to the frame number read here. Those set for f, f + 2 and f +
    // 4 show up in the first, third and fifth Frame() call, and the calls between them have no
    // event of their own.
    int f = script().frame();
    script().BeginTouch(1, {100, 200}, f);
    script().MoveTouch(1, {110, 195}, f + 2);
    script().EndTouch(1, {112, 190}, f + 4);

    // The delta is measured from the position reported the frame before, not from where the touch
    // began. The move gives (110 - 100, 195 - 200) = (10, -5), and the end, which moves as well,
    // gives (112 - 110, 190 - 195) = (2, -5).
    struct Expect { int count; TouchPhase phase; Vector2 position, delta; };
    const Expect frames[] = {
        {1, TouchPhase::Began, {100, 200}, {0, 0}},
        {1, TouchPhase::Stationary, {100, 200}, {0, 0}},
        {1, TouchPhase::Moved, {110, 195}, {10, -5}},
        {1, TouchPhase::Stationary, {110, 195}, {0, 0}},
        {1, TouchPhase::Ended, {112, 190}, {2, -5}},
        {0, TouchPhase::Canceled, {}, {}},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        Frame();
        ASSERT_EQ(Input::touchCount(), frames[i].count);
        // The last row has no touch, so its phase and vectors are fillers that must not be
        // compared. Asking for index 0 there would be an out-of-range request.
        if (frames[i].count == 0) continue;
        Touch t = Input::GetTouch(0);
        EXPECT_EQ(t.fingerId, 1);
        EXPECT_STREQ(PhaseName(t.phase), PhaseName(frames[i].phase));
        EXPECT_EQ(t.position, frames[i].position);
        EXPECT_EQ(t.deltaPosition, frames[i].delta);
    }
}

TEST_F(Touches, SeveralFingersKeepTheirOrderAndPhases) {
    // Finger 5 goes down a frame before finger 2, so the indices follow the order of arrival and
    // not the finger ids.
    script().BeginTouch(5, {10, 10});
    Frame();
    script().BeginTouch(2, {50, 50});
    script().MoveTouch(5, {12, 10});
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 5);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    // A canceled touch keeps its index for the one frame that reports Canceled. Only in the next
    // frame is it dropped, and finger 2 then moves down from index 1 to index 0, so an index does
    // not identify a finger across frames.
    script().CancelTouch(5);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
}

TEST_F(Touches, TapWithinOneFrameBeginsThenEndsNextFrame) {
    // Both events are queued before a single Frame(). Reporting only the final state would lose
    // the tap, so the end is held back: Began in the first frame, Ended in the second, nothing in
    // the third.
    script().BeginTouch(3, {40, 60});
    script().EndTouch(3, {40, 60});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(Touches, LeftMouseButtonActsAsOneTouch) {
    script().MoveMouse({300, 40});
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);  // hovering is no touch

    // The press comes a frame after the move, so the touch starts at the hover position (300, 40)
    // without a delta of its own.
    script().PressMouse(0);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, Input::kMouseFingerId);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.position, Vector2(300, 40));

    script().MoveMouse({320, 35});
    Frame();
    // The copy in t is a snapshot of the earlier frame and has to be fetched again. The delta is
    // (320 - 300, 35 - 40) = (20, -5).
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.deltaPosition, Vector2(20, -5));

    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

    script().ReleaseMouse(0);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // The frame that reports Ended is also the one in which the button counts as released, so code
    // watching either of them reacts at the same time.
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    // The right button is no touch; neither is moving without a button.
    script().PressMouse(1);
    script().MoveMouse({1, 1});
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(Touches, ClickWithinOneFrameStillMakesATouch) {
    // Move, press and release all arrive in one poll. The button events are spread just like the
    // touch phases: down goes with Began in the first frame, up with Ended in the second.
    script().MoveMouse({5, 6});
    script().PressMouse(0);
    script().ReleaseMouse(0);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(Touches, QuickClickThenMouseMoveEndsWhereTheButtonWasReleased) {
    // all in one poll: the click is spread over two frames, and the move after it comes with the release
    script().MoveMouse({5, 6});
    script().PressMouse(0);
    script().MoveMouse({7, 8});
    script().ReleaseMouse(0);
    script().MoveMouse({300, 200});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // The drag to (7, 8) happened before the release, so it already belongs to the first frame,
    // and the touch begins there rather than at the press position (5, 6).
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(7, 8));
    EXPECT_EQ(Input::mousePosition(), Vector2(7, 8));
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // Touch and mouse position part here. The touch stays at the release point (7, 8), while the
    // pointer has already taken the later move to (300, 200). Using the pointer for the touch
    // would turn a short click into a long drag.
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(7, 8));
    EXPECT_EQ(Input::mousePosition(), Vector2(300, 200));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(Touches, LosingFocusCancelsTouches) {
    // One touch comes from the mouse and one from a finger, which is why two are expected below.
    // Both are still listed for one frame as Canceled, so that code following them learns of the
    // end, and are gone in the next.
    script().PressMouse(0);
    script().BeginTouch(1, {1, 1});
    Frame();
    script().LoseFocus();
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(Touches, OutOfRangeIndexGivesNoTouch) {
    LogCapture log;
    // Quiet mode is on only around the call that is expected to complain, and is switched off
    // before the checks so that it does not carry over into later tests. The message must still
    // reach the capture.
    Log::SetQuiet(true);
    Frame();
    Touch t = Input::GetTouch(0);
    Log::SetQuiet(false);
    // A finger id of -1 marks the returned value as no touch, since the call has no other way to
    // report failure.
    EXPECT_EQ(t.fingerId, -1);
    EXPECT_TRUE(log.Contains("GetTouch"));
}

// The game's tilt steering: (-a.y, a.x) divided by its length when that exceeds 1; steer = its second component.
float TiltSteer(Vector3 a) {
    // At rest (0, -1, 0) becomes (1, 0), so the steer is 0. Tilted by 45 degrees, (0.707, -0.707,
    // 0) becomes (0.707, 0.707) and the steer is 0.707. The z component plays no part, and vectors
    // shorter than 1 keep their length, so a weak reading steers weakly.
    Vector2 v(-a.y, a.x);
    if (v.magnitude() > 1.0f) v = v / v.magnitude();
    return v.y;
}

TEST_F(Accelerometer, AtRestPointsDown) {
    Frame();
    EXPECT_EQ(Input::acceleration(), Vector3(0, -1, 0));
    EXPECT_FLOAT_EQ(TiltSteer(Input::acceleration()), 0.0f);
}

TEST_F(Accelerometer, StickTiltsTheEmulatedDevice) {
    script().ConnectPad(0);
    struct Case { float stick; float tiltDegrees; };
    // The expected angles fit a dead zone of 0.2 with the rest stretched to the full range: (0.6 -
    // 0.2) / 0.8 = 0.5, and half of 90 degrees is 45. The value 0.1 lies inside the zone and gives
    // no tilt.
    const Case cases[] = {{0.6f, 45.0f}, {-0.6f, -45.0f}, {1.0f, 90.0f}, {-1.0f, -90.0f}, {0.1f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stick);
        script().SetPadAxis(0, GamepadAxis::LeftX, c.stick);
        // One frame is enough to reach the full angle, so the stick acts at once, unlike the keys
        // in the next test.
        Frame();
        float a = c.tiltDegrees * Mathf::Deg2Rad;
        Vector3 acc = Input::acceleration();
        // Gravity keeps length 1 and turns in the x-y plane: (0, -1, 0) at 0 degrees, (1, 0, 0) at
        // 90 and (-1, 0, 0) at -90.
        EXPECT_NEAR(acc.x, std::sin(a), 1e-5f);
        EXPECT_NEAR(acc.y, -std::cos(a), 1e-5f);
        EXPECT_NEAR(acc.z, 0.0f, 1e-6f);
        EXPECT_NEAR(TiltSteer(acc), std::sin(a), 1e-5f);  // steering follows the stick's side
    }
}

TEST_F(Accelerometer, KeysTiltGraduallyAndScriptedValueOverrides) {
    script().PressKey(KeyCode::D);
    Frame();  // smoothed "Horizontal" 0.3
    // The axis value scales the full tilt of 90 degrees, so 0.3 means 27 degrees and x is about
    // 0.454. After four more frames the axis is at 1, which gives 90 degrees and x = 1.
    EXPECT_NEAR(Input::acceleration().x, std::sin(0.3f * 90.0f * Mathf::Deg2Rad), 1e-5f);
    Frames(4);
    EXPECT_NEAR(Input::acceleration().x, 1.0f, 1e-5f);
    EXPECT_NEAR(TiltSteer(Input::acceleration()), 1.0f, 1e-5f);

    // The scripted vector replaces the emulation as it is, including z and without being brought
    // to length 1.
    script().SetAcceleration({-0.25f, -0.5f, -0.8f});
    Frame();
    EXPECT_EQ(Input::acceleration(), Vector3(-0.25f, -0.5f, -0.8f));
    // D is still held down, so clearing the script goes back to the full tilt and not to the rest
    // position.
    script().ClearAcceleration();
    Frame();
    EXPECT_NEAR(Input::acceleration().x, 1.0f, 1e-5f);  // the emulation again
}

}  // namespace
}  // namespace engine::testing
