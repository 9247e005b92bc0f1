// Named axes and buttons through the scripted source: keys and pads feed the same map.
#include <gtest/gtest.h>

#include <vector>

#include "InputTestSupport.h"
#include "platform/io/Log.h"

namespace engine::testing {
namespace {

using InputMapping = InputFixture;

// One row of the keyboard table. Every key in held is down at the same time, and vertical and
// horizontal are the raw values expected from that combination.
struct KeysCase {
    const char* label;
    std::vector<KeyCode> held;
    float vertical, horizontal;
};

// Each row runs on the same fixture, so it must leave the axes at rest for the next one. Two keys
// on the same side still give 1, not 2, while one key on each side gives 1 - 1 = 0, even when they
// come from different pairs such as UpArrow and S.
TEST_F(InputMapping, RawAxesFromKeysAndOppositeKeysCancel) {
    const KeysCase cases[] = {
        {"nothing", {}, 0, 0},
        {"W", {KeyCode::W}, 1, 0},
        {"UpArrow", {KeyCode::UpArrow}, 1, 0},
        {"S", {KeyCode::S}, -1, 0},
        {"DownArrow", {KeyCode::DownArrow}, -1, 0},
        {"W and S cancel", {KeyCode::W, KeyCode::S}, 0, 0},
        {"UpArrow and S cancel", {KeyCode::UpArrow, KeyCode::S}, 0, 0},
        {"W and UpArrow", {KeyCode::W, KeyCode::UpArrow}, 1, 0},
        {"D", {KeyCode::D}, 0, 1},
        {"LeftArrow", {KeyCode::LeftArrow}, 0, -1},
        {"A and D cancel", {KeyCode::A, KeyCode::D}, 0, 0},
        {"diagonal W and A", {KeyCode::W, KeyCode::A}, 1, -1},
        {"an unmapped key", {KeyCode::Q}, 0, 0},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (KeyCode k : c.held) script().PressKey(k);
        // The script only queues the presses. The poll inside Frame applies them, so the axes
        // can't be read before it.
        Frame();
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), c.vertical);
        EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), c.horizontal);
        for (KeyCode k : c.held) script().ReleaseKey(k);
        Frames(10);  // let the smoothed values settle back to rest
        // This is an ASSERT because a leftover smoothed value would carry over into the following
        // rows. One frame brought the value to at most 0.3, so ten frames at 0.3 each are more
        // than enough to return it to 0.
        ASSERT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);
        ASSERT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    }
}

// Follows one axis through rise, cap, fall and reversal. The expected values depend on each other,
// since every frame starts from the smoothed value the previous one left, so adding or removing a
// Frame call shifts all the later numbers.
TEST_F(InputMapping, SmoothedAxisRisesAtSensitivityFallsAtGravityAndSnapsOnReversal) {
    // The default "Vertical" moves 3 units a second both ways: 0.3 per frame of 0.1 s.
    script().PressKey(KeyCode::W);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.3f, 1e-5f);
    Frame();
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.6f, 1e-5f);
    // From 0.6 the three frames give 0.9, then 1.2 cut to 1.0, then 1.0 again.
    Frames(3);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);  // capped at the raw value

    script().ReleaseKey(KeyCode::W);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.7f, 1e-5f);

    // Reversal: S while the value is still positive jumps to 0 first, then moves towards -1.
    script().PressKey(KeyCode::S);
    // The value before this frame is 0.7. The snap sets it to 0 and the same frame still takes its
    // step of 0.3, which gives -0.3. Without the snap it would be 0.7 - 0.3 = 0.4.
    Frame();
    EXPECT_NEAR(Input::GetAxis("Vertical"), -0.3f, 1e-5f);

    // A frame of zero length (time stands still) does not move the smoothed value.
    Frame(0.0f);
    EXPECT_NEAR(Input::GetAxis("Vertical"), -0.3f, 1e-5f);
}

