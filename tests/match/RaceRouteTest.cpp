// The race route's geometry on a small fixture, and the start order of the spawn points.
#include <cmath>
#include <set>

#include "MatchFixture.h"
#include "core/UtilityData.h"
#include "match/RaceTrack.h"
#include "match/Track.h"
#include "platform/engine/GameObject.h"
#include "platform/math/Random.h"

using namespace engine;

namespace {

// Builds a four-node rectangle by hand and checks what the route derives from it: the closed
// polyline, wrapped positions, the lap length, node speeds and the removal of duplicates. The
// creation hook does the caching, so MakeRoute fills the fields first and the tests read the
// results straight away. A second fixture lays out spawn points in a line and checks how the scene
// mode moves them and how the match type decides their shuffle. That part depends on the static
// fields of UtilityData, which each test sets before it asks for an order.
class RaceRouteTest : public matchtest::MatchFixture {
protected:
    // A 100 m x 50 m rectangle driven clockwise seen from above: (0,0) -> (0,100) -> (50,100) -> (50,0).
    RaceTrack* MakeRoute(float storedLength = 0.0f) {
        auto* track = GameObject::Create("Track");
        auto* path = GameObject::Create("Route", track->transform());
        const Vector3 corners[4] = {{0, 0, 0}, {0, 0, 100}, {50, 0, 100}, {50, 0, 0}};
        std::vector<Ref<Transform>> nodes;
        for (const Vector3& c : corners) {
            auto* n = GameObject::Create("Node", path->transform());
            n->transform()->SetPosition(c);
            n->AddComponent<RaceTrackNode>();
            nodes.emplace_back(n->transform());
        }
        auto* cp = GameObject::Create("Checkpoint", track->transform());
        // The triggers sit beside the route under the track object, not below the route itself,
        // and it still has to find them from there.
        cp->AddComponent<RaceTrackTrigger>()->triggerType = RaceTrackTrigger::TriggerType::Checkpoint;
        auto* fin = GameObject::Create("Finish", track->transform());
        fin->AddComponent<RaceTrackTrigger>()->triggerType = RaceTrackTrigger::TriggerType::Finish;
        // Fields first, then the creation hook, as a template would.
        auto* route = new RaceTrack();
        route->nodes = nodes;
        // Stands for a length saved with the track; a test passes a wrong one to see it replaced.
        route->trackLength = storedLength;
        path->AttachComponent(std::unique_ptr<Component>(route), kHookAll, true);
        return route;
    }
};

TEST_F(RaceRouteTest, CachesTheClosedPolylineAndFindsCheckpoints) {
    RaceTrack* r = MakeRoute();
    // Four nodes give five points: the first is repeated at the end to close the lap. The
    // distances are running sums, so the last one, 300, is the lap length.
    ASSERT_EQ(r->points.size(), 5u);
    const float expected[5] = {0, 100, 150, 250, 300};
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(r->distances[k], expected[k]);
    EXPECT_EQ(r->points[4], r->points[0]);
    // Of the two triggers only the checkpoint is listed; the finish is left out.
    EXPECT_EQ(r->checkpoints.size(), 1u);
}

TEST_F(RaceRouteTest, PositionsWrapRoundTheLapInBothDirections) {
    RaceTrack* r = MakeRoute();
    struct Case { float distance; Vector3 position; };
    const Case cases[] = {
        {0, {0, 0, 0}},   {50, {0, 0, 50}},  {125, {25, 0, 100}}, {299, {1, 0, 0}},  {300, {0, 0, 0}},
        {350, {0, 0, 50}}, {-50, {50, 0, 0}}, {-25, {25, 0, 0}},    {-650, {50, 0, 0}},
    };
    // Distances are taken modulo 300 in both directions: 350 becomes 50, -25 becomes 275 (halfway
    // along the last side), and -650 plus three laps is 250, the corner at (50, 0, 0).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const Vector3 p = r->GetRoutePosition(c.distance);
        EXPECT_NEAR(p.x, c.position.x, 1e-3f);
        EXPECT_NEAR(p.z, c.position.z, 1e-3f);
    }
    Vector3 d = r->GetRoutePointDirection(120.0f);
    EXPECT_NEAR(d.x, 1.0f, 1e-3f);
    // The index names the node ahead, not the one behind. At 260 m the car is on the closing side,
    // so the answer wraps to node 0 and does not run on to 4.
    EXPECT_EQ(r->GetNodeIndexAtDistance(20.0f), 1);
    EXPECT_EQ(r->GetNodeIndexAtDistance(120.0f), 2);
    EXPECT_EQ(r->GetNodeIndexAtDistance(260.0f), 0);
}

TEST_F(RaceRouteTest, AStaleStoredLengthIsReplacedByTheRoutesOwn) {
    // A length longer than the nodes make would leave every query past the last node without a segment.
    RaceTrack* r = MakeRoute(450.0f);
    EXPECT_FLOAT_EQ(r->trackLength, 300.0f);
    EXPECT_NO_THROW(r->GetRoutePosition(299.0f));
}

