/*
 * Declares the components behind the menus, whose work is driven by engine callbacks (OnStart,
 * OnEnable, OnUpdate) and by public methods that act on widgets held as Ref fields. The mode
 * panels and the track list are separate components: one list class serves both modes through its
 * type, and it keeps a Ref to the race panel. The free-drive menu is a base class with an in-match
 * subclass. The base's OnStart calls the virtual Setup, so each variant prepares itself without
 * replacing the start callback.
 */
#pragma once
// The main-menu screens that set up a single-player match and start it: the money and level header, the
// play-mode panel, the demolition and race set-up panels, the track lists with unlock for money, the free-drive
// map list, the track info panel, the quit dialog, and the free-drive menu inside a match. Every screen writes
// its choices into UtilityData (and GameSettings.trailerMode) and starts the match with Utility::LoadLevel.
#include <string>
#include <vector>

#include "core/Tracks.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

// A forward declaration is enough for the Ref members here; a source that uses the counter itself
// has to include its header.
class UITextCounter;
class UIGameModeRace;

class UIMain : public engine::Behaviour {
public:
    engine::Ref<UITextCounter> txtMoney;
    engine::Ref<UITextCounter> txtCoins;  // not driven
    engine::Ref<engine::ui::Text> txtPlayerLevel;
    engine::Ref<engine::ui::Image> imgXPBar;
    engine::Ref<engine::ui::RectTransform> inputRectCam;

    void Refresh();
    void SetDefaultGarageCam();
    void OnStart() override;
};

class UIPlayModeSelection : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> goTournament, goDerby, goRace;
    void OnStart() override;
};

class UIGameModeDemo : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> txtOpponents, txtRewards, txtGameMode;
    engine::Ref<engine::ui::Slider> sldrDifficulty;
    bool trailerMode = false;

    void SwitchMode();
    void OnDifficultySliderChanged(float value);
    void Refresh();
    void OnStart() override;
    void OnEnable() override;

private:
    // Kept per instance: this panel and the race panel each have their own flag, so the start of
    // one says nothing about the other.
    bool started_ = false;
};

class UIGameModeRace : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> txtOpponents, txtRewards, txtLaps, txtRaceLength, txtGameMode;
    engine::Ref<engine::ui::Slider> sldrDifficulty;
    bool trailerMode = false;

    void SwitchMode();
    // The step is signed, so one method can serve both directions.
    void ChangeLaps(int step);
    void ChangeRaceType(int step);
    void OnDifficultySliderChanged(float value);
    void Refresh();
    void OnStart() override;
    void OnEnable() override;

private:
    bool started_ = false;
};

class UITrackSelectionElement : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> locked;
    engine::Ref<engine::ui::Text> costUnlock, trackName;
    engine::Ref<engine::ui::Image> image;
    engine::Ref<engine::GameObject> borderSelected, ribbonNew;
    engine::Ref<engine::ui::Button> button;
    // -1 is no valid position, so an element that has not been given its place cannot be mistaken
    // for the first track.
    int track = -1;  // the track's position in its list
};

class UITrackSelection : public engine::Behaviour {
public:
    // The values run in the same order as Tracks::ModeDemolition (0) and Tracks::ModeRace (1), but
    // Mode() maps them by name and does not rely on that.
    enum class TrackType { Demo = 0, Race = 1 };
    TrackType type = TrackType::Demo;
    engine::Ref<UITrackSelectionElement> trackPrefab;
    engine::Ref<engine::GameObject> trackUnlockPanel;
    engine::Ref<engine::ui::Image> trackUnlockPanelImage;
    engine::Ref<engine::ui::Text> trackUnlockPanelText;
    engine::Ref<UIGameModeRace> ui;
    engine::Ref<engine::ui::ScrollRect> scrl;
    std::vector<engine::Ref<UITrackSelectionElement>> trackElements;
    // UnlockTrack takes no argument, so the track it concerns has to be held here beforehand; -1
    // stands for none.
    int tmpUnlockTrack = -1;

    // The parameter has the engine's base type, so the signature alone does not ensure that a
    // track element is passed.
    void SelectOrUnlockTrack(engine::Object* element);
    void UnlockTrack();
    void LoadGame();
    void Refresh();
    void ScrollTo(int t);
    void OnStart() override;

private:
    int Mode() const { return type == TrackType::Race ? Tracks::ModeRace : Tracks::ModeDemolition; }
    int Count() const;
    const Tracks::TrackContainer* TrackAt(int i) const;
    // A const method can hand out a writable int& only because the number lives outside this
    // object; assigning to the result changes that outside value directly.
    int& StoredTrack() const;
    void Store(int t);
};

// Holds only widget references. Mode, track and laps arrive as arguments, so the panel has to be
// reloaded when the choice changes.
class UITrackInfo : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Image> imgTrack;
    engine::Ref<engine::ui::Text> txtGameMode, txtMapName, txtTrackName, txtLaps, txtRaceLength;
    // mode: Tracks::ModeRace (1) or Tracks::ModeDemolition (0).
    void ReloadTrackPanel(int mode, int track, int laps);
};

class UIFreedrive : public engine::Behaviour {
public:
    struct FreedriveMap {
        engine::Ref<engine::GameObject> selectedBorder;
        engine::Ref<engine::ui::Text> priceToUnlock;  // absent for free maps
        // The default 0 is not negative, so an entry left at its default does not count as the
        // main menu.
        int globalMapIndex = 0;                         // negative: the main menu
    };
    int tmpUnlockIndex = 0;
    int selectedMap = 0;
    engine::Ref<engine::GameObject> pnlUnlock;
    engine::Ref<engine::ui::Text> txtUnlockPnlTitle, txtUnlockPanelPrice;
    // An entry's place in this list and its globalMapIndex are separate numbers that may differ;
    // one must not be used for the other.
    std::vector<FreedriveMap> maps;
    engine::Ref<engine::ui::Button> btnUnlockMap;

    static UIFreedrive* I();
    void SelectMap(int m);
    void UnlockFreedriveMapCoins();
    void MainMenuLoadFreedrive();
    void ReloadUI();
    virtual void Setup();
    // Empty here, so the base menu adds nothing at this point; the in-match subclass overrides it.
    virtual void UnlockDone() {}

    void OnCreate() override;
    void OnStart() override { Setup(); }

protected:
    const Tracks::MapFreedrive* MapData(int m) const;
    bool ShowsPrice(int m) const;
};

// Inherits OnCreate and OnStart unchanged, so the base's creation code runs for it too; its
// differences go into Setup and UnlockDone.
class UIIngameFreedrive : public UIFreedrive {
public:
    engine::Ref<engine::GameObject> btnChangeMap;
    engine::Ref<engine::GameObject> pnlMenu;
    engine::Ref<UITextCounter> txtMoney;

    // I() returns a base pointer, through which Pause, Continue and CollectedCoin cannot be
    // reached; this accessor gives the derived type.
    static UIIngameFreedrive* Inst();
    void Pause();
    void Continue();
    void IngameLoadFreedrive();
    void CollectedCoin(int amount);
    void Setup() override;
    void UnlockDone() override;
};

class UIQuitDialog : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> quitBlockers;
    engine::Ref<engine::GameObject> quitDialog;

    void QuitDialog();
    void Exit();
    void OnUpdate() override;
};
