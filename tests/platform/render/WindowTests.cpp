// The SDL window: events to the listener, closing ends the loop, resolution and screen sleep. These need a
// display; they skip without one (the Xvfb check runs them on a virtual display).
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "platform/engine/Loop.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Window.h"

using namespace engine;

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY / WAYLAND_DISPLAY unset)";
        // The off-screen device of the other tests would clash with the window's: these run in their own
        // process (ctest) or before any off-screen test made one.
        if (GraphicsDevice::active()) GTEST_SKIP() << "an off-screen graphics device is active in this process";
        RuntimeOptions options;
        options.loadBuildSettings = false;
        Runtime::Init(options);
        WindowOptions w;
        w.width = 160;
        w.height = 120;
        std::string error;
        if (!RenderSystem::StartWindow(w, error)) GTEST_SKIP() << "cannot open a window: " << error;
    }
    void TearDown() override {
        if (Runtime::initialized()) Runtime::Shutdown();
        RenderSystem::Stop();
    }
};

TEST_F(WindowTest, ClosingTheWindowEndsTheLoopAndEventsReachTheListener) {
    Window* w = RenderSystem::window();
    ASSERT_NE(w, nullptr);
    int quits = 0, users = 0;
    w->SetEventListener([&](const SDL_Event& e) {
        if (e.type == SDL_QUIT) ++quits;
        if (e.type == SDL_USEREVENT) ++users;
    });
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    SDL_PushEvent(&user);
    RunOptions run;
    run.maxFrames = 3;
    EXPECT_EQ(Loop::Run(run), 3u) << "no close: the bound ends the run";
    EXPECT_EQ(users, 1);
    EXPECT_FALSE(w->closeRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    run.maxFrames = 1000;
    EXPECT_EQ(Loop::Run(run), 1u);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(w->closeRequested());
}

TEST_F(WindowTest, TheWindowShowsTheCameraAndTheScreenFollowsTheSetResolution) {
    GameObject* go = GameObject::Create("Camera");
    Camera* cam = go->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(1.0f, 0.5f, 0.0f, 1.0f);
    Loop::Step(1.0f / 60.0f);
    Image image = ScreenCapture::ReadScreen();
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.width, Screen::width());
    EXPECT_NEAR(image.At(3, 3)[0], 255, 2);
    EXPECT_NEAR(image.At(3, 3)[1], 128, 2);
    Screen::SetResolution(80, 60, false);
    Loop::Step(1.0f / 60.0f);
    EXPECT_EQ(Screen::width(), 80);
    EXPECT_EQ(Screen::height(), 60);
    EXPECT_EQ(ScreenCapture::ReadScreen().width, 80);
    EXPECT_EQ(cam->pixelWidth(), 80);
    EXPECT_GT(Screen::currentResolution().width, 0);
}

TEST_F(WindowTest, ScreenSleepSettingSwitchesTheScreenSaver) {
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    Screen::SetSleepTimeout(SleepTimeout::SystemSetting);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
}

}  // namespace
