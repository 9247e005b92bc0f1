#pragma once
// Timed tasks as C++20 coroutines, owned by a behaviour and run on the main thread.
//
//   engine::Task Blink(float period) {
//       while (true) {
//           co_await engine::WaitForSeconds{period};   // game seconds (scaled by the time scale)
//           Toggle();
//       }
//   }
//   ... StartCoroutine(Blink(0.5f));
//
// Waits:   NextFrame{}               resumes after next frame's per-frame hooks
//          EndOfFrame{}              resumes at the end of this frame (after rendering)
//          WaitForSeconds{s}         game seconds; does not advance while the time scale is 0
//          WaitForSecondsRealtime{s} real seconds
//          NextFixedStep{}           resumes after the next physics step (and its contact callbacks)
//          WaitUntil(pred), WaitWhile(pred)  checked once a frame after the per-frame hooks (see PredicateWait
//                                    on GCC 12 and lambdas that own what they capture)
//          co_await op               an AsyncOperation held by std::shared_ptr; no wait when already done
//          co_await OtherTask()      runs a nested task at once and resumes when it has returned
// A task ends when it returns, is stopped, or when its owner is destroyed or deactivated; its frame (with any
// nested task frames) is freed then.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/engine/AsyncOperation.h"

namespace engine {

class Behaviour;
class Task;

namespace detail {

enum class WaitKind : std::uint8_t { None, Frame, EndOfFrame, GameTime, RealTime, FixedStep, Until, While, Async };

struct CoroutineState {
    std::coroutine_handle<> root;  // owned: the outermost task frame
    std::coroutine_handle<> leaf;  // the innermost suspended frame, resumed next
    Behaviour* owner = nullptr;
    WaitKind wait = WaitKind::None;
    double until = 0.0;             // GameTime / RealTime target
    std::uint64_t serial = 0;       // frame / step / end-of-frame pass in which the wait began
    std::function<bool()> predicate;
    std::shared_ptr<AsyncOperation> op;
    bool finished = false;
    bool stopped = false;
    bool running = false;
};

// Records the wait of the task chain and the frame to resume (implemented by the engine runtime).
void BeginWait(CoroutineState& state, std::coroutine_handle<> leaf, WaitKind kind, double seconds = 0.0);

}  // namespace detail

class Task {
public:
    struct promise_type {
        detail::CoroutineState* state = nullptr;
        std::coroutine_handle<> continuation;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation) {
                    if (p.state) p.state->leaf = p.continuation;
                    return p.continuation;
                }
                if (p.state) p.state->finished = true;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
    Task(Task&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }
    bool valid() const { return bool(h_); }

    // Awaiting a task inside another task runs it as a nested task.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
        auto& p = h_.promise();
        p.state = parent.promise().state;
        p.continuation = parent;
        if (p.state) p.state->leaf = h_;
        return h_;
    }
    void await_resume() noexcept {}

    // Hands the frame over (the engine takes ownership when the task is started).
    std::coroutine_handle<promise_type> Release() {
        auto h = h_;
        h_ = {};
        return h;
    }

private:
    std::coroutine_handle<promise_type> h_;
};

// A handle to a started task. It reads as not running once the task has ended for any reason.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::weak_ptr<detail::CoroutineState> s) : state_(std::move(s)) {}
    bool isRunning() const {
        auto s = state_.lock();
        return s && !s->finished && !s->stopped;
    }
    const std::weak_ptr<detail::CoroutineState>& state() const { return state_; }

private:
    std::weak_ptr<detail::CoroutineState> state_;
};

namespace detail {
template <WaitKind K>
struct SimpleWait {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) const { BeginWait(*h.promise().state, h, K); }
    void await_resume() const noexcept {}
};
template <WaitKind K>
struct TimedWait {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) const {
        BeginWait(*h.promise().state, h, K, seconds);
    }
    void await_resume() const noexcept {}
};
template <WaitKind K>
struct PredicateWait {
    // GCC 12 destroys a lambda temporary with captures inside a co_await expression twice (and with it what
    // it captured). A predicate that owns anything must therefore be named before the co_await:
    //     auto ready = [download] { return download->Poll(); };
    //     co_await engine::WaitUntil(ready);
    // Lambdas that capture only pointers, references or numbers may be written in place.
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<bool, F&>>>
    PredicateWait(F&& f) : predicate(std::forward<F>(f)) {
        static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::decay_t<F>>,
                      "name a predicate that owns anything before co_await (GCC 12 destroys it twice)");
    }
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) {
        auto& s = *h.promise().state;
        s.predicate = std::move(predicate);
        BeginWait(s, h, K);
    }
    void await_resume() const noexcept {}
};
struct AsyncWait {
    std::shared_ptr<AsyncOperation> op;
    bool await_ready() const noexcept { return !op || op->isDone(); }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) {
        auto& s = *h.promise().state;
        s.op = op;
        BeginWait(s, h, WaitKind::Async);
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame : detail::SimpleWait<detail::WaitKind::Frame> {};
struct EndOfFrame : detail::SimpleWait<detail::WaitKind::EndOfFrame> {};
struct NextFixedStep : detail::SimpleWait<detail::WaitKind::FixedStep> {};
struct WaitForSeconds : detail::TimedWait<detail::WaitKind::GameTime> {};
struct WaitForSecondsRealtime : detail::TimedWait<detail::WaitKind::RealTime> {};
struct WaitUntil : detail::PredicateWait<detail::WaitKind::Until> {
    using PredicateWait::PredicateWait;
};
struct WaitWhile : detail::PredicateWait<detail::WaitKind::While> {
    using PredicateWait::PredicateWait;
};

template <class T, class = std::enable_if_t<std::is_base_of_v<AsyncOperation, T>>>
detail::AsyncWait operator co_await(const std::shared_ptr<T>& op) {
    return detail::AsyncWait{op};
}

}  // namespace engine
