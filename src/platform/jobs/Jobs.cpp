#include "platform/jobs/Jobs.h"

#include <oneapi/tbb/concurrent_queue.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "platform/io/Log.h"

namespace engine {

namespace jobs_detail {

// One scheduled job. The fields above the atomics are written once by the scheduling thread before the job is
// launched and only read afterwards; the hand-off to the workers goes through the ready queue (which orders it).
struct JobState {
    std::function<void(int, int)> body;
    int count = 0;
    int batch = 1;
    int chunks = 0;

    std::atomic<int> depsLeft{0};    // unfinished dependencies, plus one while the job is being scheduled
    std::atomic<bool> launched{false};  // its dependencies are done: batches may be claimed
    std::atomic<int> helpers{0};     // worker tasks that took the job
    std::atomic<int> nextChunk{0};   // the next batch a worker claims
    std::atomic<int> chunksLeft{0};  // batches not yet finished
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    std::string error;               // written by the thread that set `failed`, read after `done`
    bool errorReported = false;      // main thread only

    std::mutex successorsLock;       // guards `finished` and `successors` (registration against finishing)
    bool finished = false;
    std::vector<std::shared_ptr<JobState>> successors;
};

}  // namespace jobs_detail

using jobs_detail::JobState;

namespace {

int WorkersFromEnvironment() {
    const char* v = std::getenv("WRECKLUND_JOB_WORKERS");
    if (!v || !*v) return 0;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (end == v || *end != '\0' || n < 0 || n > 1024) {
        Log::Warningf("WRECKLUND_JOB_WORKERS='{}' is not a worker count; using all cores", v);
        return 0;
    }
    return static_cast<int>(n);
}

struct Pool {
    // Held from the first use on, so that the worker threads can be waited for at exit (EndAtExit).
    tbb::task_scheduler_handle scheduler{tbb::attach{}};
    std::atomic<int> workers{1};  // read by worker tasks that outlive a restart
    std::unique_ptr<tbb::global_control> control;
    std::unique_ptr<tbb::task_arena> arena;
    // Jobs whose batches wait for a worker; one entry per worker task enqueued for it.
    tbb::concurrent_queue<std::shared_ptr<JobState>> ready;
    std::atomic<int> pending{0};

    Pool() { Start(WorkersFromEnvironment()); }

    void Start(int n) {
        if (n <= 0) n = std::max(1, tbb::info::default_concurrency());
        arena.reset();
        control.reset();
        workers.store(n, std::memory_order_relaxed);
        // The scheduling thread takes no arena slot (it runs batches only inside Complete, outside the arena).
        control = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                        static_cast<std::size_t>(n) + 1);
        arena = std::make_unique<tbb::task_arena>(n, 0);
        arena->initialize();
    }
};

// Never freed (a static destructor elsewhere may still schedule a job after the workers ended: it then runs on the
// calling thread, see Launch).
Pool* g_pool = nullptr;
Pool& P() {
    static Pool* pool = g_pool = new Pool();
    return *pool;
}

// Hand-offs whose worker task found the job finished leave nothing behind, but a few may still wait in the
// queue when the pool restarts or the process ends: they are dropped then (their tasks find the queue empty).
void DropStaleHandOffs() {
    std::shared_ptr<JobState> s;
    while (P().ready.try_pop(s)) {
    }
}

// Set at exit, and while the pool restarts with another worker count: worker tasks hand off no more.
std::atomic<bool> g_exiting{false};
// Worker tasks between their look at g_exiting and the hand-off to the arena: the exit waits for them before it
// takes the arena away (a worker that saw "not exiting" could otherwise enqueue on the arena just destroyed).
std::atomic<int> g_handingOff{0};

// At exit every pending job is completed and the worker threads are ended and waited for: a worker still running
// while the process tears down its static objects (the thread library's among them) could crash or hang the exit.
struct EndAtExit {
    ~EndAtExit() {
        if (!g_pool) return;
        g_exiting.store(true);  // no more hand-offs from here on
        Jobs::CompleteAll();
        while (g_handingOff.load() != 0) std::this_thread::yield();
        DropStaleHandOffs();
        g_pool->arena.reset();
        g_pool->control.reset();
        // False only while another part of the process still holds the thread library's scheduler; the
        // workers then end with the process, as before. (No log line: the log may be gone by now.)
        (void)tbb::finalize(g_pool->scheduler, std::nothrow);
    }
} g_endAtExit;

void Launch(const std::shared_ptr<JobState>& s);

void Finish(const std::shared_ptr<JobState>& s) {
    s->body = nullptr;  // drop what the job held (slices of buffers) as soon as it is done
    std::vector<std::shared_ptr<JobState>> next;
    {
        std::lock_guard<std::mutex> lock(s->successorsLock);
        s->finished = true;
        next.swap(s->successors);
    }
    s->done.store(true, std::memory_order_release);
    s->done.notify_all();
    for (auto& n : next)
        if (n->depsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) Launch(n);
    Pool& p = P();
    if (p.pending.fetch_sub(1, std::memory_order_acq_rel) == 1) p.pending.notify_all();
}

void RunBatches(const std::shared_ptr<JobState>& s) {
    for (;;) {
        int c = s->nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (c >= s->chunks) return;
        int begin = c * s->batch;
        int end = std::min(s->count, begin + s->batch);
        try {
            s->body(begin, end);
        } catch (const std::exception& e) {
            if (!s->failed.exchange(true)) s->error = e.what();
        } catch (...) {
            if (!s->failed.exchange(true)) s->error = "unknown exception";
        }
        if (s->chunksLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Finish(s);
            return;
        }
    }
}

void WorkerTask();

// Hands the job to one more worker.
void Enqueue(const std::shared_ptr<JobState>& s) {
    Pool& p = P();
    p.ready.push(s);
    p.arena->enqueue(WorkerTask);
}

// The scheduling thread hands a job to one worker; each worker that takes it passes it on to up to two more
// while batches are left and workers are free, so a job spreads over the pool in a few hops and the scheduling
// thread pays for one hand-off only.
void WorkerTask() {
    std::shared_ptr<JobState> s;
    // Every enqueued task was preceded by one push, so the pop finds an entry.
    if (!P().ready.try_pop(s)) return;
    for (int i = 0; i < 2; ++i) {
        // Announced before the look at g_exiting (both sequentially consistent): either the exit sees this
        // worker and waits, or this worker sees the exit and hands nothing off.
        g_handingOff.fetch_add(1);
        if (g_exiting.load()) {
            g_handingOff.fetch_sub(1);
            break;
        }
        int active = s->helpers.fetch_add(1, std::memory_order_relaxed) + 1;
        int left = s->chunks - s->nextChunk.load(std::memory_order_relaxed);
        if (active >= P().workers.load(std::memory_order_relaxed) || left <= active) {
            s->helpers.fetch_sub(1, std::memory_order_relaxed);
            g_handingOff.fetch_sub(1);
            break;
        }
        Enqueue(s);
        g_handingOff.fetch_sub(1);
    }
    RunBatches(s);
}

void Launch(const std::shared_ptr<JobState>& s) {
    if (s->chunks == 0) {
        Finish(s);
        return;
    }
    s->launched.store(true, std::memory_order_release);
    if (!P().arena) {  // the workers have ended (exit): the launching thread runs the job
        RunBatches(s);
        return;
    }
    s->helpers.store(1, std::memory_order_relaxed);
    Enqueue(s);
}

}  // namespace

