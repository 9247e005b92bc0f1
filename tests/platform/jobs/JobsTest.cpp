/*
 * Checks the job system with one worker, four workers and the default number, then NativeArray,
 * the worker count setting and process exit. Scheduling returns a JobHandle that later jobs can
 * depend on, and Complete waits for it while helping to run the work. Several tests hold jobs back
 * with an atomic flag, look at what must not have happened yet, then release the flag. Lambdas
 * capture locals by reference, so each test has to see its jobs finished before it returns.
 */
#include <gtest/gtest.h>
#include <oneapi/tbb/info.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/io/Log.h"
#include "platform/jobs/Jobs.h"
#include "platform/jobs/NativeArray.h"

using namespace engine;

namespace {

// Restores the worker count the process started with.
class JobsTest : public ::testing::TestWithParam<int> {
protected:
    // A parameter of 0 asks for the default count. The setting is global, so the old count is kept
    // for TearDown.
    void SetUp() override {
        before_ = Jobs::workerCount();
        Jobs::SetWorkerCount(GetParam());
    }
    void TearDown() override { Jobs::SetWorkerCount(before_); }
    int before_ = 0;
};

// The slice refers to the array's storage, so a const Execute can still write to it. The increment
// is not atomic, which is fine as long as no index is run by two threads at once.
struct CountVisits {
    NativeSlice<int> visits;
    void Execute(int i) const { visits[i] += 1; }
};

// Non-commutative step: applying the jobs out of order, or two at once, gives another result.
struct Affine {
    NativeSlice<std::uint32_t> v;
    std::uint32_t k;
    // From 0 at index 0, k = 1 then k = 2 gives 1 and then 5; the other order gives 2 and then 7.
    // Unsigned arithmetic wraps by definition, so many steps are allowed to overflow.
    void Execute(int i) const { v[i] = v[i] * 3u + k + static_cast<std::uint32_t>(i); }
};

// Gives up after ten seconds and returns with the flag still false, so a broken scheduler makes a
// test fail instead of hanging it.
void WaitFor(const std::atomic<bool>& flag) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

}  // namespace

TEST_P(JobsTest, EveryIndexRunsExactlyOnce) {
    struct Case { int count, batch; };
    // Covers no items, counts just below, at and above one batch, a batch far larger than the
    // count, and batch sizes of zero and below, which must still run everything.
    for (Case c : {Case{0, 100}, Case{1, 100}, Case{99, 100}, Case{100, 100}, Case{101, 100}, Case{15000, 100},
                   Case{7, 1}, Case{10, 0}, Case{10, -5}, Case{1000, 1000000}}) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " batch " << c.batch);
        // New arrays start at zero, so afterwards 0 means an index was skipped and 2 that it ran
        // twice.
        NativeArray<int> visits(c.count);
        JobHandle h = Jobs::ScheduleParallelFor(CountVisits{visits.Slice()}, c.count, c.batch);
        h.Complete();
        EXPECT_TRUE(h.IsCompleted());
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(visits[i], 1) << "index " << i;
    }
}

TEST_P(JobsTest, BatchesCoverTheRangeInPiecesOfAtMostTheBatchSize) {
    std::mutex m;
    std::vector<std::pair<int, int>> ranges;
    // 1050 items in batches of 100 give ten full ranges and a last one from 1000 to 1050, end
    // excluded: 11 in all.
    Jobs::ScheduleBatches(1050, 100, [&](int b, int e) {
        std::lock_guard<std::mutex> lock(m);
        ranges.emplace_back(b, e);
    }).Complete();
    // Batches may finish in any order, so the ranges are sorted before they are compared.
    std::sort(ranges.begin(), ranges.end());
    ASSERT_EQ(ranges.size(), 11u);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].first, static_cast<int>(i) * 100);
        EXPECT_EQ(ranges[i].second, std::min(1050, static_cast<int>(i + 1) * 100));
    }
}

TEST_P(JobsTest, ChainedJobsOverTheSameItemsRunInScheduleOrder) {
    const int n = 5000, jobs = 40;
    NativeArray<std::uint32_t> v(n);
    std::vector<std::uint32_t> expect(n, 0);
    JobHandle last;
    for (int k = 0; k < jobs; ++k) {
        // Each job depends on the one before; the first gets an empty handle, which means no
        // dependency. Without the chain, jobs would write the same items at the same time.
        last = Jobs::ScheduleParallelFor(Affine{v.Slice(), static_cast<std::uint32_t>(k)}, n, 64, last);
        for (int i = 0; i < n; ++i) expect[i] = expect[i] * 3u + static_cast<std::uint32_t>(k + i);
    }
    last.Complete();
    // The handles of the earlier jobs were overwritten without a Complete of their own; after this
    // no job may be left pending.
    Jobs::CompleteAll();
    EXPECT_EQ(Jobs::pendingCount(), 0);
    for (int i = 0; i < n; ++i) ASSERT_EQ(v[i], expect[i]) << "index " << i;
}

