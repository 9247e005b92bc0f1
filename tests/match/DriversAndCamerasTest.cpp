// The local driver's input sources through the scripted input back-end (keyboard, pad, on-screen buttons, the
// on-screen wheel), and the player's cameras.
#include <algorithm>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "MatchFixture.h"
#include "core/Save.h"
#include "core/Tracks.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/GameManagerBase.h"
#include "match/GarageCamera.h"
#include "match/MobileControls.h"
#include "match/PlayerBase.h"
#include "match/PlayerCamera.h"
#include "match/PlayerCameraManager.h"
#include "match/SteeringWheel.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

namespace {

// Each test drives a real match scene: scripted keys, pad axes and touches go in at one end, and
// the inputs that arrive at the car's controller are read at the other.
class DriversTest : public matchtest::MatchFixture {
protected:
    // Free drive: the player's car with its local driver, drivable at once.
    PlayerLocal* Drive() {
        UtilityData::sceneMode = UtilityData::SceneMode::FreeDrive;
        Utility::LoadLevel(Tracks::I()->mapsFreedrive[0].sceneName, UtilityData::MatchType::Default, false);
        // The level needs some frames before its manager and the player's car exist. The result of
        // the wait is not used, so both are checked again below and null is returned if either is
        // absent; callers must test for it.
        StepUntil([] { return GameManagerBase::Instance() && GameManagerBase::Instance()->playerCarTransform(); });
        GameManagerBase* gm = GameManagerBase::Instance();
        if (!gm || !gm->playerCarTransform()) return nullptr;
        return gm->playerCarTransform()->gameObject()->GetComponent<PlayerLocal>();
    }
    void SetUp() override {
        MatchFixture::SetUp();
        script_ = std::make_unique<ScriptedInput>();  // after the engine started: input belongs to the run
    }
    void TearDown() override {
        // Released before the fixture ends the run, the reverse of the order in SetUp.
        script_.reset();
        MatchFixture::TearDown();
    }
    std::unique_ptr<ScriptedInput> script_;
};

TEST_F(DriversTest, KeyboardAndPadReachTheControllerWithTheirFilters) {
    PlayerLocal* p = Drive();
    ASSERT_NE(p, nullptr);
    Kyvo_CarControllerV3* c = p->car.get();
    ASSERT_NE(c, nullptr);

    script_->PressKey(KeyCode::W);
    // Half a second at 60 frames a second, time for the key to reach its full value. W and S are
    // the two ends of one axis: +1 becomes gas 1 and brake 0, and -1 becomes gas 0 and brake 1.
    StepFrames(30);
    EXPECT_FLOAT_EQ(c->gasInput, 1.0f);
    EXPECT_FLOAT_EQ(c->brakeInput, 0.0f);
    script_->ReleaseKey(KeyCode::W);
    script_->PressKey(KeyCode::S);
    StepFrames(30);
    EXPECT_FLOAT_EQ(c->gasInput, 0.0f) << "a negative Vertical is no gas";
    EXPECT_FLOAT_EQ(c->brakeInput, 1.0f);
    script_->ReleaseKey(KeyCode::S);
    script_->PressKey(KeyCode::A);
    StepFrames(30);
    EXPECT_FLOAT_EQ(c->steerInput, -1.0f);
    script_->ReleaseKey(KeyCode::A);
    script_->PressKey(KeyCode::Space);
    StepFrames(2);
    EXPECT_FLOAT_EQ(c->handbrakeInput, 1.0f);
    script_->ReleaseKey(KeyCode::Space);

    // Without nitro the boost never reaches the car; with it, boosting means full throttle.
    script_->PressKey(KeyCode::LeftShift);
    StepFrames(2);
    EXPECT_FALSE(p->hasNitro);
    EXPECT_FLOAT_EQ(c->boostInput, 1.0f);
    p->hasNitro = true;
    StepFrames(2);
    EXPECT_FLOAT_EQ(c->boostInput, 2.5f);
    EXPECT_FLOAT_EQ(c->gasInput, 1.0f);
    script_->ReleaseKey(KeyCode::LeftShift);
    // Lets the boost's full throttle fade, so that the gas read next comes from the trigger.
    StepFrames(30);

    // The pad's triggers.
    script_->ConnectPad(0);
    script_->SetPadAxis(0, GamepadAxis::RightTrigger, 0.6f);
    StepFrames(3);
    EXPECT_NEAR(c->gasInput, 0.6f, 0.05f);
    // The right trigger is let go first, so that the gas must fall to zero while the left one
    // brakes.
    script_->SetPadAxis(0, GamepadAxis::RightTrigger, 0.0f);
    script_->SetPadAxis(0, GamepadAxis::LeftTrigger, 1.0f);
    StepFrames(3);
    EXPECT_FLOAT_EQ(c->gasInput, 0.0f);
    EXPECT_NEAR(c->brakeInput, 1.0f, 0.05f);
}

TEST_F(DriversTest, OnScreenButtonsWinOverTheKeyboardAndTheBrakeButtonReversesGas) {
    PlayerLocal* p = Drive();
    ASSERT_NE(p, nullptr);
    MobileControls* m = MobileControls::I();
    ASSERT_NE(m, nullptr);
    // A touch-steer set with four buttons in the screen's corners.
    auto button = [](const char* name, Rect r) {
        auto* b = GameObject::Create(name)->AddComponent<TouchButton>();
        b->screenRect = r;
        return b;
    };
    MobileControls::ControlElements& set = m->steeringControls[0];
    set.accel = button("Accel", Rect(1100, 0, 180, 180));
    set.brake = button("Brake", Rect(900, 0, 180, 180));
    set.left = button("Left", Rect(0, 0, 150, 180));
    set.right = button("Right", Rect(160, 0, 150, 180));
    // Setting 0 goes with the set at index 0 filled in above. Both must be in place before
    // ReloadControls takes up the controls.
    Save::Write("Steering", 0);
    m->ReloadControls();
    Kyvo_CarControllerV3* c = p->car.get();

    // In the keyboard test this key alone gives no gas and full brake, so full gas here can only
    // come from the button.
    script_->PressKey(KeyCode::S);  // Vertical negative
    script_->BeginTouch(5, Vector2(1190, 90));
    StepFrames(20);
    EXPECT_FLOAT_EQ(c->gasInput, 1.0f) << "a held accelerate button wins over a negative Vertical";
    script_->EndTouch(5, Vector2(1190, 90));
    script_->ReleaseKey(KeyCode::S);
    // Clears the key and the first button, so that the brake button is judged on its own.
    StepFrames(30);
    script_->BeginTouch(6, Vector2(990, 90));
    StepFrames(5);
    // The player holds gas and brake as one signed value, and the controller receives its negative
    // half as brake: -1 here arrives there as brakeInput 1.
    EXPECT_FLOAT_EQ(p->inputGas, -1.0f) << "the brake button's power input";
    EXPECT_FLOAT_EQ(c->brakeInput, 1.0f);
    script_->EndTouch(6, Vector2(990, 90));
    script_->BeginTouch(7, Vector2(75, 90));
    // A full second, as the steering value climbs gradually, unlike the brake, which is there
    // after 5 frames.
    StepFrames(60);
    EXPECT_NEAR(c->steerInput, -1.0f, 1e-3f) << "the left button's value ramps up to full";
    script_->EndTouch(7, Vector2(75, 90));
}

class SteeringWheelTest : public matchtest::MatchFixture {};

TEST_F(SteeringWheelTest, ATouchTurnsTheWheelNotNearItsCentreAndReleasedItReturnsIn2Point5Seconds) {
    // Created after the fixture has started the engine and destroyed at the end of the test body,
    // before the fixture shuts it down.
    ScriptedInput input;
    auto* w = GameObject::Create("Wheel")->AddComponent<SteeringWheel>();
    w->screenRect = Rect(100, 100, 300, 300);  // centre (250, 250) from the bottom
    StepFrames(2);
    // Within 20 px of the centre nothing turns.
    input.BeginTouch(3, Vector2(260, 255));
    StepFrames(2);
    input.MoveTouch(3, Vector2(245, 262));
    StepFrames(2);
    EXPECT_FLOAT_EQ(w->wheelAngle, 0.0f);
    input.EndTouch(3, Vector2(245, 262));
    StepFrames(2);
    // A quarter turn clockwise from the top to the right side.
    input.BeginTouch(4, Vector2(250, 380));
    StepFrames(2);
    // Ten moves of 0.157 radians, about 9 degrees each, on a circle of radius 130 px: from (250,
    // 380) at the top to (380, 250) on the right, 1.57 radians in all.
    for (int k = 1; k <= 10; ++k) {
        const float a = 0.157f * static_cast<float>(k);
        input.MoveTouch(4, Vector2(250 + 130 * std::sin(a), 250 + 130 * std::cos(a)));
        StepFrames(1);
    }
    // Clockwise counts as negative in wheelAngle but as positive in steerInput, which is the angle
    // divided by the full lock of 500 degrees: 90 / 500 = 0.18.
    EXPECT_NEAR(w->wheelAngle, -90.0f, 2.0f);
    EXPECT_NEAR(w->steerInput, 90.0f / 500.0f, 0.01f);
    input.EndTouch(4, Vector2(380, 250));
    StepFrames(1);
    // Released at full lock it comes back at 200 degrees a second: 2.5 s.
    w->wheelAngle = 500.0f;
    // At 60 frames a second 2.35 s take off 470 of the 500 degrees and leave 30. The 10 frames
    // after that are worth 33 degrees, so the wheel must stop at zero and not run past it.
    StepFrames(141);  // 2.35 s
    EXPECT_GT(w->wheelAngle, 0.0f);
    StepFrames(10);
    EXPECT_FLOAT_EQ(w->wheelAngle, 0.0f);
    EXPECT_FLOAT_EQ(w->steerInput, 0.0f);
}

class CameraTest : public matchtest::MatchFixture {};

TEST_F(CameraTest, AHardHitShakesAtFullForceForAQuarterSecondAndTheOffsetSettlesBack) {
    auto* rig = GameObject::Create("Rig")->AddComponent<PlayerCameraHood>();
    rig->Screenshake(80.0f);
    EXPECT_FLOAT_EQ(rig->shakeForce, 7.0f);
    EXPECT_FLOAT_EQ(rig->shakeTimer, 0.25f);
    // A weaker hit replaces the stronger shake still running: the force drops from 7 to 3.5. The
    // hit after it brings back full force for the frames that follow.
    rig->Screenshake(25.0f);
    EXPECT_FLOAT_EQ(rig->shakeForce, 3.5f);
    rig->Screenshake(80.0f);
    float largest = 0.0f;
    for (int f = 0; f < 15; ++f) {  // the quarter second
        StepFrames(1);
        // Called by hand once a frame, since this rig stands alone in the scene without a player's
        // camera set-up around it.
        rig->ApplyScreenshake();
        largest = std::max(largest, rig->curOffset.magnitude());
    }
    EXPECT_GT(largest, 0.0f) << "it shook";
    // The limit comes to 0.1875, which is also the farthest the offset has to travel back.
    EXPECT_LE(largest, 0.5f * 0.25f * 1.5f);
    // Six frames are 0.1 s, in which 10 m/s covers up to 1 m, well over the 0.1875 at most to go.
    // The offset has to land exactly on zero, not just near it.
    for (int f = 0; f < 6; ++f) {
        StepFrames(1);
        rig->ApplyScreenshake();
    }
    EXPECT_EQ(rig->offsetGoal, Vector3::zero());
    EXPECT_EQ(rig->curOffset, Vector3::zero()) << "back at 10 m/s";
}

// The computer drives the player's car round a circuit and on every arena; the player's chase camera follows it
// by itself (as the player's own driver sets it up), stays close behind and keeps the car in sight: no wall and
// no ground between the car and the eye (the arenas' rising ground included).
TEST_F(CameraTest, TheChaseCameraFollowsTheComputerDrivenCarOnACircuitAndEveryArenaWithTheCarInSight) {
    matchtest::RecordingHud hud;
    MatchHud::Install(&hud);
    GameManagerBase::aiDrivesPlayer = true;
    // A failed ASSERT leaves the function at once, so the static flag is put back by a destructor
    // and does not carry over into later tests.
    struct Restore {
        ~Restore() { GameManagerBase::aiDrivesPlayer = false; }
    } restore;
    GameManagerBase::fixedSeed = 3;
    // The seconds are the longest a case runs. The least travel is low for that time, about 6.7
    // m/s on the circuit and 2 m/s in an arena, but a car wrecked early still has to reach it.
    struct Case {
        UtilityData::SceneMode mode;
        int track;
        int seconds;
        float minTravel;
    };
    std::vector<Case> cases{{UtilityData::SceneMode::Racing, 0, 60, 400.0f}};
    for (int i = 0; i < Tracks::I()->TrackCount(Tracks::ModeDemolition); ++i)
        cases.push_back({UtilityData::SceneMode::Demolition, i, 30, 60.0f});
    // Empty for the first case, so the wait below passes at once on that condition. Afterwards it
    // refers to the last manager and becomes empty when that one is destroyed.
    Ref<GameManagerBase> previous;
    for (const Case& c : cases) {
        const bool race = c.mode == UtilityData::SceneMode::Racing;
        const std::string what = (race ? "circuit " : "arena ") + std::to_string(c.track);
        UtilityData::sceneMode = c.mode;
        UtilityData::raceTrack = UtilityData::demoTrack = c.track;
        UtilityData::difficultyDemo = 2;
        UtilityData::laps = 1;
        Utility::LoadLevel(Tracks::I()->GetTrack(race ? Tracks::ModeRace : Tracks::ModeDemolition, c.track)->sceneName,
                           UtilityData::MatchType::Default, false);
        // The last match's manager lasts until the new scene replaces it.
        ASSERT_TRUE(StepUntil([&] {
            return !previous && GameManagerBase::Instance() && GameManagerBase::Instance()->playerCarTransform();
        })) << what;
        GameManagerBase* gm = GameManagerBase::Instance();
        previous = gm;
        Transform* car = gm->playerCarTransform();
        // The measuring starts only when play does, so frames before the start do not dilute the
        // shares.
        ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == GameManagerBase::State::Playing; }, 10.0)) << what;
        PlayerCameraManager* cams = PlayerCameraManager::I();
        ASSERT_NE(cams, nullptr) << what;
        EXPECT_TRUE(cams->setup) << what;
        EXPECT_EQ(cams->carTransform.get(), car) << what;
        Camera* cam = cams->ActiveCam();
        ASSERT_NE(cam, nullptr) << what;
        int frames = 0, blocked = 0, far = 0;
        float travelled = 0.0f;
        Vector3 last = car->position();
        for (int f = 0; f < c.seconds * 60; ++f) {
            StepFrames(1);
            // Looked up anew on each frame, because a wreck can take the controller away while the
            // loop runs.
            const auto* ctl = car->gameObject()->GetComponent<Kyvo_CarControllerV3>();
            if (!ctl || ctl->destroyed || GameManagerBase::state != GameManagerBase::State::Playing)
                break;  // wrecked or over: the game-over orbit takes over
            // The ray starts 1.2 m above the car's position, so that the ground the car stands on
            // does not count as hiding it.
            const Vector3 mount = car->position() + Vector3::up() * 1.2f;
            const Vector3 eye = cam->transform()->position();
            const Vector3 d = eye - mount;
            if (d.magnitude() > 12.0f) ++far;  // a reset of the car moves it away from its camera for a moment
            RaycastHit hit;
            // The ray is as long as the distance to the eye, so a wall behind the camera does not
            // count. Only layer 0 is tested, and trigger volumes are left out.
            if (Physics::Raycast(mount, d, hit, d.magnitude(), 1 << 0, QueryTriggerInteraction::Ignore)) ++blocked;
            ++frames;
            // Adds up the path frame by frame, so laps of a closed circuit count in full even if
            // the car ends where it began.
            travelled += Vector3::Distance(car->position(), last);
            last = car->position();
        }
        // Also guards the divisions below, since the loop may stop before its first frame is
        // counted.
        ASSERT_GT(frames, 0) << what;
        EXPECT_GT(travelled, c.minTravel) << what << ": the car drove about";
        EXPECT_LT(static_cast<double>(far) / frames, 0.10) << what << ": the camera stays close behind";
        // In a full arena run of 1800 frames the car may be hidden for fewer than 54 of them and
        // the camera may be too far away for fewer than 180.
        EXPECT_LT(static_cast<double>(blocked) / frames, 0.03) << what << ": the car is hidden behind a wall or the ground";
    }
    GameManagerBase::fixedSeed.reset();
}

}  // namespace

