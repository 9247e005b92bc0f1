/*
 * Runs the menu screens: the money and level header, the match set-up panels, the track lists, the
 * free-drive maps and the quit prompt. The set-up panels and track lists write the player's
 * choices into the static fields of UtilityData, and the loading methods start a level from those
 * fields or from the selected map. Money and unlocks are read from the save data, and a
 * money-changed event refreshes the header and the track lists. Unlocking takes two calls:
 * selecting a locked entry remembers it and opens a panel, then the confirming call checks again,
 * pays and selects it.
 */
#include "ui/UIMenus.h"

#include <algorithm>

#include "core/GameSettings.h"
#include "core/PlayerData.h"
#include "core/Serialization.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/GameManagerBase.h"
#include "match/GarageCamera.h"
#include "platform/engine/Loop.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/ui/Canvas.h"
#include "ui/UIMessageFeed.h"
#include "ui/UITextCounter.h"

using engine::GameObject;
using engine::Ref;
namespace ui = engine::ui;
using SceneMode = UtilityData::SceneMode;

namespace {

std::string RewardsText(int r1, int r2, int r3) {
    return "Rewards:\n1st - " + std::to_string(r1) + "\n2nd - " + std::to_string(r2) + "\n3rd - " + std::to_string(r3);
}

// The difficulty is limited to the rows that exist, so a stored value beyond the table still gives
// a number: with five rows, 7 reads row 4.
std::string OpponentsText(int difficulty) {
    const auto& rows = GameSettings::I()->difficulties;
    if (rows.empty()) return "Opponents: 0";
    const int i = std::clamp(difficulty, 0, static_cast<int>(rows.size()) - 1);
    return "Opponents: " + std::to_string(rows[static_cast<size_t>(i)].opponents);
}

// Without a Utility instance nothing is subscribed. The screen then keeps the values of its own
// Refresh calls and does not follow later money changes.
void SubscribeMoney(engine::Behaviour* owner, std::function<void()> f) {
    if (Utility* u = Utility::I()) u->onMoneyChanged.Add(owner, std::move(f));
}

}  // namespace

// ---- header -------------------------------------------------------------------------------------------------------

void UIMain::OnStart() {
    Refresh();
    SubscribeMoney(this, [this] { Refresh(); });
    // Touches and drags inside this rectangle turn the garage camera.
    if (GarageCameraControls* g = GarageCameraControls::I())
        if (ui::RectTransform* r = inputRectCam.get()) {
            // The rectangle is read once, here, so the layout has to be settled first. A later
            // change of layout does not reach the camera controls.
            ui::Canvas::ForceUpdateCanvases();
            g->inputRect = r->WorldRect();
        }
}

void UIMain::Refresh() {
    // The counter starts again from 0 at each refresh, also after a money change. At 250 a second
    // an amount of 1000 would take 4 seconds, unless the counter's own time limits change the
    // speed.
    if (UITextCounter* c = txtMoney.get()) c->SetTarget(0, Serialization::GetMoney(), 250.0f, false);
    if (ui::Text* t = txtPlayerLevel.get()) t->text = std::to_string(Serialization::GetPlayerLevel());
    if (ui::Image* i = imgXPBar.get()) i->SetFillAmount(Serialization::GetPlayerLevelProgress());
}

void UIMain::SetDefaultGarageCam() {
    if (GarageCameraControls* g = GarageCameraControls::I()) g->SetCameraTarget(GarageCameraControls::CameraTarget::Default);
}

// ---- play-mode panel ----------------------------------------------------------------------------------------------

void UIPlayModeSelection::OnStart() {
    const bool campaign = UtilityData::IsCampaignMatch();
    const bool byDefault = UtilityData::matchType == UtilityData::MatchType::Default;
    const bool derby = byDefault && UtilityData::sceneMode == SceneMode::Demolition;
    const bool race = byDefault && UtilityData::sceneMode == SceneMode::Racing;
    // The tournament object also serves as the fallback for whatever is neither a default derby
    // nor a default race, for example a default match whose scene mode is FreeDrive.
    if (GameObject* g = goTournament.get()) g->SetActive(campaign || (!derby && !race));
    if (GameObject* g = goDerby.get()) g->SetActive(derby);
    if (GameObject* g = goRace.get()) g->SetActive(race);
}

// ---- demolition set-up --------------------------------------------------------------------------------------------

