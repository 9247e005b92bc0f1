// Pictures of the generated tracks, rendered off-screen into the build folder (track_views/*.png) for a look by
// eye: each track from high above and from its first start position. The checks only make sure the pictures
// show the place (ground below the horizon, not just the sky colour). Skipped without off-screen OpenGL.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MatchFixture.h"
#include "core/GameSettings.h"
#include "core/Tracks.h"
#include "core/UtilityData.h"
#include "core/Utility.h"
#include "match/GameManagerBase.h"
#include "match/PlayerCameraManager.h"
#include "match/Track.h"
#include "match/TrackLoader.h"
#include "platform/engine/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderTestSupport.h"  // tests/platform/render
#include "platform/render/Screen.h"

using namespace engine;

namespace {

class TrackPicturesTest : public matchtest::MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        // One GL context for the whole binary, kept until exit like the render tests' (the driver stays loaded).
        if (!rendertest::SharedGpu().device) GTEST_SKIP() << "no off-screen OpenGL: " << rendertest::SharedGpu().error;
        Screen::SetResolution(960, 540, false);
        std::filesystem::create_directories(out_);
    }
    // Renders one frame from the pose and returns the share of pixels that differ from the clear colour.
    double Shoot(const std::string& file, const Vector3& at, const Vector3& lookAt) {
        camera_->transform()->SetPosition(at);
        camera_->transform()->LookAt(lookAt);
        StepFrames(1);
        GraphicsDevice* d = GraphicsDevice::active();
        d->RenderFrame();
        RenderTarget screen = d->screen();
        Image img = d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 4);
        img.SavePng((out_ / file).string());
        const Color32 clear = camera_->backgroundColor;
        long differ = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* p = img.At(x, y);
                if (std::abs(p[0] - clear.r) + std::abs(p[1] - clear.g) + std::abs(p[2] - clear.b) > 12) ++differ;
            }
        return static_cast<double>(differ) / (static_cast<double>(img.width) * img.height);
    }
    void MakeCameraAndSun() {
        auto* cam = GameObject::Create("Camera");
        camera_ = cam->AddComponent<Camera>();
        camera_->backgroundColor = Color(0.55f, 0.66f, 0.8f, 1);
        camera_->farClipPlane = 2000;
        auto* sun = GameObject::Create("Sun");
        sun->transform()->SetEulerAngles(Vector3(50, 30, 0));
        auto* light = sun->AddComponent<Light>();
        light->shadows = LightShadows::Soft;
    }
    Camera* camera_ = nullptr;
    std::filesystem::path out_ = std::filesystem::path(WRK_BUILD_DIR) / "track_views";
};

TEST_F(TrackPicturesTest, EveryTrackFromAboveAndFromTheStart) {
    MakeCameraAndSun();
    for (auto mode : {UtilityData::SceneMode::Demolition, UtilityData::SceneMode::Racing}) {
        const bool race = mode == UtilityData::SceneMode::Racing;
        const int count = Tracks::I()->TrackCount(race ? Tracks::ModeRace : Tracks::ModeDemolition);
        for (int i = 0; i < count; ++i) {
            UtilityData::sceneMode = mode;
            auto* go = GameObject::Create("TrackLoader");
            Track* track = go->AddComponent<TrackLoader>()->LoadTrack(i);
            ASSERT_NE(track, nullptr);
            const std::string name = std::string(race ? "race" : "demo") + std::to_string(i);
            Transform* start = track->spawnpointContainer->sp[0].get();
            const Vector3 s = start->position();
            const double above = Shoot(name + "_above.png", race ? Vector3(0, 320, -180) : Vector3(0, 70, -60),
                                       race ? Vector3(0, 0, 90) : Vector3(0, 0, 0));
            const double view = Shoot(name + "_start.png", s - start->forward() * 7 + Vector3(0, 2.5f, 0),
                                      s + start->forward() * 20);
            EXPECT_GT(above, 0.3) << name;
            EXPECT_GT(view, 0.3) << name;
            Object::Destroy(go);
            StepFrames(1);
        }
    }
}

