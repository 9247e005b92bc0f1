/*
 * Turns glTF bytes into a Model whose meshes, materials, textures and nodes refer to one another
 * by index. Load reads the file and hands it to FromMemory, which has tinygltf parse it and then
 * runs a GltfReader over the result. The reader works in a fixed order, images, materials, meshes,
 * then nodes, because each stage looks up what an earlier one stored. An image or mesh that cannot
 * be used leaves a null in its slot, so the file's own indices stay valid. The registration at the
 * end makes whole models and single meshes available through Resources.
 */
#include "platform/render/Model.h"

#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/engine/Resources.h"
#include "platform/io/Log.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

namespace engine {

// Converts one parsed glTF model into `out`. It only holds references, so the parsed model, the
// name and the target must outlive it, and it writes straight into Model's private lists as a
// friend. ReadAll is the entry point.
struct GltfReader {
    const tinygltf::Model& g;
    const std::string& where;
    Model& out;

    // Element i of an accessor as `n` floats (normalised integers scaled to 0..1); false when out of range.
    bool ReadFloats(const tinygltf::Accessor& a, size_t i, float* dst, int n) const {
        // Indices come from the file, so the view and then the buffer are range-checked before
        // use. Each false return happens before `dst` is written, which lets callers keep defaults
        // in it.
        if (a.bufferView < 0 || a.bufferView >= static_cast<int>(g.bufferViews.size())) return false;
        const tinygltf::BufferView& v = g.bufferViews[static_cast<size_t>(a.bufferView)];
        if (v.buffer < 0 || v.buffer >= static_cast<int>(g.buffers.size())) return false;
        const auto& data = g.buffers[static_cast<size_t>(v.buffer)].data;
        const int comp = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        const int count = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
        // An accessor with more components than asked for is accepted and the extra ones are
        // ignored, so three floats can be read from a four-component colour. One with fewer is
        // refused.
        if (comp <= 0 || count < n) return false;
        // A stride of 0 means tightly packed elements. For three-component floats that is 4 * 3 =
        // 12 bytes, so element 2 starts 24 bytes after the two offsets.
        const size_t stride = v.byteStride ? v.byteStride : static_cast<size_t>(comp * count);
        const size_t at = v.byteOffset + a.byteOffset + i * stride;
        // The bytes read must end inside both the buffer and the view; the view may be the smaller
        // of the two, with other data behind it.
        if (at + static_cast<size_t>(comp * n) > data.size() || at + static_cast<size_t>(comp * n) > v.byteOffset + v.byteLength)
            return false;
        for (int k = 0; k < n; ++k) {
            const unsigned char* p = data.data() + at + static_cast<size_t>(k * comp);
            switch (a.componentType) {
                // Copied with memcpy because the address in the byte buffer need not be aligned
                // for a float.
                case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&dst[k], p, 4); break;
                // A normalised byte of 51 becomes 51 / 255 = 0.2; without the flag it becomes
                // 51.0.
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: dst[k] = a.normalized ? p[0] / 255.0f : p[0]; break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s;
                    std::memcpy(&s, p, 2);
                    dst[k] = a.normalized ? s / 65535.0f : s;
                    break;
                }
                default: return false;
            }
        }
        return true;
    }

    // Element i of an index accessor, widened to 32 bits; false when out of range or of a type
    // other than the three unsigned ones. It is separate from ReadFloats because a float holds
    // whole numbers exactly only up to 16777216, too few for 32-bit indices.
    bool ReadIndex(const tinygltf::Accessor& a, size_t i, uint32_t& dst) const {
        if (a.bufferView < 0 || a.bufferView >= static_cast<int>(g.bufferViews.size())) return false;
        const tinygltf::BufferView& v = g.bufferViews[static_cast<size_t>(a.bufferView)];
        if (v.buffer < 0 || v.buffer >= static_cast<int>(g.buffers.size())) return false;
        const auto& data = g.buffers[static_cast<size_t>(v.buffer)].data;
        const int comp = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        if (comp <= 0) return false;
        // Indices are single values, so packed ones lie one component apart: 16-bit index 5 starts
        // 10 bytes in.
        const size_t stride = v.byteStride ? v.byteStride : static_cast<size_t>(comp);
        const size_t at = v.byteOffset + a.byteOffset + i * stride;
        if (at + static_cast<size_t>(comp) > data.size() || at + static_cast<size_t>(comp) > v.byteOffset + v.byteLength) return false;
        const unsigned char* p = data.data() + at;
        switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: dst = p[0]; return true;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t s;
                std::memcpy(&s, p, 2);
                dst = s;
                return true;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: std::memcpy(&dst, p, 4); return true;
            default: return false;
        }
    }

    // The accessor at `index`, or null when it is out of range. That covers the -1 tinygltf uses
    // for an absent reference, so callers treat absent and invalid alike.
    const tinygltf::Accessor* Accessor(int index) const {
        if (index < 0 || index >= static_cast<int>(g.accessors.size())) return nullptr;
        return &g.accessors[static_cast<size_t>(index)];
    }

    // The vertex streams of a mesh's primitives, one after the other (mirrored into the engine's axes).
    struct Streams {
        // The streams always grow together, one entry each per vertex, so a single base offset
        // fits them all.
        std::vector<Vector3> pos, nrm;
        std::vector<Vector4> tan;
        std::vector<Vector2> uv;
        std::vector<Color> col;
    };

    // Appends `count` vertices of a primitive; an optional stream that is missing or of another length gives
    // defaults. False when the positions run past their buffer.
    bool ReadVertices(const tinygltf::Accessor& ap, const tinygltf::Accessor* an, const tinygltf::Accessor* at,
                      const tinygltf::Accessor* au, const tinygltf::Accessor* ac, Streams& s) const {
        const size_t count = ap.count;
        // Colours may have three or four components. With three, only p[0] to p[2] are read and
        // alpha keeps the 1 set before the read.
        const int colourComponents =
            ac && tinygltf::GetNumComponentsInType(static_cast<uint32_t>(ac->type)) >= 4 ? 4 : 3;
        // A stream of another length cannot be matched to the positions vertex by vertex, so it is
        // treated as absent.
        an = an && an->count == count ? an : nullptr;
        at = at && at->count == count ? at : nullptr;
        au = au && au->count == count ? au : nullptr;
        ac = ac && ac->count == count ? ac : nullptr;
        for (size_t i = 0; i < count; ++i) {
            float p[4] = {0, 0, 0, 1};
            if (!ReadFloats(ap, i, p, 3)) return false;
            // Negating x mirrors the model into the left-handed space. Normals and tangent
            // directions below must get the same mirror or lighting would no longer fit the
            // surface.
            s.pos.emplace_back(-p[0], p[1], p[2]);
            if (an && ReadFloats(*an, i, p, 3)) s.nrm.emplace_back(-p[0], p[1], p[2]);
            else s.nrm.emplace_back(0, 1, 0);
            // The tangent's w gives the side the bitangent lies on. A mirror swaps that side, so w
            // is negated along with x.
            if (at && ReadFloats(*at, i, p, 4)) s.tan.emplace_back(-p[0], p[1], p[2], -p[3]);
            else s.tan.emplace_back(1, 0, 0, 1);
            // Flips v to match the rows ReadImage turns over: v = 0.25 from the top becomes 0.75
            // from the bottom.
            if (au && ReadFloats(*au, i, p, 2)) s.uv.emplace_back(p[0], 1.0f - p[1]);
            else s.uv.emplace_back(0, 0);
            // `p` is reused for each stream, and the tangent read may have left its w here;
            // without the reset it would become the alpha of a three-component colour.
            p[3] = 1;
            if (ac && ReadFloats(*ac, i, p, colourComponents)) s.col.emplace_back(p[0], p[1], p[2], p[3]);
            else s.col.emplace_back(1, 1, 1, 1);
        }
        return true;
    }

    // The triangles of a primitive whose `count` vertices start at `base` (its index list, or its vertices in
    // order), whole triangles only. Null with the error line when an index is bad.
    const char* ReadTriangles(const tinygltf::Primitive& prim, size_t base, size_t count, std::vector<uint32_t>& idx) const {
        // Without a usable index list the vertices are taken in order, three to a triangle.
        if (const tinygltf::Accessor* ai = Accessor(prim.indices)) {
            idx.reserve(ai->count);
            for (size_t i = 0; i < ai->count; ++i) {
                uint32_t v = 0;
                if (!ReadIndex(*ai, i, v)) return "indices run past their buffer";
                // The check is against this primitive's own vertex count, before the base is
                // added. Otherwise a bad index could land on a vertex of a neighbouring primitive.
                if (v >= count) return "an index points past the vertices";
                // Indices in the file count from the primitive's first vertex, while the streams
                // are shared. If the first primitive has 4 vertices, index 2 of the second becomes
                // 4 + 2 = 6.
                idx.push_back(static_cast<uint32_t>(base) + v);
            }
        } else {
            for (size_t i = 0; i < count; ++i) idx.push_back(static_cast<uint32_t>(base + i));
        }
        // Drops a trailing incomplete triangle: 7 indices are cut to 6.
        idx.resize(idx.size() - idx.size() % 3);
        return nullptr;
    }

    // One glTF mesh: its primitives become sub-meshes over shared streams.
    std::shared_ptr<Mesh> ReadMesh(const tinygltf::Mesh& m, std::vector<int>& materialOfSub) const {
        auto mesh = std::make_shared<Mesh>();
        mesh->SetName(m.name);
        Streams s;
        std::vector<std::vector<uint32_t>> subs;
        // Each flag stays true only while every primitive kept so far brings that stream at full
        // length. One primitive without it drops the stream for the whole mesh, since the shared
        // stream would hold filler values for part of the vertices.
        bool allNormals = true, allUV = true, allTangents = true, allColors = true;
        for (const tinygltf::Primitive& prim : m.primitives) {
            // A mode of -1, meaning unset, counts as a triangle list, which is glTF's default.
            // Strips, fans, lines and points are skipped without failing the mesh.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
                Log::Warningf("{}: mesh '{}': a primitive that is not a triangle list is skipped", where, m.name);
                continue;
            }
            auto find = [&](const char* name) -> const tinygltf::Accessor* {
                auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? nullptr : Accessor(it->second);
            };
            const tinygltf::Accessor* ap = find("POSITION");
            if (!ap) {
                Log::Warningf("{}: mesh '{}': a primitive without positions is skipped", where, m.name);
                continue;
            }
            // Taken before ReadVertices appends, so `base` is the position of this primitive's
            // first vertex in the shared streams.
            const size_t base = s.pos.size(), count = ap->count;
            const tinygltf::Accessor *an = find("NORMAL"), *at = find("TANGENT"), *au = find("TEXCOORD_0"), *ac = find("COLOR_0");
            allNormals = allNormals && an && an->count == count;
            allTangents = allTangents && at && at->count == count;
            allUV = allUV && au && au->count == count;
            allColors = allColors && ac && ac->count == count;
            // Unlike a skipped primitive, broken positions or indices give up the whole mesh, and
            // the caller gets null.
            if (!ReadVertices(*ap, an, at, au, ac, s)) return Fail(m, "positions run past their buffer");
            std::vector<uint32_t> idx;
            if (const char* bad = ReadTriangles(prim, base, count, idx)) return Fail(m, bad);
            subs.push_back(std::move(idx));
            // Pushed together with the index list, so entry i belongs to sub-mesh i even when
            // earlier primitives were skipped. A primitive without a material gives -1.
            materialOfSub.push_back(prim.material);
        }
        mesh->SetVertices(std::move(s.pos));
        if (allNormals) mesh->SetNormals(std::move(s.nrm));
        if (allTangents) mesh->SetTangents(std::move(s.tan));
        if (allUV) mesh->SetUVs(std::move(s.uv));
        if (allColors) mesh->SetColors(std::move(s.col));
        // The count is set before the loop below fills each sub-mesh by number.
        mesh->SetSubMeshCount(static_cast<int>(subs.size()));
        for (size_t s = 0; s < subs.size(); ++s) mesh->SetTriangles(std::move(subs[s]), static_cast<int>(s));
        // Filler normals were not handed over above, so they are worked out from the triangles.
        // This has to follow SetTriangles, and a mesh without vertices has nothing to compute.
        if (!allNormals && mesh->vertexCount() > 0) mesh->RecalculateNormals();
        // Normal maps need tangents; a file without them gets them from its uv.
        if (!allTangents && allUV && mesh->vertexCount() > 0) mesh->RecalculateTangents();
        return mesh;
    }

    // Logs why a mesh is given up and returns null, so that ReadMesh can report and leave in one
    // statement.
    std::shared_ptr<Mesh> Fail(const tinygltf::Mesh& m, const char* what) const {
        Log::Errorf("{}: mesh '{}': {}", where, m.name, what);
        return nullptr;
    }

    // Follows a texture reference to its image. `textures_` is indexed by image, not by glTF
    // texture, so two textures with the same source share one Texture2D. Null when the reference
    // is absent or the image was rejected; the material then leaves that slot unset.
    std::shared_ptr<Texture2D> ReadTexture(int index) const {
        if (index < 0 || index >= static_cast<int>(g.textures.size())) return nullptr;
        const int source = g.textures[static_cast<size_t>(index)].source;
        if (source < 0 || source >= static_cast<int>(out.textures_.size())) return nullptr;
        return out.textures_[static_cast<size_t>(source)];
    }

    // Builds a material from the metallic-roughness values. ReadImage must already have run for
    // all images, since the texture slots are filled from its results.
    std::shared_ptr<Material> ReadMaterial(const tinygltf::Material& gm) const {
        Shader* shader = nullptr;
        if (gm.extras.IsObject() && gm.extras.Has("shader") && gm.extras.Get("shader").IsString())
            shader = Shader::Find(gm.extras.Get("shader").Get<std::string>());
        // Also reached when the extras name a shader that Find does not know, so such a material
        // falls back to the one its alpha mode calls for.
        if (!shader) shader = Shader::Find(gm.alphaMode == "BLEND" ? "Transparent" : "Standard");
        auto mat = std::make_shared<Material>(shader);
        mat->SetName(gm.name);
        const auto& pbr = gm.pbrMetallicRoughness;
        // The factor is used only when it has all four components.
        if (pbr.baseColorFactor.size() == 4)
            mat->SetColor("_Color", Color(static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                                          static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])));
        if (auto t = ReadTexture(pbr.baseColorTexture.index)) mat->SetTexture("_MainTex", t);
        if (auto t = ReadTexture(gm.normalTexture.index)) mat->SetTexture("_BumpMap", t);
        mat->SetFloat("_Metallic", static_cast<float>(pbr.metallicFactor));
        // Smoothness is the reverse of roughness: a roughness of 0.3 gives 0.7.
        mat->SetFloat("_Glossiness", static_cast<float>(1.0 - pbr.roughnessFactor));
        return mat;
    }

    // An 8-bit image as a texture; none when it is empty, of another depth or shorter than its size says.
    static std::shared_ptr<Texture2D> ReadImage(const tinygltf::Image& img) {
        if (img.width <= 0 || img.height <= 0 || img.image.empty() || img.component < 1 || img.bits != 8) return nullptr;
        auto tex = std::make_shared<Texture2D>(img.width, img.height, TextureFormat::RGBA32, true);
        tex->SetName(img.name);
        std::vector<Color32> px(static_cast<size_t>(img.width) * img.height);
        const size_t c = static_cast<size_t>(img.component);
        // The decoded bytes must cover width * height * components, or the loop below would read
        // past the end of the image.
        if (img.image.size() < px.size() * c) return nullptr;
        // glTF rows run from the top; the engine's from the bottom.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                // Picks the source row counted from the other end: in an image 4 rows high, y = 0
                // reads row 3 and y = 3 reads row 0.
                const unsigned char* s = &img.image[(static_cast<size_t>(img.height - 1 - y) * img.width + x) * c];
                Color32& d = px[static_cast<size_t>(y) * img.width + x];
                d.r = s[0];
                // A one-channel image repeats its value in green and blue and so shows as grey.
                // Alpha is opaque unless the image has four channels.
                d.g = c > 1 ? s[1] : s[0];
                d.b = c > 2 ? s[2] : s[0];
                d.a = c > 3 ? s[3] : 255;
            }
        tex->SetPixels32(px);
        return tex;
    }

    // Fills the model in dependency order: materials look up textures, and nodes look up meshes
    // and their sub-mesh materials.
    void ReadAll() {
        // A rejected image still takes a slot as null, which keeps later image numbers in step
        // with the file. The same holds for failed meshes below.
        for (const tinygltf::Image& img : g.images) out.textures_.push_back(ReadImage(img));
        for (const tinygltf::Material& m : g.materials) out.materials_.push_back(ReadMaterial(m));
        std::vector<std::vector<int>> subMaterials;
        for (const tinygltf::Mesh& m : g.meshes) {
            std::vector<int> mats;
            auto mesh = ReadMesh(m, mats);
            out.meshes_.push_back(mesh);
            subMaterials.push_back(mats);
        }
        for (const tinygltf::Node& n : g.nodes) {
            // A transform part the file leaves out keeps the default of Model::Node.
            Model::Node node;
            node.name = n.name;
            if (n.translation.size() == 3)
                node.position = Vector3(-static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                                        static_cast<float>(n.translation[2]));
            // Mirroring on x keeps the x part of a rotation and reverses y and z. A turn of 90
            // degrees about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707), matching the
            // mirrored vertices.
            if (n.rotation.size() == 4)
                node.rotation = Quaternion(static_cast<float>(n.rotation[0]), -static_cast<float>(n.rotation[1]),
                                           -static_cast<float>(n.rotation[2]), static_cast<float>(n.rotation[3]));
            if (n.scale.size() == 3)
                node.scale = Vector3(static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]), static_cast<float>(n.scale[2]));
            if (n.mesh >= 0 && n.mesh < static_cast<int>(out.meshes_.size())) {
                node.mesh = n.mesh;
                node.materials = subMaterials[static_cast<size_t>(n.mesh)];
                auto& mesh = out.meshes_[static_cast<size_t>(n.mesh)];
                // An unnamed mesh takes the name of the first named node that draws it; later
                // nodes find the name filled and leave it alone.
                if (mesh && mesh->name().empty()) mesh->SetName(n.name);
            }
            // Children outside the node list are dropped. The bound is the file's node count,
            // because a child may come later in the list than its parent.
            for (int c : n.children)
                if (c >= 0 && c < static_cast<int>(g.nodes.size())) node.children.push_back(c);
            out.nodes_.push_back(node);
        }
        // A file that names no default scene uses its first one. With no scenes at all, `roots_`
        // stays empty although the nodes are still read.
        const int sceneIndex = g.defaultScene >= 0 ? g.defaultScene : 0;
        if (sceneIndex < static_cast<int>(g.scenes.size()))
            for (int r : g.scenes[static_cast<size_t>(sceneIndex)].nodes)
                if (r >= 0 && r < static_cast<int>(out.nodes_.size())) out.roots_.push_back(r);
    }
};