namespace {

// A garage camera and its controls on one object, aimed at an empty object in place of a car. The
// engine owns these objects, so the fixture keeps plain pointers and deletes nothing.
class GarageCameraTest : public matchtest::MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        script_ = std::make_unique<ScriptedInput>();
        auto* target = GameObject::Create("Car");
        auto* go = GameObject::Create("GarageCamera");
        cam_ = go->AddComponent<GarageCamera>();
        cam_->target = target->transform();
        controls_ = go->AddComponent<GarageCameraControls>();
        controls_->inputRect = Rect(0, 0, 800, 600);
        controls_->swipeSensitivity = Vector2(1.0f, 0.1f);
        controls_->minSwipeDistX = controls_->minSwipeDistY = 3.0f;
        controls_->resetTime = 2.0f;
        // The angle, distance and height that the camera must take up for this target, and then a
        // look-at offset. The offset is not zero so that a test can tell it is left out.
        controls_->camTargetVals[static_cast<int>(GarageCameraControls::CameraTarget::Wheels)] = {
            GarageCameraControls::CameraTarget::Wheels, 90.0f, 4.0f, 1.0f, Vector3(0, 0, 1)};
        // Lets both components start with these settings before a test reads the camera.
        StepFrames(2);
    }
    void TearDown() override {
        script_.reset();
        MatchFixture::TearDown();
    }
    std::unique_ptr<ScriptedInput> script_;
    GarageCamera* cam_ = nullptr;
    GarageCameraControls* controls_ = nullptr;
};