void UIGameModeDemo::OnStart() {
    // Lets OnEnable act from now on. Until this point the panel's own trailerMode has not been
    // reset and must not be copied into the shared settings.
    started_ = true;
    UtilityData::sceneMode = SceneMode::Demolition;
    if (ui::Slider* s = sldrDifficulty.get()) {
        // Set without notifying, so that OnDifficultySliderChanged does not run in the middle of
        // the set-up. The value is then read back and rounded, which keeps the stored difficulty
        // equal to what the slider holds.
        s->SetValueWithoutNotify(static_cast<float>(UtilityData::difficultyDemo));
        UtilityData::difficultyDemo = static_cast<int>(engine::Mathf::Round(s->value));
    }
    // There are two flags: this panel's own and the one in GameSettings, which the race panel
    // writes too. Both start at false.
    trailerMode = false;
    GameSettings::I()->trailerMode = false;
    Refresh();
}

// The scene mode and the trailer flag are shared with the race panel, which may have changed them
// while this one was hidden. Showing the panel again puts its own choice back.
void UIGameModeDemo::OnEnable() {
    if (!started_) return;
    UtilityData::sceneMode = SceneMode::Demolition;
    GameSettings::I()->trailerMode = trailerMode;
}

void UIGameModeDemo::SwitchMode() {
    trailerMode = !trailerMode;
    GameSettings::I()->trailerMode = trailerMode;
    Refresh();
}

void UIGameModeDemo::OnDifficultySliderChanged(float value) {
    const int d = static_cast<int>(engine::Mathf::Round(value));
    // A drag reports many fractional values, but only a new whole number matters: 2.2 and 2.4 both
    // round to 2 and cause one refresh at most.
    if (d == UtilityData::difficultyDemo) return;
    UtilityData::difficultyDemo = d;
    Refresh();
}

// Rewrites all texts from the stored choices, so each handler changes its value first and calls
// this afterwards.
void UIGameModeDemo::Refresh() {
    GameSettings* gs = GameSettings::I();
    if (ui::Text* t = txtOpponents.get()) t->text = OpponentsText(UtilityData::difficultyDemo);
    if (ui::Text* t = txtRewards.get()) t->text = RewardsText(gs->GetRewardDemo(1), gs->GetRewardDemo(2), gs->GetRewardDemo(3));
    if (ui::Text* t = txtGameMode.get()) t->text = trailerMode ? "Trailer Destruction" : "Last Man Standing";
}

// ---- race set-up --------------------------------------------------------------------------------------------------

void UIGameModeRace::OnStart() {
    // Follows the same steps as the demolition panel but with difficultyRace, so the two modes
    // keep separate difficulties.
    started_ = true;
    UtilityData::sceneMode = SceneMode::Racing;
    if (ui::Slider* s = sldrDifficulty.get()) {
        s->SetValueWithoutNotify(static_cast<float>(UtilityData::difficultyRace));
        UtilityData::difficultyRace = static_cast<int>(engine::Mathf::Round(s->value));
    }
    trailerMode = false;
    GameSettings::I()->trailerMode = false;
    Refresh();
}

void UIGameModeRace::OnEnable() {
    // Before OnStart there is no choice of this panel to restore.
    if (!started_) return;
    UtilityData::sceneMode = SceneMode::Racing;
    GameSettings::I()->trailerMode = trailerMode;
}

void UIGameModeRace::SwitchMode() {
    trailerMode = !trailerMode;
    GameSettings::I()->trailerMode = trailerMode;
    Refresh();
}

// Going past one end lands on the opposite end, and the overshoot is not carried over. With limits
// 1 and 10, stepping +1 from 10 gives 1, -1 from 1 gives 10, and +3 from 9 also gives 1.
void UIGameModeRace::ChangeLaps(int step) {
    const GameSettings* gs = GameSettings::I();
    UtilityData::laps += step;
    if (UtilityData::laps < gs->lapsMin) UtilityData::laps = gs->lapsMax;
    else if (UtilityData::laps > gs->lapsMax) UtilityData::laps = gs->lapsMin;
    Refresh();
}

void UIGameModeRace::ChangeRaceType(int step) {
    // The valid values are 0 to 4 and wrap at both ends: -1 becomes 4 and 5 becomes 0.
    UtilityData::raceType += step;
    if (UtilityData::raceType < 0) UtilityData::raceType = 4;
    else if (UtilityData::raceType > 4) UtilityData::raceType = 0;
    Refresh();
}

void UIGameModeRace::OnDifficultySliderChanged(float value) {
    const int d = static_cast<int>(engine::Mathf::Round(value));
    if (d == UtilityData::difficultyRace) return;
    UtilityData::difficultyRace = d;
    Refresh();
}

