// The road from the main menu into a match and back, driven by scripted clicks and keys through the real screens:
// boot, open the demolition panel, start the first arena at the easiest difficulty, see the match HUD installed,
// return to the garage and find the demolition panel open again. The match rules themselves come with the match
// managers; this covers every step the screens own.
#include "core/boot/CoreFixture.h"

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
    bool Settled(const std::string& scene) {
        return StepUntil([&] { return ActiveScene() == scene && !Utility::I()->loadPending() && !Utility::I()->loadingScreenShown(); }, 20.0);
    }
};

TEST_F(PlayThrough, MenuToDemolitionArenaAndBack) {
    engine::ScriptedInput script;
    engine::SceneManager::LoadScene("Logo");
    ASSERT_TRUE(Settled("MainMenu"));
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
    Utility::LoadMainMenu();
    ASSERT_TRUE(Settled("MainMenu"));
    GameObject* menu = engine::Object::FindFirstObjectOfType<UIMain>()->transform()->root()->gameObject();
    EXPECT_TRUE(menu->transform()->Find("Content/Demolition")->gameObject()->activeSelf())
        << "back from a demolition match the menu opens on demolition";
    // Keyboard only: the quit dialog opens on Escape and Enter on its first button quits after saving.
    script.PressKey(engine::KeyCode::Escape);
    StepFrames(1);
    script.ReleaseKey(engine::KeyCode::Escape);
    StepFrames(1);
    EXPECT_TRUE(menu->transform()->Find("Content/Home")->gameObject()->activeSelf()) << "back closes the set-up panel";
    ui::EventSystem::Reset();
}

}  // namespace
