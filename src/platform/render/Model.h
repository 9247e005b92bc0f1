#pragma once
// Model: a glTF 2.0 file (.glb binary or .gltf text) read into meshes, materials and textures, with its node
// tree. Loaded by path like any resource: Resources::Load<Model>("Models/Cars/Car3") reads Car3.glb (or .gltf);
// Resources::Load<Mesh>("Models/Cars/Car3#Hood") gives the mesh named "Hood" of that file (the mesh's own name,
// else the name of the first node that draws it), Resources::Load<Material>("Models/Props/Crate#mat/Wood") a
// material by name.
//
// Space: glTF is right-handed with +x to the model's left and texture rows from the top; the game is
// left-handed, x right. Positions, normals and tangents are mirrored on x and v is flipped, so a model reads
// the same way round in both, and the mirror also turns glTF's counter-clockwise front faces into the game's
// clockwise ones (indices keep their order). Indices are 32-bit. Each primitive of a glTF mesh becomes one
// sub-mesh.
//
// Materials: the metallic-roughness base colour (factor and texture), the normal texture ("_BumpMap") and the
// metallic and roughness factors map onto "Standard"; blend mode BLEND onto "Transparent". A material whose
// extras name a shader ({"shader": "Tarnwell/Car Paint"}) uses that shader instead.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace engine {

class Model : public Asset {
public:
    struct Node {
        std::string name;
        Vector3 position;
        Quaternion rotation = Quaternion::identity();
        Vector3 scale{1, 1, 1};
        int mesh = -1;  // index into meshes(), -1 for none
        std::vector<int> materials;  // per sub-mesh, indices into materials()
        std::vector<int> children;
    };

    // Reads a .glb or .gltf file; null with one error line (naming the file) when it cannot be read.
    static std::shared_ptr<Model> Load(const std::string& file);
    // Reads glTF from memory (`binary` for .glb bytes); `where` names it in error lines.
    static std::shared_ptr<Model> FromMemory(const std::string& bytes, bool binary, const std::string& where,
                                             const std::string& baseDir = "");

    const std::vector<std::shared_ptr<Mesh>>& meshes() const { return meshes_; }
    const std::vector<std::shared_ptr<Material>>& materials() const { return materials_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<int>& roots() const { return roots_; }

    std::shared_ptr<Mesh> FindMesh(const std::string& name) const;
    std::shared_ptr<Material> FindMaterial(const std::string& name) const;

private:
    std::vector<std::shared_ptr<Mesh>> meshes_;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<std::shared_ptr<Texture2D>> textures_;
    std::vector<Node> nodes_;
    std::vector<int> roots_;
    friend struct GltfReader;
};

// Registers the Model and Mesh ("File#Mesh") kinds with Resources.
void RegisterModelAssetKinds();

}  // namespace engine