// The rewards and the length depend on the lap count, and the length also on the chosen track.
// UITrackSelection::Refresh therefore calls this as well after a track has been selected.
void UIGameModeRace::Refresh() {
    GameSettings* gs = GameSettings::I();
    const int laps = UtilityData::laps;
    if (ui::Text* t = txtOpponents.get()) t->text = OpponentsText(UtilityData::difficultyRace);
    if (ui::Text* t = txtRewards.get())
        t->text = RewardsText(gs->GetRewardRace(1, laps), gs->GetRewardRace(2, laps), gs->GetRewardRace(3, laps));
    if (ui::Text* t = txtGameMode.get()) t->text = trailerMode ? "Trailer Race" : "Circuit Race";
    if (ui::Text* t = txtLaps.get()) t->text = std::to_string(laps);
    if (ui::Text* t = txtRaceLength.get())
        t->text = "Length: " + Tracks::GetTrackLenghtInKilometres(UtilityData::raceTrack, laps);
}

// ---- track lists --------------------------------------------------------------------------------------------------

int UITrackSelection::Count() const {
    // One class serves both lists, and type decides which one an instance counts, shows and
    // stores.
    Tracks* tr = Tracks::I();
    return static_cast<int>(type == TrackType::Race ? tr->tracksRace.size() : tr->tracksDemo.size());
}

// The single range check for track indices: a stored, remembered or element index can be passed as
// it is, and a bad one gives null. The pointer refers to an entry inside the Tracks list, so it is
// not meant to outlive a change of that list.
const Tracks::TrackContainer* UITrackSelection::TrackAt(int i) const {
    Tracks* tr = Tracks::I();
    if (i < 0 || i >= Count()) return nullptr;
    if (type == TrackType::Race) return &tr->tracksRace[static_cast<size_t>(i)];
    return &tr->tracksDemo[static_cast<size_t>(i)];
}

// Returns a reference to the shared static field, so assigning to the result changes the selection
// itself, even though the method is const.
int& UITrackSelection::StoredTrack() const {
    return type == TrackType::Race ? UtilityData::raceTrack : UtilityData::demoTrack;
}

// Writes mode, index, name and scene name together, because LoadGame goes by the scene name while
// the border and the length text go by the index. An invalid index changes nothing, not even the
// scene mode.
void UITrackSelection::Store(int t) {
    const Tracks::TrackContainer* track = TrackAt(t);
    if (!track) return;
    UtilityData::sceneMode = type == TrackType::Race ? SceneMode::Racing : SceneMode::Demolition;
    StoredTrack() = t;
    if (type == TrackType::Race) {
        UtilityData::raceTrackName = track->name;
        UtilityData::raceTrackNameScene = track->sceneName;
    } else {
        UtilityData::demoTrackName = track->name;
        UtilityData::demoTrackNameScene = track->sceneName;
    }
}

void UITrackSelection::OnStart() {
    UITrackSelectionElement* tmpl = trackPrefab.get();
    Tracks* tr = Tracks::I();
    if (tmpl) {
        // Makes one entry per track as a sibling of the template. The entry shows what does not
        // change later, while lock, button and border are kept up to date by Refresh.
        for (int i = 0; i < Count(); ++i) {
            GameObject* go = engine::Object::Instantiate(*tmpl->gameObject(), tmpl->transform()->parent(), false);
            go->transform()->SetLocalScale(engine::Vector3(1, 1, 1));
            // The template may itself be inactive, and its copy would then be inactive too.
            go->SetActive(true);
            auto* e = go->GetComponent<UITrackSelectionElement>();
            if (!e) continue;
            Tracks::TrackContainer* track =
                type == TrackType::Race ? static_cast<Tracks::TrackContainer*>(&tr->tracksRace[static_cast<size_t>(i)])
                                        : &tr->tracksDemo[static_cast<size_t>(i)];
            if (ui::Image* img = e->image.get()) img->sprite = track->image;
            if (ui::Text* t = e->trackName.get()) t->text = track->name;
            if (ui::Text* t = e->costUnlock.get()) t->text = std::to_string(track->costUnlock) + " ";
            // The link from the entry back to its track: Refresh and SelectOrUnlockTrack find the
            // record through this index.
            e->track = i;
            if (GameObject* l = e->locked.get()) l->SetActive(Tracks::TrackLocked(Mode(), *track));
            if (GameObject* r = e->ribbonNew.get()) r->SetActive(track->isNew);
            // Written into the shared track record. It is the position within this mode's list, so
            // a race track and a demolition track can carry the same number.
            track->indexGlobal = i;
            trackElements.emplace_back(e);
        }
        // Hidden after the loop because the template is not a track entry itself.
        tmpl->gameObject()->SetActive(false);
    }
    UtilityData::sceneMode = type == TrackType::Race ? SceneMode::Racing : SceneMode::Demolition;
    // A stored track that is locked (a cloud save from another device) falls back to the first.
    if (Tracks::TrackLocked(Mode(), StoredTrack())) StoredTrack() = 0;
    // Brings the stored names in line with the index, which may just have been reset to 0. This
    // comes before Refresh, which draws the border from the stored index, and before ScrollTo,
    // which needs the entries made above.
    Store(StoredTrack());
    Refresh();
    SubscribeMoney(this, [this] { Refresh(); });
    ScrollTo(StoredTrack());
}

