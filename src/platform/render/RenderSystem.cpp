/*
 * Keeps the one active render back-end and installs it in the player loop or takes it out again.
 * Both start functions stop the previous back-end first, build a new one around a window or an EGL
 * context with its own device, and hand the loop a raw pointer once g_backend owns it. From then
 * on Render draws a frame, and Present shows it and serves a waiting screenshot. A screenshot
 * asked for before any back-end exists waits in g_pendingShot and is copied in at start.
 */
#include "platform/render/RenderSystem.h"

#include "platform/engine/Loop.h"
#include "platform/engine/Time.h"
#include "platform/io/Log.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/gl/EglContext.h"

namespace engine {
namespace {

// An empty path means no request. `rendered` counts presented frames since the back-end took the
// request, not the game's frame number.
struct PendingShot {
    std::string path;
    int frame = 0;
    bool quitAfter = false;
    int rendered = 0;
};

class GLBackend final : public RenderBackend {
public:
    std::unique_ptr<Window> window;
    std::unique_ptr<gl::EglContext> egl;
    std::unique_ptr<GraphicsDevice> device;  // off-screen only; a window owns its own
    PendingShot shot;

    GraphicsDevice* Device() const { return window ? &window->device() : device.get(); }

    void Render() override {
        // Keep the window responsive when no input back-end pumped this frame.
        if (window && window->lastPumpFrame() != Time::frameCount()) window->PumpEvents();
        if (GraphicsDevice* d = Device()) d->RenderFrame();
    }
    void Present() override {
        if (window) window->Present();
        // The path test comes first, so frames are counted only while a request waits: with frame
        // 3, the third Present saves the image. Clearing the path below makes the request fire
        // once.
        if (!shot.path.empty() && ++shot.rendered == shot.frame) {
            Image image = ScreenCapture::ReadScreen();
            if (image.SavePng(shot.path))
                Log::Infof("screenshot {} ({}x{})", shot.path, image.width, image.height);
            shot.path.clear();
            if (shot.quitAfter) Loop::RequestQuit();
        }
    }
    bool WantsQuit() const override { return window && window->closeRequested(); }
    bool PacesFrames() const override { return window && window->vSyncCount() > 0; }
};

RenderMode g_mode = RenderMode::Null;
std::unique_ptr<GLBackend> g_backend;
PendingShot g_pendingShot;

}  // namespace

RenderMode RenderSystem::Start(RenderMode mode, const WindowOptions& options) {
    Stop();
    RegisterRenderAssetKinds();
    auto backend = std::make_unique<GLBackend>();
    if (mode == RenderMode::Windowed) {
        std::string error;
        if (!Window::DisplayAvailable()) {
            Log::Warning("no display found; rendering off-screen");
            // Changing the mode here lets the off-screen block below run in the same call.
            mode = RenderMode::Offscreen;
        } else if (!(backend->window = Window::Open(options, error))) {
            Log::Warningf("cannot open the window ({}); rendering off-screen", error);
            mode = RenderMode::Offscreen;
        }
    }
    if (mode == RenderMode::Offscreen) {
        std::string error;
        backend->egl = gl::EglContext::Create(error);
        // The device is tried only once a context exists. If the context fails, `error` still
        // holds its reason for the warning below.
        if (backend->egl) backend->device = GraphicsDevice::Create(error);
        if (!backend->device) {
            Log::Warningf("no off-screen renderer ({}); nothing is drawn", error);
            backend->egl.reset();
            mode = RenderMode::Null;
        } else {
            Screen::SetResolution(options.width, options.height, false);
            backend->device->SetScreenSize(options.width, options.height);
        }
    }
    g_mode = mode;
    if (mode == RenderMode::Null) return mode;
    backend->shot = g_pendingShot;
    g_backend = std::move(backend);
    Loop::SetRenderBackend(g_backend.get());
    return mode;
}

bool RenderSystem::StartWindow(const WindowOptions& options, std::string& error) {
    Stop();
    RegisterRenderAssetKinds();
    if (!Window::DisplayAvailable()) {
        error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    auto backend = std::make_unique<GLBackend>();
    backend->window = Window::Open(options, error);
    if (!backend->window) return false;
    backend->shot = g_pendingShot;
    g_backend = std::move(backend);
    g_mode = RenderMode::Windowed;
    Loop::SetRenderBackend(g_backend.get());
    return true;
}

RenderBackend* RenderSystem::backend() { return g_backend.get(); }
Window* RenderSystem::window() { return g_backend ? g_backend->window.get() : nullptr; }

void RenderSystem::Stop() {
    if (g_backend) {
        // Another back-end installed in the meantime stays in place. Ours has to leave the loop
        // before it is destroyed, because the loop holds a plain pointer to it.
        if (&Loop::renderBackend() == g_backend.get()) Loop::SetRenderBackend(nullptr);
        // The device goes before the context, since its GL objects can only be released while a
        // context lives.
        g_backend->device.reset();
        g_backend->egl.reset();
        g_backend->window.reset();
        g_backend.reset();
    }
    g_mode = RenderMode::Null;
}

RenderMode RenderSystem::mode() { return g_mode; }

void RenderSystem::ScreenshotAfterFrame(std::string path, int frame, bool quitAfter) {
    // A frame below 1 becomes 1, because the count is already 1 when Present first compares it.
    PendingShot shot{std::move(path), frame < 1 ? 1 : frame, quitAfter, 0};
    if (g_backend)
        g_backend->shot = shot;
    else
        g_pendingShot = shot;
}

}  // namespace engine
