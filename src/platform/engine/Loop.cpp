/*
 * Drives the engine frame by frame and owns the current runtime world. Run computes a frame time
 * and calls Step, which polls input, takes fixed physics steps, runs the update and late hooks,
 * renders, and then frees what was destroyed. Nearly everything reads its state through W(), which
 * makes a provisional, uninitialized world when there is none. Init replaces that world and
 * Shutdown tears it down, while Suspend and Resume move a whole world out and back, with the
 * clocks following each swap.
 */
#include "platform/engine/Loop.h"

#include <signal.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/detail/World.h"
#include "platform/io/Log.h"
#include "platform/io/Paths.h"
#include "platform/io/Preferences.h"

namespace engine {

using detail::W;
using detail::WaitKind;

namespace {
// The steady clock never goes back when the system time is changed, so frame times do not turn
// negative.
double ClockSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Set by the signal handler; read by Run each frame. Process-wide: a signal is not a runtime's.
std::atomic<int> g_terminationSignal{0};
// A signal handler may use an atomic only if it is lock-free; a lock could be held by the very
// thread it interrupts.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnTerminationSignal(int signal) {
    if (g_terminationSignal.exchange(signal) != 0) {
        // The orderly quit did not end the process: the second signal does what the first would have.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

// Clears the flag on every way out of Step, an exception included; otherwise later frames would be
// refused as nested.
struct FrameScope {
    bool& flag;
    explicit FrameScope(bool& f) : flag(f) { flag = true; }
    ~FrameScope() { flag = false; }
};

void RunDelayedDestroys() {
    auto& w = W();
    if (w.delayed.empty()) return;
    const double now = Time::timeAsDouble();
    std::vector<Object*> due;
    // Entries whose target is gone are dropped. Due ones are collected and marked only after the
    // walk, so the list is not in use while MarkForDestroy runs. The 1e-9 absorbs rounding in the
    // summed time.
    std::erase_if(w.delayed, [&](detail::DelayedDestroy& d) {
        Object* o = d.target.get();
        if (!o) return true;
        if (now + 1e-9 >= d.due) {
            due.push_back(o);
            return true;
        }
        return false;
    });
    for (Object* o : due) Runtime::MarkForDestroy(*o);
}

// Handles are gathered before the first call, so hooks may create or destroy objects without
// disturbing the visit; a behaviour gone by its turn is skipped.
void BroadcastBehaviours(const std::function<void(Behaviour&)>& f) {
    std::vector<Ref<Behaviour>> all;
    detail::VisitLoadedObjects(false, [&](GameObject& go) {
        for (auto& c : go.components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get()))
                if (b->runsHooks() || b->isActiveAndEnabled()) all.emplace_back(b);
        return false;
    });
    for (auto& r : all)
        if (Behaviour* b = r.get()) Internal::Call(*b, [&] { f(*b); });
}
}  // namespace

// --- Time -----------------------------------------------------------------------------------------------------
float Time::realtimeSinceStartup() { return float(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() { return ClockSeconds() - s_->realStart + s_->realOffset; }
void Time::Reset() {
    *s_ = TimeState{};
    s_->realStart = ClockSeconds();
}

// --- frame ----------------------------------------------------------------------------------------------------
void Loop::Step(float dt) {
    auto& w = W();
    if (!w.initialized) {
        Log::Error("Loop::Step: the engine runtime is not running");
        return;
    }
    if (w.inFrame) {
        Log::Error("Loop::Step: called from inside a frame");
        return;
    }
    // Written as a negation so that NaN, which fails each comparison, becomes 0 along with
    // negative values.
    if (!(dt >= 0.0f)) dt = 0.0f;
    FrameScope scope(w.inFrame);
    TimeState& t = Time::state();
    t.frameCount += 1;
    t.unscaledDeltaTime = dt;
    t.unscaledTime += dt;
    // Only game time is limited and scaled. With dt 0.5, a maximum of 0.1 and a scale of 2,
    // unscaledTime grows by 0.5 and time by 0.2.
    float clamped = dt < t.maximumDeltaTime ? dt : t.maximumDeltaTime;
    t.deltaTime = clamped * t.timeScale;
    t.time += t.deltaTime;

    // 1. input
    inputBackend().Poll();

    // 2. physics steps
    const double fixed = double(t.fixedDeltaTime);
    // A time scale of 0 stops fixed steps and physics, while the per-frame hooks below still run.
    if (t.timeScale > 0.0f) {
        t.fixedAccumulator += double(t.deltaTime);
        const double frameTime = t.time;
        // Whole steps are taken out and the remainder carries over: with a step of 0.02 and a
        // deltaTime of 0.05 two steps run and 0.01 is left. The 1e-9 keeps rounding from delaying
        // a step that is just due.
        while (t.fixedAccumulator + 1e-9 >= fixed) {
            t.fixedAccumulator -= fixed;
            t.fixedTime += fixed;
            t.inFixedStep = true;
            double saved = t.time;
            // During the step, Time reports the fixed clock; the frame's own time is put back
            // afterwards.
            t.time = t.fixedTime;
            // A behaviour enabled since the last flush gets OnStart before its first
            // OnFixedUpdate.
            Internal::FlushStarts();
            Internal::RunPass(w.fixed, kHookFixedUpdate);
            physicsHooks().Step(t.fixedDeltaTime);
            physicsHooks().DispatchContacts();
            // Raised before the tasks resume; the frame and end-of-frame serials below follow the
            // same order.
            ++w.fixedSerial;
            Internal::ResumeTasks(WaitKind::FixedStep);
            t.time = saved;
            t.inFixedStep = false;
        }
        (void)frameTime;
    }

    // 3. per-frame hooks, then tasks waiting a frame, seconds, a condition or an operation
    Internal::FlushStarts();
    ++w.updateSerial;
    Internal::RunPass(w.update, kHookUpdate);
    Internal::ResumeTasks(WaitKind::Frame);

    // 4. late step; work scheduled this frame completes
    Internal::RunPass(w.late, kHookLateUpdate);
    w.jobsComplete.Invoke();

    // 5. render
    renderBackend().Render();
    renderBackend().Present();

    // 6. end of frame
    ++w.endSerial;
    Internal::ResumeTasks(WaitKind::EndOfFrame);
    // Runs before FreeMarked, so an object whose delay ends in this frame is also freed in it.
    RunDelayedDestroys();
    Internal::FreeMarked();
    // The pass lists are tidied only here, where no pass is walking them by index.
    w.update.Tidy();
    w.fixed.Tidy();
    w.late.Tidy();
    Internal::AdvanceSceneLoads();
    // A second time, for objects marked while scene loads advanced; they do not linger into the
    // next frame.
    Internal::FreeMarked();
}

void Loop::StepFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) Step(dt);
}

void Loop::StepSeconds(double seconds, float dt) {
    // A step of zero would never advance the clock, and the loop below would not end.
    if (dt <= 0.0f) return;
    // Counts unscaled time, so neither the time scale nor the maximum delta shortens the run: 1
    // second at 0.25 is 4 steps.
    double start = Time::state().unscaledTime;
    while (Time::state().unscaledTime - start + 1e-9 < seconds) Step(dt);
}

// Runs frames until a limit, a quit request, the render backend or a signal ends the loop, then
// sends OnAppQuit. A limit of 0 means no limit. The conditions are checked between frames, so a
// frame that has begun is completed.
std::uint64_t Loop::Run(const RunOptions& options) {
    auto& w = W();
    w.quitRequested = false;
    std::uint64_t frames = 0;
    double elapsed = 0.0;
    double last = ClockSeconds();
    double nextFrame = last;
    while (true) {
        if (options.maxFrames > 0 && frames >= options.maxFrames) break;
        if (options.maxSeconds > 0.0 && elapsed + 1e-9 >= options.maxSeconds) break;
        if (w.quitRequested || renderBackend().WantsQuit()) break;
        if (int signal = g_terminationSignal.load()) {
            Log::Infof("quitting on signal {} ({})", signal, signal == SIGINT ? "SIGINT" : "SIGTERM");
            break;
        }
        float dt;
        // A fixed frame time ignores the clock and does not sleep, so frames run as fast as they
        // can with the same dt each time.
        if (options.fixedFrameTime > 0.0f) {
            dt = options.fixedFrameTime;
        } else {
            // Pace to the target frame rate unless the display does (vsync).
            if (w.targetFrameRate > 0 && !renderBackend().PacesFrames()) {
                double now = ClockSeconds();
                if (nextFrame > now) std::this_thread::sleep_for(std::chrono::duration<double>(nextFrame - now));
                // The next deadline counts from the previous one, so small sleep errors do not add
                // up: at 50 frames a second it moves by 0.02. A frame that is already late counts
                // from now, without a burst to catch up.
                nextFrame = std::max(nextFrame, now) + 1.0 / double(w.targetFrameRate);
                if (nextFrame < ClockSeconds() - 0.25) nextFrame = ClockSeconds();
            }
            // Measured after the sleep, so dt includes the waiting time.
            double now = ClockSeconds();
            dt = float(now - last);
            last = now;
            if (frames == 0 && dt <= 0.0f) dt = 1.0f / 60.0f;
        }
        Step(dt);
        elapsed += dt;
        ++frames;
    }
    SendAppQuit();
    return frames;
}

void Loop::RequestQuit() { W().quitRequested = true; }

void Loop::QuitOnTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are restarted where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);
}