void UITrackSelection::Refresh() {
    const int money = Serialization::GetMoney();
    for (auto& ref : trackElements) {
        UITrackSelectionElement* e = ref.get();
        const Tracks::TrackContainer* track = e ? TrackAt(e->track) : nullptr;
        if (!track) continue;
        const bool locked = Tracks::TrackLocked(Mode(), *track);
        if (GameObject* l = e->locked.get()) l->SetActive(locked);
        // A locked track can be pressed only when it can be paid for: at a cost of 500 the button
        // is off with 499 and on with 500. The money subscription from OnStart keeps this current.
        if (ui::Button* b = e->button.get()) b->interactable = !locked || money >= track->costUnlock;
        if (GameObject* s = e->borderSelected.get()) s->SetActive(e->track == StoredTrack());
    }
    // The race panel shows the length of the selected track, so it has to follow a new selection.
    if (UIGameModeRace* r = ui.get()) r->Refresh();
}

void UITrackSelection::ScrollTo(int t) {
    ui::ScrollRect* s = scrl.get();
    // The track number is used as an index into trackElements, which works because OnStart adds
    // the entries in track order.
    if (!s || t < 0 || t >= static_cast<int>(trackElements.size())) return;
    UITrackSelectionElement* e = trackElements[static_cast<size_t>(t)].get();
    ui::RectTransform* content = s->content.get();
    auto* view = s->GetComponent<ui::RectTransform>();
    if (!e || !content || !view) return;
    // Entries created in the same frame have no settled position until the layout has run.
    ui::Canvas::ForceUpdateCanvases();
    // Both heights in the scroll view's frame: the content moves by the element's height, which brings the
    // element to the view's origin.
    const engine::Vector3 ep = e->transform()->position();
    const float ey = view->ScreenToLocal(engine::Vector2(ep.x, ep.y)).y;
    // If the entry lies 300 below the view's origin, ey is -300 and the content moves up by 300.
    content->anchoredPosition.y -= ey;
}

void UITrackSelection::SelectOrUnlockTrack(engine::Object* element) {
    // The argument may be the entry component or the game object that carries it, so both are
    // tried. Null fails both casts and ends at the check below.
    UITrackSelectionElement* e = dynamic_cast<UITrackSelectionElement*>(element);
    if (!e)
        if (auto* go = dynamic_cast<GameObject*>(element)) e = go->GetComponent<UITrackSelectionElement>();
    const Tracks::TrackContainer* track = e ? TrackAt(e->track) : nullptr;
    if (!track) return;
    // An unlocked track is selected straight away, without a dialog.
    if (!Tracks::TrackLocked(Mode(), *track)) {
        Store(e->track);
        Refresh();
        return;
    }
    // With too little money the panel does not open, and the remembered track stays as it was.
    if (Serialization::GetMoney() < track->costUnlock) return;
    // Remembered for UnlockTrack, which the panel calls without an argument. Nothing is paid or
    // selected yet.
    tmpUnlockTrack = e->track;
    if (ui::Image* img = trackUnlockPanelImage.get()) img->sprite = track->image;
    if (ui::Text* t = trackUnlockPanelText.get()) t->text = "Unlock track for " + std::to_string(track->costUnlock) + "$?";
    if (GameObject* p = trackUnlockPanel.get()) p->SetActive(true);
}

