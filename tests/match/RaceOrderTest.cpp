// Lap counting and the race order on a small route with scripted cars: kinematic boxes moved along the route
// through real trigger volumes.
#include "MatchFixture.h"
#include "core/GameSettings.h"
#include "core/Save.h"
#include "core/Utility.h"
#include "match/CompetitorRace.h"
#include "match/GameManagerRacing.h"
#include "match/PlayerBase.h"
#include "match/RaceTrack.h"
#include "match/Track.h"
#include "match/TrackLoader.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

using namespace engine;

namespace {

// A race whose track and cars the test brings.
class ScriptedRace : public GameManagerRacing {
public:
    // Race() fills this list and laps while the object is still inactive, so both are in place
    // before the start hooks below read them.
    std::vector<Transform*> cars;
    int laps = 2;
    void StartPre() override { lapCount = laps; }
    // Cars are registered in list order; the tests create them in that same order.
    void StartMid() override {
        for (Transform* c : cars) AddActiveCar(c);
    }
};

// Drives its car along the route at a speed; inside a skip window it jumps ahead (a short cut past a gate).
class ScriptedMover : public Behaviour {
public:
    RaceTrack* route = nullptr;
    // A car starts 5 m before the finish line, so its first crossing comes at once and must not
    // count as a lap. At speed 0 it stays there, at lap distance 295 of 300.
    float s = -5.0f, speed = 30.0f, lateral = 0.0f;
    std::vector<std::pair<float, float>> skips;  // lap distance from, to
    void OnFixedUpdate() override {
        s += speed * Time::deltaTime();
        const float L = route->trackLength;
        // fmod keeps the sign of its first argument, so the length is added and the remainder
        // taken again. With L = 300, s = -5 gives -5, then 295; s = 310 gives 10, then 310, then
        // 10.
        const float lapPos = std::fmod(std::fmod(s, L) + L, L);
        // The upper bound is exclusive, so a car that lands exactly on it does not jump again. In
        // the window 70 to 80, lapPos 71 adds 9 to s and puts the car at 80. The 4 m car then
        // spans 78 to 82 and has never touched the gate at 75, which spans 74 to 76.
        for (auto [from, to] : skips)
            if (lapPos >= from && lapPos < to) s += to - lapPos;
        const Vector3 p = route->GetRoutePosition(s);
        const Vector3 d = route->GetRoutePointDirection(s);
        // Up crossed with the driving direction points to the right, so a positive lateral moves
        // the car right and a negative one left. The lift of 0.6 m is half the height of the 1.2 m
        // box, which puts its underside on the road.
        transform()->SetPositionAndRotation(p + Vector3::Cross(Vector3::up(), d) * lateral + Vector3::up() * 0.6f,
                                            Quaternion::LookRotation(d));
    }
};

class RaceOrderTest : public matchtest::MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        MatchHud::Install(&hud_);
        UtilityData::sceneMode = UtilityData::SceneMode::Racing;
        auto* loaderObject = GameObject::Create("TrackLoader");
        auto* loader = loaderObject->AddComponent<TrackLoader>();
        auto* trackObject = GameObject::Create("Track", loaderObject->transform());
        Track* track = trackObject->AddComponent<Track>();
        // A 100 m x 50 m rectangle, the finish at node 0 and checkpoints at 75, 125 and 225 m.
        auto* path = GameObject::Create("Route", trackObject->transform());
        std::vector<Ref<Transform>> nodes;
        // The sides measure 100, 50, 100 and 50 m, so a lap is 300 m; the lap time checks rely on
        // that length.
        for (const Vector3& c : {Vector3(0, 0, 0), Vector3(0, 0, 100), Vector3(50, 0, 100), Vector3(50, 0, 0)}) {
            auto* n = GameObject::Create("Node", path->transform());
            n->transform()->SetPosition(c);
            n->AddComponent<RaceTrackNode>();
            nodes.emplace_back(n->transform());
        }
        auto* gates = GameObject::Create("Checkpoints", trackObject->transform());
        auto gate = [&](const char* name, Vector3 at, float yaw, RaceTrackTrigger::TriggerType type, int index) {
            auto* g = GameObject::Create(name, gates->transform());
            g->SetLayer(2);
            // Raised by 1 m, the 4 m high box reaches from 1 m below the road to 3 m above it, so
            // a car at 0.6 m passes through it.
            g->transform()->SetPositionAndRotation(at + Vector3(0, 1, 0), Quaternion::Euler(0, yaw, 0));
            auto* box = g->AddComponent<BoxCollider>();
            box->SetIsTrigger(true);
            // The box is 16 m wide and thin along its own z axis. The yaw given to each gate turns
            // that thin axis along the road, so cars driving 2 m left or right of the route still
            // hit it.
            box->SetSize(Vector3(16, 4, 2));
            auto* t = g->AddComponent<RaceTrackTrigger>();
            t->triggerType = type;
            t->indexCheckpoint = index;
        };
        gate("Finish", Vector3(0, 0, 0), 0, RaceTrackTrigger::TriggerType::Finish, 0);
        gate("CP0", Vector3(0, 0, 75), 0, RaceTrackTrigger::TriggerType::Checkpoint, 0);
        // The second side starts at 100 m and runs along x, so its middle lies at 125 m and the
        // gate needs a quarter turn. CP2 is 75 m down the third side: 150 + 75 = 225 m.
        gate("CP1", Vector3(25, 0, 100), 90, RaceTrackTrigger::TriggerType::Checkpoint, 1);
        gate("CP2", Vector3(50, 0, 25), 180, RaceTrackTrigger::TriggerType::Checkpoint, 2);
        auto* route = new RaceTrack();
        route->nodes = nodes;
        // The nodes are set before attaching because the hooks run inside this call. The path
        // object takes ownership; route_ only points at the component for the movers.
        path->AttachComponent(std::unique_ptr<Component>(route), kHookAll, true);
        route_ = route;
        track->pathContainer = path->transform();
        track->checkpointContainer = gates->transform();
        // The loader is handed the finished track directly, so no catalogue track is loaded here.
        loader->currentTrack = track;
    }

    Transform* Car(const std::string& name, float speed, float lateral) {
        auto* car = GameObject::Create(name);
        // The car stays inactive until its mover has a route, because OnFixedUpdate reads the
        // route without a null check.
        car->SetActive(false);
        auto* rb = car->AddComponent<Rigidbody>();
        // A kinematic body goes where the mover puts it, so speeds and lap times follow from the
        // script and not from forces or collisions.
        rb->SetIsKinematic(true);
        car->AddComponent<BoxCollider>()->SetSize(Vector3(1.8f, 1.2f, 4.0f));
        car->AddComponent<PlayerBase>()->playerName = name;
        car->AddComponent<CompetitorRace>();
        auto* m = car->AddComponent<ScriptedMover>();
        m->route = route_;
        m->speed = speed;
        m->lateral = lateral;
        car->SetActive(true);
        return car->transform();
    }

    // Starts a race without waiting for a countdown: one frame runs the start hooks, then the
    // state is set to Playing and OnCountdownEnd is called by hand. The player must be one of the
    // cars made by Car(), since its CompetitorRace becomes playerRaceCar.
    ScriptedRace* Race(std::vector<Transform*> cars, Transform* player, int laps) {
        auto* go = GameObject::Create("Race");
        go->SetActive(false);
        auto* race = go->AddComponent<ScriptedRace>();
        race->cars = std::move(cars);
        race->laps = laps;
        go->SetActive(true);
        race->SetPlayerCarTransform(player);
        race->playerRaceCar = player->gameObject()->GetComponent<CompetitorRace>();
        StepFrames(1);
        GameManagerBase::state = GameManagerBase::State::Playing;
        race->OnCountdownEnd();
        return race;
    }

    matchtest::RecordingHud hud_;
    RaceTrack* route_ = nullptr;
};