// Parses the bytes and converts them. Only a failed parse gives null; a bad mesh or image inside a
// readable file is left as a null entry. `baseDir` is where tinygltf looks for buffers and images
// kept in separate files.
std::shared_ptr<Model> Model::FromMemory(const std::string& bytes, bool binary, const std::string& where,
                                         const std::string& baseDir) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model g;
    std::string err, warn;
    bool ok = binary ? loader.LoadBinaryFromMemory(&g, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                                   static_cast<unsigned>(bytes.size()), baseDir)
                     : loader.LoadASCIIFromString(&g, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), baseDir);
    // Warnings are logged whether or not the parse succeeded.
    if (!warn.empty()) Log::Warningf("{}: {}", where, warn);
    if (!ok) {
        Log::Errorf("{}: not a readable glTF file: {}", where, err.empty() ? "unknown error" : err);
        return nullptr;
    }
    auto model = std::make_shared<Model>();
    GltfReader reader{g, where, *model};
    reader.ReadAll();
    return model;
}

// Reads the whole file into memory and picks the parser by its ending; only a lower-case ".glb"
// selects the binary one.
std::shared_ptr<Model> Model::Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Errorf("{}: cannot be opened", file);
        return nullptr;
    }
    std::ostringstream s;
    s << in.rdbuf();
    const bool binary = file.size() >= 4 && file.compare(file.size() - 4, 4, ".glb") == 0;
    // "Models/Cars/Car3.glb" gives the base directory "Models/Cars"; a path without a slash gives
    // an empty one.
    const size_t slash = file.find_last_of('/');
    return FromMemory(s.str(), binary, file, slash == std::string::npos ? "" : file.substr(0, slash));
}