TEST_F(GarageCameraTest, SwipesOrbitOutsideTheDeadZoneAndOnlyInsideTheRectangle) {
    const float start = cam_->camOffset;
    // 2 px a frame: inside the dead zone.
    script_->BeginTouch(4, Vector2(100, 100));
    for (int f = 1; f <= 10; ++f) {
        // The dead zone of 3 px applies to each frame's movement and not to the whole swipe: the
        // finger travels 20 px in these ten frames and still nothing turns.
        script_->MoveTouch(4, Vector2(100.0f + 2.0f * f, 100));
        StepFrames(1);
    }
    EXPECT_FLOAT_EQ(cam_->camOffset, start);
    // 20 px a frame orbits (x frame time x sensitivity).
    for (int f = 1; f <= 10; ++f) {
        // Each frame adds 20 x 1/60 x 1.0, about 0.33, so ten frames give about 3.3, above the 2
        // asked for below.
        script_->MoveTouch(4, Vector2(120.0f + 20.0f * f, 100));
        StepFrames(1);
    }
    EXPECT_GT(cam_->camOffset, start + 2.0f);
    EXPECT_TRUE(cam_->playerControlledRotation);
    script_->EndTouch(4, Vector2(320, 100));
    StepFrames(1);
    // Outside the rectangle nothing moves.
    const float now = cam_->camOffset;
    // The rectangle ends at x = 800. The moves of 30 px a frame are far beyond the dead zone, so
    // only the starting place can keep the camera still.
    script_->BeginTouch(5, Vector2(900, 100));
    for (int f = 1; f <= 5; ++f) {
        script_->MoveTouch(5, Vector2(900.0f + 30.0f * f, 100));
        StepFrames(1);
    }
    EXPECT_FLOAT_EQ(cam_->camOffset, now);
    script_->EndTouch(5, Vector2(1050, 100));
}

