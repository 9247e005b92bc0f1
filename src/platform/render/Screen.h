#pragma once
// The screen the game draws to: its size, the display resolution, full screen and screen sleep. A window
// installs itself as the back-end; without one (headless, off-screen tests) the values are only kept, with a
// 1280 x 720 screen.
namespace engine {

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    bool operator==(const Resolution&) const = default;
};

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

class ScreenBackend {
public:
    virtual ~ScreenBackend() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual Resolution currentResolution() const = 0;
    virtual void SetResolution(int width, int height, bool fullScreen) = 0;
    virtual bool fullScreen() const = 0;
    virtual void SetFullScreen(bool fullScreen) = 0;
    virtual void SetSleepTimeout(int timeout) = 0;
    virtual void SetVSync(int count) = 0;
};

class Screen {
public:
    // Size of the screen in pixels.
    static int width();
    static int height();
    // The display's current mode (the desktop resolution for a window).
    static Resolution currentResolution();
    static void SetResolution(int width, int height, bool fullScreen);
    static bool fullScreen();
    static void SetFullScreen(bool fullScreen);
    // SleepTimeout::NeverSleep keeps the display awake; SleepTimeout::SystemSetting follows the system.
    static int sleepTimeout();
    static void SetSleepTimeout(int timeout);
    // Vertical sync: 0 off, 1 every display refresh.
    static int vSyncCount();
    static void SetVSyncCount(int count);

    // Not owned; null restores the value-keeping back-end.
    static void SetBackend(ScreenBackend* backend);
    static ScreenBackend* backend();
};

}  // namespace engine
