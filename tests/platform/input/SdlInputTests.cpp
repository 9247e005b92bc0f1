// The SDL back-end: SDL events (constructed, or produced by SDL for a virtual controller) reach the mapped state.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "InputTestSupport.h"
#include "platform/input/Clipboard.h"
#include "platform/input/SdlInput.h"

namespace engine::testing {
namespace {

// Installs the default map but no source. Each test creates its own SdlInput, which makes itself
// the current source and, being local to the test body, is gone before TearDown resets the input.
// The helpers build the few event fields these tests need, with positions in SDL's coordinates,
// where y grows downwards.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        Input::SetMapping(InputMap::LoadFile(DefaultMapPath()));
    }
    void TearDown() override { Input::Reset(); }

    static SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event MouseButton(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event MouseMotion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
};

// KeyFromSdl is static, so no back-end is needed here. A key without a counterpart, such as F13,
// must give None and not some neighbouring key.
TEST_F(SdlInputTest, KeyTranslation) {
    struct Case { SDL_Keycode sdl; KeyCode key; };
    const Case cases[] = {
        {SDLK_ESCAPE, KeyCode::Escape}, {SDLK_p, KeyCode::P},         {SDLK_a, KeyCode::A},
        {SDLK_z, KeyCode::Z},           {SDLK_w, KeyCode::W},         {SDLK_0, KeyCode::Alpha0},
        {SDLK_9, KeyCode::Alpha9},      {SDLK_F1, KeyCode::F1},       {SDLK_F12, KeyCode::F12},
        {SDLK_UP, KeyCode::UpArrow},    {SDLK_LEFT, KeyCode::LeftArrow}, {SDLK_SPACE, KeyCode::Space},
        {SDLK_RETURN, KeyCode::Return}, {SDLK_LSHIFT, KeyCode::LeftShift}, {SDLK_KP_0, KeyCode::Keypad0},
        {SDLK_KP_9, KeyCode::Keypad9},  {SDLK_KP_ENTER, KeyCode::KeypadEnter}, {SDLK_F13, KeyCode::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlInput::KeyFromSdl(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
}

// HandleEvent only records an event, and Input::Update takes the recorded ones over. State
// therefore changes at one point in the frame, however early the events arrive.
TEST_F(SdlInputTest, KeyboardEventsChangeStateOnlyAtThePoll) {
    SdlInput sdl(/*openControllers=*/false);
    EXPECT_TRUE(sdl.HandleEvent(Key(SDL_KEYDOWN, SDLK_w)));
    EXPECT_TRUE(sdl.HandleEvent(Key(SDL_KEYDOWN, SDLK_LSHIFT)));
    EXPECT_FALSE(Input::GetKey(KeyCode::W));  // nothing changes until the frame's poll
    Input::Update(0.1f);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
    EXPECT_TRUE(Input::GetButtonDown("Boost"));

    // Auto-repeat is not a new press.
    sdl.HandleEvent(Key(SDL_KEYDOWN, SDLK_w, 1));
    Input::Update(0.1f);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
    EXPECT_TRUE(Input::GetKey(KeyCode::W));

    sdl.HandleEvent(Key(SDL_KEYUP, SDLK_w));
    Input::Update(0.1f);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array, so the copy is limited to the array's size and
    // always ends with a null.
    SDL_strlcpy(text.text.text, "x7", sizeof text.text.text);
    sdl.HandleEvent(text);
    Input::Update(0.1f);
    EXPECT_EQ(Input::inputString(), "x7");
}

// SDL measures y from the top, the input system from the bottom: with a height of 600, y = 150
// becomes 600 - 150 = 450. The left button doubles as a touch that begins, moves and ends with it.
TEST_F(SdlInputTest, MouseIsFlippedToBottomLeftAndActsAsTouch) {
    SdlInput sdl(false);
    sdl.SetWindowSize(800, 600);
    sdl.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 150));
    Input::Update(0.1f);
    EXPECT_EQ(Input::mousePosition(), Vector2(100, 450));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 450));