void UITrackSelection::UnlockTrack() {
    const Tracks::TrackContainer* track = TrackAt(tmpUnlockTrack);
    // The lock test also stops a second press from paying twice, as the first one has already
    // unlocked the track.
    if (!track || !Tracks::TrackLocked(Mode(), *track)) return;
    // Asked again at the moment of paying: the money may have changed since the panel opened.
    if (Serialization::GetMoney() < track->costUnlock) return;
    Serialization::SetMoney(Serialization::GetMoney() - track->costUnlock);
    Tracks::TrackUnlock(Mode(), *track);
    // The track just bought becomes the selected one. Refresh has to come after this, so that the
    // border moves and the lock disappears.
    Store(tmpUnlockTrack);
    if (GameObject* p = trackUnlockPanel.get()) p->SetActive(false);
    Refresh();
}

void UITrackSelection::LoadGame() {
    // The scene name was written by Store, so the level loaded is the last track selected in this
    // list. While it is empty, nothing is loaded.
    const std::string& scene = type == TrackType::Race ? UtilityData::raceTrackNameScene : UtilityData::demoTrackNameScene;
    if (scene.empty()) return;
    Utility::LoadLevel(scene, UtilityData::MatchType::Default, true);
}

// ---- track info ---------------------------------------------------------------------------------------------------

void UITrackInfo::ReloadTrackPanel(int mode, int track, int laps) {
    // Shows the mode, track and laps passed in, which need not be the ones currently selected in
    // the menu. The track number counts within the list of the given mode.
    Tracks* tr = Tracks::I();
    const bool race = mode == Tracks::ModeRace;
    const Tracks::TrackContainer* t = nullptr;
    if (race && track >= 0 && track < static_cast<int>(tr->tracksRace.size())) t = &tr->tracksRace[static_cast<size_t>(track)];
    if (!race && track >= 0 && track < static_cast<int>(tr->tracksDemo.size())) t = &tr->tracksDemo[static_cast<size_t>(track)];
    if (ui::Text* x = txtGameMode.get()) x->text = race ? "Race" : "Demo";
    if (ui::Text* x = txtRaceLength.get()) x->text = race ? "Length: " + Tracks::GetTrackLenghtInKilometres(track, laps) : "";
    // The plural starts at two: "1 Lap", "2 Laps". Outside a race the laps and length texts are
    // emptied, so no race values stay behind.
    if (ui::Text* x = txtLaps.get()) x->text = race ? std::to_string(laps) + " Lap" + (laps >= 2 ? "s" : "") : "";
    // The mode, length and laps are already written at this point. An unknown track leaves the
    // previous name, map and picture in place.
    if (!t) return;
    if (ui::Text* x = txtMapName.get()) x->text = t->SceneNameFormatted();
    if (ui::Text* x = txtTrackName.get()) x->text = t->name;
    if (ui::Image* x = imgTrack.get()) x->sprite = t->image;
}

// ---- free-drive maps ----------------------------------------------------------------------------------------------

namespace {
Ref<UIFreedrive>& FreedriveInstance() {
    // A local static is created at first use, so it does not depend on the order in which globals
    // are initialised.
    static Ref<UIFreedrive> i;
    return i;
}
}  // namespace

UIFreedrive* UIFreedrive::I() {
    // The search covers calls made before OnCreate has run or after the stored screen has been
    // destroyed.
    if (!FreedriveInstance().get()) FreedriveInstance() = Ref<UIFreedrive>(engine::Object::FindFirstObjectOfType<UIFreedrive>());
    return FreedriveInstance().get();
}

void UIFreedrive::OnCreate() { FreedriveInstance() = Ref<UIFreedrive>(this); }

// Goes through two indices: m is the place in this screen's list, and its globalMapIndex is the
// place in the Tracks list. Null comes back if either is out of range, which includes entries with
// a negative globalMapIndex that stand for no map.
const Tracks::MapFreedrive* UIFreedrive::MapData(int m) const {
    if (m < 0 || m >= static_cast<int>(maps.size())) return nullptr;
    const int g = maps[static_cast<size_t>(m)].globalMapIndex;
    const auto& all = Tracks::I()->mapsFreedrive;
    if (g < 0 || g >= static_cast<int>(all.size())) return nullptr;
    return &all[static_cast<size_t>(g)];
}

// Whether a map is locked is read from its price label, not from the save data, so ReloadUI must
// have set the labels first. An entry without a label counts as unlocked.
bool UIFreedrive::ShowsPrice(int m) const {
    if (m < 0 || m >= static_cast<int>(maps.size())) return false;
    ui::Text* p = maps[static_cast<size_t>(m)].priceToUnlock.get();
    return p && p->gameObject()->activeSelf();
}

void UIFreedrive::Setup() { ReloadUI(); }

