// glTF models: axes and texture rows converted, 32-bit indices, sub-meshes per primitive, parts by "File#Mesh",
// and broken files refused with the file named.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/Resources.h"
#include "platform/render/Model.h"
#include "platform/render/RenderTypes.h"

using namespace engine;

namespace {

// A glb with one mesh per entry of `prims` (each a list of primitives of `vertices` floats xyz and uv).
struct Prim {
    std::vector<float> pos;  // xyz
    std::vector<float> uv;   // uv
    std::vector<uint32_t> idx;
};

int View(tinygltf::Model& m, const void* data, size_t bytes) {
    auto& buf = m.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    const size_t at = buf.size();
    buf.resize(at + bytes);
    std::memcpy(buf.data() + at, data, bytes);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = at;
    v.byteLength = bytes;
    m.bufferViews.push_back(v);
    return static_cast<int>(m.bufferViews.size() - 1);
}

int Acc(tinygltf::Model& m, int view, int ct, size_t count, int type) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = ct;
    a.count = count;
    a.type = type;
    m.accessors.push_back(a);
    return static_cast<int>(m.accessors.size() - 1);
}

std::string MakeGlb(const std::vector<std::pair<std::string, std::vector<Prim>>>& meshes) {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.buffers.resize(1);
    tinygltf::Scene scene;
    for (const auto& [name, prims] : meshes) {
        tinygltf::Mesh mesh;
        mesh.name = name;
        for (const Prim& p : prims) {
            tinygltf::Primitive prim;
            prim.mode = TINYGLTF_MODE_TRIANGLES;
            prim.attributes["POSITION"] = Acc(m, View(m, p.pos.data(), p.pos.size() * 4), TINYGLTF_COMPONENT_TYPE_FLOAT, p.pos.size() / 3, TINYGLTF_TYPE_VEC3);
            if (!p.uv.empty())
                prim.attributes["TEXCOORD_0"] = Acc(m, View(m, p.uv.data(), p.uv.size() * 4), TINYGLTF_COMPONENT_TYPE_FLOAT, p.uv.size() / 2, TINYGLTF_TYPE_VEC2);
            prim.indices = Acc(m, View(m, p.idx.data(), p.idx.size() * 4), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, p.idx.size(), TINYGLTF_TYPE_SCALAR);
            mesh.primitives.push_back(prim);
        }
        m.meshes.push_back(mesh);
        tinygltf::Node node;
        node.name = name + "Node";
        node.mesh = static_cast<int>(m.meshes.size() - 1);
        m.nodes.push_back(node);
        scene.nodes.push_back(static_cast<int>(m.nodes.size() - 1));
    }
    m.scenes.push_back(scene);
    tinygltf::TinyGLTF w;
    std::ostringstream out;
    w.WriteGltfSceneToStream(&m, out, false, true);
    return out.str();
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRenderAssetKinds();
        root_ = std::filesystem::temp_directory_path() / ("wrk_model_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "Models");
        previousRoot_ = Resources::root();
        Resources::SetRoot(root_.string());
        Resources::UnloadAll();
    }
    void TearDown() override {
        Resources::UnloadAll();
        Resources::SetRoot(previousRoot_);
        std::filesystem::remove_all(root_);
    }
    void Write(const std::string& rel, const std::string& bytes) {
        std::ofstream(root_ / rel, std::ios::binary) << bytes;
    }
    std::filesystem::path root_;
    std::string previousRoot_;
};

TEST_F(ModelTest, MirrorsXFlipsVAndKeepsTheFrontFaceClockwise) {
    // In glTF the triangle runs counter-clockwise seen from +z, with its corner at glTF x = -1 (the model's
    // right). In the game it must sit at x = +1, run clockwise seen from +z... seen from the front it faces.
    Prim p{{-1, 0, 0, 0, 1, 0, 0, 0, 0}, {0.25f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f}, {0, 1, 2}};
    Write("Models/Tri.glb", MakeGlb({{"Tri", {p}}}));
    auto mesh = Resources::Load<Mesh>("Models/Tri#Tri");
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->vertexCount(), 3);
    EXPECT_FLOAT_EQ(mesh->vertices()[0].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->uv()[0].y, 1.0f);   // glTF v 0 is the top row: the engine's v 1
    EXPECT_FLOAT_EQ(mesh->uv()[1].y, 0.0f);
    // Same index order; the mirror turns the winding round. Normals recalculated from clockwise front faces
    // point the way the glTF face pointed, mirrored: +z for this triangle.
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<uint32_t>{0, 1, 2}));
    const Vector3 a = mesh->vertices()[0], b = mesh->vertices()[1], c = mesh->vertices()[2];
    const Vector3 front = Vector3::Cross(b - a, c - a);  // the clockwise front normal in the game's space
    EXPECT_GT(front.z * mesh->normals()[0].z, 0.0f);
}

TEST_F(ModelTest, ManyVerticesUse32BitIndicesAndPrimitivesBecomeSubMeshes) {
    Prim big;
    const uint32_t n = 70000;
    for (uint32_t i = 0; i < n; ++i) big.pos.insert(big.pos.end(), {static_cast<float>(i % 300), static_cast<float>(i / 300), 0});
    big.idx = {0, 1, n - 1};
    Prim small{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 2, 1}};
    Write("Models/Big.glb", MakeGlb({{"Big", {big, small}}}));
    auto model = Resources::Load<Model>("Models/Big");
    ASSERT_TRUE(model);
    auto mesh = Resources::Load<Mesh>("Models/Big#Big");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh.get(), model->FindMesh("Big").get()) << "parts of one file share one read";
    EXPECT_EQ(mesh->vertexCount(), static_cast<int>(n + 3));
    ASSERT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->GetTriangles(0)[2], n - 1);
    EXPECT_EQ(mesh->GetTriangles(1), (std::vector<uint32_t>{n, n + 2, n + 1}));
    EXPECT_TRUE(Resources::Load<Mesh>("Models/Big#BigNode")) << "a mesh is found by its node's name too";
}

TEST_F(ModelTest, BrokenAndMissingPartsAreRefused) {
    Write("Models/Broken.glb", "glTF not really");
    EXPECT_FALSE(Resources::Load<Model>("Models/Broken"));
    Prim p{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 7}};  // index past the vertices
    Write("Models/BadIndex.glb", MakeGlb({{"Bad", {p}}}));
    EXPECT_FALSE(Resources::Load<Mesh>("Models/BadIndex#Bad"));
    Prim ok{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2}};
    Write("Models/Ok.glb", MakeGlb({{"Ok", {ok}}}));
    EXPECT_FALSE(Resources::Load<Mesh>("Models/Ok#Missing"));
    EXPECT_FALSE(Resources::Load<Mesh>("Models/Ok")) << "a mesh needs its name after '#'";
}

}  // namespace
