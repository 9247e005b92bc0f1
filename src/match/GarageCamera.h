#pragma once
// The garage's camera: GarageCamera orbits the shown car with a gentle sway; GarageCameraControls, beside it,
// turns swipes (orbit and height), pinches and the mouse wheel (distance) into the camera's values and glides
// back to the framing of the current customisation screen after resetTime seconds without input.
#include <array>
#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine { class Transform; }
struct GarageCameraTargetValues;

class GarageCamera : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;
    float distance = 10.0f, height = 5.0f, heightDamping = 2.0f, rotationDamping = 3.0f;
    bool moveToTargetAtStart = false, update = true;
    float camOffset = 0.0f;         // orbit angle relative to the target's heading, degrees
    engine::Vector3 posOffset;      // look-at point offset from the target
    bool playerControlledRotation = false;
    engine::Ref<engine::Transform> offsetTarget;  // the inner object that sways
    float bx = 0.0f, by = 0.0f, m_SwaySpeed = 0.5f, m_BaseSwayAmount = 0.5f;

    void OnStart() override;
    void OnLateUpdate() override;
    void LookAtTarget();

private:
    void Step();
};

class GarageCameraControls : public engine::Behaviour {
public:
    enum class CameraTarget {
        Default = 0, Decals = 1, Wheels = 2, Engine = 3, Brakes = 4, Rollcage = 5, BumperFront = 6, BumperRear = 7,
        Sidebars = 8, Spoiler = 9, EngineRear = 10
    };
    struct CameraTargetValues {
        CameraTarget t = CameraTarget::Default;
        float rot = 0.0f, distance = 10.0f, height = 5.0f;
        engine::Vector3 offset;
    };

    engine::Ref<GarageCamera> cam;
    engine::Vector2 swipeSensitivity{0.2f, 0.02f};  // x orbit, y height
    engine::Vector2 minMaxHeight{0.5f, 6.0f}, minMaxDistance{3.0f, 14.0f};
    float resetTime = 4.0f;
    float originalRotDamping = 0.0f, originalDistance = 0.0f, originalHeight = 0.0f;
    float timeLastInput = 0.0f;
    std::array<CameraTargetValues, 11> camTargetVals{};
    CameraTarget currentCamTarget = CameraTarget::Default;
    engine::Vector3 input;
    std::optional<CameraTargetValues> custom;  // the current car's own framing for the current target
    engine::Rect inputRect{0, 0, 100000, 100000};
    float minSwipeDistX = 1.0f, minSwipeDistY = 1.0f, minPinchDist = 1.0f;
    float pinchSensitivity = 0.05f;
    float wheelSensitivity = 40.0f;  // mouse wheel steps to pinch pixels (desktop)
    engine::Vector2 lastPosition;
    float lastDistance = 0.0f;
    bool resetS = false, resetZ = false;
    int oldCount = 0;

    static GarageCameraControls* I();
    void SetCameraTarget(CameraTarget t);
    void OnStart() override;
    void OnUpdate() override;
    // This frame's gesture: x, y swipe, z pinch (pixels x frame time).
    engine::Vector3 Gesture();
};
