// The loop's input poll: the player loop calls its input back-end first thing in every frame, after the clocks
// advanced; that is where Input takes the source's events and computes the frame's state.
#include "platform/engine/Backends.h"
#include "platform/engine/Loop.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"

namespace engine {
namespace {

class InputPoll final : public InputBackend {
public:
    void Poll() override { Input::Update(Time::unscaledDeltaTime()); }
};

InputPoll& Poller() {
    static InputPoll poller;
    return poller;
}

}  // namespace

void Input::AttachToLoop() {
    if (&Loop::inputBackend() != &Poller()) Loop::SetInputBackend(&Poller());
}

}  // namespace engine
