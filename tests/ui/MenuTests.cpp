// The main-menu screens, the pause overlay and the result screen, built from the game's generated templates:
// the texts they show, what they write into the match hand-off record, locking and unlocking, and the
// visibility rules.
#include "core/boot/CoreFixture.h"

#include "core/Save.h"
#include "core/Serialization.h"
#include "core/UIPanelSaveFileError.h"
#include "platform/engine/Resources.h"
#include "platform/input/ScriptedInput.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Widgets.h"
#include "ui/UIGameOver.h"
#include "ui/UIMenus.h"
#include "ui/UIPause.h"
#include "ui/UIRanking.h"
#include "ui/UITextCounter.h"

namespace {

using engine::GameObject;
namespace ui = engine::ui;

class Menus : public coretest::CoreFixture {
protected:
    // The base fixture runs first, because Utility::I() is checked right after it. A failed ASSERT
    // here makes gtest skip the test body, so the tests can use menu_ without checking it for
    // null.
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_NE(Utility::I(), nullptr);
        auto tmpl = engine::Resources::Load<engine::Template>("Prefabs/UI/MainMenu");
        ASSERT_NE(tmpl, nullptr);
        menu_ = engine::Object::Instantiate(*tmpl);
        ASSERT_NE(menu_, nullptr);
        StepFrames(2);
    }
    // The true argument includes inactive objects, which is needed because closed panels are
    // inactive. The result is null when the menu has no such component, so callers assert on it
    // first.
    template <class T>
    T* Find() const { return menu_->GetComponentInChildren<T>(true); }
    // The path is relative to the menu root, with slashes between object names. An unknown path
    // gives null, and the callers below dereference the result directly, so their paths must match
    // the template.
    GameObject* Child(const std::string& path) const {
        engine::Transform* t = menu_->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    // The argument must be one of the four listed paths, spelled exactly; with another value all
    // four panels end up closed. For "Content/Demolition", Home is switched off, Demolition on,
    // then Race and Free drive off. The frames that follow let the opened panel settle before a
    // test reads it.
    void Show(const std::string& panel) {
        for (const char* p : {"Content/Home", "Content/Demolition", "Content/Race", "Content/Free drive"})
            Child(p)->SetActive(panel == p);
        StepFrames(2);
    }
    GameObject* menu_ = nullptr;
};

// A save that failed is on the menu with its reason and a retry; without a failure the panel stays out of sight.
TEST_F(Menus, TheMenuShowsAFailedSaveWithItsReasonAndARetry) {
    auto* quiet = Find<UIPanelSaveFileError>();
    ASSERT_NE(quiet, nullptr);
    ASSERT_TRUE(quiet->pnl && quiet->txtError && quiet->btnTrySaveAgain);
    EXPECT_FALSE(quiet->pnl->activeSelf());

    // The message is static and shared by all menus. It has to be set before the second menu is
    // instantiated, since the fixture's own menu has already come up without an error.
    UIPanelSaveFileError::msgError = "IOException: cannot create /x/strings.1.0.tmp: Permission denied";
    GameObject* menu = engine::Object::Instantiate(*engine::Resources::Load<engine::Template>("Prefabs/UI/MainMenu"));
    ASSERT_NE(menu, nullptr);
    StepFrames(1);
    auto* panel = menu->GetComponentInChildren<UIPanelSaveFileError>(true);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->pnl->activeInHierarchy());
    EXPECT_EQ(panel->txtError->text, UIPanelSaveFileError::msgError);
    EXPECT_EQ(panel->txtError->color, UIPanelSaveFileError::kErrorColor);
    EXPECT_TRUE(panel->btnTrySaveAgain->gameObject()->activeInHierarchy());

    // The data folder is writable here: the retry succeeds and says so, then Close puts the panel away.
    Save::Write("Money", 1234);
    // TryAgain is called directly instead of through a click. It swaps both text and colour and
    // hides the retry button. After Close the shared message is empty too, so a menu built later
    // finds no old failure to show.
    panel->TryAgain();
    EXPECT_EQ(panel->txtError->text, UIPanelSaveFileError::kSuccessText);
    EXPECT_EQ(panel->txtError->color, UIPanelSaveFileError::kSuccessColor);
    EXPECT_FALSE(panel->btnTrySaveAgain->gameObject()->activeInHierarchy());
    panel->Close();
    EXPECT_FALSE(panel->pnl->activeSelf());
    EXPECT_TRUE(UIPanelSaveFileError::msgError.empty());
}