// Switches snap off for one axis in a copy of the default map and installs that copy, so a
// reversal has to walk back through the positive range instead of starting at 0.
TEST_F(InputMapping, SmoothingWithoutSnapPassesThroughZero) {
    InputMap map = InputMap::LoadFile(DefaultMapPath());
    for (InputAxisDef& d : map.inputs)
        if (d.name == "Horizontal") d.snap = false;
    Input::SetMapping(map);
    script().PressKey(KeyCode::D);
    // Reaching 1.0 takes four frames (0.3, 0.6, 0.9, 1.0), and the fifth holds it there.
    Frames(5);
    ASSERT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
    script().ReleaseKey(KeyCode::D);
    script().PressKey(KeyCode::A);
    // Both key changes fall in this one poll, so the target goes straight from 1 to -1. The value
    // takes a single step, 1.0 - 0.3 = 0.7, where an axis with snap would read -0.3.
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.7f, 1e-5f);
}

// One row of the pad table: value is put on the physical axis, and expected is what the mapped
// axis called name must then read, both raw and smoothed.
struct StickCase {
    const char* label;
    GamepadAxis axis;
    float value;
    const char* name;
    float expected;
};

TEST_F(InputMapping, PadAxesWithDeadZoneAndWithoutLag) {
    // The id 3 is not a position in a list: with this single pad connected the count is 1, and
    // later events must use the same id.
    script().ConnectPad(3, "Test pad");
    Frame();
    ASSERT_EQ(Input::gamepadCount(), 1);
    const StickCase cases[] = {
        {"stick inside the dead zone", GamepadAxis::LeftY, 0.15f, "Vertical", 0.0f},
        {"stick at the dead zone edge", GamepadAxis::LeftY, 0.2f, "Vertical", 0.0f},
        {"stick half way past the dead zone", GamepadAxis::LeftY, 0.6f, "Vertical", 0.5f},
        {"stick full up", GamepadAxis::LeftY, 1.0f, "Vertical", 1.0f},
        {"stick full down", GamepadAxis::LeftY, -1.0f, "Vertical", -1.0f},
        {"stick beyond the range is clamped", GamepadAxis::LeftY, -1.7f, "Vertical", -1.0f},
        {"stick left", GamepadAxis::LeftX, -0.6f, "Horizontal", -0.5f},
        {"right trigger half", GamepadAxis::RightTrigger, 0.525f, "RT", 0.5f},
        {"right trigger full", GamepadAxis::RightTrigger, 1.0f, "RT", 1.0f},
        {"left trigger resting noise", GamepadAxis::LeftTrigger, 0.04f, "LT", 0.0f},
        {"left trigger full", GamepadAxis::LeftTrigger, 1.0f, "LT", 1.0f},
        {"a trigger reads no negative value", GamepadAxis::LeftTrigger, -0.8f, "LT", 0.0f},
        {"the right stick drives no driving axis", GamepadAxis::RightY, 1.0f, "Vertical", 0.0f},
    };
    for (const StickCase& c : cases) {
        SCOPED_TRACE(c.label);
        script().SetPadAxis(3, c.axis, c.value);
        Frame();
        EXPECT_NEAR(Input::GetAxisRaw(c.name), c.expected, 1e-5f);
        EXPECT_NEAR(Input::GetAxis(c.name), c.expected, 1e-5f);  // an analogue axis is not smoothed
        // The axis keeps its last value until another event changes it, so it goes back to 0
        // before the next row, which may use a different physical axis for the same name.
        script().SetPadAxis(3, c.axis, 0.0f);
        Frame();
        ASSERT_FLOAT_EQ(Input::GetAxis(c.name), 0.0f);
    }
}

