/*
 * Drives the in-match HUD: damage icons, dashboard and the root that ties them together.
 * UIPlayer::Setup hands the car to the dashboard and the damage panel; from then on the dashboard
 * polls the car each frame, while damage arrives through DamagedPart and Damaged. Those two only
 * set a target colour, and UICarPart::OnUpdate fades the picture towards it. Widget references are
 * checked before use, so a HUD layout may leave some out.
 */
#include "ui/UIPlayer.h"

#include <algorithm>

#include "audio/CarEffectsComponents.h"
#include "core/AppEvents.h"
#include "core/GameSettings.h"
#include "core/Serialization.h"
#include "core/UtilityData.h"
#include "damage/CarTrailer.h"
#include "damage/DamageHooks.h"
#include "match/GameManagerBase.h"
#include "match/GameManagerDemolition.h"
#include "match/PlayerCameraManager.h"
#include "platform/engine/Object.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarData.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using engine::Color;
using engine::Ref;
using engine::Time;
namespace ui = engine::ui;

namespace {
Ref<UIPlayer> s_player;

void Show(ui::Text* t, bool on) {
    if (t) t->SetEnabled(on);
}

// The car's data: its assembly record's (found on the car when the controller has not linked it yet).
const CarData* DataOf(Kyvo_CarControllerV3* car) {
    // The fallback to GetComponent matters early on, when the controller exists but its carInfo
    // link is still empty.
    if (!car) return nullptr;
    CarInfo* info = car->carInfo.get();
    if (!info) info = car->GetComponent<CarInfo>();
    return info ? info->data.get() : nullptr;
}

// The catalogue id of a car: as the match spawned it, else as its data says; -1 when unknown.
int CarIdOf(Kyvo_CarControllerV3* car) {
    if (!car) return -1;
    // An id of 0 is valid, so only a negative answer from the match falls through to the saved
    // data.
    if (const GameManagerBase* gm = GameManagerBase::Instance())
        if (const int id = gm->CarIdOf(car->transform()); id >= 0) return id;
    const CarData* data = DataOf(car);
    return data ? data->saveID : -1;
}
}  // namespace

// ---- damage panel -------------------------------------------------------------------------------------------------

void UICarPart::SetColorTarget(const Color& target, bool flash, const Color& flashColor) {
    // The target is stored in any case. With flash the picture jumps to the flash colour and fades
    // from there; without it the fade starts from the colour now shown.
    color = target;
    if (flash)
        if (ui::Image* i = img.get()) i->color = flashColor;
}

void UICarPart::OnUpdate() {
    ui::Image* i = img.get();
    if (!i || i->color == color) return;
    // Covers a share of the remaining distance each frame, so the fade slows as it nears the
    // target: at a frame time of 0.02 s the share is 4%.
    i->color = Color::Lerp(i->color, color, 2.0f * Time::deltaTime());
}

void UICarStatus::OnStart() {
    // The mode is told by the presence of a demolition manager in the scene, so that object must
    // exist before this start callback runs.
    const bool derby = engine::Object::FindFirstObjectOfType<GameManagerDemolition>() != nullptr;
    if (engine::GameObject* p = pnlParent.get()) p->SetActive(derby);
}

void UICarStatus::Setup(Kyvo_CarControllerV3* car) {
    const CarData* data = DataOf(car);
    UICarPart* icon = carEngine.get();
    if (!data || !icon || !icon->img.get()) return;
    // The conversion to an unsigned type turns a negative value into a huge one, so the single
    // comparison below rejects both ends of the range.
    const auto type = static_cast<std::size_t>(data->typeEngine);
    if (type < engineImgs.size()) icon->img->sprite = engineImgs[type];
}

// Other has no icon and gives null, which DamagedPart takes as nothing to show.
UICarPart* UICarStatus::IconOf(CarPart::Part kind) const {
    switch (kind) {
        case CarPart::Part::Body: return carBody.get();
        case CarPart::Part::Engine: return carEngine.get();
        case CarPart::Part::Wheel_FL: return carWheelFL.get();
        case CarPart::Part::Wheel_FR: return carWheelFR.get();
        case CarPart::Part::Wheel_RL: return carWheelRL.get();
        case CarPart::Part::Wheel_RR: return carWheelRR.get();
        case CarPart::Part::Other: break;
    }
    return nullptr;
}

void UICarStatus::DamagedPart(const CarPart& part, bool flash) {
    UICarPart* icon = IconOf(part.part);
    if (!icon) return;
    // Full health is white, falling health moves towards red, and zero is black. With 50 of 200
    // the ratio is 0.25, giving (1, 0.25, 0.25). Testing maxHealth first also avoids a division by
    // zero.
    const Color c = part.currentHealth > 0.0f && part.maxHealth > 0.0f
                        ? Color::Lerp(Color(1, 0, 0, 1), Color(1, 1, 1, 1), part.currentHealth / part.maxHealth)
                        : Color(0, 0, 0, 1);
    icon->SetColorTarget(c, flash, Color::yellow());
}