TEST_F(Menus, DemolitionPanelTextsAndTheHandOffWrites) {
    // Set before the panel opens, so that the literal texts below belong to difficulty row 0: 3
    // opponents and rewards of 750, 450 and 225.
    UtilityData::difficultyDemo = 0;
    Show("Content/Demolition");
    auto* demo = Find<UIGameModeDemo>();
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(UtilityData::sceneMode, UtilityData::SceneMode::Demolition);
    EXPECT_EQ(demo->txtOpponents->text, "Opponents: 3");
    EXPECT_EQ(demo->txtRewards->text, "Rewards:\n1st - 750\n2nd - 450\n3rd - 225");
    EXPECT_EQ(demo->txtGameMode->text, "Last Man Standing");
    // One switch moves from the first mode to the second, and the choice also lands in the shared
    // GameSettings flag, not just in the label.
    demo->SwitchMode();
    EXPECT_EQ(demo->txtGameMode->text, "Trailer Destruction");
    EXPECT_TRUE(GameSettings::I()->trailerMode);
    // The slider writes the rounded difficulty, and only when it changed.
    demo->sldrDifficulty->SetValue(1.0f);
    // The slider's value is the row index itself: 1.0 selects row 1, and the opponent count is
    // then read from difficulties[1].
    EXPECT_EQ(UtilityData::difficultyDemo, 1);
    EXPECT_EQ(demo->txtOpponents->text, "Opponents: " + std::to_string(GameSettings::I()->difficulties[1].opponents));
    // Reopened in the same scene it keeps its trailer choice.
    Show("Content/Home");
    // The shared flag is cleared by hand while the panel is closed. If it is true again after
    // reopening, the value must have come from what the panel remembered.
    GameSettings::I()->trailerMode = false;
    Show("Content/Demolition");
    EXPECT_TRUE(GameSettings::I()->trailerMode);
}

TEST_F(Menus, RaceLapsAndRaceTypesWrapAndTheLengthFollowsTheLaps) {
    Show("Content/Race");
    auto* race = Find<UIGameModeRace>();
    ASSERT_NE(race, nullptr);
    const GameSettings* gs = GameSettings::I();
    EXPECT_EQ(race->txtGameMode->text, "Circuit Race");
    // Starting at the maximum makes a single step cross the end: lapsMax plus one becomes lapsMin,
    // and one step down from lapsMin returns to lapsMax. The length and reward checks further down
    // rely on laps being lapsMax again.
    UtilityData::laps = gs->lapsMax;
    race->ChangeLaps(1);
    EXPECT_EQ(UtilityData::laps, gs->lapsMin);
    race->ChangeLaps(-1);
    EXPECT_EQ(UtilityData::laps, gs->lapsMax);
    EXPECT_EQ(race->txtLaps->text, std::to_string(gs->lapsMax));
    // Race types run from 0 to 4 and wrap the same way: 4 + 1 gives 0, and 0 - 1 gives 4.
    UtilityData::raceType = 4;
    race->ChangeRaceType(1);
    EXPECT_EQ(UtilityData::raceType, 0);
    race->ChangeRaceType(-1);
    EXPECT_EQ(UtilityData::raceType, 4);
    EXPECT_EQ(race->txtRaceLength->text, "Length: " + Tracks::GetTrackLenghtInKilometres(UtilityData::raceTrack, UtilityData::laps));
    // rfind with a start position of 0 can only match at the beginning, so this is a "starts with"
    // test. Only the first-place line is compared; the places after it are left open.
    EXPECT_EQ(race->txtRewards->text.rfind("Rewards:\n1st - " + std::to_string(gs->GetRewardRace(1, gs->lapsMax)), 0), 0u);
}