void UIFreedrive::ReloadUI() {
    // The border follows the selected map (after a cloud-save load too), not always the first.
    if (selectedMap < 0 || selectedMap >= static_cast<int>(maps.size())) selectedMap = 0;
    for (size_t k = 0; k < maps.size(); ++k) {
        FreedriveMap& m = maps[k];
        if (GameObject* b = m.selectedBorder.get()) b->SetActive(static_cast<int>(k) == selectedMap);
        ui::Text* price = m.priceToUnlock.get();
        const Tracks::MapFreedrive* data = MapData(static_cast<int>(k));
        if (!price) continue;
        // An entry without map data is treated as unlocked, so its label is hidden.
        const bool locked = data && !Serialization::LevelUnlocked(data->saveID);
        price->gameObject()->SetActive(locked);
        if (data) price->text = std::to_string(data->costUnlock);
    }
}

void UIFreedrive::SelectMap(int m) {
    if (m < 0 || m >= static_cast<int>(maps.size())) return;
    // A locked map opens the unlock panel and leaves selectedMap as it is, so closing the panel
    // keeps the earlier choice.
    if (ShowsPrice(m)) {
        const Tracks::MapFreedrive* data = MapData(m);
        if (!data) return;
        tmpUnlockIndex = m;
        // Unlike in the track list, the panel opens even when the money is short. Only its unlock
        // button is then disabled.
        if (ui::Button* b = btnUnlockMap.get()) b->interactable = Utility::HasEnoughMoney(data->costUnlock);
        if (ui::Text* t = txtUnlockPnlTitle.get()) t->text = "Unlock " + data->name + " freedrive?";
        if (ui::Text* t = txtUnlockPanelPrice.get()) t->text = std::to_string(data->costUnlock);
        if (GameObject* p = pnlUnlock.get()) p->SetActive(true);
        return;
    }
    selectedMap = m;
    for (size_t k = 0; k < maps.size(); ++k)
        if (GameObject* b = maps[k].selectedBorder.get()) b->SetActive(static_cast<int>(k) == m);
}

void UIFreedrive::UnlockFreedriveMapCoins() {
    const Tracks::MapFreedrive* data = MapData(tmpUnlockIndex);
    // The label is hidden after a purchase, so a second call for the same map stops here and does
    // not pay again.
    if (!data || !ShowsPrice(tmpUnlockIndex)) return;
    // The unlock button may be pressed by key or pad while it shows; money is checked here as well.
    if (!Utility::HasEnoughMoney(data->costUnlock)) return;
    Utility::SubtractMoney(data->costUnlock);
    Serialization::LevelUnlock(data->saveID);
    if (GameObject* p = pnlUnlock.get()) p->SetActive(false);
    // Must come before SelectMap, which goes by this label: with the price still showing it would
    // open the unlock panel again instead of selecting the map.
    if (ui::Text* price = maps[static_cast<size_t>(tmpUnlockIndex)].priceToUnlock.get()) price->gameObject()->SetActive(false);
    SelectMap(tmpUnlockIndex);
    // UIIngameFreedrive defines its own UnlockDone, which shows the reduced balance.
    UnlockDone();
}

void UIFreedrive::MainMenuLoadFreedrive() {
    const Tracks::MapFreedrive* data = MapData(selectedMap);
    // A map that is still locked cannot be started, even if it is the selected one.
    if (!data || ShowsPrice(selectedMap)) return;
    UtilityData::sceneMode = SceneMode::FreeDrive;
    UtilityData::freeDriveCar = PlayerData::SelectedCar();
    // The flag is shared with the race and demolition panels and could still be set from there.
    GameSettings::I()->trailerMode = false;
    Utility::LoadLevel(data->sceneName, UtilityData::MatchType::Default, true);
}

// Gives null when the current free-drive screen is not the in-match kind, so callers have to
// check.
UIIngameFreedrive* UIIngameFreedrive::Inst() { return dynamic_cast<UIIngameFreedrive*>(UIFreedrive::I()); }

void UIIngameFreedrive::Setup() {
    UIFreedrive::Setup();
    if (UITextCounter* c = txtMoney.get()) {
        const int money = Serialization::GetMoney();
        // Start and target are the same, so the counter writes the amount at once instead of
        // counting up to it.
        c->SetTarget(money, money, 250.0f, false);
    }
}

void UIIngameFreedrive::UnlockDone() {
    if (UITextCounter* c = txtMoney.get()) {
        const int money = Serialization::GetMoney();
        c->SetTarget(money, money, 250.0f, false);
    }
}

void UIIngameFreedrive::Pause() {
    if (GameManagerBase* m = GameManagerBase::Instance()) m->PauseGame(true);
}