// Looks through the mesh names first and falls back to node names, so a mesh's own name wins over
// a node of the same name. With duplicates the first match is returned. The node pass can still
// give null when that node's mesh failed to read.
std::shared_ptr<Mesh> Model::FindMesh(const std::string& name) const {
    for (const auto& m : meshes_)
        if (m && m->name() == name) return m;
    for (const Node& n : nodes_)
        if (n.name == name && n.mesh >= 0) return meshes_[static_cast<size_t>(n.mesh)];
    return nullptr;
}

std::shared_ptr<Material> Model::FindMaterial(const std::string& name) const {
    for (const auto& m : materials_)
        if (m && m->name() == name) return m;
    return nullptr;
}

namespace {

// The model of "File#Part", through the resource cache so that every part of one file shares one read.
std::shared_ptr<Model> ModelOf(const std::string& path) {
    // "Car3#Hood" loads "Car3". Without a '#', find gives npos and the whole path is used.
    return Resources::Load<Model>(path.substr(0, path.find('#')));
}

}  // namespace

// Registers once; the static flag turns further calls into no-ops.
void RegisterModelAssetKinds() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::vector<std::string> ext{".glb", ".gltf"};
    Resources::RegisterKind<Model>(ext, [](const std::string& file, const std::string&) -> std::shared_ptr<Asset> {
        return Model::Load(file);
    });
    Resources::RegisterKind<Mesh>(ext, [](const std::string& file, const std::string& path) -> std::shared_ptr<Asset> {
        // The part after '#' is required here, since a file may hold several meshes and none of
        // them is picked by default.
        const size_t hash = path.find('#');
        if (hash == std::string::npos) {
            Log::Errorf("{}: a mesh is named by \"{}#<mesh name>\"", file, path);
            return nullptr;
        }
        auto model = ModelOf(path);
        if (!model) return nullptr;
        auto mesh = model->FindMesh(path.substr(hash + 1));
        if (!mesh) Log::Errorf("{}: no mesh named '{}'", file, path.substr(hash + 1));
        return mesh;
    });
}

}  // namespace engine