int Loop::terminationSignal() { return g_terminationSignal.load(); }
bool Loop::quitRequested() { return W().quitRequested; }
int Loop::targetFrameRate() { return W().targetFrameRate; }
void Loop::SetTargetFrameRate(int fps) { W().targetFrameRate = fps; }

void Loop::SetInputBackend(InputBackend* backend) { W().input = backend; }
void Loop::SetRenderBackend(RenderBackend* backend) { W().render = backend; }
void Loop::SetPhysicsHooks(PhysicsHooks* hooks) { W().physics = hooks; }
// Falls back to the world's null backend, so callers always get a usable object; passing nullptr
// to the setter restores that fallback.
InputBackend& Loop::inputBackend() {
    auto& w = W();
    return w.input ? *w.input : w.nullInput;
}
RenderBackend& Loop::renderBackend() {
    auto& w = W();
    return w.render ? *w.render : w.nullRender;
}
PhysicsHooks& Loop::physicsHooks() {
    auto& w = W();
    return w.physics ? *w.physics : w.nullPhysics;
}

Event<>& Loop::jobsComplete() { return W().jobsComplete; }

void Loop::SendAppPause(bool paused) {
    BroadcastBehaviours([paused](Behaviour& b) { b.OnAppPause(paused); });
}
void Loop::SendAppFocus(bool focused) {
    BroadcastBehaviours([focused](Behaviour& b) { b.OnAppFocus(focused); });
}
void Loop::SendAppQuit() {
    auto& w = W();
    // OnAppQuit is sent once per world. The flag is set before the broadcast, so a hook that calls
    // this again does not repeat it.
    if (w.quitting) return;
    w.quitting = true;
    BroadcastBehaviours([](Behaviour& b) { b.OnAppQuit(); });
}
bool Loop::quitting() { return W().quitting; }

