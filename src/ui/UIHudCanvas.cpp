/*
 * Passes HUD calls from the match, damage and car code on to widgets found in three ways: through
 * the `ingame` and `freedrive` references, through singletons such as UIPlayer and UIMinimap, and
 * through the pause and result screens that are built from prefabs on first use. Widget lookups
 * are null-checked, so a call for an element the current mode lacks does nothing, and queries
 * answer false. OnCreate must run before callers can reach the canvas through the hooks, and
 * ShowGameOver must come before the ranking calls.
 */
#include "ui/UIHudCanvas.h"

#include "core/GamePrefabs.h"
#include "match/UIButtonResetCar.h"
#include "platform/engine/TypeRegistry.h"
#include "ui/UIGameOver.h"
#include "ui/UIHudWorld.h"
#include "ui/UIIngame.h"
#include "ui/UIMenus.h"
#include "ui/UIMessageFeed.h"
#include "ui/UIPause.h"
#include "ui/UIPlayer.h"
#include "ui/UIRanking.h"

using engine::GameObject;
namespace ui = engine::ui;

namespace {
// Null until a canvas is created and again once the current one is destroyed.
engine::Ref<UIHudCanvas> s_canvas;  // the canvas the car's HUD calls reach
}

void UIHudCanvas::OnCreate() {
    MatchHud::Install(this);
    DamageHud::Install(this);
    s_canvas = engine::Ref<UIHudCanvas>(this);
    // The lambda captures nothing and reads s_canvas at call time, so it follows a change of
    // canvas and yields null when there is none. That is why OnDestroyed only has to clear
    // s_canvas.
    VehicleHooks::SetHud([]() -> VehicleHudHooks* { return s_canvas.get(); });
}
void UIHudCanvas::OnDestroyed() {
    MatchHud::Uninstall(this);
    DamageHud::Uninstall(this);
    // A newer canvas may have registered already: if B is created before A is destroyed, s_canvas
    // holds B, and A's teardown must leave it alone.
    if (s_canvas.get() == this) s_canvas = engine::Ref<UIHudCanvas>();
}

