// Timed tasks: the scheduler of coroutines owned by behaviours.
#include <exception>

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/detail/World.h"
#include "platform/io/Log.h"

namespace engine {

using detail::CoroutineState;
using detail::W;
using detail::WaitKind;

void Task::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Errorf("task ended by an exception: {}", e.what());
    } catch (...) {
        Log::Error("task ended by an exception");
    }
}

namespace {

void DestroyFrame(CoroutineState& s) {
    if (s.root) {
        std::coroutine_handle<> h = s.root;
        s.root = {};
        s.leaf = {};
        h.destroy();  // nested task frames are owned by their parents' frames and go with them
    }
    s.predicate = nullptr;
    s.op.reset();
}

// Resumes the chain; frees it when it finished or was stopped meanwhile.
void Resume(CoroutineState& s) {
    if (!s.leaf || s.finished || s.stopped) return;
    s.wait = WaitKind::None;
    s.running = true;
    Behaviour* owner = s.owner;
    // The owner counts as busy while its task runs: DestroyImmediate on it then waits for the frame's end.
    Internal::Call(*owner, [&] { s.leaf.resume(); });
    s.running = false;
    if (s.finished || s.stopped) {
        DestroyFrame(s);
        W().tasksDirty = true;
    }
}

void Tidy() {
    auto& w = W();
    if (!w.tasksDirty) return;
    std::erase_if(w.tasks, [](const std::shared_ptr<CoroutineState>& s) { return !s->root; });
    w.tasksDirty = false;
}

}  // namespace

namespace detail {
void BeginWait(CoroutineState& state, std::coroutine_handle<> leaf, WaitKind kind, double seconds) {
    auto& w = W();
    state.leaf = leaf;
    state.wait = kind;
    switch (kind) {
        case WaitKind::GameTime:
            state.until = Time::timeAsDouble() + seconds;
            state.serial = w.updateSerial;
            break;
        case WaitKind::RealTime:
            state.until = Time::state().unscaledTime + seconds;
            state.serial = w.updateSerial;
            break;
        case WaitKind::FixedStep: state.serial = w.fixedSerial; break;
        case WaitKind::EndOfFrame: state.serial = w.endSerial; break;
        default: state.serial = w.updateSerial; break;
    }
}
}  // namespace detail

Coroutine Behaviour::StartCoroutine(Task task) {
    if (!task.valid()) return {};
    if (destroyed() || !gameObject() || !gameObject()->activeInHierarchy()) {
        Log::Errorf("StartCoroutine: '{}' is {}; the task does not start", name(),
                    destroyed() ? "destroyed" : "not active");
        return {};  // the Task destructor frees the frame
    }
    auto& w = W();
    auto state = std::make_shared<CoroutineState>();
    auto h = task.Release();
    h.promise().state = state.get();
    state->root = h;
    state->leaf = h;
    state->owner = this;
    w.tasks.push_back(state);
    Resume(*state);  // runs up to its first wait
    return Coroutine(state);
}

void Behaviour::StopCoroutine(const Coroutine& coroutine) {
    auto s = coroutine.state().lock();
    if (!s || s->owner != this || s->stopped || s->finished) return;
    s->stopped = true;
    if (!s->running) {
        DestroyFrame(*s);
        W().tasksDirty = true;
    }
}

void Behaviour::StopAllCoroutines() { Internal::StopTasksOf(*this); }

void Internal::StopTasksOf(Behaviour& owner) {
    auto& w = W();
    for (std::size_t i = 0; i < w.tasks.size(); ++i) {
        std::shared_ptr<CoroutineState> s = w.tasks[i];
        if (s->owner != &owner || !s->root) continue;
        s->stopped = true;
        if (!s->running) {
            DestroyFrame(*s);
            w.tasksDirty = true;
        }
    }
    // A task that is running right now is freed as soon as it suspends; it must not touch its owner after
    // that point anyway.
}

void Internal::ResumeTasks(WaitKind phase) {
    auto& w = W();
    // Frame-phase waits resume in the first per-frame pass that began after the wait did.
    const auto frame = w.updateSerial;
    const double now = Time::timeAsDouble();
    const double real = Time::state().unscaledTime;
    const std::size_t n = w.tasks.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::shared_ptr<CoroutineState> s = w.tasks[i];  // a copy: resuming may grow the list
        if (!s->root || s->stopped || s->finished || s->running) continue;
        bool go = false;
        switch (phase) {
            case WaitKind::FixedStep: go = s->wait == WaitKind::FixedStep && s->serial < w.fixedSerial; break;
            case WaitKind::EndOfFrame: go = s->wait == WaitKind::EndOfFrame && s->serial < w.endSerial; break;
            case WaitKind::Frame:
                switch (s->wait) {
                    case WaitKind::Frame: go = s->serial < frame; break;
                    case WaitKind::GameTime: go = s->serial < frame && now >= s->until; break;
                    case WaitKind::RealTime: go = s->serial < frame && real >= s->until; break;
                    case WaitKind::Until:
                        if (s->serial < frame) {
                            Internal::Call(*s->owner, [&] { go = s->predicate && s->predicate(); });
                        }
                        break;
                    case WaitKind::While:
                        if (s->serial < frame) {
                            Internal::Call(*s->owner, [&] { go = !s->predicate || !s->predicate(); });
                        }
                        break;
                    case WaitKind::Async: go = !s->op || s->op->isDone(); break;
                    default: break;
                }
                break;
            default: break;
        }
        if (!go || !s->root || s->stopped) continue;
        s->predicate = nullptr;
        s->op.reset();
        Resume(*s);
    }
    Tidy();
}

void Internal::DestroyAllTasks() {
    auto& w = W();
    while (!w.tasks.empty()) {
        std::vector<std::shared_ptr<CoroutineState>> all;
        all.swap(w.tasks);
        for (auto& s : all) {
            s->stopped = true;
            DestroyFrame(*s);
        }
    }
    w.tasksDirty = false;
}

}  // namespace engine