TEST_F(GarageCameraTest, ANewTargetGlidesAtOnceEvenRightAfterATouchAndTheWheelZooms) {
    script_->BeginTouch(4, Vector2(100, 100));
    StepFrames(2);
    script_->MoveTouch(4, Vector2(160, 100));
    StepFrames(1);
    script_->EndTouch(4, Vector2(160, 100));
    StepFrames(1);
    // The touch ended one frame ago and resetTime is 2 s. The 120 frames below are also 2 s, so a
    // glide that waited for that time would hardly have begun when the values are checked.
    controls_->SetCameraTarget(GarageCameraControls::CameraTarget::Wheels);
    StepFrames(120);
    EXPECT_NEAR(cam_->distance, 4.0f, 0.01f);
    EXPECT_NEAR(cam_->height, 1.0f, 0.01f);
    EXPECT_NEAR(cam_->camOffset, 90.0f, 1.0f);
    EXPECT_NEAR(cam_->posOffset.z, 0.0f, 1e-4f) << "the scene's table entry is used without its look-at offset";
    // The mouse wheel away from the user moves in.
    controls_->minMaxDistance = Vector2(2.0f, 14.0f);
    controls_->resetTime = 100.0f;
    // The middle of the input rectangle. One frame passes before the distance is read, so that
    // moving the pointer is not mistaken for zooming.
    script_->MoveMouse(Vector2(400, 300));
    StepFrames(1);
    const float before = cam_->distance;
    script_->Scroll(Vector2(0, 3));
    StepFrames(2);
    EXPECT_LT(cam_->distance, before);
}

}  // namespace
