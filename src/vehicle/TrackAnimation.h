#pragma once
// TrackAnimation: the track of a tracked vehicle. Its texture scrolls with the rear-left wheel's rpm, its road
// wheels turn with the scroll, and it rides at the height of its wheel's visible wheel.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine {
class Material;
class MeshRenderer;
class Transform;
}  // namespace engine
class Kyvo_CarControllerV3;
class Kyvo_WheelCollider;

class TrackAnimation : public engine::Behaviour {
public:
    engine::Ref<engine::MeshRenderer> rend;
    std::shared_ptr<engine::Material> mat;
    engine::Vector2 offset;
    engine::Ref<Kyvo_WheelCollider> wheel;
    engine::Ref<Kyvo_CarControllerV3> car;
    float rpmFactor = 0.0f, rpmFactorWheels = 0.0f, wheelOffset = 0.0f;
    engine::Vector3 pos;
    std::vector<engine::Ref<engine::Transform>> trackWheels;

    void OnStart() override;
    void OnUpdate() override;
};
