// The windowed back-ends of the game binary: the SDL window with the OpenGL renderer, and SDL input fed by the
// window's event pump. Registered with the engine at start-up; the binary calls it unless it runs headless.
#include <memory>
#include <string>

#include "app/DisplayLoss.h"
#include "platform/engine/Backends.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/io/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"

namespace engine {
namespace {

// Input of the windowed game: SDL events pumped from the window, turned into the frame's input state.
class WindowInput final : public InputBackend {
public:
    WindowInput() : sdl_(std::make_unique<SdlInput>(true, true)) {
        if (Window* w = RenderSystem::window()) {
            SdlInput* sdl = sdl_.get();
            w->SetEventListener([sdl](const SDL_Event& e) { sdl->HandleEvent(e); });
            sdl->SetPump([] {
                if (Window* win = RenderSystem::window()) win->PumpEvents();
            });
            sdl->SetScreenSize([] { return Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())); });
        }
    }
    ~WindowInput() override {
        if (Window* w = RenderSystem::window()) w->SetEventListener(nullptr);
        sdl_.reset();
    }
    void Poll() override {
        if (wrk::app::DisplayLost() && !closedForLoss_) {
            closedForLoss_ = true;
            Log::Error("the display went away (its X server or compositor ended); saving and quitting");
            if (Window* w = RenderSystem::window()) w->RequestClose();
        }
        Input::Update(Time::unscaledDeltaTime());
    }

private:
    std::unique_ptr<SdlInput> sdl_;
    bool closedForLoss_ = false;
};

bool OpenWindowedGame(WindowedBackends& out, std::string& error) {
    WindowOptions options;
    if (!RenderSystem::StartWindow(options, error)) return false;
    if (Window* w = RenderSystem::window()) wrk::app::WatchDisplay(w->sdlWindow());
    // The render back-end belongs to the render system; the handle stops it when the binary lets go.
    out.render = std::shared_ptr<RenderBackend>(RenderSystem::backend(), [](RenderBackend*) { RenderSystem::Stop(); });
    out.input = std::make_shared<WindowInput>();
    return true;
}

[[maybe_unused]] const bool kRegistered = (SetWindowedBackendFactory(OpenWindowedGame), true);

}  // namespace
}  // namespace engine