namespace {
// A function-local static is built on first use, so a factory may be registered during static
// initialization of another source file.
WindowedBackendFactory& Factory() {
    static WindowedBackendFactory f;
    return f;
}
}  // namespace
void SetWindowedBackendFactory(WindowedBackendFactory factory) { Factory() = std::move(factory); }
const WindowedBackendFactory& GetWindowedBackendFactory() { return Factory(); }

// --- runtime ----------------------------------------------------------------------------------------------------
namespace detail {
// Handles a world dropped without Shutdown: tasks end first, then the scenes free their objects,
// and owned state goes last. After Shutdown, initialized is false and only DestroyOwned remains.
World::~World() {
    if (initialized) {
        Internal::DestroyAllTasks();
        std::vector<std::unique_ptr<Scene>> all;
        all.swap(scenes);
        if (persistent) all.push_back(std::move(persistent));
        active = nullptr;
        all.clear();  // ~Scene frees what is left without hooks
        initialized = false;
    }
    DestroyOwned();
}

void World::DestroyOwned() {
    // Before and after: what was cached of the owned state (Runtime::worldSerial) is stale from here on.
    serial = NextSerial();
    // One at a time: a destructor may look up (or make) another owned state.
    while (!owned.empty()) {
        // Newest first, and off the list before its destructor runs, so a lookup made by that
        // destructor does not find the state being destroyed.
        OwnedState last = owned.back();
        owned.pop_back();
        last.destroy(last.object);
    }
    serial = NextSerial();
}

namespace {
std::unique_ptr<World>& CurrentWorld() {
    static std::unique_ptr<World> world;
    return world;
}
}  // namespace

// Makes `world` the current one (the clocks follow) and hands back the one that was.
std::unique_ptr<World> SwapCurrentWorld(std::unique_ptr<World> world) {
    std::unique_ptr<World> was = std::exchange(CurrentWorld(), std::move(world));
    // Time points into the world, so it must be switched together with it.
    Time::Use(CurrentWorld() ? &CurrentWorld()->time : nullptr);
    return was;
}

World& W() {
    if (!CurrentWorld()) {
        // The world is installed before Time::Reset, because Reset writes to the clock of the
        // current world.
        SwapCurrentWorld(std::make_unique<World>());
        Time::Reset();
    }
    return *CurrentWorld();
}
}  // namespace detail

void* Runtime::FindOwnedState(std::type_index type) {
    for (const auto& o : W().owned)
        if (o.type == type) return o.object;
    return nullptr;
}

// The world takes the object over and calls `destroy` on it when its owned state goes. Duplicates
// are not checked; FindOwnedState returns the first entry of a type.
void* Runtime::AddOwnedState(std::type_index type, void* object, void (*destroy)(void*)) {
    W().owned.push_back({type, object, destroy});
    return object;
}

