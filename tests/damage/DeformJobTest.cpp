/*
 * Checks DeformJob by itself on plain vertex arrays, with no mesh or scene. Each test fills a
 * NativeArray, hands the job a slice of it plus a contact point, a normal and a dent amount, and
 * reads the array only after completing the handle. Expected positions are worked out again from
 * the untouched input. Overlapping dents are chained through job handles, since they write the
 * same vertices.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "damage/DeformJob.h"
#include "platform/jobs/Jobs.h"
#include "platform/jobs/NativeArray.h"

using engine::JobHandle;
using engine::Jobs;
using engine::NativeArray;
using engine::Vector3;

namespace {

// A flat panel in the bone's x-z plane, `n` x `n` vertices `step` apart, centred on the origin.
std::vector<Vector3> FlatPanel(int n, float step) {
    std::vector<Vector3> v;
    // For n = 61 and step = 0.05 this is 1.5, so both axes run from -1.5 to 1.5.
    float half = (n - 1) * step * 0.5f;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) v.push_back({i * step - half, 0.0f, j * step - half});
    return v;
}

bool SameBits(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    // The size test comes first so that memcmp can't read past the shorter vector.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
}

// Copies the vertices out, so the result outlives the array it came from.
std::vector<Vector3> Read(const NativeArray<Vector3>& a) { return {a.data(), a.data() + a.Length()}; }

}  // namespace

TEST(DeformJobTest, DentAmountIsCappedAtTheMaximum) {
    struct Case { float v, want; };
    // The amount grows by 0.0004 per unit of input, so the cap is met at 62.5 * 0.0004 = 0.025; 62
    // sits just below it.
    for (Case c : {Case{0.0f, 0.0f}, Case{10.0f, 0.004f}, Case{62.0f, 0.0248f}, Case{62.5f, 0.025f},
                   Case{250.0f, 0.025f}, Case{1e9f, 0.025f}}) {
        SCOPED_TRACE(c.v);
        EXPECT_NEAR(DeformJob::DentAmount(c.v), c.want, 1e-7f);
    }
}

TEST(DeformJobTest, VerticesMoveByTheDentOverTheirDistanceWithinOneUnit) {
    // Single vertices at chosen distances from the contact point along x.
    struct Case { float d, moved; };
    const float dmg = 0.025f;
    // Below 0.1 the distance counts as 0.1, giving 0.025 / 0.1 = 0.25 at both 0 and 0.05. The
    // limit of 1 is inclusive: 1.0 still moves, 1.01 doesn't.
    const std::vector<Case> cases = {{0.0f, 10 * dmg}, {0.05f, 10 * dmg}, {0.1f, 10 * dmg}, {0.5f, 2 * dmg},
                                     {1.0f, dmg}, {1.01f, 0.0f}, {3.0f, 0.0f}};
    NativeArray<Vector3> v(static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) v[static_cast<int>(i)] = {cases[i].d, 2.0f, 0.0f};
    DeformJob job{v.Slice(), {0.0f, 2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, dmg};
    job.Schedule().Complete();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].d);
        EXPECT_FLOAT_EQ(v[static_cast<int>(i)].x, cases[i].d) << "moves only along the normal";
        EXPECT_NEAR(2.0f - v[static_cast<int>(i)].y, cases[i].moved, 1e-6f);
    }
}

TEST(DeformJobTest, AFlatPanelDentsAroundThePointAndDentsAddUp) {
    const auto panel = FlatPanel(61, 0.05f);  // 3 m x 3 m, 3721 vertices
    NativeArray<Vector3> v(panel);
    const Vector3 p{0.4f, 0.0f, -0.3f}, n{0.0f, -0.5f, 0.2f};
    const float dmg = DeformJob::DentAmount(40.0f);
    JobHandle first = DeformJob{v.Slice(), p, n, dmg}.Schedule();
    // Passing `first` makes this dent start from the vertices the first one left; completing
    // `second` then covers both.
    JobHandle second = DeformJob{v.Slice(), p, n, dmg}.Schedule(first);
    second.Complete();
    int moved = 0;
    for (int k = 0; k < v.Length(); ++k) {
        float d = Vector3::Distance(p, panel[k]);
        Vector3 delta = v[k] - panel[k];
        if (d > 1.0f) {
            ASSERT_EQ(delta.sqrMagnitude(), 0.0f) << "a far vertex moved: " << k;
            continue;
        }
        ++moved;
        // The first dent moves by n dmg / max(d, 0.1); the second starts from the moved vertex.
        Vector3 once = panel[k] + n * (dmg / std::max(d, 0.1f));
        float d2 = Vector3::Distance(p, once);
        // A vertex near the rim can be pushed past one unit by the first dent, and the second then
        // leaves it alone.
        Vector3 twice = d2 > 1.0f ? once : once + n * (dmg / std::max(d2, 0.1f));
        ASSERT_NEAR(v[k].x, twice.x, 1e-6f);
        ASSERT_NEAR(v[k].y, twice.y, 1e-6f);
        ASSERT_NEAR(v[k].z, twice.z, 1e-6f);
    }
    // Guards against the loop passing because hardly any vertex was in reach.
    EXPECT_GT(moved, 1000);
}

TEST(DeformJobTest, TheResultDoesNotDependOnTheWorkerCount) {
    const auto panel = FlatPanel(123, 0.02f);  // 15,129 vertices
    int before = Jobs::workerCount();
    std::vector<std::vector<Vector3>> results;
    for (int workers : {1, 0, 3}) {
        Jobs::SetWorkerCount(workers);
        NativeArray<Vector3> v(panel);
        JobHandle h;
        // Ten overlapping hits, as a crash gives them.
        for (int i = 0; i < 10; ++i)
            h = DeformJob{v.Slice(), {0.1f * i - 0.5f, 0.0f, 0.05f * i}, {0.1f, -1.0f, 0.05f * i}, 0.025f}.Schedule(h);
        h.Complete();
        results.push_back(Read(v));
    }
    // The worker count is shared by all jobs, so it is put back for later tests.
    Jobs::SetWorkerCount(before);
    EXPECT_TRUE(SameBits(results[0], results[1])) << "1 worker and all cores differ";
    EXPECT_TRUE(SameBits(results[0], results[2])) << "1 worker and 3 workers differ";
    // Without this, a job that moved nothing would pass both comparisons above.
    EXPECT_FALSE(SameBits(results[0], panel));
}

TEST(DeformJobTest, AZeroItemJobCompletes) {
    NativeArray<Vector3> v(2);
    JobHandle h = Jobs::ScheduleParallelFor(DeformJob{v.Slice(0, 0), {}, {}, 0.0f}, 0, 1);
    h.Complete();
    EXPECT_TRUE(h.IsCompleted());
    EXPECT_EQ(v[0].sqrMagnitude(), 0.0f);
}
