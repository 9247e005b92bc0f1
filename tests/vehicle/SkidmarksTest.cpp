// The skid-mark ring: trails fade in over ten sections, intensities are clamped, the ring overwrites its oldest
// sections, and only the live quads are drawn after it wraps.
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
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

}  // namespace