// Every arena seen from above while eight computer drivers fight (the player's car driven by the computer too):
// a picture every two seconds for a look at how the cars meet, pile up or get stuck (demo<i>_match_<s>s.png).
// The drivers must leave their starts: on average each car ends more than 8 m from where it started.
TEST_F(TrackPicturesTest, EveryArenaFromAboveDuringADemolition) {
    matchtest::RecordingHud hud;
    MatchHud::Install(&hud);
    GameManagerBase::fixedSeed = 3;
    GameManagerBase::aiDrivesPlayer = true;
    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    UtilityData::difficultyDemo = 2;
    int& opponents = GameSettings::I()->difficulties[2].opponents;
    const int keptOpponents = opponents;
    opponents = 7;
    const int count = Tracks::I()->TrackCount(Tracks::ModeDemolition);
    Ref<GameManagerBase> previous;
    for (int i = 0; i < count; ++i) {
        UtilityData::demoTrack = i;
        Utility::LoadLevel(Tracks::I()->GetTrack(Tracks::ModeDemolition, i)->sceneName, UtilityData::MatchType::Default,
                           false);
        // The last arena's manager (and its state) lasts until the new scene replaces it.
        ASSERT_TRUE(StepUntil([&] {
            return !previous && GameManagerBase::Instance() && GameManagerBase::Instance()->playerCarTransform();
        }));
        ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == GameManagerBase::State::Playing; }, 20.0));
        GameManagerBase* gm = GameManagerBase::Instance();
        previous = gm;
        ASSERT_NE(gm, nullptr);
        ASSERT_EQ(gm->allCars.size(), 8u);
        std::vector<Vector3> starts;
        for (const auto& c : gm->allCars) starts.push_back(c ? c->position() : Vector3::zero());
        // The whole arena in the picture: the starts lie on a ring at about 0.6 of its radius.
        float reach = 0.0f;
        for (const auto& sp : gm->spawnpoints)
            if (sp) reach = Mathf::Max(reach, sp->position().magnitude() / 0.6f);
        GraphicsDevice* d = GraphicsDevice::active();
        for (int s = 0; s <= 30; s += 2) {
            if (s > 0) StepFrames(static_cast<int>(2.0f / kFrame));
            PlayerCameraManager* cams = PlayerCameraManager::I();
            ASSERT_NE(cams, nullptr);
            Camera* cam = cams->ActiveCam();
            ASSERT_NE(cam, nullptr);
            cam->transform()->SetPosition(Vector3(0, 1.75f * reach, -0.95f * reach));
            cam->transform()->LookAt(Vector3(0, 0, -0.05f * reach));
            d->RenderFrame();
            RenderTarget screen = d->screen();
            Image img = d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 4);
            char file[64];
            std::snprintf(file, sizeof file, "demo%d_match_%02ds.png", i, s);
            img.SavePng((out_ / file).string());
            // And closer, over the middle of the cars still running.
            Vector3 mid = Vector3::zero();
            int running = 0;
            for (const auto& c : gm->activeCars)
                if (c) {
                    mid = mid + c->position();
                    ++running;
                }
            if (running > 0) mid = mid / static_cast<float>(running);
            cam->transform()->SetPosition(mid + Vector3(0, 16, -9));
            cam->transform()->LookAt(mid);
            d->RenderFrame();
            img = d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 4);
            std::snprintf(file, sizeof file, "demo%d_match_%02ds_close.png", i, s);
            img.SavePng((out_ / file).string());
        }
        float moved = 0.0f;
        for (std::size_t k = 0; k < gm->allCars.size(); ++k)
            if (Transform* c = gm->allCars[k].get()) moved += Vector3::Distance(c->position(), starts[k]);
        EXPECT_GT(moved / static_cast<float>(gm->allCars.size()), 8.0f) << "arena " << i;
    }
    opponents = keptOpponents;
    GameManagerBase::aiDrivesPlayer = false;
    GameManagerBase::fixedSeed.reset();
}

// Every arena and a circuit through the player's own chase camera (the player's driver, as in the game), a few
// seconds after the start: match_demolition<i>.png, match_race.png, and the other rigs on the first arena.
TEST_F(TrackPicturesTest, EveryArenaAndARaceThroughThePlayersChaseCamera) {
    matchtest::RecordingHud hud;
    MatchHud::Install(&hud);
    GameManagerBase::fixedSeed = 2;
    struct Shot {
        UtilityData::SceneMode mode;
        int track;
    };
    std::vector<Shot> shots;
    for (int i = 0; i < Tracks::I()->TrackCount(Tracks::ModeDemolition); ++i)
        shots.push_back({UtilityData::SceneMode::Demolition, i});
    shots.push_back({UtilityData::SceneMode::Racing, 1});
    Ref<GameManagerBase> previous;
    for (const Shot& shot : shots) {
        const bool race = shot.mode == UtilityData::SceneMode::Racing;
        UtilityData::sceneMode = shot.mode;
        UtilityData::demoTrack = UtilityData::raceTrack = shot.track;
        UtilityData::laps = 1;
        Utility::LoadLevel(Tracks::I()->GetTrack(race ? Tracks::ModeRace : Tracks::ModeDemolition, shot.track)->sceneName,
                           UtilityData::MatchType::Default, false);
        // The last match's manager lasts until the new scene replaces it.
        ASSERT_TRUE(StepUntil([&] {
            return !previous && GameManagerBase::Instance() && GameManagerBase::Instance()->playerCarTransform();
        }));
        previous = GameManagerBase::Instance();
        ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == GameManagerBase::State::Playing; }, 10.0));
        StepFrames(150);  // the loading screen has faded and the cars are on their way
        PlayerCameraManager* cams = PlayerCameraManager::I();
        ASSERT_NE(cams, nullptr);
        ASSERT_NE(cams->ActiveCam(), nullptr);
        GraphicsDevice* d = GraphicsDevice::active();
        d->RenderFrame();
        RenderTarget screen = d->screen();
        Image img = d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 4);
        const std::string name = race ? "match_race.png" : "match_demolition" + std::to_string(shot.track) + ".png";
        img.SavePng((out_ / name).string());
        // The player's car sits in the lower middle of the chase view: it is not the sky colour there.
        const uint8_t* p = img.At(img.width / 2, img.height * 3 / 5);
        const Color32 sky = cams->ActiveCam()->backgroundColor;
        EXPECT_GT(std::abs(p[0] - sky.r) + std::abs(p[1] - sky.g) + std::abs(p[2] - sky.b), 30) << name;
        if (race || shot.track != 0) continue;
        // The other rigs of the demolition car, for a look: cockpit, hood, wheel (then back to the chase rig).
        for (std::size_t k = 1; k < cams->cameras.size(); ++k) {
            cams->CycleCameras();
            StepFrames(2);
            d->RenderFrame();
            Image rig = d->ReadFramebuffer(screen.framebuffer, 0, 0, screen.width, screen.height, 4);
            rig.SavePng((out_ / ("match_demolition_rig" + std::to_string(k) + ".png")).string());
        }
        cams->CycleCameras();
    }
    GameManagerBase::fixedSeed.reset();
}

}  // namespace