void UIIngameFreedrive::Continue() {
    if (GameManagerBase* m = GameManagerBase::Instance()) m->PauseGame(false);
}

void UIIngameFreedrive::IngameLoadFreedrive() {
    if (selectedMap < 0 || selectedMap >= static_cast<int>(maps.size())) return;
    // In the match, a negative index marks the entry that leads back to the main menu. This has to
    // be tested before MapData, which returns null for such an entry and would end the call.
    if (maps[static_cast<size_t>(selectedMap)].globalMapIndex < 0) {
        Utility::LoadMainMenu();
        return;
    }
    const Tracks::MapFreedrive* data = MapData(selectedMap);
    if (!data || ShowsPrice(selectedMap)) return;
    Utility::LoadLevel(data->sceneName, UtilityData::MatchType::Default, true);
}

void UIIngameFreedrive::CollectedCoin(int amount) {
    if (UIMessageFeed* f = UIMessageFeed::I()) f->AddMessage("+" + std::to_string(amount), 2.0f, engine::Color(1, 1, 1, 1), 1.0f);
    // Shows the total from the save data, not a sum made here, so the caller must have added the
    // coins before calling this.
    UnlockDone();
}

// ---- quit dialog --------------------------------------------------------------------------------------------------

void UIQuitDialog::OnUpdate() {
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    Utility* u = Utility::I();
    // Escape is ignored while a level loads, so the dialog does not appear over the loading
    // screen.
    if (u && u->loadingScreenShown()) return;
    GameObject* d = quitDialog.get();
    if (d && d->activeSelf()) return;
    QuitDialog();
}

void UIQuitDialog::QuitDialog() {
    // The blockers are checked here and not in OnUpdate, so they hold for a button calling this
    // handler as well as for the Escape key. A blocker under a hidden parent does not count.
    for (auto& b : quitBlockers)
        if (GameObject* g = b.get(); g && g->activeInHierarchy()) return;
    if (GameObject* d = quitDialog.get()) d->SetActive(true);
}

void UIQuitDialog::Exit() {
    // The save is written before the quit is requested, while the game is still running.
    Utility::SerializeSaveFile();
    // On a desktop, moving to the background and finishing the activity is quitting.
    engine::Loop::RequestQuit();
}

// ---- registration -------------------------------------------------------------------------------------------------

