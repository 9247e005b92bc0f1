/*
 * Keeps one of several camera rigs showing by switching rigs on and off. activeCam indexes the
 * cameras list and is the shared state: Setup loads it from the stored choice, CycleCameras
 * advances and stores it, and Collision and ActiveCam read it. The game over orbit and the replay
 * camera sit outside that list, so showing them leaves activeCam as it was. Disable and Enable
 * work as a pair through lastCam, which holds whichever extra camera was showing.
 */
#include "match/PlayerCameraManager.h"

#include "core/SceneData.h"
#include "core/Serialization.h"
#include "match/PlayerCamera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

PlayerCameraManager* PlayerCameraManager::I() {
    return SceneInstance<PlayerCameraManager>::Get();
}

void PlayerCameraManager::OnCreate() {
    SceneInstance<PlayerCameraManager>::Set(this);
    for (auto& c : cameras)
        if (c) c->mng = this;
    if (gameOverCam) gameOverCam->mng = this;
    if (replayCamera) replayCamera->mng = this;
}

// Shows rig 0 until the player's car is known. Setup has to come after this, because the reset of
// activeCam here would replace the stored choice.
void PlayerCameraManager::OnStart() {
    activeCam = 0;
    const SceneData* sd = SceneData::I();
    for (std::size_t k = 0; k < cameras.size(); ++k) {
        if (!cameras[k]) continue;
        cameras[k]->Toggle(k == 0);
        if (sd && cameras[k]->cam) cameras[k]->cam->backgroundColor = sd->cameraBackgroundColor;
    }
    for (CameraBase* extra : {static_cast<CameraBase*>(gameOverCam.get()), replayCamera.get()})
        if (extra && extra->cam && sd) extra->cam->backgroundColor = sd->cameraBackgroundColor;
    if (gameOverCam) gameOverCam->Toggle(false);
}

// A null car clears the three car references, yet a rig is still chosen and shown.
void PlayerCameraManager::Setup(Transform* playerCar) {
    carTransform = playerCar;
    carRigid = playerCar ? playerCar->gameObject()->GetComponent<Rigidbody>() : nullptr;
    carController = playerCar ? playerCar->gameObject()->GetComponent<Kyvo_CarControllerV3>() : nullptr;
    setup = true;
    activeCam = Serialization::GetSelectedCamera(0);
    // A stored index from a longer rig list falls back to the first rig.
    if (activeCam < 0 || activeCam >= static_cast<int>(cameras.size())) activeCam = 0;
    for (std::size_t k = 0; k < cameras.size(); ++k)
        if (cameras[k]) cameras[k]->Toggle(static_cast<int>(k) == activeCam);
}

void PlayerCameraManager::CycleCameras() {
    if (cameras.empty()) return;
    PlayerCameraBase* previous = cameras[static_cast<std::size_t>(activeCam)].get();
    if (previous) previous->Toggle(false);
    // Wraps at the end of the list: with four rigs, index 3 gives 3 + 1 >= 4, so 0 comes next.
    activeCam = activeCam + 1 >= static_cast<int>(cameras.size()) ? 0 : activeCam + 1;
    PlayerCameraBase* next = cameras[static_cast<std::size_t>(activeCam)].get();
    if (next) {
        next->Toggle(true);
        if (previous) next->CopyCamera(*previous);
    }
    Serialization::SetSelectedCamera(activeCam);
}

void PlayerCameraManager::ToggleCam(int i, bool on) {
    if (i >= 0 && i < static_cast<int>(cameras.size()) && cameras[static_cast<std::size_t>(i)])
        cameras[static_cast<std::size_t>(i)]->Toggle(on);
}

void PlayerCameraManager::Collision(const engine::Collision& collision) {
    if (activeCam >= 0 && activeCam < static_cast<int>(cameras.size()))
        if (PlayerCameraBase* c = cameras[static_cast<std::size_t>(activeCam)].get()) c->Collision(collision);
}

void PlayerCameraManager::SetGameOverCamera(Transform* car) {
    if (!gameOverCam) return;
    gameOverCam->Toggle(true);
    gameOverCam->SetTargetPos(car);
    // activeCam still names the rig that was in use, so the orbit can copy from it before the loop
    // below hides the rigs.
    if (activeCam >= 0 && activeCam < static_cast<int>(cameras.size()))
        if (PlayerCameraBase* c = cameras[static_cast<std::size_t>(activeCam)].get()) gameOverCam->CopyCamera(*c);
    for (auto& c : cameras)
        if (c) c->Toggle(false);
}

void PlayerCameraManager::Disable() {
    for (auto& c : cameras)
        if (c) c->Toggle(false);
    lastCam = nullptr;
    // shown() has to be read before the two toggles below, which would otherwise hide what Enable
    // needs to bring back.
    if (gameOverCam && gameOverCam->shown()) lastCam = gameOverCam.get();
    else if (replayCamera && replayCamera->shown()) lastCam = replayCamera.get();
    if (gameOverCam) gameOverCam->Toggle(false);
    if (replayCamera) replayCamera->Toggle(false);
}

void PlayerCameraManager::Enable() {
    if (lastCam) {
        lastCam->Toggle(true);
        lastCam = nullptr;
    } else {
        // No extra camera was showing at Disable, so the rig at activeCam returns; Disable does
        // not change that index.
        ToggleCam(activeCam, true);
    }
}

void PlayerCameraManager::SetReplayCamera() {
    Disable();
    if (replayCamera) replayCamera->Toggle(true);
}

// Answers for the selected rig even while the orbit or replay camera is showing; null when the
// index or its slot is empty.
Camera* PlayerCameraManager::ActiveCam() const {
    if (activeCam < 0 || activeCam >= static_cast<int>(cameras.size()) || !cameras[static_cast<std::size_t>(activeCam)])
        return nullptr;
    return cameras[static_cast<std::size_t>(activeCam)]->cam.get();
}

// The order of cameras gives the stored index its meaning, so reordering the list changes which
// rig a saved choice selects.
WRK_TYPE(PlayerCameraManager) {
    t.Field("cameras", &PlayerCameraManager::cameras)
        .Field("gameOverCam", &PlayerCameraManager::gameOverCam)
        .Field("replayCamera", &PlayerCameraManager::replayCamera);
}