TEST_P(JobsTest, ADependentJobWaitsForItsDependencyAndAZeroItemJobToo) {
    std::atomic<bool> release{false}, firstDone{false}, secondSawFirst{false};
    JobHandle first = Jobs::ScheduleBatches(1, 1, [&](int, int) {
        WaitFor(release);
        firstDone = true;
    });
    JobHandle second = Jobs::ScheduleBatches(1, 1, [&](int, int) { secondSawFirst = firstDone.load(); }, first);
    JobHandle empty = Jobs::ScheduleBatches(0, 1, [](int, int) {}, second);
    // Gives a scheduler that ignores dependencies time to run the second and the empty job, so
    // that the checks below would catch it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(first.IsCompleted());
    EXPECT_FALSE(second.IsCompleted());
    EXPECT_FALSE(empty.IsCompleted()) << "a zero-item job still waits for what it depends on";
    release = true;
    // Completing the end of the chain completes everything before it, so the other two handles
    // need no call.
    empty.Complete();
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_TRUE(second.IsCompleted());
    EXPECT_TRUE(secondSawFirst);
}

TEST_P(JobsTest, CombinedHandleCompletesWhenAllHave) {
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    std::vector<JobHandle> hs;
    hs.push_back(Jobs::ScheduleBatches(1, 1, [&](int, int) { WaitFor(release); ++ran; }));
    hs.push_back(Jobs::ScheduleBatches(3, 1, [&](int, int) { ++ran; }));
    hs.push_back(JobHandle{});  // a handle of no job counts as done
    JobHandle all = JobHandle::CombineDependencies(hs);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(all.IsCompleted());
    release = true;
    all.Complete();
    // One run from the held job and three from the second; the empty handle adds none.
    EXPECT_EQ(ran.load(), 4);
    JobHandle none = JobHandle::CombineDependencies({});
    none.Complete();
    EXPECT_TRUE(none.IsCompleted());
}

TEST_P(JobsTest, JobsRunOnTheWorkersNotOnTheSchedulingThread) {
    std::mutex m;
    std::set<std::thread::id> ids;
    JobHandle h = Jobs::ScheduleBatches(200, 1, [&](int, int) {
        // The short sleep leaves other workers time to take batches.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::lock_guard<std::mutex> lock(m);
        ids.insert(std::this_thread::get_id());
    });
    // Waiting without Complete: the workers alone run it.
    while (!h.IsCompleted()) std::this_thread::yield();
    h.Complete();
    EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
    EXPECT_GE(ids.size(), 1u);
    // Only an upper bound, since nothing promises that every worker gets a batch.
    EXPECT_LE(static_cast<int>(ids.size()), Jobs::workerCount());
    if (GetParam() == 1) {
        EXPECT_EQ(ids.size(), 1u);
    }
}

