/*
 * Connects the two reset buttons to the player's car. The first is switched on and off through
 * ToggleButton and reaches the car's controller itself; the second decides once at start whether
 * it is shown and leaves the reset to the match manager.
 */
#include "match/UIButtonResetCar.h"

#include "core/Utility.h"
#include "match/GameManagerBase.h"
#include "match/GameManagerDemolition.h"
#include "match/GameManagerRacing.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

UIButtonResetCar* UIButtonResetCar::I() {
    // Inactive objects count too, because the component may sit on a button that is currently
    // hidden.
    return SceneInstance<UIButtonResetCar>::Get(FindInactive::Include);
}

void UIButtonResetCar::OnCreate() {
    SceneInstance<UIButtonResetCar>::Set(this);
    // Filled in before the comparison below, which then leaves the object active. A separate
    // button starts hidden until ToggleButton(true).
    if (!btnReset) btnReset = gameObject();
    // The button's own object may be this one: hiding it must not stop the component from being found.
    if (btnReset.get() != gameObject()) btnReset->SetActive(false);
}

void UIButtonResetCar::ToggleButton(bool show) {
    GameObject* b = btnReset.get();
    if (b && b->activeSelf() != show) b->SetActive(show);
}

void UIButtonResetCar::ResetCar() {
    ToggleButton(false);
    GameManagerBase* gm = GameManagerBase::Instance();
    Transform* car = gm ? gm->playerCarTransform() : nullptr;
    // Without a manager, a player car or this controller on it, the press only hides the button.
    if (auto* c = car ? car->gameObject()->GetComponent<Kyvo_CarControllerV3>() : nullptr) c->PlayerForcedReset();
}

void UIButtonResetCarOnTrack::OnStart() {
    // Either manager will do, but outside single player the object is switched off even when one
    // exists.
    const bool show = Utility::IsSinglePlayer() && (GameManagerRacing::I() || GameManagerDemolition::I());
    if (!show) gameObject()->SetActive(false);
}

void UIButtonResetCarOnTrack::ResetCarOnTrack() {
    if (GameManagerBase* gm = GameManagerBase::Instance()) gm->ResetCarOnTrack(2.0f);
}

WRK_TYPE(UIButtonResetCar) {
    t.Field("btnReset", &UIButtonResetCar::btnReset);
    t.Handler("ResetCar", &UIButtonResetCar::ResetCar);
}
WRK_TYPE(UIButtonResetCarOnTrack) { t.Handler("ResetCarOnTrack", &UIButtonResetCarOnTrack::ResetCarOnTrack); }
