/*
 * Checks how queued contacts become damage, using hand-made contact records instead of simulated
 * crashes. A typical test sets each car's lastVelocity, passes records to OnContactBegin, which
 * queues them in the manager, and calls ProcessCollisions before reading health, part hits and
 * recorded effects. Two cars reporting each other share one entry, while a wall or a wreck leaves
 * a one-sided one. The basic damage is 0.01 times the square of a speed; health loses it in whole
 * points, and a part takes eight times the uncut value. Other tests call CarHealth or the score
 * weights directly. Time passes only where a test steps frames, which matters for the cooldowns.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DamageFixture.h"
#include "platform/engine/Time.h"
#include "platform/io/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/CarInfo.h"

using namespace engine;
using namespace damage_test;

namespace {
class DamagePassTest : public DamageFixture {};
}  // namespace

// Two cars meeting head-on along z; A at the origin facing +z, B 4 m ahead facing -z.
TEST_F(DamagePassTest, PairDamageFollowsTheOtherCarsSpeedAboveTheThreshold) {
    struct Case { float relativeSpeed; bool damaged; };
    // The relative speed varies while both lastVelocity values stay fixed, which separates two
    // rules: the contact's relative speed decides whether there is damage, and lastVelocity
    // decides how much. The limit is exclusive, so 6.0 does nothing and 6.01 does full damage.
    for (Case k : {Case{5.0f, false}, Case{6.0f, false}, Case{6.01f, true}, Case{20.0f, true}}) {
        SCOPED_TRACE(k.relativeSpeed);
        TestCar a = MakeCar("A", {0, 0, 0});
        TestCar b = MakeCar("B", {0, 0, 4}, 180.0f);
        a.collision->lastVelocity = {0, 0, 10};   // 10 m/s: the other car takes 1 point
        b.collision->lastVelocity = {0, 0, -20};  // 20 m/s: the other car takes 4 points
        Vector3 point{0, 0, 2};
        // Each car reports the touch from its own side, so the second record has the normal and
        // the relative velocity reversed.
        a.collision->OnContactBegin(Contact(b.root, point, {0, 0, -1}, {0, 0, -k.relativeSpeed}));
        b.collision->OnContactBegin(Contact(a.root, point, {0, 0, 1}, {0, 0, k.relativeSpeed}));
        ASSERT_EQ(manager->collisions.size(), 1u);
        EXPECT_TRUE(manager->collisions[0].second.c) << "the second report makes a pair";
        effects.sounds.clear();
        effects.particles.clear();
        // No time passes between the cases, so without this reset the effects of the 6.01 case
        // would hold back those of the 20 case.
        manager->crashSoundCooldown = manager->crashParticleCooldown = 0.0f;
        manager->ProcessCollisions();
        EXPECT_TRUE(manager->collisions.empty());
        if (k.damaged) {
            EXPECT_EQ(a.health->curHealth, 26.0f) << "A takes B's speed: 20^2 * 0.01 = 4";
            EXPECT_EQ(b.health->curHealth, 29.0f) << "B takes A's speed: 10^2 * 0.01 = 1";
            // A's contact points serve for both cars: the point is in A's front box and in B's front box.
            ASSERT_EQ(a.front->hits.size(), 1u);
            // 4 * 8 = 32 for A's part and 1 * 8 = 8 for B's. The point at z = 2 lies in A's front
            // box, 1.3 to 2.3, and in B's, 1.7 to 2.7.
            EXPECT_FLOAT_EQ(a.front->hits[0], 32.0f);
            ASSERT_EQ(b.front->hits.size(), 1u);
            EXPECT_FLOAT_EQ(b.front->hits[0], 8.0f);
            EXPECT_TRUE(a.rear->hits.empty());
            EXPECT_EQ(effects.sounds.size(), 1u);
            EXPECT_EQ(effects.particles.size(), 1u);
        } else {
            EXPECT_EQ(a.health->curHealth, 30.0f);
            EXPECT_EQ(b.health->curHealth, 30.0f);
            EXPECT_TRUE(a.front->hits.empty());
            EXPECT_TRUE(effects.sounds.empty()) << "no sound at or below 6 m/s";
            EXPECT_TRUE(effects.particles.empty());
        }
        Object::DestroyImmediate(a.root);
        Object::DestroyImmediate(b.root);
    }
}

// Both cars face +z, so the player's front meets the victim's rear box, which spans z from 1.7 to
// 2.7 and holds the point at 2. Only the player's speed counts: 0.01 * 20^2 = 4.
TEST_F(DamagePassTest, RearEndOnAStandingCarScoresForThePlayer) {
    TestCar player = MakeCar("Player", {0, 0, 0}, 0.0f, true);
    TestCar victim = MakeCar("Victim", {0, 0, 4});
    player.collision->lastVelocity = {0, 0, 20};
    victim.collision->lastVelocity = {0, 0, 0};
    Vector3 point{0, 0, 2};
    player.collision->OnContactBegin(Contact(victim.root, point, {0, 0, -1}, {0, 0, -20}));
    victim.collision->OnContactBegin(Contact(player.root, point, {0, 0, 1}, {0, 0, 20}));
    manager->ProcessCollisions();
    EXPECT_EQ(player.health->curHealth, 30.0f) << "the standing car has no speed to deal";
    EXPECT_EQ(victim.health->curHealth, 26.0f);
    // The point lies in the victim's rear box.
    ASSERT_EQ(victim.rear->hits.size(), 1u);
    EXPECT_FLOAT_EQ(victim.rear->hits[0], 32.0f);
    ASSERT_EQ(match.dealt.size(), 1u);
    EXPECT_FLOAT_EQ(match.dealt[0], 4.0f * 1.2f) << "a standing car gives angle 0: the rear-end row, 1.2 for the victim";
    EXPECT_EQ(match.shakes, 1) << "only the player's camera shakes";
}

TEST_F(DamagePassTest, ScoreWeightRows) {
    struct Case { Vector3 v1, v2, p, q; float w1, w2; const char* row; };
    // The angle between the two velocities picks the group: opposite is head-on, a right angle is
    // a side hit, and the same direction is a rear-end. Within the last two groups the remaining
    // two vectors decide which car was run into, and that car gets the larger weight. In the last
    // row one velocity is zero and has no direction, so the rear-end weights apply although the
    // other car drives along -z.
    const Case cases[] = {
        {{0, 0, 10}, {0, 0, -10}, {0, 0, 4}, {0, 0, 4}, 0.75f, 0.75f, "head-on"},
        {{0, 0, 10}, {10, 0, 0}, {0, 0, 3}, {3, 0, 0.5f}, 0.1f, 1.5f, "cc1 into cc2's side"},
        {{0, 0, 10}, {10, 0, 0}, {0, 0, 3}, {3, 0, 2}, 1.5f, 0.1f, "side, otherwise"},
        {{0, 0, 10}, {0, 0, 5}, {0.5f, 0, 4}, {-0.5f, 0, -4}, 0.33f, 1.2f, "cc1 into cc2's rear"},
        {{0, 0, 10}, {0, 0, 5}, {0, 0, -4}, {0, 0, 4}, 1.2f, 0.33f, "same direction, otherwise"},
        {{0, 0, 0}, {0, 0, -10}, {0, 0, 4}, {0, 0, -4}, 0.33f, 1.2f, "a zero velocity counts as angle 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto [w1, w2] = CollisionManager::ScoreWeights(c.v1, c.v2, c.p, c.q);
        EXPECT_FLOAT_EQ(w1, c.w1);
        EXPECT_FLOAT_EQ(w2, c.w2);
    }
}

TEST_F(DamagePassTest, OneSidedHitsCountAheadOfTheCentreWithTheLayersMultiplier) {
    // Replaces the whole table, so layer 0 has no row and falls back to the default multiplier.
    manager->damageMultipliers = {{16, 1.0f}, {18, 0.0f}};
    struct Case { int layer; float z; float speed; float partDamage; float health; };
    const Case cases[] = {
        {0, 2.0f, 15.0f, 0.45f * 8, 30.0f},   // no row: 0.2; 2.25 * 0.2 = 0.45, truncated away from health
        {0, 2.0f, 40.0f, 3.2f * 8, 27.0f},    // 16 * 0.2 = 3.2 -> 3
        {16, 2.0f, 20.0f, 4.0f * 8, 26.0f},   // a wreck's layer row: 1
        {0, -2.0f, 40.0f, 0.0f, 30.0f},       // behind the centre: nothing
        {18, 2.0f, 40.0f, 0.0f, 30.0f},       // a row of 0 deals nothing
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "layer " << k.layer << " z " << k.z << " speed " << k.speed);
        TestCar car = MakeCar("Car", {0, 0, 0});
        GameObject* wall = MakeWall("Wall", k.layer);
        car.collision->lastVelocity = {0, 0, k.speed};
        // The car stands unrotated at the origin, so the contact's world z is also its position
        // along the car: 2 lies in the front box and -2 in the rear box.
        car.collision->OnContactBegin(Contact(wall, {0, 0, k.z}, {0, 0, -1}, {0, 0, -k.speed}));
        manager->ProcessCollisions();
        RecordingPart* hit = k.z > 0 ? car.front : car.rear;
        if (k.partDamage > 0.0f) {
            ASSERT_EQ(hit->hits.size(), 1u);
            // The multiplier 0.2 has no exact float value, so the part's damage is compared with a
            // tolerance; health can be compared exactly because it drops by whole points.
            EXPECT_NEAR(hit->hits[0], k.partDamage, 1e-4f);
        } else {
            EXPECT_TRUE(car.front->hits.empty() && car.rear->hits.empty());
        }
        EXPECT_EQ(car.health->curHealth, k.health);
        Object::DestroyImmediate(car.root);
        Object::DestroyImmediate(wall);
    }
    TestCar car = MakeCar("Car", {0, 0, 0});
    GameObject* wall = MakeWall("Gone", 0);
    car.collision->lastVelocity = {0, 0, 20};
    car.collision->OnContactBegin(Contact(wall, {0, 0, 2}, {0, 0, -1}, {0, 0, -20}));
    // The wall disappears between the report and the pass. At 20 m/s the damage is 4, so
    // multiplier 1 leaves 26, whereas the default 0.2 would give 0.8 and leave health at 30.
    Object::DestroyImmediate(wall);
    manager->ProcessCollisions();
    EXPECT_EQ(car.health->curHealth, 26.0f) << "a hit object that is gone counts with multiplier 1";
}

TEST_F(DamagePassTest, TheQueueRunsInInsertionOrderOncePerPhysicsStep) {
    std::vector<std::string> order;
    // This pointer is static and shared by all recording parts. It must go back to null before the
    // test ends, or parts hit later would write into a vector that no longer exists.
    RecordingPart::order = &order;
    GameObject* wall = MakeWall("Wall", 0);
    // With multiplier 1 a hit at 10 m/s costs exactly 1 point; at 0.2 it would be cut to 0 and the
    // health checks below could not tell one hit from none.
    manager->defaultMultiplier = 1.0f;
    TestCar c = MakeCar("C", {20, 0, 0}), a = MakeCar("A", {0, 0, 0}), b = MakeCar("B", {10, 0, 0});
    for (TestCar* car : {&c, &a, &b}) {
        car->collision->lastVelocity = {0, 0, 10};
        Vector3 front = car->root->transform()->TransformPoint({0, 0, 2});
        car->collision->OnContactBegin(Contact(wall, front, {0, 0, -1}, {0, 0, -10}));
    }
    // A second report of the same car with the same root keeps the first points.
    a.collision->OnContactBegin(Contact(wall, a.root->transform()->TransformPoint({0, 0, -2}), {0, 0, 1}, {0, 0, -10}));
    // All three cars touch the same wall and still get an entry each, while A's second report adds
    // none.
    ASSERT_EQ(manager->collisions.size(), 3u);
    StepFrames(2);  // two frames of 1/60 s hold one physics step
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_TRUE(a.rear->hits.empty()) << "the second report's point was not used";
    EXPECT_EQ(a.health->curHealth, 29.0f);
    // These frames hold further physics steps, which must find the queue already empty.
    StepFrames(3);
    EXPECT_EQ(a.health->curHealth, 29.0f) << "each contact is damage once";
    RecordingPart::order = nullptr;
}

TEST_F(DamagePassTest, ReceiversDestroyedBeforeThePassAreSkipped) {
    TestCar a = MakeCar("A", {0, 0, 0});
    TestCar b = MakeCar("B", {0, 0, 4}, 180.0f);
    TestCar c = MakeCar("C", {10, 0, 0});
    GameObject* wall = MakeWall("Wall", 0);
    a.collision->lastVelocity = {0, 0, 20};
    b.collision->lastVelocity = {0, 0, -20};
    c.collision->lastVelocity = {0, 0, 20};
    a.collision->OnContactBegin(Contact(b.root, {0, 0, 2}, {0, 0, -1}, {0, 0, -40}));
    b.collision->OnContactBegin(Contact(a.root, {0, 0, 2}, {0, 0, 1}, {0, 0, 40}));
    c.collision->OnContactBegin(Contact(wall, {10, 0, 2}, {0, 0, -1}, {0, 0, -20}));
    // No frame runs between Destroy and the pass, so both entries are still queued and the pass
    // itself has to notice that their cars are gone.
    Object::Destroy(b.root);  // one car of the pair is gone
    Object::Destroy(c.root);  // the receiver of a one-sided entry is gone
    manager->ProcessCollisions();
    // The surviving car would have lost 4 points to B's 20 m/s, so 30 shows that the whole pair
    // was dropped and not just B's half.
    EXPECT_EQ(a.health->curHealth, 30.0f) << "a pair with a destroyed car is skipped";
    EXPECT_TRUE(a.front->hits.empty());
    // Skipped entries leave the queue as well, so they do not come up again in a later pass.
    EXPECT_TRUE(manager->collisions.empty());
}

TEST_F(DamagePassTest, AWreckQueuesNothingAndALiveCarHittingItTakesTheWrecksLayerMultiplier) {
    manager->damageMultipliers = {{16, 0.5f}};
    TestCar live = MakeCar("Live", {0, 0, 0});
    TestCar wreck = MakeCar("Wreck", {0, 0, 4}, 180.0f);
    // The car must be dead before the contacts are reported, because its own report is then
    // ignored and the live car's entry stays one-sided.
    wreck.health->Die();
    // Contact copies the layer when the record is built, so the layer has to be set before that.
    wreck.root->SetLayer(16);
    live.collision->lastVelocity = {0, 0, 20};
    live.collision->OnContactBegin(Contact(wreck.root, {0, 0, 2}, {0, 0, -1}, {0, 0, -20}));
    wreck.collision->OnContactBegin(Contact(live.root, {0, 0, 2}, {0, 0, 1}, {0, 0, 20}));
    ASSERT_EQ(manager->collisions.size(), 1u);
    EXPECT_FALSE(manager->collisions[0].second.c);
    manager->ProcessCollisions();
    EXPECT_EQ(live.health->curHealth, 28.0f) << "4 * 0.5";
}

TEST_F(DamagePassTest, InvincibleCarsTakeNoWreckAndACarAtZeroIsWreckedOnce) {
    TestCar inv = MakeCar("Invincible", {0, 0, 0});
    inv.health->invincible = true;
    // Eight hits of 6 add up to 48, more than the 30 a car starts with, so this also shows that
    // health stops at 0.
    for (int i = 0; i < 8; ++i) inv.health->ChangeHealth(-6.0f, true);
    EXPECT_EQ(inv.health->curHealth, 0.0f);
    EXPECT_TRUE(inv.health->alive) << "health may reach 0 on an invincible car without a wreck";

    TestCar car = MakeCar("Car", {5, 0, 0});
    GameObject* piece = GameObject::Create("Bar", car.root->transform());
    // Pieces in this list are the ones thrown off when the car is wrecked.
    car.health->disconnectOnDeath.emplace_back(piece);
    // Strength 1: at most 6 per hit, so four full hits leave 6 and the fifth wrecks.
    for (int i = 0; i < 4; ++i) car.health->ChangeHealth(-100.0f, true);
    EXPECT_EQ(car.health->curHealth, 6.0f);
    EXPECT_TRUE(car.health->alive);
    car.health->ChangeHealth(-100.0f, true);
    EXPECT_FALSE(car.health->alive);
    EXPECT_EQ(piece->transform()->parent(), nullptr) << "thrown off the car";
    EXPECT_EQ(piece->layer(), 18);
    EXPECT_NE(piece->GetComponent<Rigidbody>(), nullptr);
    car.health->ChangeHealth(-100.0f, true);
    car.health->Die();
    // The piece was created without a collider, so exactly one box means it was thrown off once,
    // although damage and Die both came again after the wreck.
    EXPECT_EQ(piece->GetComponents<BoxCollider>().size(), 1u) << "a second Die does nothing";
}

TEST_F(DamagePassTest, HealthCapTruncationAndGlassBands) {
    TestCar car = MakeCar("Car", {0, 0, 0});
    struct Case { float h; float after; };
    // The cases share one car, so each starts from the result of the one before. -0.99 is cut to 0
    // and leaves 30; -2.9 is cut to -2 and leaves 28; -100 is capped at 6 and leaves 22. A gain is
    // not cut, so 3.5 gives 25.5.
    for (Case k : {Case{-0.99f, 30.0f}, Case{-2.9f, 28.0f}, Case{-100.0f, 22.0f}, Case{3.5f, 25.5f}}) {
        SCOPED_TRACE(k.h);
        float before = car.health->curHealth;
        std::size_t events = replay.health.size();
        car.health->ChangeHealth(k.h, true);
        EXPECT_FLOAT_EQ(car.health->curHealth, k.after) << "from " << before;
        EXPECT_EQ(replay.health.size(), events + 1) << "every change records a replay event, even one of 0";
    }
    // The bands, evaluated in single precision.
    for (int h = 0; h <= 30; ++h) {
        int want = h >= 26 ? 0 : h >= 16 ? 1 : h >= 5 ? 2 : 3;
        EXPECT_EQ(CarHealth::GlassStage(static_cast<float>(h)), want) << "health " << h;
    }
    // Values from another player: never outside the four pictures, never NaN.
    EXPECT_EQ(CarHealth::GlassStage(-50.0f), 3);
    EXPECT_EQ(CarHealth::GlassStage(100.0f), 0);
    // Capturing starts here, so only the two bad values that follow are counted. Each must be
    // refused with a log line, leaving health at the 25.5 reached above.
    LogCapture log;
    car.health->MP_SetHealth(std::nanf(""));
    car.health->ChangeHealth(std::numeric_limits<float>::infinity(), true);
    EXPECT_FLOAT_EQ(car.health->curHealth, 25.5f);
    EXPECT_GE(log.Lines().size(), 2u);
}

TEST_F(DamagePassTest, CooldownsHoldBackSoundsAndParticlesAndFreezeWhilePaused) {
    TestCar car = MakeCar("Car", {0, 0, 0});
    GameObject* wall = MakeWall("Wall", 0);
    // Queues a contact and runs the pass at once, so no time passes between two calls. The
    // relative speed of 10 is above the limit of 6, so only the cooldowns can hold the effects
    // back.
    auto hit = [&] {
        car.collision->OnContactBegin(Contact(wall, {0, 0, 2}, {0, 0, -1}, {0, 0, -10}));
        manager->ProcessCollisions();
    };
    hit();
    hit();
    EXPECT_EQ(effects.sounds.size(), 1u);
    EXPECT_EQ(effects.particles.size(), 1u);
    EXPECT_EQ(replay.collisions, 1) << "the replay event comes with the particles";
    Time::SetTimeScale(0.0f);
    // Half a second of frames would outlast the cooldowns, as the 10 frames further down show, but
    // at time scale 0 they must not count.
    StepFrames(30);
    hit();
    EXPECT_EQ(effects.sounds.size(), 1u) << "cooldowns do not run down while paused";
    Time::SetTimeScale(1.0f);
    StepFrames(10);
    hit();
    EXPECT_EQ(effects.sounds.size(), 2u);
    EXPECT_EQ(effects.particles.size(), 2u);
}

// The per-hit cap comes from the car's strength in its assembly record; a strength that is not finite or not
// above 0 counts as 1 and is reported.
TEST_F(DamagePassTest, ThePerHitCapFollowsTheCarsStrength) {
    struct Case { float strength; float after; bool reported; };
    // At strength 2 the cap is 6 / 2 = 3, which leaves 27; at 0.8 it is 7.5, cut to 7, which
    // leaves 23. Zero, negative and NaN strengths count as 1, so the cap is 6 and 24 is left.
    for (Case k : {Case{1.0f, 24.0f, false}, Case{2.0f, 27.0f, false}, Case{0.8f, 23.0f, false},
                   Case{0.0f, 24.0f, true}, Case{-3.0f, 24.0f, true}, Case{std::nanf(""), 24.0f, true}}) {
        SCOPED_TRACE(k.strength);
        TestCar car = MakeCar("Car", {0, 0, 0});
        // The strength has to be set before the first frame, which is when it is checked and a bad
        // value reported.
        car.root->AddComponent<CarInfo>()->carStrength = k.strength;
        LogCapture log;
        Loop::Step(0.02f);  // the first frame checks the strength
        EXPECT_EQ(log.Contains("strength"), k.reported);
        car.health->ChangeHealth(-100.0f, true);
        EXPECT_FLOAT_EQ(car.health->curHealth, k.after) << "6 / strength, truncated";
        Object::DestroyImmediate(car.root);
    }
}