void UIHudCanvas::ShowCountdownText(bool shown) {
    if (UIIngameBase* b = ingame.get())
        if (ui::Text* t = b->txtCountdown.get()) t->gameObject()->SetActive(shown);
}
void UIHudCanvas::SetCountdownText(const std::string& text) {
    if (UIIngameBase* b = ingame.get())
        if (ui::Text* t = b->txtCountdown.get()) t->text = text;
}
void UIHudCanvas::HideFadeIn() {
    if (UIIngameBase* b = ingame.get())
        if (ui::Image* i = b->imgFadeIn.get()) i->gameObject()->SetActive(false);
}
void UIHudCanvas::SetPauseButtonInteractable(bool interactable) {
    if (UIIngameBase* b = ingame.get())
        if (ui::Button* p = b->btnPause.get()) p->interactable = interactable;
}
void UIHudCanvas::HideIngameMenu() {
    if (UIIngameBase* b = ingame.get())
        if (GameObject* m = b->menuIngame.get()) m->SetActive(false);
}
void UIHudCanvas::SetCarsLeftText(const std::string& text) {
    // The cast gives null both for another mode's HUD and for an unset `ingame`, so one test
    // covers both cases.
    if (auto* d = dynamic_cast<UIIngameDemolition*>(ingame.get()))
        if (ui::Text* t = d->txtCarsLeft.get()) t->text = text;
}
void UIHudCanvas::SetLastLapText(const std::string& text) {
    if (auto* r = dynamic_cast<UIIngameRacing*>(ingame.get()))
        if (ui::Text* t = r->txtTimeLapLast.get()) {
            t->text = text;
            // An empty string hides the label; the next non-empty one shows it again.
            t->gameObject()->SetActive(!text.empty());
        }
}
void UIHudCanvas::SetRaceStatus(const RaceStatus& status) {
    if (auto* r = dynamic_cast<UIIngameRacing*>(ingame.get())) r->status = status;
}
void UIHudCanvas::SetupPlayer(Kyvo_CarControllerV3* car) {
    if (UIPlayer* p = UIPlayer::I()) p->Setup(car);
}
void UIHudCanvas::DisablePlayer() {
    if (UIPlayer* p = UIPlayer::I()) p->Disable();
}
// Builds the overlay hidden, under this canvas. A repeated call returns early, so it does not hide
// an overlay that is open. Without a prefab pause_ stays null and the next call tries again.
void UIHudCanvas::CreatePause() {
    if (pause_.get()) return;
    if (const auto& t = GamePrefabs::I()->uiPaused) pause_ = engine::Ref<UIPause>(UIPause::Setup(*t, transform()));
    if (UIPause* p = pause_.get()) p->gameObject()->SetActive(false);
}
void UIHudCanvas::ShowPause(bool shown) {
    // Only showing creates the overlay; hiding one that was never built does nothing.
    if (shown) CreatePause();
    if (UIPause* p = pause_.get()) p->gameObject()->SetActive(shown);
}
void UIHudCanvas::ShowGameOver(const std::string& modeText, int rank, const std::string& time, int baseReward,
                               int damageReward) {
    // Built once and reused, so a later call only refreshes the values of the existing screen.
    if (!gameOver_.get())
        if (const auto& t = GamePrefabs::I()->uiGameOver) gameOver_ = engine::Ref<UIGameOver>(UIGameOver::Setup(*t, transform()));
    if (UIGameOver* g = gameOver_.get()) {
        g->gameObject()->SetActive(true);
        g->UpdateUI(modeText, rank, time, baseReward, damageReward);
    }
}
// The ranking belongs to the result screen, so rows set up before ShowGameOver has built it are
// dropped without notice.
void UIHudCanvas::SetupRanking(int rows) {
    if (UIGameOver* g = gameOver_.get())
        if (UIRanking* r = g->ranking.get()) r->Setup(rows);
}
void UIHudCanvas::SetRankingRow(int row, const RankingRow& c) {
    if (UIGameOver* g = gameOver_.get())
        if (UIRanking* r = g->ranking.get()) r->SetRow(row, c.name, c.carName, c.status, c.isPlayer);
}
void UIHudCanvas::AddMessage(const std::string& text, const engine::Color& color, float duration, float zoom) {
    // The feed takes the duration before the colour, unlike this method's own parameter order.
    if (UIMessageFeed* f = UIMessageFeed::I()) f->AddMessage(text, duration, color, zoom);
}
bool UIHudCanvas::HasMarkers() const { return UIIngamePlayerIconsBase::I() != nullptr; }
void UIHudCanvas::AddMarker(engine::Transform* car, const engine::Vector3& offset) {
    if (auto* m = UIIngamePlayerIconsBase::I()) m->AddCar(car, offset);
}
void UIHudCanvas::RemoveMarker(engine::Transform* car) {
    if (auto* m = UIIngamePlayerIconsBase::I()) m->RemoveCar(car);
}
void UIHudCanvas::MinimapAddCar(engine::Transform* car) {
    if (UIMinimap* m = UIMinimap::I()) m->AddCar(car);
}
void UIHudCanvas::MinimapSetPlayer(engine::Transform* car) {
    if (UIMinimap* m = UIMinimap::I()) m->SetPlayerTransform(car);
}
void UIHudCanvas::MinimapToggle(bool shown) {
    if (UIMinimap* m = UIMinimap::I()) m->Toggle(shown);
}
void UIHudCanvas::CollectedCoin(int amount) {
    if (UIIngameFreedrive* f = freedrive.get()) f->CollectedCoin(amount);
}
bool UIHudCanvas::UnlockPanelShowing() const {
    UIIngameFreedrive* f = freedrive.get();
    GameObject* p = f ? f->pnlUnlock.get() : nullptr;
    // Tests the whole hierarchy, so a panel that is itself active under a hidden parent counts as
    // not showing.
    return p && p->activeInHierarchy();
}
void UIHudCanvas::CloseUnlockPanel() {
    if (UIIngameFreedrive* f = freedrive.get())
        if (GameObject* p = f->pnlUnlock.get()) p->SetActive(false);
}
// Returns the state after the switch: a hidden menu is shown and gives true. False means either
// that it is now hidden or that there is no menu.
bool UIHudCanvas::ToggleMenu() {
    UIIngameFreedrive* f = freedrive.get();
    GameObject* m = f ? f->pnlMenu.get() : nullptr;
    if (!m) return false;
    m->SetActive(!m->activeSelf());
    return m->activeSelf();
}

void UIHudCanvas::BodyIconColor(const engine::Color& target, bool flash, const engine::Color& flashColor) {
    UIPlayer* p = UIPlayer::I();
    UICarStatus* s = p ? p->uiStatus.get() : nullptr;
    if (UICarPart* body = s ? s->carBody.get() : nullptr) body->SetColorTarget(target, flash, flashColor);
}
void UIHudCanvas::DamagedPart(CarPart& part, bool flash) {
    UIPlayer* p = UIPlayer::I();
    if (UICarStatus* s = p ? p->uiStatus.get() : nullptr) s->DamagedPart(part, flash);
}
void UIHudCanvas::TrailerDamaged(CarTrailer& trailer, bool flash) {
    UIPlayer* p = UIPlayer::I();
    if (UITrailerStatus* s = p ? p->uiStatusTrailer.get() : nullptr) s->Damaged(trailer, flash);
}
void UIHudCanvas::ToggleResetButton(bool show) {
    if (UIButtonResetCar* b = UIButtonResetCar::I()) b->ToggleButton(show);
}
void UIHudCanvas::SetMinimapIconColor(engine::GameObject& car, const engine::Color& color) {
    // Icons are looked up by the root transform, so `car` may be a child object of the vehicle.
    // RemovePlayerIcon below passes the object's own transform instead.
    if (UIMinimap* m = UIMinimap::I()) m->SetIconColor(car.transform()->root(), color);
}
void UIHudCanvas::RemovePlayerIcon(engine::GameObject& car) {
    if (auto* m = UIIngamePlayerIconsBase::I()) m->RemoveCar(car.transform());
}

// Registers only the two references under their field names; pause_ and gameOver_ are left out
// because they are filled at run time.
WRK_TYPE(UIHudCanvas) { t.Field("ingame", &UIHudCanvas::ingame).Field("freedrive", &UIHudCanvas::freedrive); }
