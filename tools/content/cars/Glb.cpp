/*
 * Gathers meshes into one in-memory glTF model and writes it as a binary file. WriteGlb wraps each
 * mesh as a one-part GlbMesh and hands over to WriteGlbMeshes, which makes a primitive per
 * non-empty part. AddPrimitive converts the vertex streams, and AddView and AddAccessor append
 * them to the model's one shared buffer. Everything refers by index to what came before, so a view
 * must precede its accessor and a mesh its node.
 */
#include "Glb.h"

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "common/ContentCommon.h"

namespace carmodels {
namespace {

// Appends raw bytes to the buffer, 4-byte aligned, and returns a view on them.
int AddView(tinygltf::Model& m, const void* data, size_t bytes, int target) {
    // Padding goes in before the offset is taken: with 10 bytes in the buffer, two zeros are added
    // and the view starts at 12.
    auto& buf = m.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    const size_t offset = buf.size();
    buf.resize(offset + bytes);
    std::memcpy(buf.data() + offset, data, bytes);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = offset;
    v.byteLength = bytes;
    v.target = target;
    m.bufferViews.push_back(v);
    return static_cast<int>(m.bufferViews.size() - 1);
}

// The accessor keeps its default byte offset of 0, so it reads its view from the start; count is
// in vertices or indices, not bytes.
int AddAccessor(tinygltf::Model& m, int view, int componentType, size_t count, int type) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = componentType;
    a.count = count;
    a.type = type;
    m.accessors.push_back(a);
    return static_cast<int>(m.accessors.size() - 1);
}

}  // namespace

namespace {

// One glTF primitive over the mesh's own streams.
tinygltf::Primitive AddPrimitive(tinygltf::Model& model, const Mesh& src) {
    // Normals and uvs are read at the position's index, so the three streams must be equally long.
    std::vector<float> pos, nrm, uv;
    pos.reserve(src.pos.size() * 3);
    // The bounds start inverted so that the first vertex sets both ends. They are taken from the
    // mirrored floats as written, because glTF requires min and max on a POSITION accessor and
    // they must match the stored data.
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-lo[0], -lo[1], -lo[2]};
    for (size_t i = 0; i < src.pos.size(); ++i) {
        const float p[3] = {static_cast<float>(-src.pos[i].x), static_cast<float>(src.pos[i].y),
                            static_cast<float>(src.pos[i].z)};
        for (int k = 0; k < 3; ++k) {
            pos.push_back(p[k]);
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
        nrm.insert(nrm.end(), {static_cast<float>(-src.nrm[i].x), static_cast<float>(src.nrm[i].y),
                               static_cast<float>(src.nrm[i].z)});
        uv.insert(uv.end(), {static_cast<float>(src.uv[i][0]), static_cast<float>(1.0 - src.uv[i][1])});
    }
    tinygltf::Primitive prim;
    prim.mode = TINYGLTF_MODE_TRIANGLES;
    int a = AddAccessor(model, AddView(model, pos.data(), pos.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                        TINYGLTF_COMPONENT_TYPE_FLOAT, src.pos.size(), TINYGLTF_TYPE_VEC3);
    model.accessors[a].minValues = {lo[0], lo[1], lo[2]};
    model.accessors[a].maxValues = {hi[0], hi[1], hi[2]};
    prim.attributes["POSITION"] = a;
    prim.attributes["NORMAL"] =
        AddAccessor(model, AddView(model, nrm.data(), nrm.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                    TINYGLTF_COMPONENT_TYPE_FLOAT, src.nrm.size(), TINYGLTF_TYPE_VEC3);
    prim.attributes["TEXCOORD_0"] =
        AddAccessor(model, AddView(model, uv.data(), uv.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                    TINYGLTF_COMPONENT_TYPE_FLOAT, src.uv.size(), TINYGLTF_TYPE_VEC2);
    prim.indices = AddAccessor(
        model, AddView(model, src.idx.data(), src.idx.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
        TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, src.idx.size(), TINYGLTF_TYPE_SCALAR);
    return prim;
}

}  // namespace

bool WriteGlbMeshes(const std::filesystem::path& file, const std::vector<GlbMesh>& meshes) {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "wrk_car_models";
    model.buffers.resize(1);
    tinygltf::Scene scene;
    for (const GlbMesh& src : meshes) {
        tinygltf::Mesh mesh;
        mesh.name = src.name;
        for (const Mesh& part : src.parts)
            if (!part.pos.empty() && !part.idx.empty()) mesh.primitives.push_back(AddPrimitive(model, part));
        // glTF does not allow a mesh without primitives, so an empty one gets no node either and
        // later node numbers close up.
        if (mesh.primitives.empty()) continue;
        model.meshes.push_back(mesh);
        tinygltf::Node node;
        node.name = src.name;
        node.mesh = static_cast<int>(model.meshes.size() - 1);
        model.nodes.push_back(node);
        scene.nodes.push_back(static_cast<int>(model.nodes.size() - 1));
    }
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    // The flags pick compact JSON and the binary container. Encoding goes to memory first, so a
    // failure throws before the file is touched.
    if (!writer.WriteGltfSceneToStream(&model, out, false, true))
        throw std::runtime_error("cannot encode " + file.string());
    return content::WriteBytesIfChanged(file, out.str());
}

bool WriteGlb(const std::filesystem::path& file, const std::vector<Mesh>& meshes) {
    std::vector<GlbMesh> single;
    single.reserve(meshes.size());
    for (const Mesh& m : meshes) single.push_back(GlbMesh{m.name, {m}});
    return WriteGlbMeshes(file, single);
}

}  // namespace carmodels