TEST_F(RaceRouteTest, NodeSpeedsSlowBeforeCornersAndDuplicatesAreRemoved) {
    RaceTrack* r = MakeRoute();
    // Speeds are judged by where each node looks, so the rotations have to be set first.
    r->FixNodeRotation();
    r->minAiSpeed = 50;
    r->maxAiSpeed = 100;
    // The right-angle corners are well above 45 degrees, so the speed before them drops all the
    // way to minAiSpeed.
    r->angleOfCaution = 45;
    r->CalulateNodeSpeeds();
    // A node looking at the next one meets a right angle at every corner: full caution before it. The last
    // node looks along its incoming segment, so the node before it drives at full speed and the last copies it.
    const float speeds[4] = {50, 50, 100, 100};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(r->NodeAt(k)->targetSpeed, speeds[k]) << k;

    auto* dup = GameObject::Create("Dup", r->transform());
    // This lies only 0.1 m beyond node 1 and goes in right behind it, making five nodes; the check
    // must bring them back to four and name them again by index.
    dup->transform()->SetPosition(Vector3(0, 0, 100.1f));
    r->nodes.insert(r->nodes.begin() + 2, Ref<Transform>(dup->transform()));
    r->CheckForDuplicateNodes();
    EXPECT_EQ(r->numPoints(), 4);
    EXPECT_EQ(r->nodes[3]->gameObject()->name(), "Node - 3");
}

// Every start begins at z = 0 and faces +z, so a changed z shows exactly how far the mode moved
// it.
class SpawnOrderTest : public matchtest::MatchFixture {
protected:
    Spawnpoints* MakeStarts(int n) {
        auto* root = GameObject::Create("Spawnpoints");
        auto* sp = root->AddComponent<Spawnpoints>();
        for (int k = 0; k < n; ++k) {
            auto* p = GameObject::Create("Spawn" + std::to_string(k), root->transform());
            p->transform()->SetPosition(Vector3(static_cast<float>(k) * 3, 0, 0));  // all facing +z
            sp->sp.emplace_back(p->transform());
        }
        return sp;
    }
    static std::vector<float> Zs(const std::vector<Ref<Transform>>& v) {
        std::vector<float> z;
        for (auto& t : v) z.push_back(t->position().z);
        return z;
    }
};

TEST_F(SpawnOrderTest, RacesMakeAGridOfTwoARowAndOtherModesMoveFourMetresForward) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    Spawnpoints* sp = MakeStarts(8);
    sp->GetSpawnpointsRandomOrder();
    // Two cars share a row and each row is 5 m behind the one before: index 5 is in row 2, at -10.
    // The check reads the sp list, which keeps its order, and not the shuffled result.
    const float rows[8] = {0, 0, -5, -5, -10, -10, -15, -15};
    for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(sp->sp[k]->position().z, rows[k]) << k;

    // The mode has to change before the next call, because the starts are moved while the order is
    // made.
    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    Spawnpoints* arena = MakeStarts(8);
    auto order = arena->GetSpawnpointsRandomOrder();
    ASSERT_EQ(order.size(), 8u);
    for (auto& t : arena->sp) EXPECT_FLOAT_EQ(t->position().z, 4.0f);
    std::set<Transform*> distinct;
    for (auto& t : order) distinct.insert(t.get());
    EXPECT_EQ(distinct.size(), 8u) << "the shuffle is a permutation";
    EXPECT_EQ(Zs(arena->GetSpawnpointsTransformOrder()).size(), 8u);
}

TEST_F(SpawnOrderTest, ACampaignEventAlwaysGetsTheSameOrderAndFreeMatchesFollowTheGenerator) {
    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    UtilityData::matchType = UtilityData::MatchType::Campaign;
    UtilityData::campaignTournament = 2;
    UtilityData::campaignSeries = 1;
    UtilityData::campaignEvent = 3;
    // Each call to MakeStarts creates new objects, so orders are compared by name and not by
    // pointer.
    auto names = [](const std::vector<Ref<Transform>>& v) {
        std::string s;
        for (auto& t : v) s += t->name() + ",";
        return s;
    };
    Random::InitState(1);
    const std::string a = names(MakeStarts(8)->GetSpawnpointsRandomOrder());
    // A different seed must make no difference here: the tournament, series and event numbers stay
    // the same, and they alone may decide the order.
    Random::InitState(999);
    const std::string b = names(MakeStarts(8)->GetSpawnpointsRandomOrder());
    EXPECT_EQ(a, b);

    // Outside a campaign the generator's state decides, so two different seeds must give two
    // different orders.
    UtilityData::matchType = UtilityData::MatchType::Default;
    Random::InitState(1);
    const std::string c = names(MakeStarts(8)->GetSpawnpointsRandomOrder());
    Random::InitState(2);
    const std::string d = names(MakeStarts(8)->GetSpawnpointsRandomOrder());
    EXPECT_NE(c, d);
}

}  // namespace