TEST_F(Menus, TrackListLocksUnlocksForMoneyAndStartsTheMatch) {
    Show("Content/Demolition");
    // Taken from the demolition panel itself and not with Find, which searches the whole menu and
    // returns the first match, so this is certain to be the list that belongs to this panel.
    auto* list = menu_->transform()->Find("Content/Demolition")->gameObject()->GetComponent<UITrackSelection>();
    ASSERT_NE(list, nullptr);
    const auto& tracks = Tracks::I()->tracksDemo;
    ASSERT_GE(tracks.size(), 2u);
    // The elements are expected one per track. The index found below is used for both lists, so
    // their order has to agree as well.
    ASSERT_EQ(list->trackElements.size(), tracks.size());
    EXPECT_EQ(UtilityData::demoTrackNameScene, tracks[0].sceneName);
    // A locked track: with too little money nothing happens, with enough the dialog asks, and unlocking pays.
    int locked = -1;
    // Without a break the loop keeps the last match. Locked tracks without a price are passed
    // over, because the money checks below need a cost above zero.
    for (size_t i = 0; i < tracks.size(); ++i)
        if (Tracks::TrackLocked(Tracks::ModeDemolition, static_cast<int>(i)) && tracks[i].costUnlock > 0) locked = static_cast<int>(i);
    ASSERT_GE(locked, 0) << "the catalogue has a track for sale";
    const int cost = tracks[static_cast<size_t>(locked)].costUnlock;
    UITrackSelectionElement* el = list->trackElements[static_cast<size_t>(locked)].get();
    // One short of the price, to test the boundary: for a price of 500 this is 499.
    Serialization::SetMoney(cost - 1);
    // The list reacts to the money change during a frame, so the button state is read only after
    // one has passed.
    StepFrames(1);
    EXPECT_FALSE(el->button->interactable);
    // The direct call bypasses the disabled button and shows that the method itself also refuses
    // when the money is short.
    list->SelectOrUnlockTrack(el);
    EXPECT_FALSE(list->trackUnlockPanel->activeSelf());
    // The surplus of 100 is what must remain after buying, which proves that exactly the price was
    // taken, and only once: 600 - 500 = 100 for a price of 500.
    Serialization::SetMoney(cost + 100);
    StepFrames(1);
    EXPECT_TRUE(el->button->interactable) << "a money change refreshes the list";
    list->SelectOrUnlockTrack(el);
    EXPECT_TRUE(list->trackUnlockPanel->activeSelf());
    EXPECT_EQ(list->trackUnlockPanelText->text, "Unlock track for " + std::to_string(cost) + "$?");
    // UnlockTrack takes no argument: it buys the track that the preceding SelectOrUnlockTrack call
    // asked about, so that call must come first. Buying also selects the track, which is why the
    // hand-off record and the border are checked next.
    list->UnlockTrack();
    EXPECT_EQ(Serialization::GetMoney(), 100);
    EXPECT_FALSE(Tracks::TrackLocked(Tracks::ModeDemolition, locked));
    EXPECT_EQ(UtilityData::demoTrack, locked);
    EXPECT_EQ(UtilityData::demoTrackNameScene, tracks[static_cast<size_t>(locked)].sceneName);
    EXPECT_TRUE(el->borderSelected->activeSelf());
    // No frame is stepped afterwards, so the load is only requested here and the arena scene is
    // not entered within this test.
    list->LoadGame();
    EXPECT_TRUE(Utility::I()->loadPending());
    EXPECT_EQ(UtilityData::matchType, UtilityData::MatchType::Default);
}

TEST_F(Menus, LockedStoredTrackFallsBackToTheFirstWhenTheListOpens) {
    GameObject* again = nullptr;
    const auto& tracks = Tracks::I()->tracksRace;
    int locked = -1;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (Tracks::TrackLocked(Tracks::ModeRace, static_cast<int>(i))) locked = static_cast<int>(i);
    if (locked < 0) GTEST_SKIP() << "every race track is free";
    // The stored choice and the match record must be in place before the new menu is built, since
    // the list checks the stored track when it opens. The fixture's menu opened too early for
    // that.
    UtilityData::raceTrack = locked;
    UtilityData::matchType = UtilityData::MatchType::Default;
    UtilityData::sceneMode = UtilityData::SceneMode::Racing;
    again = engine::Object::Instantiate(*engine::Resources::Load<engine::Template>("Prefabs/UI/MainMenu"));
    again->transform()->Find("Content/Race")->gameObject()->SetActive(true);
    StepFrames(2);
    EXPECT_EQ(UtilityData::raceTrack, 0);
}

