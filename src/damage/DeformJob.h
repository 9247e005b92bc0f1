#pragma once
// DeformJob: the dent of one panel group by one contact, as a parallel-for job over the group's vertices.
//
// The job is a value snapshot: the contact point and normal in the panel bone's frame, the dent amount, and the
// slice of the car's vertex buffer that holds the group. Each vertex k within 1 bone unit of the contact point
// moves along the normal by dmg / max(d, 0.1), d being its distance to the point: a vertex at the point moves by
// 10 dmg, one at distance 1 by dmg, farther ones not at all. Dents add up over hits without a limit. Each item
// reads and writes only its own vertex, so the result is the same for any number of worker threads and any batch
// split.
#include "platform/jobs/Jobs.h"
#include "platform/jobs/NativeArray.h"
#include "platform/math/Vector3.h"

struct DeformJob {
    // Dent amount per unit of contact speed value (squared relative speed for a contact, the sent speed online).
    static constexpr float kDentPerSpeed = 0.0004f;
    // Largest dent amount of one contact (m moved at distance 1).
    static constexpr float kMaxDent = 0.025f;
    // Vertices farther than this from the contact point (bone units) do not move.
    static constexpr float kRadius = 1.0f;
    // Distances below this divide as this much, so a vertex at the contact point moves by kMaxDent / 0.1 at most.
    static constexpr float kMinDivisor = 0.1f;
    // Vertices per batch of the parallel-for.
    static constexpr int kBatch = 100;

    engine::NativeSlice<engine::Vector3> vertices;
    engine::Vector3 localPos;
    engine::Vector3 norm;
    float dmg = 0.0f;

    // min(kMaxDent, v * kDentPerSpeed).
    static float DentAmount(float v);

    void Execute(int k) const {
        engine::Vector3& v = vertices[k];
        float d = engine::Vector3::Distance(localPos, v);
        if (d > kRadius) return;
        float div = d < kMinDivisor ? kMinDivisor : d;
        v = v + norm * (dmg / div);
    }

    // Schedules the job over all of `vertices` in batches of kBatch, after `dependsOn`.
    engine::JobHandle Schedule(engine::JobHandle dependsOn = {}) const {
        return engine::Jobs::ScheduleParallelFor(*this, vertices.Length(), kBatch, std::move(dependsOn));
    }
};