TEST_P(JobsTest, CompleteRunsTheJobItselfWhileEveryWorkerIsBusy) {
    std::atomic<bool> release{false};
    std::vector<JobHandle> busy;
    // One blocking job for each worker; the sleep below gives the workers time to pick them up.
    for (int i = 0; i < Jobs::workerCount(); ++i) busy.push_back(Jobs::ScheduleBatches(1, 1, [&](int, int) { WaitFor(release); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::set<std::thread::id> ids;
    // The set has no lock: with all workers held, only the completing thread inserts into it.
    JobHandle h = Jobs::ScheduleBatches(50, 1, [&](int, int) { ids.insert(std::this_thread::get_id()); });
    h.Complete();  // the workers are all held: the completing thread runs every batch
    EXPECT_EQ(ids, (std::set<std::thread::id>{std::this_thread::get_id()}));
    // Must come before the loop, or completing a held job would wait until WaitFor times out.
    release = true;
    for (auto& b : busy) b.Complete();
}

TEST_P(JobsTest, AThrowingJobIsLoggedOnceAndStillCompletesItsSuccessors) {
    LogCapture log;
    std::atomic<bool> after{false};
    // With a batch size of 1, b runs from 0 to 9, so exactly one batch throws.
    JobHandle bad = Jobs::ScheduleBatches(10, 1, [](int b, int) {
        if (b == 3) throw std::runtime_error("bad vertex");
    });
    JobHandle next = Jobs::ScheduleBatches(1, 1, [&](int, int) { after = true; }, bad);
    next.Complete();
    EXPECT_TRUE(after);
    // Completing a failed job again must not log its error again.
    bad.Complete();
    bad.Complete();
    int errors = 0;
    for (auto& l : log.Lines())
        if (l.level == LogLevel::Error && l.text.find("bad vertex") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);
}

TEST_P(JobsTest, ABufferDisposedUnderAPendingJobStaysAliveForTheJob) {
    std::atomic<bool> release{false};
    auto buf = std::make_unique<NativeArray<int>>(1000);
    // The gate keeps the counting job from starting until the array has been disposed and
    // destroyed.
    JobHandle gate = Jobs::ScheduleBatches(1, 1, [&](int, int) { WaitFor(release); });
    NativeSlice<int> view = buf->Slice(100, 800);
    JobHandle h = Jobs::ScheduleParallelFor(CountVisits{view}, 800, 100, gate);
    buf->Dispose();
    buf.reset();
    release = true;
    h.Complete();  // AddressSanitizer reports the write if the storage had gone
    // The view still reads the storage after its array is gone. Its indices are its own: 0 is
    // element 100 of the array.
    EXPECT_EQ(view[0], 1);
    EXPECT_EQ(view[799], 1);
}

INSTANTIATE_TEST_SUITE_P(Workers, JobsTest, ::testing::Values(1, 4, 0),
                         [](const auto& info) { return info.param == 0 ? std::string("AllCores")
                                                                       : std::to_string(info.param) + "Workers"; });

TEST(NativeArrayTest, SlicesAndCopiesCheckTheirRanges) {
    NativeArray<int> a(std::vector<int>{1, 2, 3, 4, 5});
    EXPECT_TRUE(a.IsCreated());
    NativeSlice<int> s = a.Slice(1, 3);
    ASSERT_EQ(s.Length(), 3);
    EXPECT_EQ(s[0], 2);
    s[2] = 40;
    // The slice starts at 1, so its index 2 is element 3 of the array: slices share storage and do
    // not copy.
    EXPECT_EQ(a[3], 40);
    // An empty slice may start right at the end, at 5 of 5, but not beyond it, as the offset 6
    // below shows.
    EXPECT_EQ(a.Slice(5, 0).Length(), 0);
    EXPECT_THROW(a.Slice(4, 2), std::out_of_range);
    EXPECT_THROW(a.Slice(-1, 1), std::out_of_range);
    EXPECT_THROW(a.Slice(6, 0), std::out_of_range);
    std::vector<int> out(5);
    a.CopyTo(out);
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 40, 5}));
    std::vector<int> wrong(4);
    // Copies need the exact length in both directions; they neither truncate nor fill up.
    EXPECT_THROW(a.CopyTo(wrong), std::length_error);
    EXPECT_THROW(a.CopyFrom(std::vector<int>{1}), std::length_error);
    a.Dispose();
    EXPECT_FALSE(a.IsCreated());
    EXPECT_EQ(a.Length(), 0);
    EXPECT_EQ(NativeArray<float>(3)[2], 0.0f);
}

TEST(JobsWorkerCount, PinningAndTheDefault) {
    int before = Jobs::workerCount();
    Jobs::SetWorkerCount(1);
    EXPECT_EQ(Jobs::workerCount(), 1);
    Jobs::SetWorkerCount(3);
    EXPECT_EQ(Jobs::workerCount(), 3);
    Jobs::SetWorkerCount(0);
    EXPECT_EQ(Jobs::workerCount(), std::max(1, tbb::info::default_concurrency()));
    Jobs::SetWorkerCount(before);
}

// A process that ends while workers are busy (a job left pending, others just finished) exits cleanly: the pending
// job is completed and the workers are ended before the process tears down. A process of its own a run.
TEST(JobsAtExit, AProcessEndsCleanlyWithWorkersBusy) {
    // This style starts the test binary anew for the child, so it does not begin as a fork of a
    // process whose worker threads are missing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Repeated because a race at exit may show only in some runs. The child exits with 0 only if
    // all 20 jobs of 400 items were counted, 8000 in all, and with 5 otherwise.
    for (int run = 0; run < 8; ++run) {
        EXPECT_EXIT(
            {
                Jobs::SetWorkerCount(4);
                std::atomic<int> ran{0};
                for (int k = 0; k < 20; ++k)
                    Jobs::ScheduleBatches(400, 1, [&](int, int) { ran.fetch_add(1); }).Complete();
                Jobs::ScheduleBatches(64, 1, [](int, int) {  // still running when the process ends
                    // 64 sleeps of 200 microseconds on four workers take at least about 3
                    // milliseconds, long enough to reach the exit with work left.
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                });
                std::exit(ran.load() == 8000 ? 0 : 5);
            },
            ::testing::ExitedWithCode(0), "")
            << "run " << run;
    }
}
