// The generated tracks: every catalogue track loads through the track loader, has its start positions, route or
// waypoints on the ground, and a car-sized body dropped at every start position comes to rest on the ground
// where it was put (no fall through, no start inside a wall).
#include <cmath>

#include "MatchFixture.h"
#include "core/Tracks.h"
#include "core/UtilityData.h"
#include "match/RaceTrack.h"
#include "match/Track.h"
#include "match/TrackLoader.h"
#include "platform/engine/GameObject.h"

using namespace engine;

namespace {

// Walks through the catalogue and loads each track the way a match does, then checks its route or
// waypoints against the ground and drops a car at every start. Load sets the scene mode, makes a
// new loader and keeps it in loader_, so that a test can destroy the track before it loads the
// next one. DropCarsAtStarts lets physics judge the starts: a car that sinks, slides, tips or
// keeps moving points to a bad position. The last test covers indexes outside the list and an
// empty list.
class TrackContentTest : public matchtest::MatchFixture {
protected:
    Track* Load(UtilityData::SceneMode mode, int index) {
        // The mode is set before loading because it decides which list the index refers to. A
        // further call overwrites loader_, so the earlier loader must be destroyed first.
        UtilityData::sceneMode = mode;
        auto* go = GameObject::Create("TrackLoader");
        loader_ = go->AddComponent<TrackLoader>();
        return loader_->LoadTrack(index);
    }

    // Drops a 1200 kg box the size of a car at every start position in match order and checks where it rests.
    void DropCarsAtStarts(Track* track) {
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(track->spawnpointContainer);
        auto starts = track->spawnpointContainer->GetSpawnpointsRandomOrder();
        ASSERT_GE(starts.size(), 8u);
        struct Drop { Rigidbody* body; Vector3 start; float ground; };
        std::vector<Drop> drops;
        for (auto& s : starts) {
            const float ground = GroundBelow(s->position());
            ASSERT_FALSE(std::isnan(ground)) << "no ground under start " << s->name();
            ASSERT_LT(s->position().y - ground, 1.0f) << s->name() << " floats above the ground";
            auto* car = GameObject::Create("Car");
            // The box is centred 0.1 m above the pivot and is 1.3 m high, so its underside lies
            // 0.55 m below the pivot. With the pivot at 0.75 m the car falls just 0.2 m and comes
            // to rest with it about 0.55 m above the ground.
            car->transform()->SetPositionAndRotation(Vector3(s->position().x, ground + 0.75f, s->position().z),
                                                     s->rotation());
            auto* box = car->AddComponent<BoxCollider>();
            box->SetSize(Vector3(1.8f, 1.3f, 4.2f));
            box->SetCenter(Vector3(0, 0.1f, 0));
            auto* rb = car->AddComponent<Rigidbody>();
            rb->SetMass(1200.0f);
            drops.push_back({rb, car->transform()->position(), ground});
        }
        // All cars are dropped before time runs, so starts that are too close together also show
        // up as cars pushing each other away.
        engine::Loop::StepSeconds(3.0, kFrame);
        for (const Drop& d : drops) {
            const Vector3 p = d.body->transform()->position();
            SCOPED_TRACE(::testing::Message() << "start at " << d.start.x << ", " << d.start.z);
            EXPECT_GT(p.y, d.ground - 0.05f) << "fell through the ground";
            EXPECT_LT(p.y, d.ground + 1.2f);
            EXPECT_LT(d.body->velocity().magnitude(), 0.3f) << "still moving";
            // Only x and z are compared, since the short fall is expected.
            EXPECT_LT(Vector2(p.x - d.start.x, p.z - d.start.z).magnitude(), 0.5f) << "pushed away (inside a wall?)";
            // A dot product of 0.98 allows a tilt of about 11 degrees, so a car leaning on a wall
            // or lying on its side fails.
            EXPECT_GT(Vector3::Dot(d.body->transform()->up(), Vector3::up()), 0.98f);
        }
        for (const Drop& d : drops) Object::Destroy(d.body->gameObject());
    }

