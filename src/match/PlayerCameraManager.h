#pragma once
// PlayerCameraManager: the player's camera rigs in cycling order (chase, cockpit, hood, wheel as the scene lists
// them), the orbit after game over, the remembered choice ("SelCam"), and the player's hits passed on to the
// active rig for shake.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace engine { class Camera; class Collision; class Rigidbody; class Transform; }
class CameraBase;
class Kyvo_CarControllerV3;
class PlayerCameraBase;
class PlayerCameraGameOver;

class PlayerCameraManager : public engine::Behaviour {
public:
    std::vector<engine::Ref<PlayerCameraBase>> cameras;
    engine::Ref<PlayerCameraGameOver> gameOverCam;
    engine::Ref<CameraBase> replayCamera;
    int activeCam = 0;
    engine::Ref<engine::Transform> carTransform;
    engine::Ref<engine::Rigidbody> carRigid;
    engine::Ref<Kyvo_CarControllerV3> carController;
    bool setup = false;
    engine::Ref<CameraBase> lastCam;

    static PlayerCameraManager* I();

    void OnCreate() override;
    void OnStart() override;
    // The player's car: the saved rig becomes active (rig 0 when the saved index names none).
    void Setup(engine::Transform* playerCar);
    void CycleCameras();
    void ToggleCam(int i, bool on);
    void Collision(const engine::Collision& collision);
    void SetGameOverCamera(engine::Transform* car);
    void Disable();
    void Enable();
    void SetReplayCamera();
    engine::Camera* ActiveCam() const;
};