    sdl.HandleEvent(MouseMotion(130, 140));
    Input::Update(0.1f);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The flipped y goes from 450 to 600 - 140 = 460, so a smaller SDL y gives a positive delta of
    // 10.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, 10));  // up the screen is +y

    sdl.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 130, 140));
    // The right button changes in the same poll as the left one. They are different buttons, so
    // nothing is put off, and SDL's right button arrives as button 1.
    sdl.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 130, 140));
    Input::Update(0.1f);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonDown(1));

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    sdl.HandleEvent(focus);
    Input::Update(0.1f);
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
}

// The position is scaled and flipped: x = 100 * 1600 / 800 = 200, and y = (600 - 150) * 1200 / 600
// = 900.
TEST_F(SdlInputTest, PositionsAreScaledToTheScreenSize) {
    SdlInput sdl(false);
    sdl.SetWindowSize(800, 600);
    sdl.SetScreenSize([] { return Vector2(1600, 1200); });  // a drawable twice the window's size in points
    sdl.HandleEvent(MouseMotion(100, 150));
    Input::Update(0.1f);
    EXPECT_EQ(Input::mousePosition(), Vector2(200, 900));
}

TEST_F(SdlInputTest, PumpAtThePollDeliversThisFramesEvents) {
    SdlInput sdl(false);
    int pumps = 0;
    // The pump is called from inside Input::Update, once per poll, and feeds events back through
    // HandleEvent. The lambda keeps references to sdl and pumps, so both must outlive the last
    // update that calls it.
    sdl.SetPump([&] {
        ++pumps;
        if (pumps == 2) sdl.HandleEvent(Key(SDL_KEYDOWN, SDLK_c));
    });
    Input::Update(0.1f);
    EXPECT_FALSE(Input::GetButton("Y"));
    Input::Update(0.1f);
    EXPECT_EQ(pumps, 2);
    EXPECT_TRUE(Input::GetButtonDown("Y"));  // pumped in this frame's poll, seen in this frame
}

// The inner scope ends the back-end's life before the second check. The destructor has to clear
// the source, or the following Update would poll a destroyed object.
TEST_F(SdlInputTest, DestroyedBackEndDetachesItself) {
    {
        SdlInput sdl(false);
        EXPECT_EQ(Input::source(), &sdl);
    }
    EXPECT_EQ(Input::source(), nullptr);
    Input::Update(0.1f);  // the null source: nothing happens, nothing crashes
}

// A virtual controller: SDL reports it plugged in, moved, pressed and unplugged like a real one.
class SdlControllerTest : public SdlInputTest {
protected:
    void SetUp() override {
        SdlInputTest::SetUp();
        // Set before the subsystem starts, because SDL chooses its joystick drivers during
        // initialisation.
        setenv("SDL_JOYSTICK_HIDAPI", "0", 1);  // only the virtual device, whatever is plugged into the machine
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
        inited_ = true;
    }
    void TearDown() override {
        // TearDown also runs after SetUp has skipped the test, so the flag makes sure that only a
        // successful init is matched by a quit.
        if (inited_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SdlInputTest::TearDown();
    }
    // Stands in for one frame of the main loop: the whole SDL queue goes to the back-end first,
    // then the update makes it visible. With the order turned round, every change would show one
    // frame late.
    void Pump(SdlInput& sdl) {
        SDL_Event e;
        SDL_PumpEvents();
        while (SDL_PollEvent(&e)) sdl.HandleEvent(e);
        Input::Update(0.1f);
    }
    bool inited_ = false;
};

// Walks one device through plugging in, input and unplugging, with a Pump after each step because
// nothing reaches the map before it. The test is skipped where SDL can't create virtual joysticks.
TEST_F(SdlControllerTest, HotPlugAxesAndButtonsReachTheMap) {
    SdlInput sdl;  // opens the controller subsystem too (reference counted)
    Pump(sdl);
    ASSERT_EQ(Input::gamepadCount(), 0);

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();

    Pump(sdl);
    ASSERT_EQ(Input::gamepadCount(), 1);
    EXPECT_EQ(Input::gamepadNames()[0], "Virtual pad");
    // SDL finds only joysticks that are already open by instance id, so this depends on the
    // previous Pump, in which the back-end opened the new controller.
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joy, nullptr);