// Alpha needs 10 s for a 300 m lap, Bravo about 11.1 s and Cutter, the fastest, about 8.8 s.
// Cutter therefore leads on the road throughout, and only the missing checkpoints can put it last.
TEST_F(RaceOrderTest, LapsCountOnlyWithACheckpointAndTheFinishOrderPaysTheTable) {
    // Starting from zero makes the balance at the end equal to the race reward alone.
    Save::Write("Money", 0);
    Transform* a = Car("Alpha", 30.0f, -2.0f);
    Transform* b = Car("Bravo", 27.0f, 2.0f);
    Transform* c = Car("Cutter", 34.0f, 0.0f);
    // Cutter jumps over every checkpoint gate: it never proves a lap.
    c->gameObject()->GetComponent<ScriptedMover>()->skips = {{70, 80}, {120, 130}, {220, 230}};
    ScriptedRace* race = Race({a, b, c}, a, 2);
    auto* ca = a->gameObject()->GetComponent<CompetitorRace>();
    auto* cb = b->gameObject()->GetComponent<CompetitorRace>();
    auto* cc = c->gameObject()->GetComponent<CompetitorRace>();

    // The start crossing does not count.
    StepFrames(30);
    EXPECT_EQ(ca->lap, 1);
    // Alpha covers 5 m to the line and then a 300 m lap, about 10.2 s, so 15 s leaves room without
    // hiding a lap that was missed.
    ASSERT_TRUE(StepUntil([&] { return ca->lap == 2; }, 15.0));
    EXPECT_EQ(hud_.messages.back(), "Final Lap");
    EXPECT_NEAR(ca->lastLapTime, 300.0f / 30.0f, 0.3f);
    EXPECT_EQ(hud_.lastLap, Utility::FormatTime(ca->lastLapTime));
    EXPECT_EQ(cc->lap, 1) << "the short cut crossed the line without a checkpoint";

    // The player finishing is enough to end the game; Bravo and Cutter are still on the road at
    // this point.
    ASSERT_TRUE(StepUntil([&] { return ca->state == CompetitorBase::State::Finished; }, 15.0));
    EXPECT_EQ(GameManagerBase::state, GameManagerBase::State::GameOver);
    EXPECT_EQ(ca->position, 1);
    EXPECT_EQ(hud_.gameOverRank, 1);
    EXPECT_EQ(Utility::GetCurrentMoney(), GameSettings::I()->GetRewardRace(1, 2)) << "no damage reward in races";
    // The movers keep driving after the game is over. Bravo needs 605 / 27 = 22.4 s in all, about
    // 2.2 s more than Alpha's 605 / 30 = 20.2 s.
    ASSERT_TRUE(StepUntil([&] { return cb->state == CompetitorBase::State::Finished; }, 20.0));
    StepFrames(1);
    EXPECT_EQ(cb->position, 2);
    EXPECT_EQ(cc->position, 3);
    EXPECT_EQ(cc->lap, 1);
    EXPECT_EQ(race->places[0].name, "Alpha");
    EXPECT_EQ(race->places[1].name, "Bravo");
    EXPECT_EQ(race->places[2].name, "Cutter");
    EXPECT_EQ(hud_.messages.back(), "Bravo finished the race.");
    // Rows follow the places: a finisher shows its total time, while a car still on the road shows
    // that it is racing.
    EXPECT_EQ(hud_.rows[1].status, Utility::FormatTime(cb->totalRaceTime));
    EXPECT_EQ(hud_.rows[2].status, "Racing");
}

