#pragma once
// The local player's HUD root (UIPlayer) with what it shows of the player's car: the dashboard (UIMobileControls:
// speed in the chosen unit, gear, rpm, gas, brake and boost gauges, the driving-aid lamps; its camera button) and
// the damage panel (UICarStatus: one icon per damageable part, coloured by the part's health and flashed on a hit).
// The local driver binds the car once when it starts; until then both do nothing.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/math/Color.h"
#include "platform/ui/Widgets.h"
#include "vehicle/CarPart.h"

class CarTrailer;
class Kyvo_CarControllerV3;
class PoliceSiren;

// One icon of the damage panel: its colour eases toward a target; a hit paints the flash colour at once.
class UICarPart : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Image> img;
    engine::Color color{1, 1, 1, 1};  // the target

    void SetColorTarget(const engine::Color& target, bool flash, const engine::Color& flashColor);
    void OnUpdate() override;
};

class UICarStatus : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> pnlParent;
    engine::Ref<UICarPart> carBody, carEngine, carWheelFL, carWheelFR, carWheelRL, carWheelRR;
    std::vector<std::string> engineImgs;  // engine icon sprites by engine type (front, mid, rear)

    // Puts the icon of the car's engine type on the engine icon.
    void Setup(Kyvo_CarControllerV3* car);
    // A part of the player's car took damage: its icon goes from white to red as its health falls, black at 0.
    void DamagedPart(const CarPart& part, bool flash);
    // The icon of a part kind (none for Other).
    UICarPart* IconOf(CarPart::Part kind) const;
    // The panel is shown in demolition matches only.
    void OnStart() override;
};

// The trailer icon beside the damage panel: shown in a demolition match in trailer mode only; white to red as the
// player's trailer loses health, black once it is gone, a yellow flash on a hard hit.
class UITrailerStatus : public engine::Behaviour {
public:
    engine::Ref<UICarPart> t;

    void OnStart() override;
    void Damaged(const CarTrailer& trailer, bool flash);
};

class UIMobileControls : public engine::Behaviour {
public:
    engine::Ref<Kyvo_CarControllerV3> car;
    engine::Ref<engine::ui::Text> txtSpeed, txtSpeedUnit, txtGear;
    engine::Ref<engine::ui::Image> imgNitro, imgRPM, imgGas, imgBrake;
    engine::Ref<engine::ui::Text> txtTCS, txtABS, txtESP;
    float nextUpdate = 0.0f;  // game time of the next refresh of the speed and the lamps
    engine::Ref<engine::GameObject> policeUI;

    // Binds the car: the boost gauge only when the car's boost is unlocked, the speed unit, the police panel
    // (shown for the police roof attachments 2 and 5, its button bound to the roof's siren).
    void Setup(Kyvo_CarControllerV3* c);
    // Writes the unit label (and the speed) in GameSettings::speedUnit; runs whenever the setting changes.
    void UpdateSpeedUnit();
    void CycleCamera();
    // The siren of the car's police roof attachment: the PoliceSiren on the first child of its roof mount, when
    // the fitted roof attachment is 2 or 5; none otherwise.
    static PoliceSiren* SirenOf(Kyvo_CarControllerV3* c);
    void OnCreate() override;
    void OnDestroyed() override;
    void OnUpdate() override;

private:
    void BindSiren(Kyvo_CarControllerV3* c);
    engine::ListenerId speedUnitListener_ = 0;
};

class UIPlayer : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> canvas;  // what Hide switches (the HUD root's object when not set)
    engine::Ref<UICarStatus> uiStatus;
    engine::Ref<UITrailerStatus> uiStatusTrailer;
    engine::Ref<UIMobileControls> uiControls;

    static UIPlayer* I();
    void OnCreate() override;
    void OnDestroyed() override;

    void Setup(Kyvo_CarControllerV3* car);
    // Hides the HUD (photo mode) or shows it again.
    void Hide(bool hidden);
    // The end of the match: the player's HUD goes away.
    void Disable();
};