namespace jobs_detail {
struct Scheduler {
    static JobHandle Schedule(int count, int batchSize, std::function<void(int, int)> body,
                              std::span<const JobHandle> deps);
};
}  // namespace jobs_detail

using jobs_detail::Scheduler;

// --- JobHandle -----------------------------------------------------------------------------------------------------

void JobHandle::Complete() {
    if (!state_) return;
    // The waiting thread runs batches of the job itself while any are left (once its dependencies are done).
    if (!state_->done.load(std::memory_order_acquire) && state_->launched.load(std::memory_order_acquire))
        RunBatches(state_);
    while (!state_->done.load(std::memory_order_acquire)) state_->done.wait(false, std::memory_order_acquire);
    if (state_->failed.load() && !state_->errorReported) {
        state_->errorReported = true;
        Log::Errorf("A job threw: {}", state_->error);
    }
}

bool JobHandle::IsCompleted() const { return !state_ || state_->done.load(std::memory_order_acquire); }

JobHandle JobHandle::CombineDependencies(std::span<const JobHandle> handles) {
    return Scheduler::Schedule(0, 1, nullptr, handles);
}

// --- Jobs ----------------------------------------------------------------------------------------------------------

JobHandle Scheduler::Schedule(int count, int batchSize, std::function<void(int, int)> body,
                              std::span<const JobHandle> deps) {
    if (count < 0) count = 0;
    auto s = std::make_shared<JobState>();
    s->body = std::move(body);
    s->count = count;
    s->batch = std::max(1, batchSize);
    s->chunks = count == 0 ? 0 : (count - 1) / s->batch + 1;
    s->chunksLeft.store(s->chunks, std::memory_order_relaxed);
    s->depsLeft.store(1, std::memory_order_relaxed);
    P().pending.fetch_add(1, std::memory_order_relaxed);
    for (const JobHandle& d : deps) {
        const auto& ds = d.state_;
        if (!ds || ds.get() == s.get()) continue;
        std::lock_guard<std::mutex> lock(ds->successorsLock);
        if (ds->finished) continue;
        s->depsLeft.fetch_add(1, std::memory_order_relaxed);
        ds->successors.push_back(s);
    }
    JobHandle h(s);
    if (s->depsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) Launch(s);
    return h;
}

JobHandle Jobs::ScheduleBatches(int count, int batchSize, std::function<void(int, int)> body, JobHandle dependsOn) {
    if (!body) count = 0;
    return Scheduler::Schedule(count, batchSize, std::move(body), std::span<const JobHandle>(&dependsOn, 1));
}

int Jobs::workerCount() { return P().workers.load(std::memory_order_relaxed); }

void Jobs::SetWorkerCount(int n) {
    // As at exit: no worker may be handing off to the arena while it is replaced.
    const bool exiting = g_exiting.exchange(true);
    CompleteAll();
    while (g_handingOff.load() != 0) std::this_thread::yield();
    DropStaleHandOffs();
    Pool& p = P();
    int want = n <= 0 ? std::max(1, tbb::info::default_concurrency()) : n;
    if (want != p.workers.load() || !p.arena) p.Start(want);
    g_exiting.store(exiting);
}

int Jobs::pendingCount() { return P().pending.load(std::memory_order_acquire); }

void Jobs::CompleteAll() {
    Pool& p = P();
    for (;;) {
        int n = p.pending.load(std::memory_order_acquire);
        if (n == 0) return;
        p.pending.wait(n, std::memory_order_acquire);
    }
}

}  // namespace engine
