// The game's screens drawn off-screen and kept in the build folder to be looked at: the main menu with each of its
// panels, a HUD of each mode, the pause overlay and a result screen (screen-*.png).
#include "core/boot/CoreFixture.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/Serialization.h"
#include "core/Tracks.h"
#include "match/GameManagerBase.h"
#include "match/MatchHud.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderTestSupport.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "vehicle/Kyvo_CarControllerV3.h"

namespace {

using engine::GameObject;

using rendertest::SharedGpu;

class ScreenPictures : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        if (!SharedGpu().device) GTEST_SKIP() << "no off-screen OpenGL: " << SharedGpu().error;
        engine::Screen::SetResolution(1280, 720, false);
        SharedGpu().device->SetScreenSize(1280, 720);
        GameObject* cam = GameObject::Create("Camera");
        auto* c = cam->AddComponent<engine::Camera>();
        c->clearFlags = engine::CameraClearFlags::SolidColor;
        c->backgroundColor = engine::Color(0.16f, 0.2f, 0.26f, 1);
        ASSERT_NE(Utility::I(), nullptr);
    }
    // Renders and saves; returns how many pixels differ from the clear colour (something was drawn).
    int Save(const std::string& name) {
        StepFrames(2);
        engine::GraphicsDevice* d = SharedGpu().device.get();
        d->RenderFrame();
        engine::RenderTarget s = d->screen();
        engine::Image img = d->ReadFramebuffer(s.framebuffer, 0, 0, s.width, s.height, 3);
        img.SavePng(std::string(WRK_TEST_OUTPUT_DIR) + "/screen-" + name + ".png");
        last_ = img;
        int drawn = 0;
        for (size_t i = 0; i + 2 < img.pixels.size(); i += 3)
            if (std::abs(img.pixels[i] - 41) > 6 || std::abs(img.pixels[i + 2] - 66) > 6) ++drawn;
        return drawn;
    }
    const engine::Image& Last() const { return last_; }
    engine::Image last_;
};

TEST_F(ScreenPictures, MainMenuPanels) {
    Serialization::SetMoney(48250);
    GameObject* m = engine::Object::Instantiate(*engine::Resources::Load<engine::Template>("Prefabs/UI/MainMenu"));
    ASSERT_NE(m, nullptr);
    EXPECT_GT(Save("menu-home"), 100000);
    for (const char* p : {"Demolition", "Race", "Free drive"}) {
        for (const char* q : {"Home", "Demolition", "Race", "Free drive"})
            m->transform()->Find(std::string("Content/") + q)->gameObject()->SetActive(std::string(p) == q);
        std::string name = p;
        for (char& c : name) c = c == ' ' ? '-' : static_cast<char>(std::tolower(c));
        EXPECT_GT(Save("menu-" + name), 100000) << p;
    }
}

TEST_F(ScreenPictures, LoadingScreenWithItsBar) {
    Utility::I()->loadingScreen->SetActive(true);
    // The app root drives the bar every frame from the load in progress; paused here, the bar holds its fill.
    Utility::I()->SetEnabled(false);
    Utility::I()->SetBarFill(0.6f);
    EXPECT_GT(Save("loading"), 600000) << "the loading screen covers the frame";
    EXPECT_EQ(Last().At(640 - 300 + 100, 720 - 1 - 290)[0], Last().At(640 - 300 + 300, 720 - 1 - 290)[0]);
    const uint8_t* filled = Last().At(640 - 300 + 100, 720 - 1 - 290);
    const uint8_t* empty = Last().At(640 - 300 + 500, 720 - 1 - 290);
    EXPECT_GT(filled[0], 200) << "the filled part of the bar is the accent colour";
    EXPECT_LT(empty[0], 80);
}