WRK_TYPE(UIMain) {
    t.Field("txtMoney", &UIMain::txtMoney)
        .Field("txtCoins", &UIMain::txtCoins)
        .Field("txtPlayerLevel", &UIMain::txtPlayerLevel)
        .Field("imgXPBar", &UIMain::imgXPBar)
        .Field("inputRectCam", &UIMain::inputRectCam);
    t.Handler("SetDefaultGarageCam", &UIMain::SetDefaultGarageCam);
}
WRK_TYPE(UIPlayModeSelection) {
    t.Field("goTournament", &UIPlayModeSelection::goTournament)
        .Field("goDerby", &UIPlayModeSelection::goDerby)
        .Field("goRace", &UIPlayModeSelection::goRace);
}
WRK_TYPE(UIGameModeDemo) {
    t.Field("txtOpponents", &UIGameModeDemo::txtOpponents)
        .Field("txtRewards", &UIGameModeDemo::txtRewards)
        .Field("txtGameMode", &UIGameModeDemo::txtGameMode)
        .Field("sldrDifficulty", &UIGameModeDemo::sldrDifficulty)
        .Field("trailerMode", &UIGameModeDemo::trailerMode);
    t.Handler("SwitchMode", &UIGameModeDemo::SwitchMode)
        .Handler("OnDifficultySliderChanged", &UIGameModeDemo::OnDifficultySliderChanged);
}
WRK_TYPE(UIGameModeRace) {
    t.Field("txtOpponents", &UIGameModeRace::txtOpponents)
        .Field("txtRewards", &UIGameModeRace::txtRewards)
        .Field("txtLaps", &UIGameModeRace::txtLaps)
        .Field("txtRaceLength", &UIGameModeRace::txtRaceLength)
        .Field("txtGameMode", &UIGameModeRace::txtGameMode)
        .Field("sldrDifficulty", &UIGameModeRace::sldrDifficulty)
        .Field("trailerMode", &UIGameModeRace::trailerMode);
    t.Handler("SwitchMode", &UIGameModeRace::SwitchMode)
        .Handler("ChangeLaps", &UIGameModeRace::ChangeLaps)
        .Handler("ChangeRaceType", &UIGameModeRace::ChangeRaceType)
        .Handler("OnDifficultySliderChanged", &UIGameModeRace::OnDifficultySliderChanged);
}
// The entry's track number is not registered, because UITrackSelection::OnStart assigns it to each
// copy.
WRK_TYPE(UITrackSelectionElement) {
    t.Field("locked", &UITrackSelectionElement::locked)
        .Field("costUnlock", &UITrackSelectionElement::costUnlock)
        .Field("trackName", &UITrackSelectionElement::trackName)
        .Field("image", &UITrackSelectionElement::image)
        .Field("borderSelected", &UITrackSelectionElement::borderSelected)
        .Field("ribbonNew", &UITrackSelectionElement::ribbonNew)
        .Field("button", &UITrackSelectionElement::button);
}
WRK_ENUM(UITrackSelection::TrackType) {
    e.Value("Demo", UITrackSelection::TrackType::Demo).Value("Race", UITrackSelection::TrackType::Race);
}
WRK_TYPE(UITrackSelection) {
    // Registered as trackType although the member is called type. The registered name and the
    // member name are separate, so renaming the member leaves the registered name as it is.
    t.Field("trackType", &UITrackSelection::type)
        .Field("trackPrefab", &UITrackSelection::trackPrefab)
        .Field("trackUnlockPanel", &UITrackSelection::trackUnlockPanel)
        .Field("trackUnlockPanelImage", &UITrackSelection::trackUnlockPanelImage)
        .Field("trackUnlockPanelText", &UITrackSelection::trackUnlockPanelText)
        .Field("ui", &UITrackSelection::ui)
        .Field("scrl", &UITrackSelection::scrl);
    t.Handler("SelectOrUnlockTrack", &UITrackSelection::SelectOrUnlockTrack)
        .Handler("UnlockTrack", &UITrackSelection::UnlockTrack)
        .Handler("LoadGame", &UITrackSelection::LoadGame);
}
WRK_TYPE(UITrackInfo) {
    t.Field("imgTrack", &UITrackInfo::imgTrack)
        .Field("txtGameMode", &UITrackInfo::txtGameMode)
        .Field("txtMapName", &UITrackInfo::txtMapName)
        .Field("txtTrackName", &UITrackInfo::txtTrackName)
        .Field("txtLaps", &UITrackInfo::txtLaps)
        .Field("txtRaceLength", &UITrackInfo::txtRaceLength);
}
WRK_TYPE(UIFreedrive::FreedriveMap) {
    t.Field("selectedBorder", &UIFreedrive::FreedriveMap::selectedBorder)
        .Field("priceToUnlock", &UIFreedrive::FreedriveMap::priceToUnlock)
        .Field("globalMapIndex", &UIFreedrive::FreedriveMap::globalMapIndex);
}
WRK_TYPE(UIFreedrive) {
    t.Field("pnlUnlock", &UIFreedrive::pnlUnlock)
        .Field("txtUnlockPnlTitle", &UIFreedrive::txtUnlockPnlTitle)
        .Field("txtUnlockPanelPrice", &UIFreedrive::txtUnlockPanelPrice)
        .Field("maps", &UIFreedrive::maps)
        .Field("btnUnlockMap", &UIFreedrive::btnUnlockMap);
    t.Handler("SelectMap", &UIFreedrive::SelectMap)
        .Handler("UnlockFreedriveMapCoins", &UIFreedrive::UnlockFreedriveMapCoins)
        .Handler("MainMenuLoadFreedrive", &UIFreedrive::MainMenuLoadFreedrive);
}
// Built on the UIFreedrive registration, so only what the in-match screen adds is listed here.
WRK_TYPE_BASE(UIIngameFreedrive, UIFreedrive) {
    t.Field("btnChangeMap", &UIIngameFreedrive::btnChangeMap)
        .Field("pnlMenu", &UIIngameFreedrive::pnlMenu)
        .Field("txtMoney", &UIIngameFreedrive::txtMoney);
    t.Handler("Pause", &UIIngameFreedrive::Pause)
        .Handler("Continue", &UIIngameFreedrive::Continue)
        .Handler("IngameLoadFreedrive", &UIIngameFreedrive::IngameLoadFreedrive);
}
WRK_TYPE(UIQuitDialog) {
    t.Field("quitBlockers", &UIQuitDialog::quitBlockers).Field("quitDialog", &UIQuitDialog::quitDialog);
    t.Handler("QuitDialog", &UIQuitDialog::QuitDialog).Handler("Exit", &UIQuitDialog::Exit);
}
