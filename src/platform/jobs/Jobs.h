#pragma once
// Jobs: parallel-for work on a pool of worker threads (oneTBB), with handles and dependencies.
//
//   JobHandle h = Jobs::ScheduleParallelFor(job, count, batchSize, dependsOn);
//   ...                    // the main thread goes on; workers run job.Execute(i) for every i in [0, count)
//   h.Complete();          // blocks until the job (and what it depends on) has run
//
// A job is a value: the job object is copied when it is scheduled, so it must carry everything it reads (values
// and NativeSlices) and must not touch scene objects. Execute(i) of one job may run on several threads at once
// and in any order: each index must write only its own items. A job starts only after every handle it depends
// on has completed, so two jobs over the same items never run together when the later one depends on the
// earlier. A job over zero items completes as soon as its dependencies have.
//
// Jobs are scheduled and completed from the main thread (scheduling from a contact callback is fine: those run on
// the main thread). They may stay pending over several physics steps; the owner completes them at a known point
// (the end-of-frame pass, Loop::jobsComplete) before it reads the data they write. Nothing on the caller's side
// takes a lock.
//
// Workers: all cores by default (oneTBB's default concurrency), or the number in the environment variable
// WRECKLUND_JOB_WORKERS, or what SetWorkerCount sets. The thread that calls Complete runs batches of that job
// itself while any are left, so a completion never waits for workers to wake up; a job nobody completes runs on
// the workers alone (a pinned count of 1: on one worker thread).
// A job that throws is logged once by the Complete call that finds it; its handle still completes.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

namespace jobs_detail {
struct JobState;
struct Scheduler;
}

class JobHandle {
public:
    // A handle of no job: already complete.
    JobHandle() = default;

    // Blocks until the job has run, running its remaining batches meanwhile. Logs an error once if the job threw.
    void Complete();
    // Whether the job has run (does not block, does not log).
    bool IsCompleted() const;
    // Whether this handle names a job at all.
    bool IsValid() const { return state_ != nullptr; }

    // One handle that completes when all of `handles` have.
    static JobHandle CombineDependencies(std::span<const JobHandle> handles);

private:
    friend struct jobs_detail::Scheduler;
    explicit JobHandle(std::shared_ptr<jobs_detail::JobState> s) : state_(std::move(s)) {}
    std::shared_ptr<jobs_detail::JobState> state_;
};

class Jobs {
public:
    // Runs body(begin, end) over consecutive ranges of at most batchSize items covering [0, count), after
    // `dependsOn` has completed. count >= 0; a batch size below 1 counts as 1.
    static JobHandle ScheduleBatches(int count, int batchSize, std::function<void(int begin, int end)> body,
                                     JobHandle dependsOn = {});

    // Runs job.Execute(i) for every i in [0, count) in batches of batchSize, after `dependsOn` has completed.
    template <class Job>
    static JobHandle ScheduleParallelFor(const Job& job, int count, int batchSize, const JobHandle& dependsOn = {}) {
        return ScheduleBatches(
            count, batchSize,
            [job](int begin, int end) mutable {
                for (int i = begin; i < end; ++i) job.Execute(i);
            },
            dependsOn);
    }

    // Worker threads that run jobs (>= 1).
    static int workerCount();
    // Pins the number of worker threads (n <= 0: all cores). Completes every pending job first.
    static void SetWorkerCount(int n);
    // Jobs scheduled whose run (with its bookkeeping) has not ended yet.
    static int pendingCount();
    // Blocks until every job scheduled so far has run.
    static void CompleteAll();
};

}  // namespace engine