    TrackLoader* loader_ = nullptr;
};

TEST_F(TrackContentTest, EveryArenaHasStartsAndWaypointsOnTheGroundAndCarsRestWhereTheyStart) {
    const int count = Tracks::I()->TrackCount(Tracks::ModeDemolition);
    ASSERT_GE(count, 3);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(::testing::Message() << "arena " << i);
        Track* track = Load(UtilityData::SceneMode::Demolition, i);
        ASSERT_NE(track, nullptr);
        EXPECT_FALSE(track->parts.empty());
        ASSERT_TRUE(track->pathContainer);
        auto* wps = track->pathContainer->gameObject()->GetComponent<Waypoints>();
        ASSERT_NE(wps, nullptr);
        EXPECT_GE(wps->GetWaypoints().size(), 5u);
        // GroundBelow gives NaN where there is no ground, which would leave a waypoint hanging
        // over nothing.
        for (auto& w : wps->GetWaypoints()) EXPECT_FALSE(std::isnan(GroundBelow(w->position()))) << w->name();
        DropCarsAtStarts(track);
        // The track hangs below its loader, so the two go together, and a frame passes before the
        // next arena is loaded.
        Object::Destroy(loader_->gameObject());
        StepFrames(1);
    }
}

TEST_F(TrackContentTest, EveryCircuitHasAClosedRouteOnTheRoadWithCheckpointsAndAGridOnTheGround) {
    const int count = Tracks::I()->TrackCount(Tracks::ModeRace);
    ASSERT_GE(count, 3);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(::testing::Message() << "circuit " << i);
        Track* track = Load(UtilityData::SceneMode::Racing, i);
        ASSERT_NE(track, nullptr);
        ASSERT_TRUE(track->pathContainer);
        auto* route = track->pathContainer->gameObject()->GetComponent<RaceTrack>();
        ASSERT_NE(route, nullptr);
        ASSERT_GE(route->numPoints(), 20);
        // The last cached distance is the sum of all sides including the closing one. The margin
        // is one percent, 6 m on a 600 m lap.
        EXPECT_NEAR(route->trackLength, route->distances.back(), 0.01f * route->trackLength);
        EXPECT_GT(route->trackLength, 600.0f);
        EXPECT_GE(route->checkpoints.size(), 1u);
        int finishes = 0;
        // The finish is counted from the track's children because the route's own list holds only
        // checkpoints.
        for (auto* t : track->gameObject()->GetComponentsInChildren<RaceTrackTrigger>())
            if (t->triggerType == RaceTrackTrigger::TriggerType::Finish) ++finishes;
        EXPECT_EQ(finishes, 1);
        // Each index has to stay below the number of checkpoints: with three of them, 2 is the
        // highest allowed.
        for (auto& cp : route->checkpoints) EXPECT_LT(cp->indexCheckpoint, static_cast<int>(route->checkpoints.size()));
        for (int k = 0; k < route->numPoints(); ++k) {
            const Vector3 p = route->nodes[k]->position();
            const float g = GroundBelow(p);
            ASSERT_FALSE(std::isnan(g)) << "node " << k;
            // Nodes must lie on the surface itself, within 5 cm, not merely have ground somewhere
            // below.
            EXPECT_NEAR(g, p.y, 0.05f) << "node " << k << " is not on the road";
            RaceTrackNode* node = route->NodeAt(k);
            ASSERT_NE(node, nullptr);
            EXPECT_GE(node->targetSpeed, route->minAiSpeed);
            EXPECT_LE(node->targetSpeed, route->maxAiSpeed);
        }
        // The catalogue's race length (length texts and race rewards) is this route's.
        EXPECT_NEAR(Tracks::GetTrackLenghtInMetres(i), route->trackLength, 0.5f);
        DropCarsAtStarts(track);
        Object::Destroy(loader_->gameObject());
        StepFrames(1);
    }
}

TEST_F(TrackContentTest, AnIndexOutsideTheListIsClampedAndAnEmptyListGivesAnEmptyTrack) {
    Track* last = Load(UtilityData::SceneMode::Racing, 99);
    ASSERT_NE(last, nullptr);
    // Searching backwards from position 0 is a prefix test, so the name may carry a suffix. Index
    // 99 ends at the last race, number 2, and -3 below ends at number 0.
    EXPECT_EQ(last->gameObject()->name().rfind("TrackRace2", 0), 0u) << last->gameObject()->name();
    Object::Destroy(loader_->gameObject());
    Track* first = Load(UtilityData::SceneMode::Demolition, -3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name().rfind("TrackDemo0", 0), 0u) << first->gameObject()->name();
    Object::Destroy(loader_->gameObject());

    // The list is emptied last, because the clamping check above still needs its entries.
    Tracks::I()->tracksDemo.clear();
    Track* empty = Load(UtilityData::SceneMode::Demolition, 0);
    // An empty list still yields a track object under the loader, just without parts or starts, so
    // callers get no null but have to check the spawnpoint container.
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->parts.empty());
    EXPECT_FALSE(empty->spawnpointContainer);
    EXPECT_EQ(empty->transform()->parent(), loader_->transform());
}

}  // namespace
