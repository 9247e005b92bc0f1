#pragma once
// The in-match camera rigs: chase (PlayerCameraTP), cockpit (FP), hood and wheel, each following a mount point of
// the car's model (the controller's cameraTP, cameraFP, cameraHood, cameraWheel), with a field of view that
// widens with speed and a shake after hits; and the slow orbit shown after game over. Rigs move in the late step.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine { class Camera; class Collision; class Transform; class Rigidbody; }
class PlayerCameraManager;
class Kyvo_CarControllerV3;

class CameraBase : public engine::Behaviour {
public:
    engine::Ref<PlayerCameraManager> mng;
    engine::Ref<engine::Camera> cam;  // the platform camera (found below the rig when not set)
    void OnCreate() override;
    // Shows or hides the rig's object.
    virtual void Toggle(bool on);
    bool shown() const;
};

class PlayerCameraBase : public CameraBase {
public:
    bool copyPreviousCam = false;
    float targetFieldOfView = 60.0f, minimumFOV = 55.0f, maximumFOV = 70.0f;
    float shakeTimer = 0.0f, shakeForce = 0.0f;
    engine::Vector3 curOffset, offsetGoal;
    static constexpr float shakeMaxDistance = 0.5f;

    virtual void CopyCamera(PlayerCameraBase& from);
    virtual void Collision(const engine::Collision& collision);
    virtual void Screenshake(float strength);
    // Moves the rig by the shake offset; each rig calls it last in its late step.
    void ApplyScreenshake();

protected:
    // The field of view rule of the rigs: index (from chase collisions) decays at 5 per second; the view eases
    // towards lerp(min, max, speed / 150) + 5 cos(index) by `rate` x frame time.
    void ApplyFieldOfView(float speedKmh, float rate);
    Kyvo_CarControllerV3* controller() const;
    engine::Rigidbody* body() const;
    engine::Transform* carTransform() const;
    float index = 0.0f;
    float speed = 0.0f;
};

class PlayerCameraTP : public PlayerCameraBase {
public:
    float distanceMin = 5.0f, distanceMax = 8.0f, heightMin = 1.0f, heightMax = 1.5f, height = 2.0f;
    float heightDamping = 5.0f, rotationDamping = 3.0f;
    float TPSTiltMaximum = 15.0f, TPSTiltMultiplier = 2.0f, TPSPitchAngle = 7.0f;
    engine::Vector2 truckTrailerDistance{7, 11}, truckTrailerHeight{1.5f, 2.5f};
    engine::Ref<engine::Transform> pivot;
    float TPSTiltAngle = 0.0f, lastDistance = 0.0f, lastHeight = 0.0f, lastPitch = 0.0f, lastTilt = 0.0f;
    engine::Quaternion currentRotation = engine::Quaternion::identity(), wantedRotation = engine::Quaternion::identity();
    int lastDirection = 1, direction = 1;
    engine::Vector3 targetPosition, collisionPos, playerVelocity, collisionVector;
    engine::Quaternion collisionRot = engine::Quaternion::identity();
    float currentRotationOffset = 0.0f, wantedRotationOffset = 0.0f;

    void OnStart() override;
    void OnLateUpdate() override;
    void Toggle(bool on) override;
    void CopyCamera(PlayerCameraBase& from) override;
    void Collision(const engine::Collision& collision) override;
};

class PlayerCameraFP : public PlayerCameraBase {
public:
    float rotationDamping = 3.0f;
    float currentRotationAngle = 0.0f, wantedRotationAngle = 0.0f;
    void OnLateUpdate() override;
    void Toggle(bool on) override;
    void CopyCamera(PlayerCameraBase&) override {}
};

class PlayerCameraHood : public PlayerCameraBase {
public:
    void OnLateUpdate() override;
    void CopyCamera(PlayerCameraBase&) override {}
};

class PlayerCameraWheel : public PlayerCameraBase {
public:
    void OnLateUpdate() override;
    void CopyCamera(PlayerCameraBase&) override {}
};

class PlayerCameraGameOver : public PlayerCameraBase {
public:
    float distance = 10.0f, height = 5.0f, heightDamping = 2.0f, rotationDamping = 3.0f, rotationSpeed = 0.2f;
    engine::Vector3 offsetRotation, offsetRotationCurrent;
    engine::Ref<engine::Transform> cT;  // the orbit target
    float curRot = 0.0f;

    void OnCreate() override;
    void OnLateUpdate() override;
    void SetTargetPos(engine::Transform* car);
    void LookAtTarget();
    void Rotate(const engine::Vector3& angles) { offsetRotation = angles; }
};