TEST_F(Menus, PlayModePanelReopensOnTheKindOfMatchLastPlayed) {
    struct Case {
        UtilityData::MatchType type;
        UtilityData::SceneMode mode;
        const char* shown;
    };
    // Both campaign types lead to Home whatever the scene mode is. Only a Default match looks at
    // the scene mode, and there free drive also goes to Home.
    const Case cases[] = {
        {UtilityData::MatchType::Campaign, UtilityData::SceneMode::Racing, "Content/Home"},
        {UtilityData::MatchType::CampaignNoRewards, UtilityData::SceneMode::Demolition, "Content/Home"},
        {UtilityData::MatchType::Default, UtilityData::SceneMode::Demolition, "Content/Demolition"},
        {UtilityData::MatchType::Default, UtilityData::SceneMode::Racing, "Content/Race"},
        {UtilityData::MatchType::Default, UtilityData::SceneMode::FreeDrive, "Content/Home"},
    };
    // Each case needs a menu of its own, because the panel is chosen when a menu comes up. The
    // menu is destroyed and a frame stepped before the next case, so that the menus do not pile
    // up.
    for (const Case& c : cases) {
        UtilityData::matchType = c.type;
        UtilityData::sceneMode = c.mode;
        GameObject* m = engine::Object::Instantiate(*engine::Resources::Load<engine::Template>("Prefabs/UI/MainMenu"));
        StepFrames(1);
        SCOPED_TRACE(c.shown);
        // The comparison yields the expected state of each panel: true for the one named in the
        // case and false for the other two. Building a std::string makes it compare the characters
        // and not the pointers.
        for (const char* p : {"Content/Home", "Content/Demolition", "Content/Race"})
            EXPECT_EQ(m->transform()->Find(p)->gameObject()->activeSelf(), std::string(p) == c.shown) << p;
        engine::Object::Destroy(m);
        StepFrames(1);
    }
}

TEST_F(Menus, FreeDriveMapsUnlockForMoneyAndTheBorderFollowsTheSelection) {
    Show("Content/Free drive");
    auto* fd = Find<UIFreedrive>();
    ASSERT_NE(fd, nullptr);
    const auto& maps = Tracks::I()->mapsFreedrive;
    int locked = -1;
    // A map counts as locked when its price label is visible. The label reference may be empty, so
    // it is tested before it is followed. As there is no break, the last locked map is used.
    for (size_t i = 0; i < fd->maps.size(); ++i)
        if (fd->maps[i].priceToUnlock.get() && fd->maps[i].priceToUnlock->gameObject()->activeSelf()) locked = static_cast<int>(i);
    ASSERT_GE(locked, 0);
    // Two indices are in play: locked is the row on this screen, while globalMapIndex leads from
    // that row to the entry in the catalogue. SelectMap and selectedMap use the row; price, name
    // and saveID come from the catalogue.
    const auto& map = maps[static_cast<size_t>(fd->maps[static_cast<size_t>(locked)].globalMapIndex)];
    // One short of the price. Unlike the track list, this screen still opens its unlock panel and
    // only disables the buy button.
    Serialization::SetMoney(map.costUnlock - 1);
    fd->SelectMap(locked);
    EXPECT_TRUE(fd->pnlUnlock->activeSelf());
    EXPECT_FALSE(fd->btnUnlockMap->interactable);
    EXPECT_EQ(fd->txtUnlockPnlTitle->text, "Unlock " + map.name + " freedrive?");
    fd->UnlockFreedriveMapCoins();  // not enough money: nothing is bought
    EXPECT_FALSE(Serialization::LevelUnlocked(map.saveID));
    // Exactly the price must be enough, and it leaves a balance of 0. The map is selected again so
    // that the purchase starts from the new balance.
    Serialization::SetMoney(map.costUnlock);
    fd->SelectMap(locked);
    fd->UnlockFreedriveMapCoins();
    EXPECT_TRUE(Serialization::LevelUnlocked(map.saveID));
    EXPECT_EQ(Serialization::GetMoney(), 0);
    // Buying a map selects it as well, with no further SelectMap call. ReloadUI must then keep
    // that choice, with a border on this row and on no other.
    EXPECT_EQ(fd->selectedMap, locked);
    fd->ReloadUI();
    for (size_t i = 0; i < fd->maps.size(); ++i)
        EXPECT_EQ(fd->maps[i].selectedBorder->activeSelf(), static_cast<int>(i) == locked) << "the selected map keeps its border";
    fd->MainMenuLoadFreedrive();
    EXPECT_EQ(UtilityData::sceneMode, UtilityData::SceneMode::FreeDrive);
    EXPECT_FALSE(GameSettings::I()->trailerMode);
    EXPECT_TRUE(Utility::I()->loadPending());
}