TEST_F(ScreenPictures, HudsPauseAndResult) {
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    GameObject* hud = engine::Object::Instantiate(GamePrefabs::I()->uiCanvasRacing);
    ASSERT_NE(hud, nullptr);
    StepFrames(1);
    MatchHud::RaceStatus st;
    st.hasPlayer = true;
    st.position = 2;
    st.activeCars = 6;
    st.lap = 1;
    st.laps = 3;
    st.totalTime = 75.25f;
    st.lapTime = 12.5f;
    st.progress = 33.4f;
    MatchHud::Get().SetRaceStatus(st);
    MatchHud::Get().SetCountdownText("GO!");
    MatchHud::Get().AddMessage("Rusty wrecked!", engine::Color(1, 0.62f, 0.1f, 1), 3, 1.2f);
    EXPECT_GT(Save("hud-racing"), 1000);
    MatchHud::Get().ShowPause(true);
    EXPECT_GT(Save("pause"), 100000);
    MatchHud::Get().ShowPause(false);
    Serialization::SetMoney(20750);
    MatchHud::Get().ShowGameOver("Racing\nDelmare Circuit", 2, "03:12:40", 450, 0);
    MatchHud::Get().SetupRanking(4);
    // Names and car models as long as the game's own (computer drivers have a first and a last name).
    const char* names[] = {"Saffa Boltwood", "You", "Wendel Crankshaw", "Kit"};
    const char* cars[] = {"Elmquist Satchel", "Car 2", "Jorvel Pole Sitter", "Car 4"};
    for (int i = 0; i < 4; ++i)
        MatchHud::Get().SetRankingRow(i, {names[i], cars[i], i < 3 ? "03:1" + std::to_string(i) + ":00" : "Racing", i == 1});
    StepFrames(120);
    EXPECT_GT(Save("result"), 100000);
    // Every row's texts stay inside its box: nothing bright in the gaps between the rows (the rows are found down
    // a column just inside their left edge, left of the place numbers).
    const engine::Image& img = Last();
    auto screen = [&img](int x, int y) { return img.At(x, y); };  // rows top down
    std::vector<std::pair<int, int>> boxes;  // first and last screen row of each ranking row
    for (int y = 80, top = -1; y < 400; ++y) {
        const bool inBox = screen(660, y)[0] > 38;
        if (inBox && top < 0) top = y;
        if (!inBox && top >= 0) {
            boxes.emplace_back(top, y - 1);
            top = -1;
        }
    }
    ASSERT_EQ(boxes.size(), 4u) << "the four ranking rows";
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const int from = k == 0 ? boxes[0].first - 6 : boxes[k - 1].second + 1, to = boxes[k].first - 1;
        int bright = 0;
        for (int y = from; y <= to; ++y)
            for (int x = 690; x < 1080; ++x)
                if (*std::max_element(screen(x, y), screen(x, y) + 3) > 120) ++bright;
        EXPECT_EQ(bright, 0) << "text above row " << k + 1 << " (screen rows " << from << "-" << to << ")";
    }
}

// The free-drive menu opened over the free-drive HUD: it covers the player's dashboard in the bottom right corner
// (the dial reached over the menu's "Continue" button when the menu lay under the player's HUD).
TEST_F(ScreenPictures, TheFreeDriveMenuLiesOverThePlayersDashboard) {
    UtilityData::sceneMode = UtilityData::SceneMode::FreeDrive;
    GameObject* hud = engine::Object::Instantiate(GamePrefabs::I()->uiCanvasFreedrive);
    ASSERT_NE(hud, nullptr);
    engine::Transform* menu = hud->transform()->Find("Menu");
    ASSERT_NE(menu, nullptr);
    // Inside the "Continue" button: left of its label, and where the dashboard's dial lies under its right end.
    const int y = 575, plainX = 780, dialX = 1025;
    auto grey = [](const uint8_t* p) { return (int(p[0]) + int(p[1]) + int(p[2])) / 3; };
    Save("freedrive-closed");
    const int under = grey(Last().At(dialX, y));
    menu->gameObject()->SetActive(true);
    Save("freedrive-menu");
    const int button = grey(Last().At(plainX, y)), over = grey(Last().At(dialX, y));
    EXPECT_GT(std::abs(under - button), 8) << "the dial's ring lies where the button will be (else this shows nothing): " << under << " against " << button;
    EXPECT_LE(std::abs(over - button), 4) << "the button shows whole over the dial: " << over << " against " << button;
}

// The garage behind the menu, and the HUD of a race and of a demolition match as they are played (the computer
// drives the player's car).
TEST_F(ScreenPictures, TheGarageAndLiveMatchHuds) {
    engine::SceneManager::LoadScene("MainMenu");
    StepFrames(30);
    EXPECT_GT(Save("garage-menu"), 100000);
    GameManagerBase::aiDrivesPlayer = true;
    struct Restore {
        ~Restore() { GameManagerBase::aiDrivesPlayer = false; }
    } restore;
    struct Match {
        const char* picture;
        UtilityData::SceneMode mode;
        int list;
    };
    for (const Match& m : {Match{"live-race", UtilityData::SceneMode::Racing, Tracks::ModeRace},
                           Match{"live-demolition", UtilityData::SceneMode::Demolition, Tracks::ModeDemolition}}) {
        UtilityData::sceneMode = m.mode;
        UtilityData::raceTrack = UtilityData::demoTrack = 0;
        UtilityData::difficultyRace = UtilityData::difficultyDemo = 2;
        UtilityData::laps = 2;
        const std::string scene = Tracks::I()->GetTrack(m.list, 0)->sceneName;
        Utility::LoadLevel(scene, UtilityData::MatchType::Default, false);
        ASSERT_TRUE(StepUntil([&] {
            return ActiveScene() == scene && GameManagerBase::Instance() &&
                   GameManagerBase::state == GameManagerBase::State::Playing;
        }, 30.0));
        if (GameManagerBase* gm = GameManagerBase::Instance())  // the dashboard shows the player's car
            MatchHud::Get().SetupPlayer(gm->playerCarTransform()->gameObject()->GetComponent<Kyvo_CarControllerV3>());
        StepFrames(4 * 60);
        EXPECT_GT(Save(m.picture), 100000) << m.picture;
    }
}

}  // namespace
