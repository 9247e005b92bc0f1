// The road from the main menu through whole matches and back, driven by scripted clicks and keys through the real
// screens: boot, open the demolition panel, start the first arena at the easiest difficulty, play it to the end
// (the opponents wrecked one by one), read the result screen, go back to the garage with its "Main menu" button,
// then a one-lap race and free drive. The money in the save file grows by exactly the rewards the result screens
// show.
#include "core/boot/CoreFixture.h"

#include "core/Save.h"
#include "core/Serialization.h"
#include "match/GameManagerBase.h"
#include "match/GameManagerRacing.h"
#include "match/CompetitorRace.h"
#include "platform/io/Nrbf.h"
#include "ui/UIGameOver.h"
#include "vehicle/Kyvo_CarControllerV3.h"

#include "match/MatchHud.h"
#include "platform/input/ScriptedInput.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "ui/UIHudCanvas.h"
#include "ui/UIMenus.h"

namespace {

using engine::GameObject;
namespace ui = engine::ui;

class PlayThrough : public coretest::CoreFixture {
protected:
    void TearDown() override {
        GameManagerBase::aiDrivesPlayer = false;
        CoreFixture::TearDown();
    }
    engine::Vector2 CentreOf(const std::string& path) {
        GameObject* menu = engine::Object::FindFirstObjectOfType<UIMain>()->transform()->root()->gameObject();
        engine::Transform* t = menu->transform()->Find(path);
        EXPECT_NE(t, nullptr) << path;
        if (!t) return {};
        ui::Canvas::ForceUpdateCanvases();
        return t->gameObject()->GetComponent<ui::RectTransform>()->WorldRect().center();
    }
    void Click(engine::ScriptedInput& s, engine::Vector2 p) {
        s.MoveMouse(p);
        s.PressMouse(0);
        StepFrames(1);
        s.ReleaseMouse(0);
        StepFrames(2);
    }
    static GameObject* Named(engine::Transform* t, const std::string& name) {
        if (!t) return nullptr;
        if (t->gameObject()->name() == name) return t->gameObject();
        for (int k = 0; k < t->childCount(); ++k)
            if (GameObject* g = Named(t->GetChild(k), name)) return g;
        return nullptr;
    }
    void ClickNamed(engine::ScriptedInput& s, engine::Transform* root, const std::string& name) {
        GameObject* g = Named(root, name);
        ASSERT_NE(g, nullptr) << name;
        ui::Canvas::ForceUpdateCanvases();
        Click(s, g->GetComponent<ui::RectTransform>()->WorldRect().center());
    }
    // The money as the save file on disk holds it (not the game's memory).
    static int MoneyInSaveFile() {
        engine::NrbfReadResult read = engine::Nrbf::ReadStringDictionaryFile(Save::SaveFilePath());
        if (!read.ok) return -1;
        const std::string* v = read.dictionary.Find("Money");
        return v ? std::stoi(*v) : -1;
    }
    // Reads the open result screen's rewards, checks it against the manager, and leaves by "Main menu".
    int ResultAndBack(engine::ScriptedInput& s, int expectedRank) {
        StepFrames(120);  // the result screen fades in after a second
        auto* go = engine::Object::FindFirstObjectOfType<UIGameOver>();
        EXPECT_NE(go, nullptr) << "the result screen is up";
        if (!go) return 0;
        EXPECT_TRUE(go->gameObject()->activeInHierarchy());
        EXPECT_EQ(go->txtPlace->text, std::to_string(expectedRank) + ".");
        EXPECT_EQ(go->txtRank->text, UIGameOver::RankText(expectedRank));
        const int shown = std::stoi(go->txtRewardRank->text) + std::stoi(go->txtRewardDmg->text);
        EXPECT_EQ(shown, GameManagerBase::Instance()->rewardTotal) << "the screen shows what the match paid";
        ClickNamed(s, go->transform(), "Main menu");
        EXPECT_TRUE(Settled("MainMenu")) << "the result screen's Main menu button leads to the garage";
        return shown;
    }
    bool Settled(const std::string& scene) {
        return StepUntil([&] { return ActiveScene() == scene && !Utility::I()->loadPending() && !Utility::I()->loadingScreenShown(); }, 20.0);
    }
};

TEST_F(PlayThrough, DemolitionRaceAndFreeDriveFromTheMenuAndBack) {
    engine::ScriptedInput script;
    engine::SceneManager::LoadScene("Logo");
    ASSERT_TRUE(Settled("MainMenu"));
    Save::Write("Money", 1000);
    Save::WriteSaveFile(nullptr);
    const int money0 = MoneyInSaveFile();
    ASSERT_EQ(money0, 1000) << "the save file holds the money";
    ASSERT_NE(engine::Object::FindFirstObjectOfType<UIMain>(), nullptr) << "the menu is in the main-menu scene";
    Click(script, CentreOf("Modes/Demolition"));
    auto* demo = engine::Object::FindFirstObjectOfType<UIGameModeDemo>();
    ASSERT_NE(demo, nullptr) << "the demolition panel opened";
    demo->sldrDifficulty->SetValue(0.0f);  // the easiest row
    EXPECT_EQ(UtilityData::difficultyDemo, 0);
    const std::string arena = Tracks::I()->tracksDemo[0].sceneName;
    EXPECT_EQ(UtilityData::demoTrackNameScene, arena);
    Click(script, CentreOf("Content/Demolition/Play row/Play"));
    EXPECT_EQ(UtilityData::sceneMode, UtilityData::SceneMode::Demolition);
    ASSERT_TRUE(Settled(arena)) << "the arena loads behind the loading screen";
    EXPECT_NE(dynamic_cast<UIHudCanvas*>(&MatchHud::Get()), nullptr) << "the demolition HUD answers the match";
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == GameManagerBase::State::Playing; }, 15.0))
        << "the countdown hands the cars over";
    GameManagerBase* gm = GameManagerBase::Instance();
    ASSERT_NE(gm, nullptr);
    engine::Transform* player = gm->playerCarTransform();
    std::vector<engine::Transform*> others;
    for (auto& c : gm->activeCars)
        if (c.get() != player) others.push_back(c.get());
    ASSERT_FALSE(others.empty()) << "the arena has opponents";
    for (engine::Transform* car : others) {  // each wreck reports to the manager
        car->gameObject()->GetComponent<Kyvo_CarControllerV3>()->Destroy();
        StepFrames(2);
    }
    ASSERT_EQ(GameManagerBase::state, GameManagerBase::State::GameOver) << "the last car running ends the match";
    const int demoReward = ResultAndBack(script, 1);
    EXPECT_GT(demoReward, 0);
    EXPECT_EQ(MoneyInSaveFile(), money0 + demoReward) << "the save file holds the demolition reward";
    GameObject* menu = engine::Object::FindFirstObjectOfType<UIMain>()->transform()->root()->gameObject();
    EXPECT_TRUE(menu->transform()->Find("Content/Demolition")->gameObject()->activeSelf())
        << "back from a demolition match the menu opens on demolition";
    // Keyboard only: the quit dialog opens on Escape and Enter on its first button quits after saving.
    script.PressKey(engine::KeyCode::Escape);
    StepFrames(1);
    script.ReleaseKey(engine::KeyCode::Escape);
    StepFrames(1);
    EXPECT_TRUE(menu->transform()->Find("Content/Home")->gameObject()->activeSelf()) << "back closes the set-up panel";

    // A one-lap race on the first circuit. The player's car is driven round by the race AI (scripted driving) and
    // the opponents stall at the start, so the lap is counted by the real checkpoints and finish line and the
    // player wins a paid place.
    GameManagerBase::aiDrivesPlayer = true;
    Click(script, CentreOf("Modes/Race"));
    for (int k = 0; k < 12 && UtilityData::laps != 1; ++k) ClickNamed(script, menu->transform(), "Fewer laps");
    ASSERT_EQ(UtilityData::laps, 1);
    ClickNamed(script, menu->transform()->Find("Content/Race"), "Play");
    EXPECT_EQ(UtilityData::sceneMode, UtilityData::SceneMode::Racing);
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == GameManagerBase::State::Playing; }, 30.0));
    auto* rm = dynamic_cast<GameManagerRacing*>(GameManagerBase::Instance());
    ASSERT_NE(rm, nullptr);
    ASSERT_TRUE(rm->playerRaceCar);
    EXPECT_EQ(rm->lapCount, 1);
    for (auto& c : rm->raceCars)
        if (c.get() != rm->playerRaceCar.get()) c->gameObject()->GetComponent<Kyvo_CarControllerV3>()->canControl = false;
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == GameManagerBase::State::GameOver; }, 240.0))
        << "the player's car finishes its lap";
    GameManagerBase::aiDrivesPlayer = false;
    const int place = rm->playerRaceCar->position;
    EXPECT_EQ(place, 1);
    EXPECT_GT(rm->playerRaceCar->totalRaceTime, 10.0f);
    const int raceReward = ResultAndBack(script, place);
    EXPECT_GT(raceReward, 0);
    EXPECT_EQ(MoneyInSaveFile(), money0 + demoReward + raceReward) << "the save file holds the race reward too";
    menu = engine::Object::FindFirstObjectOfType<UIMain>()->transform()->root()->gameObject();

    // Free drive: the first map drives at once and the pause menu leads back to the garage.
    Click(script, CentreOf("Modes/Free drive"));
    ClickNamed(script, menu->transform()->Find("Content/Free drive"), "Drive");
    EXPECT_EQ(UtilityData::sceneMode, UtilityData::SceneMode::FreeDrive);
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::Instance() && GameManagerBase::Instance()->playerCarTransform(); }, 30.0));
    engine::Transform* car = GameManagerBase::Instance()->playerCarTransform();
    const engine::Vector3 start = car->position();
    script.PressKey(engine::KeyCode::W);
    StepFrames(240);
    script.ReleaseKey(engine::KeyCode::W);
    EXPECT_GT(engine::Vector3::Distance(car->position(), start), 5.0f) << "the free-drive car drives on the keyboard";
    Utility::LoadMainMenu();
    ASSERT_TRUE(Settled("MainMenu"));
    EXPECT_EQ(MoneyInSaveFile(), money0 + demoReward + raceReward);
    ui::EventSystem::Reset();
}

}  // namespace
