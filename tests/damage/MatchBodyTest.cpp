// The cars a real match manager spawns in a generated match scene: every one fitted and merged into its
// dentable body, its hinged panels switched off and drawn by the merged body; then a crash in the match dents
// the player's car, swings its door and tears it off.
#include <algorithm>
#include <string>
#include <vector>

#include "DoorRam.h"
#include "damage/CarHealth.h"
#include "damage/CarPartHingeJoint.h"
#include "damage/MeshDeformer.h"
#include "match/GameManagerBase.h"
#include "match/MatchFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"
#include "vehicle/CarInfo.h"

using namespace engine;
using State = GameManagerBase::State;

namespace {

class MatchBodyTest : public matchtest::RulesFixture {
protected:
    // Loads the first track of a mode as the menu does and steps until the manager has spawned its cars.
    GameManagerBase* Load(UtilityData::SceneMode mode) {
        UtilityData::sceneMode = mode;
        const bool race = mode == UtilityData::SceneMode::Racing;
        if (race) UtilityData::raceTrack = 0;
        else UtilityData::demoTrack = 0;
        const std::string scene =
            Tracks::I()->GetTrack(race ? Tracks::ModeRace : Tracks::ModeDemolition, 0)->sceneName;
        Utility::LoadLevel(scene, UtilityData::MatchType::Default, false);
        EXPECT_TRUE(StepUntil([] {
            GameManagerBase* gm = GameManagerBase::Instance();
            return gm && gm->playerCarTransform() != nullptr;
        })) << "no player car in " << scene;
        return GameManagerBase::Instance();
    }
    static CarPartHingeJoint* Panel(Transform* car, const char* name) {
        Transform* t = car->Find(std::string("Chassis/CarBody/") + name);
        return t ? t->gameObject()->GetComponent<CarPartHingeJoint>() : nullptr;
    }
};

TEST_F(MatchBodyTest, EveryCarOfADemolitionAndARaceIsMergedWithItsPanelsDrawnByTheBody) {
    for (auto mode : {UtilityData::SceneMode::Demolition, UtilityData::SceneMode::Racing}) {
        SCOPED_TRACE(mode == UtilityData::SceneMode::Racing ? "race" : "demolition");
        GameManagerBase* gm = Load(mode);
        ASSERT_NE(gm, nullptr);
        ASSERT_GE(gm->allCars.size(), 2u);
        for (const auto& car : gm->allCars) {
            ASSERT_TRUE(car);
            SCOPED_TRACE(car->gameObject()->name());
            auto* md = car->gameObject()->GetComponent<MeshDeformer>();
            ASSERT_TRUE(md);
            EXPECT_TRUE(md->setup) << "merged";
            EXPECT_TRUE(car->gameObject()->GetComponent<CarInfo>()->IsMerged());
            SkinnedMeshRenderer* body = md->smR.get();
            ASSERT_TRUE(body);
            EXPECT_TRUE(body->isActiveAndEnabled());
            Matrix4x4 model;
            Mesh* drawn = body->PrepareDraw(model);
            ASSERT_TRUE(drawn);
            EXPECT_EQ(static_cast<std::size_t>(drawn->vertexCount()), md->meV.size());
            const std::vector<Transform*> bones = body->bones();
            // Every body has a hood; doors and boot lid where the body style has them.
            for (const char* name : {"Hood", "DoorL", "DoorR", "Trunk"}) {
                SCOPED_TRACE(name);
                CarPartHingeJoint* panel = Panel(car.get(), name);
                if (std::string(name) != "Hood" && !panel) continue;
                ASSERT_TRUE(panel);
                EXPECT_FALSE(panel->gameObject()->activeSelf()) << "waits switched off in a match";
                EXPECT_NE(std::find(bones.begin(), bones.end(), panel->transform()), bones.end())
                    << "a bone of the merged body";
                for (Renderer* r : panel->gameObject()->GetComponentsInChildren<MeshRenderer>(true))
                    EXPECT_FALSE(r->enabled()) << r->gameObject()->name() << " would draw the panel a second time";
            }
        }
    }
}

// A heavy block thrown again and again at the player's left door once the demolition runs: the merged body dents
// on the door's bone, the door swings, falls off as a body of its own and keeps its dents.
TEST_F(MatchBodyTest, ACrashInADemolitionDentsTheCarAndTearsItsDoorOff) {
    GameManagerBase* gm = Load(UtilityData::SceneMode::Demolition);
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == State::Playing; }, 10.0));
    // Only the player's car and the block: the opponents leave the arena to them.
    Transform* car = gm->playerCarTransform();
    ASSERT_TRUE(car);
    for (const auto& other : gm->allCars)
        if (other && other.get() != car) other->gameObject()->SetActive(false);
    auto* md = car->gameObject()->GetComponent<MeshDeformer>();
    auto* body = car->gameObject()->GetComponent<Rigidbody>();
    CarPartHingeJoint* door = Panel(car, "DoorL");
    ASSERT_TRUE(md && md->setup && body && door);
    Transform* doorBone = door->transform();
    const MeshDeformer::MeshPartGroupDeformation* group = nullptr;
    for (const auto& g : md->meshes)
        if (g.bone.get() == doorBone) group = &g;
    ASSERT_TRUE(group);
    const std::vector<Vector3> undented = md->meV;
    Matrix4x4 model;
    const std::uint64_t shutRevision = md->smR->PrepareDraw(model)->revision();

    const damagetest::RamResult ram = damagetest::RamDoor(*car, *body, *door, [] { StepFrames(24); });
    EXPECT_TRUE(ram.swung) << "it swung before it fell";
    ASSERT_TRUE(door->disconnected) << "after " << ram.throws << " throws";
    EXPECT_GT(car->gameObject()->GetComponent<CarHealth>()->curHealth, 0.0f) << "torn off by the hits, not the wreck";
    EXPECT_EQ(doorBone->parent(), nullptr) << "off the car";
    EXPECT_TRUE(group->fellOff);
    int dented = 0;
    for (int k = group->offsetV; k < group->offsetV + group->countV; ++k)
        if (Vector3::Distance(undented[static_cast<std::size_t>(k)], md->meV[static_cast<std::size_t>(k)]) > 1e-4f)
            ++dented;
    EXPECT_GT(dented, 0) << "the door dented on its bone and kept it";
    // What is drawn follows: the merged body was posed again with the dents and the door where it lies now.
    Mesh* drawn = md->smR->PrepareDraw(model);
    ASSERT_TRUE(drawn);
    EXPECT_NE(drawn->revision(), shutRevision);
    const Vector3 doorVertex = model.MultiplyPoint3x4(drawn->vertices()[static_cast<std::size_t>(group->offsetV)]);
    const Vector3 expected = doorBone->TransformPoint(md->meV[static_cast<std::size_t>(group->offsetV)]);
    EXPECT_LT(Vector3::Distance(doorVertex, expected), 1e-2f) << "the fallen door is drawn where it lies";
}

}  // namespace
