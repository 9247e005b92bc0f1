#pragma once
// UIPause: the pause overlay of a match (resume, restart, back to the garage, photo mode). Made once from the
// template GamePrefabs.uiPaused under the mode HUD on the first pause, then shown and hidden.
#include <functional>
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Template.h"

class UIPause : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> btnRestart;
    engine::Ref<engine::GameObject> btnPhotoMode;

    // Clones the template under the canvas node (filling it, scale 1) and returns its UIPause; the photo button
    // shows only in single player, the restart button only in single player outside a rewarded campaign match.
    static UIPause* Setup(const engine::Template& prefab, engine::Transform* canvas);

    void Resume();
    void Restart();
    void Garage();
    void EnterPhotoMode();

    // The photo mode installs its entry here (none: the button does nothing).
    static std::function<void()>& PhotoModeEntry();
};

// Places a screen made from a template under a canvas node: no world placement kept, scale 1, its anchored
// position and size offset zero (with stretched anchors it fills the parent).
engine::GameObject* PlaceScreen(const engine::Template& prefab, engine::Transform* canvas);