// The raw and the smoothed value each choose their winner separately, so in one frame the key can
// win the raw reading while the stick wins the smoothed one.
TEST_F(InputMapping, KeysAndPadFeedOneAxisLargerMagnitudeWins) {
    script().ConnectPad(0);
    script().SetPadAxis(0, GamepadAxis::LeftX, -0.6f);  // -0.5 after the dead zone
    script().PressKey(KeyCode::D);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);            // key 1 beats stick -0.5
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.5f, 1e-5f);           // smoothed key 0.3 loses to -0.5
    // The key's own smoothed value kept growing behind the stick: 0.3, 0.6, 0.9. At 0.9 it exceeds
    // the stick's 0.5 in magnitude and takes over, which shows that the stick's value is not fed
    // into the smoothing.
    Frames(2);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.9f, 1e-5f);

    // The pad's d-pad counts as keys of the axis.
    script().ReleaseKey(KeyCode::D);
    // The stick has to be centred as well as the key released, or its -0.5 would still be the raw
    // Horizontal value checked below.
    script().SetPadAxis(0, GamepadAxis::LeftX, 0.0f);
    script().PressPadButton(0, GamepadButton::DPadDown);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), -1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
}

// The pads are merged per axis, with the larger trigger value winning whatever the order of
// connection: 1.0 beats the roughly 0.26 that 0.3 leaves after the dead zone. The names are listed
// in the order first, second.
TEST_F(InputMapping, TwoPadsFeedTheSameMap) {
    script().ConnectPad(1, "first");
    script().ConnectPad(2, "second");
    script().SetPadAxis(1, GamepadAxis::RightTrigger, 0.3f);
    script().SetPadAxis(2, GamepadAxis::RightTrigger, 1.0f);
    Frame();
    EXPECT_EQ(Input::gamepadNames(), (std::vector<std::string>{"first", "second"}));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("RT"), 1.0f);
    // Events for a pad that is not connected change nothing.
    script().SetPadAxis(9, GamepadAxis::LeftTrigger, 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("LT"), 0.0f);
}

// One mapped button with one key and one pad button that must both drive it. A button with two pad
// buttons, such as Handbrake with B and X, gets two rows.
struct ButtonCase {
    const char* name;
    KeyCode key;
    GamepadButton pad;
};

// Each button is pressed on frame 0 and released on frame 2, first by its key, then by its pad button.
TEST_F(InputMapping, ButtonDownOnlyInThePressFrameUpOnlyInTheReleaseFrame) {
    const ButtonCase cases[] = {
        {"Boost", KeyCode::LeftShift, GamepadButton::A},
        {"Handbrake", KeyCode::Space, GamepadButton::B},
        {"Handbrake", KeyCode::Space, GamepadButton::X},
        {"Start", KeyCode::Return, GamepadButton::Start},
        {"Y", KeyCode::C, GamepadButton::Y},
        {"Cancel", KeyCode::Escape, GamepadButton::Back},
    };
    script().ConnectPad(0);
    Frame();
    for (const ButtonCase& c : cases) {
        // Source 0 is the key and source 1 the pad button. They run one after the other with the
        // same expected frames, so the edges can't depend on the device.
        for (int source = 0; source < 2; ++source) {
            SCOPED_TRACE(::testing::Message() << c.name << (source == 0 ? " by key" : " by pad"));
            // Events can be scheduled for a later poll by frame number. Taking the current number
            // as the base keeps the schedule right on every pass, because the count has already
            // moved on by four frames per earlier pass.
            int f = script().frame();
            if (source == 0) {
                script().PressKey(c.key, f);
                script().ReleaseKey(c.key, f + 2);
            } else {
                script().PressPadButton(0, c.pad, f);
                script().ReleasePadButton(0, c.pad, f + 2);
            }
            // Index i is the number of polls after the press. Held covers frames 0 and 1, and the
            // release in frame 2 already reads as not held. Frame 3 checks that the up edge is
            // gone and leaves the button at rest for the next pass.
            const bool held[] = {true, true, false, false};
            const bool down[] = {true, false, false, false};
            const bool up[] = {false, false, true, false};
            for (int i = 0; i < 4; ++i) {
                Frame();
                EXPECT_EQ(Input::GetButton(c.name), held[i]) << "frame " << i;
                EXPECT_EQ(Input::GetButtonDown(c.name), down[i]) << "frame " << i;
                EXPECT_EQ(Input::GetButtonUp(c.name), up[i]) << "frame " << i;
                // The key itself is checked only when it is the source. A pad button drives the
                // mapped name and leaves the key's state alone.
                if (source == 0) {
                    EXPECT_EQ(Input::GetKey(c.key), held[i]) << "frame " << i;
                    EXPECT_EQ(Input::GetKeyDown(c.key), down[i]) << "frame " << i;
                    EXPECT_EQ(Input::GetKeyUp(c.key), up[i]) << "frame " << i;
                }
            }
        }
    }
}