void Runtime::Init(const RuntimeOptions& options) {
    if (W().initialized) Shutdown();
    // A new world by construction: nothing of an earlier run (or of use before Init) is carried over.
    detail::SwapCurrentWorld(std::make_unique<detail::World>());
    auto& w = W();
    // The preferences are read again from the file by the run's first use.
    Preferences::Save();
    Preferences::Unload();
    Time::Reset();
    for (const auto& problem : TypeRegistry::Problems()) Log::Error(problem);
    w.initialized = true;
    Resources::SetRoots(options.resourcesDir.empty() ? Paths::ResourcesSearchPath() : Paths::SplitList(options.resourcesDir));
    w.persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    if (options.loadBuildSettings) SceneManager::LoadBuildSettings();
    // The starting scene comes after the build settings and becomes the active one, which
    // GameObject::Create needs for objects without a parent.
    w.scenes.push_back(std::make_unique<Scene>(options.initialSceneName, -1));
    w.active = w.scenes.back().get();
}

// Order matters: objects go first, with their hooks, while the world still works, then tasks,
// resources and owned state, and the world itself last. Without a running runtime it does nothing.
void Runtime::Shutdown() {
    auto& w = W();
    if (!w.initialized) return;
    Internal::FreeMarked();
    std::vector<std::unique_ptr<Scene>> scenes;
    scenes.swap(w.scenes);
    for (auto& s : scenes) {
        // Each scene is active while it unloads, so a hook that creates an object still finds a
        // scene to put it in.
        w.active = s.get();
        Internal::UnloadScene(*s);
    }
    if (w.persistent) {
        w.active = w.persistent.get();
        Internal::UnloadScene(*w.persistent);
    }
    // Catches what the hooks of the unloading scenes marked, before the scenes themselves are
    // destroyed.
    Internal::FreeMarked();
    w.active = nullptr;
    scenes.clear();
    w.persistent.reset();
    Internal::DestroyAllTasks();
    // The other layers' state (and the resource cache) goes after every object that used it.
    Resources::UnloadAll();
    w.DestroyOwned();
    Preferences::Save();
    Preferences::Unload();
    // Cleared before the swap below destroys the world, so its destructor does not repeat the
    // teardown.
    w.initialized = false;
    detail::SwapCurrentWorld(nullptr);
    Time::Reset();
}

bool Runtime::initialized() { return W().initialized; }

std::uint64_t Runtime::worldSerial() { return W().serial; }

std::uint64_t detail::World::NextSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// ---- a runtime taken aside --------------------------------------------------------------------------------------

Runtime::Suspended::Suspended() = default;
Runtime::Suspended::Suspended(Suspended&&) noexcept = default;
Runtime::Suspended& Runtime::Suspended::operator=(Suspended&& other) noexcept {
    if (this != &other) {
        Drop();
        world_ = std::move(other.world_);
    }
    return *this;
}
Runtime::Suspended::~Suspended() { Drop(); }

void Runtime::Suspended::Drop() {
    // Nothing is held after Suspend failed, after a move or after Resume.
    if (!world_) return;
    // Shut down while current (its destroy hooks and owned state see their own runtime), then back.
    std::unique_ptr<detail::World> current = detail::SwapCurrentWorld(std::move(world_));
    // Shutdown destroys the suspended world and leaves none current; the swap below then puts back
    // the world that was running.
    Shutdown();
    detail::SwapCurrentWorld(std::move(current));
}

Runtime::Suspended Runtime::Suspend() {
    Suspended s;
    if (!W().initialized) {
        Log::Error("Runtime::Suspend: no runtime is running");
        return s;
    }
    if (W().inFrame) {
        Log::Error("Runtime::Suspend: called from inside a frame");
        return s;
    }
    // The handle now owns the world, and no hooks have run. The next W() makes a provisional
    // world, so Init can start another runtime meanwhile.
    s.world_ = detail::SwapCurrentWorld(nullptr);
    Time::Reset();
    return s;
}

bool Runtime::Resume(Suspended& runtime) {
    if (!runtime.world_) {
        Log::Error("Runtime::Resume: nothing to resume");
        return false;
    }
    // Checked before world_ is moved, so a refused Resume leaves the handle intact for another
    // try.
    if (W().initialized) {
        Log::Error("Runtime::Resume: another runtime is running; suspend or shut it down first");
        return false;
    }
    // What was made with no runtime running (the provisional world) goes, as Init would drop it: its owned state
    // first, while it is still the current world.
    W().DestroyOwned();
    detail::SwapCurrentWorld(std::move(runtime.world_));
    return true;
}

}  // namespace engine
