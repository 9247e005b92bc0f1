#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context. It owns the graphics device of that context, pumps
// SDL's event queue and is the screen's back-end (size, full screen, resolution, screen sleep, vsync).
//
// Events: PumpEvents() drains SDL's queue once a frame (the input back-end calls it from its poll; when nobody
// did by the time the frame renders, the render back-end does). The window handles its own events (close,
// resize) and hands every event, its own included, to the listener set with SetEventListener.
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/render/Screen.h"

namespace engine {

class GraphicsDevice;

struct WindowOptions {
    std::string title = "Wrecklund";
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    bool resizable = true;
    int vSyncCount = 1;
    // Hidden windows still render (tests under a virtual display).
    bool hidden = false;
};

class Window final : public ScreenBackend {
public:
    // Opens the window, makes its GL context current and creates the graphics device. Null with the reason
    // when there is no display or no OpenGL 3.3 core context.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The open window, or null.
    static Window* current();
    // True when a display can be reached (DISPLAY or WAYLAND_DISPLAY set and SDL's video starts).
    static bool DisplayAvailable();

    using EventListener = std::function<void(const SDL_Event&)>;
    // One listener (the input layer); setting another replaces it, an empty function removes it.
    void SetEventListener(EventListener listener) { listener_ = std::move(listener); }
    // Drains the SDL event queue. Returns the number of events handled.
    int PumpEvents();
    // Frame number of the last pump (so the render back-end knows whether this frame pumped already).
    long long lastPumpFrame() const { return lastPumpFrame_; }

    // The user asked to close the window (the loop then ends).
    bool closeRequested() const { return closeRequested_; }
    void RequestClose() { closeRequested_ = true; }

    // Shows the screen framebuffer in the window and swaps buffers.
    void Present();

    SDL_Window* sdlWindow() const { return window_; }
    GraphicsDevice& device() const { return *device_; }
    int drawableWidth() const;
    int drawableHeight() const;

    // --- ScreenBackend -------------------------------------------------------------------------------------
    // The screen's size is the render resolution; in full screen the picture is scaled to the display.
    int width() const override { return screenWidth_; }
    int height() const override { return screenHeight_; }
    Resolution currentResolution() const override;
    void SetResolution(int width, int height, bool fullScreen) override;
    bool fullScreen() const override { return fullScreen_; }
    void SetFullScreen(bool fullScreen) override;
    void SetSleepTimeout(int timeout) override;
    void SetVSync(int count) override;
    int vSyncCount() const { return vSync_; }

private:
    Window() = default;
    void ApplySize(int width, int height);
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<GraphicsDevice> device_;
    EventListener listener_;
    bool closeRequested_ = false;
    bool fullScreen_ = false;
    bool fixedResolution_ = false;  // SetResolution chose the render size; window resizes only scale it
    int screenWidth_ = 0, screenHeight_ = 0;
    int vSync_ = 1;
    long long lastPumpFrame_ = -1;
};

}  // namespace engine
