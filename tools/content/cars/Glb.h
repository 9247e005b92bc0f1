#pragma once
// Writes meshes as one glTF 2.0 binary file: one node per mesh, named after it, at the origin. Positions,
// normals, uv0 and 32-bit indices. glTF's space is right-handed with +x to the model's left, so x is mirrored on
// the way out (which also turns the game's clockwise front faces into glTF's counter-clockwise ones), and its
// texture rows run from the top, so v is flipped. The loader undoes both.
#include <filesystem>
#include <string>
#include <vector>

#include "common/MeshBuilder.h"

namespace carmodels {

using namespace content;  // the shared mesh builder

// Returns whether the file was (re)written; throws std::runtime_error when tinygltf cannot encode.
bool WriteGlb(const std::filesystem::path& file, const std::vector<Mesh>& meshes);

// A mesh of several parts, one sub-mesh (and material slot) each, in order.
struct GlbMesh {
    std::string name;
    std::vector<Mesh> parts;
};
bool WriteGlbMeshes(const std::filesystem::path& file, const std::vector<GlbMesh>& meshes);

}  // namespace carmodels