// An edge belongs to the frame and is not used up by reading it. It stays set until the next poll,
// so several readers can react to the same press.
TEST_F(InputMapping, ReadsAreStableWithinAFrame) {
    script().PressKey(KeyCode::Escape);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));  // a second reader in the same frame sees it too
    EXPECT_TRUE(Input::GetButtonDown("Cancel"));
    EXPECT_TRUE(Input::GetButtonDown("Cancel"));
}

// The release that arrives in the same poll as its press is held back to the next poll. Without
// that a quick tap would begin and end between two reads, and neither GetKey nor GetKeyDown would
// ever report it.
TEST_F(InputMapping, TapWithinOneFrameIsSpreadOverTwoFrames) {
    script().PressKey(KeyCode::P);
    script().ReleaseKey(KeyCode::P);
    script().PressKey(KeyCode::Space);
    script().ReleaseKey(KeyCode::Space);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::P));
    EXPECT_TRUE(Input::GetKey(KeyCode::P));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::P));
    EXPECT_TRUE(Input::GetButtonDown("Handbrake"));
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::P));
    EXPECT_FALSE(Input::GetKey(KeyCode::P));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::P));
    EXPECT_TRUE(Input::GetButtonUp("Handbrake"));
    Frame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::P));
    // The held-back releases were consumed by the second poll, so the script has nothing left to
    // deliver.
    EXPECT_TRUE(script().idle());
}

// Edges are taken from the combined state of all sources: down when the first source goes down, up
// when the last one is released. Between those two points sources can come and go unnoticed, here
// with the pad taking over from the key.
TEST_F(InputMapping, SecondSourceOfAHeldButtonGivesNoNewEdge) {
    script().ConnectPad(0);
    script().PressKey(KeyCode::LeftShift);
    Frame();
    ASSERT_TRUE(Input::GetButtonDown("Boost"));
    script().PressPadButton(0, GamepadButton::A);
    Frame();
    EXPECT_FALSE(Input::GetButtonDown("Boost"));
    script().ReleaseKey(KeyCode::LeftShift);
    Frame();
    EXPECT_TRUE(Input::GetButton("Boost"));
    EXPECT_FALSE(Input::GetButtonUp("Boost"));
    script().ReleasePadButton(0, GamepadButton::A);
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("Boost"));
}

// No release or zero is scripted before the pad goes away, so the disconnect alone has to clear
// the held button and the trigger, and it must produce a normal up edge.
TEST_F(InputMapping, UnpluggedPadReleasesItsButtonsAndAxes) {
    script().ConnectPad(4);
    script().PressPadButton(4, GamepadButton::B);
    script().SetPadAxis(4, GamepadAxis::RightTrigger, 1.0f);
    Frame();
    ASSERT_TRUE(Input::GetButton("Handbrake"));
    script().DisconnectPad(4);
    Frame();
    EXPECT_EQ(Input::gamepadCount(), 0);
    EXPECT_TRUE(Input::GetButtonUp("Handbrake"));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("RT"), 0.0f);
    // plugged in again it starts from rest
    script().ConnectPad(4);
    Frame();
    EXPECT_FALSE(Input::GetButton("Handbrake"));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("RT"), 0.0f);
}

