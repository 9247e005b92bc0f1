#pragma once
// WheelModel: the visible wheel. Its transform's parent is the steering pivot; the rim (with the tyre) spins, the
// brake disk turns with it, the calliper stays.
//
// At its first frame (when dynamicWheel is set) it binds itself to its corner's wheel: the local position of its
// parent decides the corner (z > 0 front, x < 0 left), and the car's controller (the nearest one above) gets this model as
// wheelModel of FrontLeftWheelCollider, FrontRightWheelCollider, RearLeftWheelCollider or RearRightWheelCollider.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace engine {
class MeshFilter;
class MeshRenderer;
}  // namespace engine

class WheelModel : public engine::Behaviour {
public:
    engine::Ref<engine::MeshFilter> wheel;      // the rim and tyre mesh
    engine::Ref<engine::MeshFilter> brakeDisk;  // the brake disk
    engine::Ref<engine::MeshRenderer> brake;    // the calliper
    engine::Ref<engine::MeshRenderer> shadow;   // a shadow mesh
    bool dynamicWheel = true;

    void OnStart() override;
};
