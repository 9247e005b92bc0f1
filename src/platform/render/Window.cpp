/*
 * Opens one SDL window with an OpenGL 3.3 core context, creates the graphics device on it and
 * serves as the back-end of Screen. Open works in a fixed order: SDL video, GL attributes, window,
 * context, registration, device; a failure undoes the earlier steps. The render size
 * (screenWidth_, screenHeight_) is kept apart from the drawable size: PumpEvents makes it follow
 * the window until SetResolution pins it, and Present hands the device the current drawable size
 * to show the picture at.
 */
#include "platform/render/Window.h"

#include <cstdlib>

#include "platform/engine/Time.h"
#include "platform/io/Log.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/gl/GL.h"

namespace engine {
namespace {
Window* g_window = nullptr;
}

// Reads the environment without starting SDL, so Open can still fail after a true result. A
// variable set to an empty string counts as unset.
bool Window::DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
    if (g_window) {
        error = "a window is already open";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // SDL applies these attributes while it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
        error = std::string("SDL window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(w->window_);
        // Cleared because w's destructor runs on return and would destroy the window a second
        // time.
        w->window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    w->fullScreen_ = options.fullScreen;
    // Screen size first, so the device's screen framebuffer starts at the window's size.
    w->screenWidth_ = w->drawableWidth();
    w->screenHeight_ = w->drawableHeight();
    g_window = w.get();
    Screen::SetBackend(w.get());
    w->device_ = GraphicsDevice::Create(error);
    if (!w->device_) {
        // Unregistered by hand here; the destructor then finds g_window null and goes on to delete
        // the context and window.
        Screen::SetBackend(nullptr);
        g_window = nullptr;
        return nullptr;  // the destructor closes the window
    }
    w->device_->SetScreenSize(w->screenWidth_, w->screenHeight_);
    w->SetVSync(options.vSyncCount);
    Log::Infof("window {}x{}, OpenGL renderer: {}", w->screenWidth_, w->screenHeight_, w->device_->rendererName());
    return w;
}

Window::~Window() {
    // The device goes while its context still exists; left to member destruction, it would outlive
    // the context deleted below.
    device_.reset();
    if (g_window == this) {
        g_window = nullptr;
        Screen::SetBackend(nullptr);
    }
    if (context_) SDL_GL_DeleteContext(context_);
    // SDL's video subsystem stays up until the process ends: quitting it unloads the GL driver, which keeps
    // allocations of its own that are then reported as leaks without a module to name.
    if (window_) SDL_DestroyWindow(window_);
}

Window* Window::current() { return g_window; }

int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // A size of 0 becomes 1, so the device is not handed an empty screen.
    return w > 0 ? w : 1;
}
int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h > 0 ? h : 1;
}

int Window::PumpEvents() {
    lastPumpFrame_ = Time::frameCount();
    int n = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ++n;
        if (e.type == SDL_QUIT) closeRequested_ = true;
        if (e.type == SDL_WINDOWEVENT && SDL_GetWindowFromID(e.window.windowID) == window_) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
            // SDL sends this event for resizes by the user and by the program alike, so full
            // screen switches arrive here too.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !fixedResolution_)
                ApplySize(drawableWidth(), drawableHeight());
        }
        // Called after the window's own handling, so the listener already sees the new size or
        // close request.
        if (listener_) listener_(e);
    }
    return n;
}

void Window::ApplySize(int width, int height) {
    screenWidth_ = width > 0 ? width : 1;
    screenHeight_ = height > 0 ? height : 1;
    if (device_) device_->SetScreenSize(screenWidth_, screenHeight_);
}

void Window::Present() {
    SDL_GL_MakeCurrent(window_, context_);
    device_->PresentScreen(drawableWidth(), drawableHeight());
    SDL_GL_SwapWindow(window_);
}

Resolution Window::currentResolution() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetDesktopDisplayMode(display >= 0 ? display : 0, &mode) != 0) return {screenWidth_, screenHeight_, 60};
    return {mode.w, mode.h, mode.refresh_rate};
}

// The render size stays pinned for the rest of the window's life. For example, 1280x720 in full
// screen on a 1920x1080 desktop renders 1280x720 and is presented at 1920x1080. A size of zero or
// less changes nothing, not even the full screen state.
void Window::SetResolution(int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) return;
    SetFullScreen(fullScreen);
    if (!fullScreen) SDL_SetWindowSize(window_, width, height);
    // The screen renders at the asked size; the window shows it scaled.
    fixedResolution_ = true;
    ApplySize(width, height);
}

void Window::SetFullScreen(bool fullScreen) {
    if (fullScreen == fullScreen_) return;
    // On failure fullScreen_ keeps its old value, so a later call with the same argument tries
    // again.
    if (SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warningf("full screen switch failed: {}", SDL_GetError());
        return;
    }
    fullScreen_ = fullScreen;
}

void Window::SetSleepTimeout(int timeout) {
    if (timeout == SleepTimeout::NeverSleep)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void Window::SetVSync(int count) {
    // Counts above 1 become 1, so 2 still swaps at every refresh. If the driver refuses the
    // interval, 0 is stored and vSyncCount() reports what is in effect.
    vSync_ = count > 0 ? 1 : 0;
    if (SDL_GL_SetSwapInterval(vSync_) != 0) vSync_ = 0;
}

}  // namespace engine