// After the window loses focus the real key-up may never arrive, so the focus loss counts as a
// release of everything held. The mapped axis follows because the key beneath it is up.
TEST_F(InputMapping, LosingFocusReleasesKeysAndMouse) {
    script().PressKey(KeyCode::W);
    script().PressMouse(1);
    Frame();
    script().LoseFocus();
    Frame();
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
}

// The wheel is summed over the events of one poll, 1 + 2 = 3, and starts again from zero at the
// next. Position and held buttons persist instead.
TEST_F(InputMapping, MouseButtonsPositionAndWheel) {
    script().MoveMouse({12, 34});
    script().PressMouse(2);
    script().Scroll({0, 1});
    script().Scroll({0, 2});
    Frame();
    EXPECT_EQ(Input::mousePosition(), Vector2(12, 34));
    EXPECT_TRUE(Input::GetMouseButtonDown(2));
    EXPECT_TRUE(Input::GetMouseButton(2));
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 3));
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(2));
    EXPECT_TRUE(Input::GetMouseButton(2));
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
    EXPECT_FALSE(Input::GetMouseButton(7));  // no such button
}

// Typed text and the two control keys share one string in order of arrival: Backspace adds \b and
// Return adds \n. The order matters to a text field, which must delete the b before it appends the
// c.
TEST_F(InputMapping, TypedTextForOneFrame) {
    script().TypeText("ab");
    script().PressKey(KeyCode::Backspace);
    script().TypeText("c");
    script().PressKey(KeyCode::Return);
    Frame();
    EXPECT_EQ(Input::inputString(), "ab\bc\n");
    Frame();
    EXPECT_EQ(Input::inputString(), "");
}

// A name missing from the map reads as zero or false instead of failing. The axis read and the
// button read ask for the same name, and together they may log only one error.
TEST_F(InputMapping, UnknownNameReadsZeroAndIsReportedOnce) {
    LogCapture log;
    Log::SetQuiet(true);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 0.0f);
    EXPECT_FALSE(Input::GetButtonDown("Throttle"));
    Log::SetQuiet(false);
    int errors = 0;
    for (const auto& l : log.Lines())
        if (l.level == LogLevel::Error && l.text.find("\"Throttle\"") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);
}

// A press and a release of many states at once (focus loss, an unplugged pad) in the same poll: the press is
// seen for one frame, the release in the next, like a quick tap of one key.
struct PressThenReleaseAllCase {
    const char* label;
    void (*script)(ScriptedInput&);
    bool (*held)();      // true in the press frame
    bool (*released)();  // true in the frame after
};

// Each row checks the edge as well as the state, so both predicates turn false again once the
// release frame has passed. The touch is the special case: it stays listed in the release frame
// with the phase Canceled, so its count is still 1 there.
const PressThenReleaseAllCase kPressThenReleaseAll[] = {
    {"key, then focus lost",
     [](ScriptedInput& s) { s.PressKey(KeyCode::W); s.LoseFocus(); },
     [] { return Input::GetKey(KeyCode::W) && Input::GetKeyDown(KeyCode::W) && !Input::GetKeyUp(KeyCode::W) &&
                 Input::GetButtonDown("Vertical"); },
     [] { return !Input::GetKey(KeyCode::W) && Input::GetKeyUp(KeyCode::W) && Input::GetButtonUp("Vertical"); }},
    {"mouse button, then focus lost",
     [](ScriptedInput& s) { s.PressMouse(1); s.LoseFocus(); },
     [] { return Input::GetMouseButton(1) && Input::GetMouseButtonDown(1); },
     [] { return !Input::GetMouseButton(1) && Input::GetMouseButtonUp(1); }},
    {"touch, then focus lost",
     [](ScriptedInput& s) { s.BeginTouch(3, {5, 5}); s.LoseFocus(); },
     [] { return Input::touchCount() == 1 && Input::GetTouch(0).phase == TouchPhase::Began; },
     [] { return Input::touchCount() == 1 && Input::GetTouch(0).phase == TouchPhase::Canceled; }},
    {"pad button, then pad unplugged",
     [](ScriptedInput& s) { s.PressPadButton(0, GamepadButton::B); s.DisconnectPad(0); },
     [] { return Input::GetButtonDown("Handbrake") && Input::gamepadCount() == 1; },
     [] { return Input::GetButtonUp("Handbrake") && Input::gamepadCount() == 0; }},
};