void UITrailerStatus::OnStart() {
    const bool shown = GameSettings::I()->TrailerMode() && UtilityData::sceneMode == UtilityData::SceneMode::Demolition;
    gameObject()->SetActive(shown);
}

void UITrailerStatus::Damaged(const CarTrailer& trailer, bool flash) {
    UICarPart* icon = t.get();
    if (!icon) return;
    // Same scale as the car's parts: 30 of 40 gives 0.75, so the colour is (1, 0.75, 0.75), and no
    // health left gives black.
    const Color c = trailer.healthCur > 0.0f && trailer.healthMax > 0.0f
                        ? Color::Lerp(Color(1, 0, 0, 1), Color(1, 1, 1, 1), trailer.healthCur / trailer.healthMax)
                        : Color(0, 0, 0, 1);
    icon->SetColorTarget(c, flash, Color::yellow());
}

// ---- dashboard ----------------------------------------------------------------------------------------------------

void UIMobileControls::Setup(Kyvo_CarControllerV3* c) {
    // Set before UpdateSpeedUnit below, which writes the speed of the stored car and would
    // otherwise show the previous one's.
    car = Ref<Kyvo_CarControllerV3>(c);
    const int id = CarIdOf(c);
    // An unknown car (id -1) is never looked up in the saved locks; its boost gauge is simply
    // hidden.
    const bool boost = id >= 0 && !Serialization::NitroLocked(id);
    if (ui::Image* n = imgNitro.get()) n->gameObject()->SetActive(boost);
    UpdateSpeedUnit();
    BindSiren(c);
    // Makes the timed readouts refresh on the next update instead of waiting out the previous
    // car's interval.
    nextUpdate = 0.0f;
}

// Gives a siren only if the roof index is 2 or 5 and the attachment is already mounted, since it
// is read from the mount's first child. It must be called after the roof part has been placed;
// otherwise it returns null and BindSiren hides the panel.
PoliceSiren* UIMobileControls::SirenOf(Kyvo_CarControllerV3* c) {
    const CarData* data = DataOf(c);
    if (!data) return nullptr;
    const int roof = CarCustomization::GetRoofAttachmentIndex(*data);
    if (roof != 2 && roof != 5) return nullptr;
    CarInfo* info = c->carInfo.get() ? c->carInfo.get() : c->GetComponent<CarInfo>();
    engine::Transform* mount = info ? info->prntRoofAttachment.get() : nullptr;
    if (!mount || mount->childCount() == 0) return nullptr;
    return mount->GetChild(0)->gameObject()->GetComponent<PoliceSiren>();
}

void UIMobileControls::BindSiren(Kyvo_CarControllerV3* c) {
    engine::GameObject* panel = policeUI.get();
    if (!panel) return;
    // The argument true includes inactive objects, so the button is found even if an earlier car
    // left the panel hidden.
    UISirenToggle* button = panel->GetComponentInChildren<UISirenToggle>(true);
    PoliceSiren* siren = SirenOf(c);
    // Assigned even when null, so the button does not keep the siren of a previous car.
    if (button) button->siren = Ref<PoliceSiren>(siren);
    // A police roof whose siren is missing would give a button that does nothing: no panel then either.
    panel->SetActive(siren && button);
}

void UIMobileControls::OnCreate() {
    // The callback captures this, so the returned handle is kept for OnDestroyed to remove it
    // before the object goes away.
    speedUnitListener_ = AppEvents::speedUnitChanged().Add(this, [this] { UpdateSpeedUnit(); });
}

void UIMobileControls::OnDestroyed() {
    if (speedUnitListener_) AppEvents::speedUnitChanged().Remove(speedUnitListener_);
    // Zero means not registered, so a second call removes nothing.
    speedUnitListener_ = 0;
}

void UIMobileControls::UpdateSpeedUnit() {
    if (ui::Text* u = txtSpeedUnit.get())
        u->text = GameSettings::speedUnit == GameSettings::UnitsSpeed::MPH ? "mp/h" : "km/h";
    // The speed itself is written in the new unit at once, not at the next refresh.
    if (Kyvo_CarControllerV3* c = car.get())
        if (ui::Text* t = txtSpeed.get()) t->text = c->Speed();
}

void UIMobileControls::CycleCamera() {
    if (PlayerCameraManager* cams = PlayerCameraManager::I()) cams->CycleCameras();
}