// The component is put together by hand on a bare object and not taken from the menu, so the four
// text fields it writes to must be assigned before ReloadTrackPanel is called.
TEST_F(Menus, TrackInfoShowsLapOrLaps) {
    GameObject* go = GameObject::Create("Info");
    auto* info = go->AddComponent<UITrackInfo>();
    auto text = [&](const char* n) {
        GameObject* t = GameObject::Create(n, go->transform());
        return engine::Ref<ui::Text>(t->AddComponent<ui::Text>());
    };
    info->txtGameMode = text("Mode");
    info->txtLaps = text("Laps");
    info->txtRaceLength = text("Length");
    info->txtTrackName = text("Name");
    info->ReloadTrackPanel(Tracks::ModeRace, 0, 1);
    EXPECT_EQ(info->txtLaps->text, "1 Lap");
    EXPECT_EQ(info->txtGameMode->text, "Race");
    info->ReloadTrackPanel(Tracks::ModeRace, 0, 2);
    EXPECT_EQ(info->txtLaps->text, "2 Laps");
    // The lap count of 3 must be ignored for demolition. The previous call left "2 Laps" and a
    // length behind, so this also shows that both fields are emptied and not merely skipped.
    info->ReloadTrackPanel(Tracks::ModeDemolition, 0, 3);
    EXPECT_EQ(info->txtGameMode->text, "Demo");
    EXPECT_EQ(info->txtLaps->text, "");
    EXPECT_EQ(info->txtRaceLength->text, "");
    EXPECT_EQ(info->txtTrackName->text, Tracks::I()->tracksDemo[0].name);
}

TEST_F(Menus, QuitDialogOpensOnEscapeOnlyWithoutLoadingScreenOrBlockers) {
    auto* q = Find<UIQuitDialog>();
    ASSERT_NE(q, nullptr);
    engine::ScriptedInput script;
    Utility::I()->loadingScreen->SetActive(true);
    // Each key stroke takes a frame held down and a frame released. Without the release, the next
    // PressKey would not be a new press.
    script.PressKey(engine::KeyCode::Escape);
    StepFrames(1);
    script.ReleaseKey(engine::KeyCode::Escape);
    StepFrames(1);
    EXPECT_FALSE(q->quitDialog->activeSelf()) << "not while the loading screen shows";
    Utility::I()->loadingScreen->SetActive(false);
    Show("Content/Race");  // an open set-up panel blocks it: back goes home instead
    script.PressKey(engine::KeyCode::Escape);
    StepFrames(1);
    script.ReleaseKey(engine::KeyCode::Escape);
    StepFrames(1);
    EXPECT_FALSE(q->quitDialog->activeSelf());
    EXPECT_TRUE(Child("Content/Home")->activeSelf());
    // The earlier press only returned to Home. With no set-up panel open and the loading screen
    // hidden, this second press reaches the dialog.
    script.PressKey(engine::KeyCode::Escape);
    StepFrames(1);
    script.ReleaseKey(engine::KeyCode::Escape);
    StepFrames(1);
    EXPECT_TRUE(q->quitDialog->activeSelf());
    // The event system is reached through a static call and outlives the test's local objects, so
    // it is reset to keep its state out of the next test.
    engine::ui::EventSystem::Reset();
}

// ---- pause and result screens -------------------------------------------------------------------------------

