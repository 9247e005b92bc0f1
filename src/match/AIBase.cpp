#include "match/AIBase.h"

#include "match/GameManagerBase.h"
#include "match/MatchHud.h"
#include "match/PlayerCameraManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

void AIBase::OnStart() {
    const Vector3 offset = car ? car->carIconOffset : Vector3::zero();
    MatchHud::Get().AddMarker(transform(), offset + Vector3::up());
    // The player's car under a computer driver (a race after its finish, the tests and the match driver that let
    // the computer play): the player's cameras follow it and the dashboard shows it, as under the player's own
    // driver. A camera already on the car keeps its rig and framing.
    const GameManagerBase* gm = GameManagerBase::Instance();
    if (!gm || gm->playerCarTransform() != transform()) return;
    PlayerCameraManager* cams = Object::FindFirstObjectOfType<PlayerCameraManager>();
    if (!cams || (cams->setup && cams->carTransform.get() == transform())) return;
    cams->Setup(transform());
    MatchHud::Get().SetupPlayer(car.get());
}

void AIBase::OnUpdate() {
    PlayerBase::OnUpdate();
    SetInputs();
}

void AIBase::SetInputs() {
    Kyvo_CarControllerV3* c = car.get();
    if (!c) return;
    c->gasInput = inputGas;
    c->brakeInput = inputBrake;
    c->handbrakeInput = inputHandbrake;
    c->steerInput = inputSteer;
    c->boostInput = inputBoost;
}

WRK_TYPE_BASE(AIBase, PlayerBase) {}
