/*
 * Drives a car by running its controller's frame and physics steps, timed under the vehicle phase.
 * The local player then collects the frame's input from touch, keyboard and pad into the shared
 * input fields, applies the nitro rule and hands the result to the controller. Because the
 * controller's frame step comes first, it still works with the inputs written one frame earlier.
 */
#include "match/PlayerBase.h"

#include "core/Serialization.h"
#include "match/CompetitorRace.h"
#include "match/MatchHud.h"
#include "match/MatchProfile.h"
#include "match/MobileControls.h"
#include "match/PlayerCameraManager.h"
#include "match/GameManagerBase.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

void PlayerBase::OnCreate() { car = gameObject()->GetComponent<Kyvo_CarControllerV3>(); }

void PlayerBase::OnUpdate() {
    match::PhaseTimer timer(match::Phase::Vehicles);
    if (Kyvo_CarControllerV3* c = car.get()) c->CustomUpdate(true);
}

void PlayerBase::OnFixedUpdate() {
    match::PhaseTimer timer(match::Phase::Vehicles);
    if (Kyvo_CarControllerV3* c = car.get()) c->CustomFixedUpdate(Time::fixedDeltaTime());
}

void PlayerLocal::OnStart() {
    mobile = MobileControls::I();
    if (PlayerCameraManager* cams = Object::FindFirstObjectOfType<PlayerCameraManager>()) cams->Setup(transform());
    MatchHud::Get().SetupPlayer(car.get());
    c = gameObject()->GetComponent<CompetitorBase>();
    const GameManagerBase* gm = GameManagerBase::Instance();
    // Without a manager, or for a car it does not know, the nitro lock of car 0 decides.
    const int carId = gm ? gm->CarIdOf(transform()) : -1;
    hasNitro = !Serialization::NitroLocked(carId < 0 ? 0 : carId);
}

void PlayerLocal::OnUpdate() {
    PlayerBase::OnUpdate();
    Kyvo_CarControllerV3* ctl = car.get();
    if (!ctl || ctl->destroyed) return;
    const CompetitorBase* comp = c.get();
    // After the finish the devices are no longer read and the fields are not reset, so whatever
    // they hold keeps going to the car.
    if (!(comp && comp->state == CompetitorBase::State::Finished)) {
        // The later sources compare with exactly these neutral values. For boost that is 1, not 0.
        inputSteer = inputGas = inputBrake = inputHandbrake = 0.0f;
        inputBoost = 1.0f;
        MobileInput();
        InputKeyboard();
        InputController();
    }
    // Boost always comes with full gas, even if a brake was read in the same frame.
    if (!hasNitro) inputBoost = 1.0f;
    else if (inputBoost > 1.0f) inputGas = 1.0f;
    ctl->gasInput = inputGas;
    ctl->brakeInput = inputBrake;
    ctl->handbrakeInput = inputHandbrake;
    ctl->steerInput = inputSteer;
    ctl->boostInput = inputBoost > 1.0f ? 2.5f : 1.0f;
}

void PlayerLocal::MobileInput() {
    MobileControls* m = mobile.get();
    if (!m) return;
    inputSteer = m->steerInput();
    inputGas = m->powerInput();
    inputBrake = m->brakeInput();
    if (m->boostInput() > 0.0f) {
        inputBoost = 2.5f;
        inputGas = 1.0f;
    } else {
        inputBoost = 1.0f;
    }
}

void PlayerLocal::InputKeyboard() {
    const float vertical = Input::GetAxis("Vertical");
    // A held touch brake has set the gas to -1, which is not neutral, so the keyboard cannot add
    // gas against it.
    if (inputGas == 0.0f) inputGas = Mathf::Clamp(vertical, 0.0f, 1.0f);
    // Gas follows the axis, but the brake is all or nothing: -0.2 already brakes fully.
    if (inputBrake == 0.0f) inputBrake = vertical < 0.0f ? 1.0f : 0.0f;
    if (inputSteer == 0.0f) inputSteer = Mathf::Clamp(Input::GetAxis("Horizontal"), -1.0f, 1.0f);
    if (inputBoost == 1.0f) inputBoost = Input::GetButton("Boost") ? 2.5f : 1.0f;
    if (inputHandbrake == 0.0f) inputHandbrake = Input::GetButton("Handbrake") ? 1.0f : 0.0f;
}

void PlayerLocal::InputController() {
    // The triggers count only where touch and the vertical axis have left gas or brake at 0.
    if (inputGas == 0.0f) inputGas = Mathf::Clamp(Input::GetAxis("RT"), 0.0f, 1.0f);
    if (inputBrake == 0.0f) inputBrake = Mathf::Clamp(Input::GetAxis("LT"), 0.0f, 1.0f);
    const float vertical = Input::GetAxis("Vertical");
    if (inputGas == 0.0f) inputGas = Mathf::Clamp(vertical, 0.0f, 1.0f);
    if (inputBrake == 0.0f) inputBrake = vertical < 0.0f ? 1.0f : 0.0f;
}

// The controller and the inputs are not registered, as OnCreate and the update fill them at run
// time.
WRK_TYPE(PlayerBase) {
    t.Field("playerName", &PlayerBase::playerName).Field("aiID", &PlayerBase::aiID).Field("hasNitro", &PlayerBase::hasNitro);
}
WRK_TYPE_BASE(PlayerLocal, PlayerBase) {}
