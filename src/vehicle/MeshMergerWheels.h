#pragma once
// MeshMergerWheels: draws the rims and brake disks of all of a car's visible wheels as one skinned mesh with one
// bone per wheel (the rim's transform), so the four wheels cost one draw. Every wheel shows the front-left
// wheel's rim and disk shapes; the disk's vertices (and normals) are taken into its rim's frame, so it turns
// with the rim. The bounds are infinite: the mesh is never culled.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/Renderer.h"

class WheelModel;

class MeshMergerWheels : public engine::Behaviour {
public:
    engine::Ref<engine::SkinnedMeshRenderer> smr;

    // Merges the given visible wheels (the car's wheel models in the controller's wheel order); the first one's
    // rim and disk meshes give every wheel its shape. Does nothing without a wheel or without a rim mesh.
    void CombineWheelMeshes(const std::vector<WheelModel*>& wheels);
};
