#include "match/AIBase.h"

#include "match/MatchHud.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

void AIBase::OnStart() {
    const Vector3 offset = car ? car->carIconOffset : Vector3::zero();
    MatchHud::Get().AddMarker(transform(), offset + Vector3::up());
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