TEST_F(InputMapping, ReleaseOfEverythingInThePressPollWaitsOneFrame) {
    for (const PressThenReleaseAllCase& c : kPressThenReleaseAll) {
        SCOPED_TRACE(c.label);
        // Starts each row from a clean state. Reset also discards the mapping as far as this test
        // relies on it, so the map is installed again before the pad is connected and polled.
        Input::Reset();
        Input::SetMapping(InputMap::LoadFile(DefaultMapPath()));
        script().ConnectPad(0);
        Frame();
        c.script(script());
        Frame();
        EXPECT_TRUE(c.held());
        Frame();
        EXPECT_TRUE(c.released());
        Frame();
        // In the third frame neither predicate may hold: the press must not come back and the
        // release must not be reported twice.
        EXPECT_FALSE(c.held());
        EXPECT_FALSE(c.released());
        EXPECT_TRUE(script().idle());
        script().DisconnectPad(0);
        Frame();
    }
}

// Once the focus loss is put off to the next poll, everything queued behind it has to wait too. If
// A were let through in the first frame, the later focus loss would release it although it was
// pressed afterwards.
TEST_F(InputMapping, EventsAfterADeferredFocusLossKeepTheirOrder) {
    script().PressKey(KeyCode::W);
    script().LoseFocus();
    script().PressKey(KeyCode::A);  // the window got the focus back and A went down
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_TRUE(Input::GetKey(KeyCode::A));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
}

// A map made in code can carry any number cast to an enumeration, so such values must be ignored
// rather than used as an index. The button values are 200 and the count itself, which is the first
// one past the end.
TEST_F(InputMapping, MapBuiltInCodeWithValuesOutsideTheEnumerationsMatchesNothing) {
    InputMap map;
    InputAxisDef d;
    d.name = "Odd";
    d.padPositive = {static_cast<GamepadButton>(200)};
    d.padNegative = {static_cast<GamepadButton>(kGamepadButtonCount)};
    d.padAxis = static_cast<GamepadAxis>(100);
    d.positive = {static_cast<KeyCode>(60000)};
    map.inputs.push_back(d);
    // Names the same axis for tilt, so that the accelerometer setting refers to it as well.
    map.accelerometer.tiltAxis = "Odd";
    Input::SetMapping(map);
    script().ConnectPad(0);
    // Every real button is pressed and every real axis is at full, so a wrong match with a
    // neighbouring entry would show up as something other than zero.
    for (int b = 0; b < kGamepadButtonCount; ++b) script().PressPadButton(0, static_cast<GamepadButton>(b));
    for (int a = 0; a < kGamepadAxisCount; ++a) script().SetPadAxis(0, static_cast<GamepadAxis>(a), 1.0f);
    Frames(2);
    EXPECT_FALSE(Input::GetButton("Odd"));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Odd"), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Odd"), 0.0f);
}

// Updates without a source must still work and leave the resting values, which for the
// acceleration means (0, -1, 0) and not zero. The fixture resets script_ again in TearDown, which
// is harmless on an empty pointer.
TEST_F(InputMapping, NullSourceKeepsEverythingAtRest) {
    script_.reset();  // the scripted source detaches itself: the null source is back
    EXPECT_EQ(Input::source(), nullptr);
    Frames(3);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_FALSE(Input::GetButton("Start"));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::acceleration(), Vector3(0, -1, 0));
}

}  // namespace
}  // namespace engine::testing