class Screens : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_NE(Utility::I(), nullptr);
        hud_ = engine::Object::Instantiate(GamePrefabs::I()->uiCanvasDemolition);
        ASSERT_NE(hud_, nullptr);
        StepFrames(1);
    }
    // The demolition canvas that serves as parent for the overlays; the result and pause screens
    // are attached to its transform in Setup.
    GameObject* hud_ = nullptr;
};

TEST_F(Screens, RankTextsTrophiesAndCountedRewards) {
    const std::pair<int, const char*> ranks[] = {{1, "1st Place"}, {2, "2nd Place"}, {3, "3rd Place"}, {4, "4th Place"},
                                                  {11, "11th Place"}, {12, "12th Place"}, {13, "13th Place"},
                                                  {21, "21th Place"}, {22, "22th Place"}, {23, "23th Place"}};
    for (auto [r, text] : ranks) EXPECT_EQ(UIGameOver::RankText(r), text) << r;
    // The scene mode is set before Setup, because the damage reward row is expected to be visible
    // straight afterwards, before UpdateUI has run.
    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    Serialization::SetMoney(10000);
    UIGameOver* g = UIGameOver::Setup(*GamePrefabs::I()->uiGameOver, hud_->transform());
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->goRewardDmg->activeSelf());
    // The last two numbers are the reward for the place and the reward for damage. Their sum, 0 +
    // 300, is what the money counter later shows as "+300".
    g->UpdateUI("Demolition\nSalvage", 5, "01:15:25", 0, 300);
    EXPECT_EQ(g->txtPlace->text, "5.");
    EXPECT_EQ(g->txtRank->text, "5th Place");
    EXPECT_EQ(g->txtRewardDmg->text, "300");
    EXPECT_EQ(g->imgTrophy->sprite, g->trophies.back()) << "a place past the trophies shows the last";
    // After a single frame the screen must still be fully transparent and ignore input, as the
    // fade has not begun to show.
    StepFrames(1);
    auto* group = g->GetComponent<ui::CanvasGroup>();
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(group->interactable);
    // Long enough for both the fade and the number counters to finish. The total stays at 10000
    // and not 10300: this screen displays the reward but does not add it to the stored money.
    StepFrames(180);
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(group->interactable);
    EXPECT_EQ(g->txtMoneyTotal->txt->text, "10000");
    EXPECT_EQ(g->txtMoney->txt->text, "+300");
    // No trophy pictures at all: the trophy is hidden rather than indexed past the list.
    g->trophies.clear();
    g->UpdateUI("Racing\nDelmare", 1, "00:09:50", 750, 0);
    EXPECT_FALSE(g->imgTrophy->gameObject()->activeSelf());
}

TEST_F(Screens, PauseButtonsFollowTheMatchTypeAndRestartKeepsNoRewardCampaigns) {
    // The match type must be set before Setup, which decides which buttons are visible. That is
    // why a second overlay is created below for the other type.
    UtilityData::matchType = UtilityData::MatchType::Campaign;
    UIPause* p = UIPause::Setup(*GamePrefabs::I()->uiPaused, hud_->transform());
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->btnRestart->activeSelf()) << "a rewarded campaign match cannot be restarted";
    EXPECT_FALSE(p->btnPhotoMode->activeSelf()) << "no photo mode installed";
    // PhotoModeEntry returns a reference to a shared slot. An empty function is enough to make the
    // button appear, and the slot goes back to null later so that other tests start without a
    // photo mode.
    UIPause::PhotoModeEntry() = [] {};
    UtilityData::matchType = UtilityData::MatchType::CampaignNoRewards;
    UIPause* p2 = UIPause::Setup(*GamePrefabs::I()->uiPaused, hud_->transform());
    EXPECT_TRUE(p2->btnRestart->activeSelf());
    EXPECT_TRUE(p2->btnPhotoMode->activeSelf());
    UIPause::PhotoModeEntry() = nullptr;
    // Restart must leave the match type alone; falling back to Default would turn the replayed
    // campaign match into an ordinary one.
    p2->Restart();
    EXPECT_EQ(UtilityData::matchType, UtilityData::MatchType::CampaignNoRewards);
    EXPECT_FALSE(hud_->activeSelf()) << "the canvas the overlay lives in is hidden";
}

}  // namespace