void UIMobileControls::OnUpdate() {
    Kyvo_CarControllerV3* c = car.get();
    if (!c) return;
    const float now = Time::time(), dt = Time::deltaTime();
    // Speed text and lamp states are refreshed at most once per 0.15 s, which keeps the digits
    // readable; the gauges below move every frame.
    if (now > nextUpdate) {
        if (ui::Text* t = txtSpeed.get()) t->text = c->Speed();
        nextUpdate = now + 0.15f;
        Show(txtABS.get(), c->ABSAct);
        Show(txtTCS.get(), c->TCSAct);
        Show(txtESP.get(), c->ESPAct);
    }
    if (ui::Text* t = txtGear.get()) t->text = c->changingGear ? std::string("N") : c->Gear();
    if (ui::Image* i = imgRPM.get()) {
        const float maxRpm = static_cast<float>(c->engine.rpmMax);
        // The needle follows the share of maximum revs, at most 2 units per second, so a full
        // sweep takes half a second. 3500 of 7000 aims at 0.5; a maximum of zero aims at an empty
        // gauge.
        const float goal = maxRpm > 0.0f ? c->engineRPM / maxRpm : 0.0f;
        i->SetFillAmount(engine::Mathf::MoveTowards(i->fillAmount, goal, 2.0f * dt));
    }
    // Boost runs from 0 to 100 but fills only 0.1 to 0.9 of the picture: 50 gives 0.5, and an
    // empty tank still shows 0.1.
    if (ui::Image* i = imgNitro.get()) i->SetFillAmount(engine::Mathf::Lerp(0.1f, 0.9f, c->boostCur / 100.0f));
    // An aid that acts lights its lamp at once; the lamp goes out at the next refresh.
    if (c->ABSAct) Show(txtABS.get(), true);
    if (c->TCSAct) Show(txtTCS.get(), true);
    if (c->ESPAct) Show(txtESP.get(), true);
    if (ui::Image* i = imgGas.get()) i->SetFillAmount(c->gasInput);
    if (ui::Image* i = imgBrake.get()) i->SetFillAmount(c->brakeInput);
    if (engine::Input::GetButtonDown("Y")) CycleCamera();
    // The police button's key (shown on the button).
    if (engine::GameObject* p = policeUI.get(); p && p->activeInHierarchy() && engine::Input::GetKeyDown(engine::KeyCode::L))
        if (auto* b = p->GetComponentInChildren<UISirenToggle>()) b->ToggleSiren();
}

// ---- HUD root -----------------------------------------------------------------------------------------------------

UIPlayer* UIPlayer::I() {
    // The scene search runs only while no HUD is remembered, which covers calls made before
    // OnCreate.
    if (!s_player.get()) s_player = Ref<UIPlayer>(engine::Object::FindFirstObjectOfType<UIPlayer>());
    return s_player.get();
}

void UIPlayer::OnCreate() { s_player = Ref<UIPlayer>(this); }
void UIPlayer::OnDestroyed() {
    // The check keeps an old HUD that is destroyed late from clearing the reference to a newer
    // one.
    if (s_player.get() == this) s_player = Ref<UIPlayer>();
}

void UIPlayer::Setup(Kyvo_CarControllerV3* car) {
    if (UIMobileControls* d = uiControls.get()) d->Setup(car);
    if (UICarStatus* s = uiStatus.get()) s->Setup(car);
}

void UIPlayer::Hide(bool hidden) {
    // Without a separate canvas the HUD's own object is switched, which also stops its updates.
    engine::GameObject* c = canvas.get() ? canvas.get() : gameObject();
    c->SetActive(!hidden);
}

// Switches off the whole object. If a separate canvas is set, Hide(false) does not undo this,
// because it reactivates only the canvas.
void UIPlayer::Disable() { gameObject()->SetActive(false); }

// ---- registration -------------------------------------------------------------------------------------------------

WRK_TYPE(UICarPart) { t.Field("img", &UICarPart::img); }
WRK_TYPE(UICarStatus) {
    t.Field("pnlParent", &UICarStatus::pnlParent)
        .Field("carBody", &UICarStatus::carBody)
        .Field("carEngine", &UICarStatus::carEngine)
        .Field("carWheelFL", &UICarStatus::carWheelFL)
        .Field("carWheelFR", &UICarStatus::carWheelFR)
        .Field("carWheelRL", &UICarStatus::carWheelRL)
        .Field("carWheelRR", &UICarStatus::carWheelRR)
        .Field("engineImgs", &UICarStatus::engineImgs);
}
WRK_TYPE(UITrailerStatus) { t.Field("t", &UITrailerStatus::t); }
// The car and the refresh time are not registered here: Setup fills them in at run time.
WRK_TYPE(UIMobileControls) {
    t.Field("txtSpeed", &UIMobileControls::txtSpeed)
        .Field("txtSpeedUnit", &UIMobileControls::txtSpeedUnit)
        .Field("txtGear", &UIMobileControls::txtGear)
        .Field("imgNitro", &UIMobileControls::imgNitro)
        .Field("imgRPM", &UIMobileControls::imgRPM)
        .Field("imgGas", &UIMobileControls::imgGas)
        .Field("imgBrake", &UIMobileControls::imgBrake)
        .Field("txtTCS", &UIMobileControls::txtTCS)
        .Field("txtABS", &UIMobileControls::txtABS)
        .Field("txtESP", &UIMobileControls::txtESP)
        .Field("policeUI", &UIMobileControls::policeUI);
    t.Handler("CycleCamera", &UIMobileControls::CycleCamera);
}
WRK_TYPE(UIPlayer) {
    t.Field("canvas", &UIPlayer::canvas)
        .Field("uiStatus", &UIPlayer::uiStatus)
        .Field("uiStatusTrailer", &UIPlayer::uiStatusTrailer)
        .Field("uiControls", &UIPlayer::uiControls);
}