TEST_F(RaceOrderTest, TiesSortStablyThePlayerFirstAmongEqualFinishersAndItselfEqual) {
    // All three on the same spot (kinematic boxes do not push each other): equal progress.
    Transform* a = Car("A", 0.0f, 0.0f);
    Transform* b = Car("B", 0.0f, 0.0f);
    Transform* p = Car("P", 0.0f, 0.0f);
    ScriptedRace* race = Race({a, b, p}, p, 1);
    auto* ca = a->gameObject()->GetComponent<CompetitorRace>();
    auto* cb = b->gameObject()->GetComponent<CompetitorRace>();
    auto* cp = p->gameObject()->GetComponent<CompetitorRace>();
    EXPECT_EQ(ca->CompareTo(*ca), 0);
    // Equal laps and progress: the lower instance number is ahead, frame after frame.
    for (int f = 0; f < 5; ++f) {
        StepFrames(1);
        // Checking several frames in a row catches an order that flips between equal cars from one
        // sort to the next.
        EXPECT_EQ(race->raceCars[0].get(), ca);
        EXPECT_EQ(race->raceCars[1].get(), cb);
    }
    // Finished at the same time: the player first; between the others the higher instance number.
    for (auto* c : {ca, cb, cp}) {
        // State and time are written by hand to force an exact tie, which driven cars would hardly
        // produce.
        c->state = CompetitorBase::State::Finished;
        c->totalRaceTime = 42.0f;
    }
    // A negative result means ahead. Each pair is compared both ways round, since a sort needs the
    // two answers to have opposite signs.
    EXPECT_LT(cp->CompareTo(*ca), 0);
    EXPECT_GT(ca->CompareTo(*cp), 0);
    EXPECT_LT(cb->CompareTo(*ca), 0);
    EXPECT_GT(ca->CompareTo(*cb), 0);
    // Places are worked out directly from the values just set, with no frame in between that could
    // change them.
    race->CalculateRacePositions();
    EXPECT_EQ(cp->position, 1);
    EXPECT_EQ(cb->position, 2);
    EXPECT_EQ(ca->position, 3);
}

// The car stands at 295 m, away from all three checkpoint gates, so only the direct calls below
// could set a flag. One index lies above the valid range and one below it.
TEST_F(RaceOrderTest, ACheckpointIndexOutsideTheFlagsIsIgnoredWithAnError) {
    Transform* a = Car("A", 0.0f, 0.0f);
    Race({a}, a, 1);
    auto* ca = a->gameObject()->GetComponent<CompetitorRace>();
    auto* bad = GameObject::Create("Bad")->AddComponent<RaceTrackTrigger>();
    bad->triggerType = RaceTrackTrigger::TriggerType::Checkpoint;
    bad->indexCheckpoint = 7;
    ca->RegisterCheckpoint(*bad);
    EXPECT_FALSE(ca->PassedAnyCheckpoint());
    bad->indexCheckpoint = -1;
    ca->RegisterCheckpoint(*bad);
    EXPECT_FALSE(ca->PassedAnyCheckpoint());
}

}  // namespace