    // SDL reports a stick pushed up as negative, so -32768 must arrive as +1. The 3000 on the
    // other axis is about 0.09 of full travel, less than the stick's dead zone of 0.2, and reads
    // 0.
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // stick pushed away: up
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 3000);    // inside the dead zone
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    Pump(sdl);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("RT"), 1.0f);
    EXPECT_TRUE(Input::GetButtonDown("Boost"));

    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_Y, 1);
    Pump(sdl);
    EXPECT_TRUE(Input::GetButtonUp("Boost"));
    EXPECT_TRUE(Input::GetButtonDown("Y"));

    // Y and the stick are still active at this point. Detaching must close the controller, which
    // openControllerCount shows, and bring the mapped values back to rest.
    SDL_JoystickDetachVirtual(index);
    Pump(sdl);
    EXPECT_EQ(Input::gamepadCount(), 0);
    EXPECT_EQ(sdl.openControllerCount(), 0);
    EXPECT_FALSE(Input::GetButton("Y"));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
}

// Events through SDL's own queue with the dummy video driver and a real (invisible) window: the pump at the poll
// drains the queue, and positions are flipped with the height of the event's window.
TEST_F(SdlInputTest, EventsPushedIntoSdlsQueueReachTheState) {
    // SDL reads this variable when the video subsystem starts, so it has to be set first. The
    // dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    SDL_Window* win = SDL_CreateWindow("input test", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(win, nullptr) << SDL_GetError();
    {
        SdlInput sdl(false);
        sdl.SetPump([&] {
            SDL_Event e;
            while (SDL_PollEvent(&e)) sdl.HandleEvent(e);
        });
        Input::Update(0.1f);  // drains whatever the window's creation queued

        SDL_Event key = Key(SDL_KEYDOWN, SDLK_ESCAPE);
        ASSERT_EQ(SDL_PushEvent(&key), 1);
        SDL_Event click = MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 32, 80);
        // The window id ties the click to the 480 high window. SetWindowSize is never called here,
        // so the height comes from that window: 480 - 80 = 400.
        click.button.windowID = SDL_GetWindowID(win);
        ASSERT_EQ(SDL_PushEvent(&click), 1);
        Input::Update(0.1f);
        EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
        EXPECT_TRUE(Input::GetButtonDown("Cancel"));
        EXPECT_EQ(Input::mousePosition(), Vector2(32, 400));
        ASSERT_EQ(Input::touchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    }
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The first check is a precondition: earlier tests must have shut the video subsystem down again,
// otherwise the text would not be kept in the process. Setting an empty string clears the previous
// text.
TEST(ClipboardTest, HeadlessKeepsTextInProcess) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    Clipboard::Set("EU_12345");
    EXPECT_EQ(Clipboard::Get(), "EU_12345");
    Clipboard::Set("");
    EXPECT_EQ(Clipboard::Get(), "");
}

// Checks both directions against SDL itself: text set through Clipboard is read back with SDL,
// then text set with SDL is read through Clipboard.
TEST(ClipboardTest, GoesThroughSdlWhenVideoRuns) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    Clipboard::Set("US_54321");
    char* sdlText = SDL_GetClipboardText();
    // SDL hands over an allocated string that the caller must release with SDL_free, so it is
    // copied before it is freed.
    std::string seen = sdlText ? sdlText : "";
    SDL_free(sdlText);
    EXPECT_EQ(seen, "US_54321");
    SDL_SetClipboardText("pasted");
    EXPECT_EQ(Clipboard::Get(), "pasted");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace engine::testing
