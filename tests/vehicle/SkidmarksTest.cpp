// The skid-mark ring: trails fade in over ten sections, intensities are clamped, the ring overwrites its oldest
// sections, and only the live quads are drawn after it wraps.
#include <gtest/gtest.h>

#include <random>

#include "platform/engine/GameObject.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/engine/EngineFixture.h"
#include "vehicle/Kyvo_Skidmarks.h"

using namespace engine;

namespace {

const std::array<Vector2, 4> kUV{Vector2(0, 0), Vector2(0, 1), Vector2(0.25f, 0), Vector2(0.25f, 1)};

class SkidmarksTest : public engine::testing::EngineFixture {
protected:
    Kyvo_Skidmarks* Make(int maxMarks = 1024) {
        GameObject* go = GameObject::Create("Skidmarks");
        go->transform()->SetPosition(Vector3(5, 1, 2));
        go->AddComponent<MeshRenderer>();
        auto* s = go->AddComponent<Kyvo_Skidmarks>();
        s->maxMarks = maxMarks;
        s->OnCreate();  // ring of the set size
        StepFrames(1);
        return s;
    }
    // A straight trail along +z on flat ground.
    int Trail(Kyvo_Skidmarks& s, int sections, float z0 = 0.0f, float intensity = 1.0f) {
        int last = -1;
        for (int i = 0; i < sections; ++i) last = s.AddSkidMark(Vector3(0, 0, z0 + i * 0.5f), Vector3::up(), intensity, last, kUV, 0.3f);
        return last;
    }
};

TEST_F(SkidmarksTest, ATrailFadesInAndItsQuadsFollowTheSections) {
    Kyvo_Skidmarks* s = Make();
    EXPECT_EQ(s->transform()->position(), Vector3::zero()) << "marks are in world space";
    const int first = s->AddSkidMark(Vector3(0, 0, 0), Vector3::up(), 1.7f, -1, kUV, 0.3f);
    EXPECT_EQ(first, 0);
    EXPECT_FLOAT_EQ(s->skidmarks[0].intensity, 1.0f) << "intensity above 1 is stored as 1";
    EXPECT_FLOAT_EQ(s->skidmarks[0].alpha, 0.0f);
    EXPECT_NEAR(s->skidmarks[0].pos.y, 0.02f, 1e-6f) << "lifted along the normal";
    StepFrames(1);
    EXPECT_EQ(s->quadCount(), 0) << "a trail start alone draws nothing";

    int last = first;
    for (int i = 1; i <= 11; ++i) last = s->AddSkidMark(Vector3(0, 0, i * 0.5f), Vector3::up(), 0.8f, last, kUV, 0.3f);
    EXPECT_FLOAT_EQ(s->skidmarks[1].alpha, 0.1f);
    EXPECT_FLOAT_EQ(s->skidmarks[10].alpha, 1.0f) << "full strength at the eleventh section";
    // Edges: the mark runs along +z on flat ground, so its edges lie on x = ±0.15.
    EXPECT_NEAR(std::abs(s->skidmarks[1].posl.x), 0.15f, 1e-5f);
    EXPECT_NEAR(s->skidmarks[1].posl.x, -s->skidmarks[1].posr.x, 1e-6f);
    EXPECT_EQ(s->skidmarks[0].tangent.x, s->skidmarks[1].tangent.x) << "the start takes the tangent of its follower";
    StepFrames(1);
    ASSERT_EQ(s->quadCount(), 11);
    const Mesh& m = *s->mesh;
    EXPECT_EQ(m.GetTriangles(0).size(), 11u * 6) << "only the built quads are drawn";
    EXPECT_EQ((std::vector<uint32_t>(m.GetTriangles(0).begin(), m.GetTriangles(0).begin() + 6)),
              (std::vector<uint32_t>{0, 2, 1, 2, 3, 1}));
    EXPECT_EQ(m.vertices()[0], s->skidmarks[0].posl);
    EXPECT_EQ(m.vertices()[3], s->skidmarks[1].posr);
    EXPECT_FLOAT_EQ(m.colors()[0].a, 1.0f * 0.0f);   // last.intensity × last.alpha
    EXPECT_FLOAT_EQ(m.colors()[2].a, 1.0f * 0.1f);   // last.intensity × curr.alpha
    EXPECT_EQ(m.uv()[1], kUV[1]);
}

// Without a graphics device nothing draws the marks: the frame leaves the mesh alone until it is asked for.
TEST_F(SkidmarksTest, WithoutAGraphicsDeviceTheMeshIsBuiltWhenAskedFor) {
    ASSERT_EQ(GraphicsDevice::active(), nullptr);
    Kyvo_Skidmarks* s = Make();
    Trail(*s, 5);
    StepFrames(3);
    EXPECT_TRUE(s->updated);
    EXPECT_TRUE(s->mesh->GetTriangles(0).empty());
    EXPECT_EQ(s->CurrentMesh().GetTriangles(0).size(), 4u * 6);
    EXPECT_FALSE(s->updated);
}

TEST_F(SkidmarksTest, NegativeIntensityAddsNothingAndBreaksTheTrail) {
    Kyvo_Skidmarks* s = Make();
    Trail(*s, 3);
    EXPECT_EQ(s->AddSkidMark(Vector3(0, 0, 9), Vector3::up(), -0.1f, 2, kUV, 0.3f), -1);
    EXPECT_EQ(s->numMarks, 3);
    EXPECT_EQ(s->AddSkidMark(Vector3(0, 0, 9), Vector3::up(), std::nanf(""), 2, kUV, 0.3f), -1) << "NaN adds nothing";
}

TEST_F(SkidmarksTest, TheRingReusesItsOldestSectionsAndDropsQuadsWhoseStartWasOverwritten) {
    Kyvo_Skidmarks* s = Make(16);
    Trail(*s, 16);
    StepFrames(1);
    // A quad needs its predecessor newer than numMarks - maxMarks: with 16 of 16 written, section 0 no longer
    // counts (the oldest still present is dropped, as the ring has always done), so 14 quads.
    EXPECT_EQ(s->quadCount(), 14);
    // A new trail of 6 sections overwrites slots 0..5: the old trail loses the quads that started there.
    const int last = Trail(*s, 6, 100.0f);
    EXPECT_EQ(last, 21) << "numbers keep growing past the ring size";
    EXPECT_EQ(s->skidmarks[5].lastIndex, 20);
    StepFrames(1);
    // Old trail: sections 6..15 remain; quads need a predecessor above 22 - 16 = 6, so sections 8..15: 8 quads.
    // New trail: 5 quads.
    EXPECT_EQ(s->quadCount(), 8 + 5);
    EXPECT_EQ(s->mesh->GetTriangles(0).size(), static_cast<size_t>(13 * 6)) << "no ghost quads from the longer build";
}

// The mesh after each frame's rebuild holds what building every quad from the first slot gives, stale entries
// past the drawn quads included, through trails that start, break and stop, the ring wrapping within a frame and
// quads of overwritten sections dropping out.
TEST_F(SkidmarksTest, EachRebuildMatchesABuildOfEveryQuadFromTheFirstSlot) {
    Kyvo_Skidmarks* s = Make(64);
    const size_t n = s->mesh->vertices().size();
    ASSERT_EQ(n, 4u * 1025u);
    // The reference: every slot's quad built in slot order into arrays that keep their earlier contents.
    std::vector<Vector3> rv(n, Vector3::zero()), rn(n, Vector3::up());
    std::vector<Vector4> rt(n, Vector4(1, 0, 0, 1));
    std::vector<Color> rc(n, Color(0, 0, 0, 0));
    std::vector<Vector2> ruv(n, Vector2(0, 0));
    auto reference = [&]() {
        std::vector<uint32_t> tris;
        int k = 0;
        for (int i = 0; i < s->numMarks && i < s->maxMarks; ++i) {
            const auto& curr = s->skidmarks[static_cast<size_t>(i)];
            if (curr.lastIndex == -1 || curr.lastIndex <= s->numMarks - s->maxMarks) continue;
            const auto& last = s->skidmarks[static_cast<size_t>(curr.lastIndex % s->maxMarks)];
            const size_t v = static_cast<size_t>(k) * 4;
            rv[v] = last.posl, rv[v + 1] = last.posr, rv[v + 2] = curr.posl, rv[v + 3] = curr.posr;
            rn[v] = rn[v + 1] = last.normal, rn[v + 2] = rn[v + 3] = curr.normal;
            rt[v] = rt[v + 1] = last.tangent, rt[v + 2] = rt[v + 3] = curr.tangent;
            rc[v] = rc[v + 1] = Color(0, 0, 0, last.intensity * last.alpha);
            rc[v + 2] = rc[v + 3] = Color(0, 0, 0, last.intensity * curr.alpha);
            for (size_t c = 0; c < 4; ++c) ruv[v + c] = curr.uvCoordinatesSkid[c];
            const uint32_t b = static_cast<uint32_t>(v);
            tris.insert(tris.end(), {b, b + 2, b + 1, b + 2, b + 3, b + 1});
            ++k;
        }
        return tris;
    };
    struct Wheel { int last = -1; Vector3 at; };
    std::vector<Wheel> wheels(6);
    for (size_t w = 0; w < wheels.size(); ++w) wheels[w].at = Vector3(float(w) * 3.0f, 0, 0);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int frame = 0; frame < 600; ++frame) {
        // Quiet stretches, then bursts with every wheel sliding (several sections a frame, the ring wrapping).
        const float slide = (frame / 40) % 3 == 0 ? 0.0f : (frame / 40) % 3 == 1 ? 0.5f : 0.95f;
        for (Wheel& w : wheels) {
            if (u(rng) >= slide) {
                w.last = -1;  // the wheel grips: its trail ends
                continue;
            }
            w.at += Vector3(u(rng) - 0.5f, 0, 0.4f + u(rng));
            const float intensity = u(rng) < 0.05f ? -1.0f : u(rng) * 1.3f;
            w.last = s->AddSkidMark(w.at, Vector3(0.1f * (u(rng) - 0.5f), 1, 0).normalized(), intensity, w.last, kUV,
                                    0.2f + u(rng) * 0.2f);
        }
        StepFrames(1);
        // Asked for after every frame, or after a few (a run without a graphics device rebuilds only when asked).
        if (u(rng) < 0.6f) continue;
        const Mesh& m = s->CurrentMesh();
        const std::vector<uint32_t> tris = reference();
        ASSERT_EQ(m.GetTriangles(0), tris) << "frame " << frame;
        ASSERT_EQ(s->quadCount() * 6, static_cast<int>(tris.size()));
        ASSERT_EQ(m.vertices(), rv) << "frame " << frame;
        ASSERT_EQ(m.normals(), rn) << "frame " << frame;
        ASSERT_EQ(m.tangents(), rt) << "frame " << frame;
        ASSERT_EQ(m.colors(), rc) << "frame " << frame;
        ASSERT_EQ(m.uv(), ruv) << "frame " << frame;
        // Every drawn vertex lies inside the bounds the renderer culls by.
        const Vector3 lo = m.bounds().min() - Vector3::one() * 1e-4f;
        const Vector3 hi = m.bounds().max() + Vector3::one() * 1e-4f;
        for (uint32_t i : tris)
            ASSERT_TRUE(rv[i].x >= lo.x && rv[i].y >= lo.y && rv[i].z >= lo.z && rv[i].x <= hi.x && rv[i].y <= hi.y &&
                        rv[i].z <= hi.z)
                << "frame " << frame;
    }
    EXPECT_GT(s->numMarks, 10 * s->maxMarks) << "the ring wrapped many times";
}

}  // namespace
