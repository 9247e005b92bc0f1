#include "match/GameManagerBase.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"

GameManagerBase::State GameManagerBase::state = GameManagerBase::State::WaitingForCountdown;

GameManagerBase* GameManagerBase::Instance() { return engine::Object::FindFirstObjectOfType<GameManagerBase>(); }

WRK_TYPE(GameManagerBase) {}
