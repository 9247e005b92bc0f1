#pragma once
// PhysicsMeshData: the geometry a mesh collider is built from (positions and triangle indices, three per
// triangle). Shared and immutable once handed to a collider: several colliders may use one mesh, and the
// triangle tree is built once per mesh. A triangle's front face is the side (v1 - v0) x (v2 - v0) points to
// (clockwise as seen from the front in the game's left-handed space); ray casts do not hit triangles from behind.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Vector3.h"

namespace engine {

struct PhysicsMeshData {
    std::vector<Vector3> positions;
    std::vector<std::uint32_t> indices;

    static std::shared_ptr<const PhysicsMeshData> Make(std::vector<Vector3> positions,
                                                        std::vector<std::uint32_t> indices) {
        auto m = std::make_shared<PhysicsMeshData>();
        m->positions = std::move(positions);
        m->indices = std::move(indices);
        return m;
    }
    // From any mesh with vertices() and triangles() (the render layer's Mesh): its positions and the triangles
    // of all its sub-meshes. Clockwise triangles seen from the front are front faces in both layers.
    template <class M>
    static std::shared_ptr<const PhysicsMeshData> FromMesh(const M& mesh) {
        return Make(mesh.vertices(), mesh.triangles());
    }
};

}  // namespace engine
