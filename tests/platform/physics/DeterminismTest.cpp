// The same scene stepped the same way gives the same world, bit for bit: eight cars on the benchmark arena run
// twice in one runtime and once more after the runtime was shut down and started again, with a hash of every
// body's pose and every wheel's spin taken at each step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/CarRig.h"
#include "platform/physics/Physics.h"

namespace {

using namespace engine;

constexpr int kSteps = 400;
constexpr float kDt = 0.02f;

class StateHash {
public:
    void Add(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h_ ^= (bits >> (8 * i)) & 0xffu;
            h_ *= 0x100000001b3ull;
        }
    }
    void Add(const Vector3& v) { Add(v.x), Add(v.y), Add(v.z); }
    void Add(const Quaternion& q) { Add(q.x), Add(q.y), Add(q.z), Add(q.w); }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

void StartRuntime() {
    RuntimeOptions o;
    o.loadBuildSettings = false;
    Runtime::Init(o);
    Time::SetFixedDeltaTime(kDt);
    Physics::Install();
}

// One run: a new arena scene, the cars settle, then drive; the hash of the world after each step.
std::vector<std::uint64_t> RunArena() {
    std::vector<wrk_test::CarRig> cars = wrk_test::MakeArenaScene(8);
    std::vector<std::uint64_t> hashes;
    for (int step = 0; step < kSteps; ++step) {
        if (step == 50) wrk_test::DriveArenaCars(cars);
        if (step == 250) cars[3].body->AddForce(Vector3(0.0f, 2.0e5f, 0.0f), ForceMode::Impulse);  // a jump
        Loop::Step(kDt);
        StateHash h;
        for (const auto& car : cars) {
            h.Add(car.root->transform()->position());
            h.Add(car.root->transform()->rotation());
            h.Add(car.body->velocity());
            for (const WheelCollider* w : car.wheels) {
                Vector3 p;
                Quaternion q;
                w->GetWorldPose(p, q);
                h.Add(w->rpm());
                h.Add(q);
            }
        }
        hashes.push_back(h.value());
    }
    for (const auto& car : cars) Object::Destroy(car.root);
    for (GameObject* go : SceneManager::GetActiveScene().GetRootGameObjects()) Object::Destroy(go);
    Loop::Step(kDt);  // frees them
    return hashes;
}

// The first step at which two runs differ, or -1.
int FirstDifference(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return int(i);
    return a.size() == b.size() ? -1 : int(std::min(a.size(), b.size()));
}

TEST(DeterminismTest, EightCarsOnTheArenaRunTheSameTwiceAndAfterARuntimeRestart) {
    StartRuntime();
    std::vector<std::uint64_t> first = RunArena();
    std::vector<std::uint64_t> second = RunArena();
    Runtime::Shutdown();
    StartRuntime();
    std::vector<std::uint64_t> restarted = RunArena();
    Runtime::Shutdown();

    ASSERT_EQ(first.size(), std::size_t(kSteps));
    // The scene really moves: the hash changes from step to step.
    int changes = 0;
    for (std::size_t i = 1; i < first.size(); ++i) changes += first[i] != first[i - 1] ? 1 : 0;
    EXPECT_GT(changes, kSteps * 9 / 10);
    EXPECT_EQ(FirstDifference(first, second), -1) << "a second run in the same runtime differs";
    EXPECT_EQ(FirstDifference(first, restarted), -1) << "a run after a runtime restart differs";
}

}  // namespace
