#include "match/GameManagerBase.h"

#include "core/AppEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"

GameManagerBase::State GameManagerBase::state = GameManagerBase::State::WaitingForCountdown;

GameManagerBase* GameManagerBase::Instance() { return engine::Object::FindFirstObjectOfType<GameManagerBase>(); }

WRK_TYPE(GameManagerBase) {}

// The match manager starts once the loading screen of its scene is gone, and pauses when the pause menu asks.
namespace {
[[maybe_unused]] const bool kAppEvents = [] {
    AppEvents::sceneHandedOver().Add([] {
        if (GameManagerBase* gm = GameManagerBase::Instance()) gm->OnSceneLoaded();
    });
    AppEvents::pauseRequested().Add([](bool paused) {
        if (GameManagerBase* gm = GameManagerBase::Instance()) gm->PauseGame(paused);
    });
    return true;
}();
}  // namespace
