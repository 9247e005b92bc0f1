#pragma once
// Interfaces through which the player loop reaches the layers it does not link: input, rendering, physics.
// Each has a null implementation that the loop uses until a real one is installed.

#include <functional>
#include <memory>
#include <string>

namespace engine {

// Polled once at the start of every frame.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    virtual void Poll() {}
};

// Draws the frame and presents it; tells the loop when the user closed the window.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void Render() {}
    virtual void Present() {}
    virtual bool WantsQuit() const { return false; }
    // True when Present already waits for the display (vsync): the loop then does not sleep to pace frames.
    virtual bool PacesFrames() const { return false; }
};

// Registered by the physics layer. Step runs one simulation step of dt seconds (wheels and the rigid-body
// world); DispatchContacts then delivers the contact-begin and trigger callbacks found by that step.
class PhysicsHooks {
public:
    virtual ~PhysicsHooks() = default;
    virtual void Step(float /*dt*/) {}
    virtual void DispatchContacts() {}
};

// The windowed back-ends of the game binary. The window layer registers a factory (from a static initialiser
// of its library, linked whole); the binary calls it unless it runs headless.
struct WindowedBackends {
    std::shared_ptr<InputBackend> input;
    std::shared_ptr<RenderBackend> render;
};
// Returns false with a reason when no window can be opened (the binary then runs headless).
using WindowedBackendFactory = std::function<bool(WindowedBackends& out, std::string& error)>;
void SetWindowedBackendFactory(WindowedBackendFactory factory);
// Empty when no window layer is linked.
const WindowedBackendFactory& GetWindowedBackendFactory();

}  // namespace engine
