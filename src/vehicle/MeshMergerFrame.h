#pragma once
// MeshMergerFrame: joins every mesh of the chassis frame (the parts under `frameParent`) into one mesh drawn by
// one renderer on `frameParent`, once per car assembled for a match, and switches the exhaust pipes that match
// the engine. The parts stay in the scene with their renderers off.
//
// Merge space is frameParent's world pose; each part's vertices are taken through its own world pose into it,
// and its normals through the same rotation and scale (inverse transpose), so parts turned against the frame
// keep their lighting. A part mirrored on x has its triangles reversed so its faces still point outwards.
// Indices are 32-bit (a frame may pass 65535 vertices). An existing mesh filter and renderer on frameParent are
// reused for the merged mesh.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/Renderer.h"
#include "vehicle/CarCustomization.h"

class MeshMergerFrame : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> frameParent;
    // Its local position is the merged mesh's bounds centre, twice its local scale the bounds size.
    engine::Ref<engine::Transform> bounds;
    engine::Ref<engine::GameObject> exhaustSingle;
    engine::Ref<engine::GameObject> exhaustDual;
    engine::Ref<engine::MeshRenderer> mR;  // the merged renderer, made by Combine
    bool alreadyCombined = false;          // template data: the frame is one mesh already

    // exhaustSingle shown exactly for Single, exhaustDual exactly for Dual; HasExhaust hides both.
    void SetExhaust(ExhaustType t);
    void Combine(ExhaustType t);
};
