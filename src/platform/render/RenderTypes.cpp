// Serialised fields of the render components (scenes and templates name them; cloning copies them) and the
// asset kinds the renderer loads by path: images as textures, material documents.
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/JsonDocument.h"
#include "platform/io/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Model.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

namespace engine {

// The renderer classes name this struct as a friend, so it can take the addresses of private
// members such as materials_, mesh_ and bones_.
struct RenderTypeAccess {
    // A template, so that each concrete renderer registers the inherited fields with its own
    // builder. A field added to Renderer needs one line here to reach both.
    template <class T>
    static void RendererFields(TypeBuilder<T>& t) {
        t.Field("materials", &Renderer::materials_);
        t.Field("shadowCastingMode", &Renderer::shadowCastingMode);
        t.Field("receiveShadows", &Renderer::receiveShadows);
        t.Field("lightProbeUsage", &Renderer::lightProbeUsage);
        t.Field("reflectionProbeUsage", &Renderer::reflectionProbeUsage);
        t.Field("motionVectors", &Renderer::motionVectors);
    }
    static void MeshFilterType(TypeBuilder<MeshFilter>& t) { t.Field("mesh", &MeshFilter::mesh_); }
    static void MeshRendererType(TypeBuilder<MeshRenderer>& t) { RendererFields(t); }
    static void SkinnedMeshRendererType(TypeBuilder<SkinnedMeshRenderer>& t) {
        RendererFields(t);
        t.Field("mesh", &SkinnedMeshRenderer::mesh_);
        t.Field("bones", &SkinnedMeshRenderer::bones_);
        t.Field("rootBone", &SkinnedMeshRenderer::rootBone_);
        t.Field("quality", &SkinnedMeshRenderer::quality);
        t.Field("updateWhenOffscreen", &SkinnedMeshRenderer::updateWhenOffscreen);
    }
};

namespace {

// The constant exists for its initialiser, which registers the type during static initialisation.
// The same holds for the two below.
[[maybe_unused]] const bool kMeshFilter =
    TypeRegistry::Register<MeshFilter>("MeshFilter", &RenderTypeAccess::MeshFilterType);
[[maybe_unused]] const bool kMeshRenderer =
    TypeRegistry::Register<MeshRenderer>("MeshRenderer", &RenderTypeAccess::MeshRendererType);
[[maybe_unused]] const bool kSkinned =
    TypeRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer", &RenderTypeAccess::SkinnedMeshRendererType);

}  // namespace

// In this and the following enum tables the string is the name that data uses and the enumerator
// is the value in code. Renaming a string breaks documents that still use the old one, while
// reordering the enumerators in C++ leaves the names intact.
WRK_ENUM(ShadowCastingMode) {
    e.Value("Off", ShadowCastingMode::Off);
    e.Value("On", ShadowCastingMode::On);
    e.Value("TwoSided", ShadowCastingMode::TwoSided);
    e.Value("ShadowsOnly", ShadowCastingMode::ShadowsOnly);
}
WRK_ENUM(LightProbeUsage) {
    e.Value("Off", LightProbeUsage::Off);
    e.Value("BlendProbes", LightProbeUsage::BlendProbes);
}
WRK_ENUM(ReflectionProbeUsage) {
    e.Value("Off", ReflectionProbeUsage::Off);
    e.Value("BlendProbes", ReflectionProbeUsage::BlendProbes);
}
WRK_ENUM(SkinQuality) {
    e.Value("Auto", SkinQuality::Auto);
    e.Value("Bone1", SkinQuality::Bone1);
    e.Value("Bone2", SkinQuality::Bone2);
    e.Value("Bone4", SkinQuality::Bone4);
}
WRK_ENUM(CameraClearFlags) {
    e.Value("Skybox", CameraClearFlags::Skybox);
    e.Value("SolidColor", CameraClearFlags::SolidColor);
    e.Value("Depth", CameraClearFlags::Depth);
    e.Value("Nothing", CameraClearFlags::Nothing);
}
WRK_ENUM(LightType) {
    e.Value("Spot", LightType::Spot);
    e.Value("Directional", LightType::Directional);
    e.Value("Point", LightType::Point);
}
WRK_ENUM(LightShadows) {
    e.Value("None", LightShadows::None);
    e.Value("Hard", LightShadows::Hard);
    e.Value("Soft", LightShadows::Soft);
}
WRK_ENUM(LightRenderMode) {
    e.Value("Auto", LightRenderMode::Auto);
    e.Value("ForcePixel", LightRenderMode::ForcePixel);
    e.Value("ForceVertex", LightRenderMode::ForceVertex);
}

// A new camera property needs a line here before scenes can name it and cloning carries it over.
// The same goes for Light below.
WRK_TYPE(Camera) {
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("nearClipPlane", &Camera::nearClipPlane);
    t.Field("farClipPlane", &Camera::farClipPlane);
    t.Field("orthographic", &Camera::orthographic);
    t.Field("orthographicSize", &Camera::orthographicSize);
    t.Field("depth", &Camera::depth);
    t.Field("cullingMask", &Camera::cullingMask);
    t.Field("clearFlags", &Camera::clearFlags);
    t.Field("backgroundColor", &Camera::backgroundColor);
    t.Field("isMainCamera", &Camera::isMainCamera);
}

WRK_TYPE(Light) {
    t.Field("type", &Light::type);
    t.Field("color", &Light::color);
    t.Field("intensity", &Light::intensity);
    t.Field("range", &Light::range);
    t.Field("spotAngle", &Light::spotAngle);
    t.Field("shadows", &Light::shadows);
    t.Field("renderMode", &Light::renderMode);
    t.Field("cullingMask", &Light::cullingMask);
}

// --- asset kinds ----------------------------------------------------------------------------------------------

namespace {

// `file` is what gets read and `path` is the resource path stored on the result. A failed load
// passes through as null.
std::shared_ptr<Asset> LoadTexture(const std::string& file, const std::string& path) {
    auto t = Texture2D::Load(file);
    if (t) t->SetPath(path);
    return t;
}

// Elements after the second are ignored, and anything unsuitable gives the fallback whole: [2, 3,
// 9] reads as (2, 3), while [2] with fallback (1, 1) reads as (1, 1).
Vector2 ReadVector2(const nlohmann::json& j, Vector2 fallback) {
    if (j.is_array() && j.size() >= 2 && j[0].is_number() && j[1].is_number())
        return {j[0].get<float>(), j[1].get<float>()};
    return fallback;
}

// The "colors" or "vectors" section of a material document: 3 or 4 numbers a property (w 1 when left out).
void ReadVectorSection(const nlohmann::json& section, const std::string& where, Material& m) {
    // A bad property is logged and skipped, so the remaining ones still reach the material.
    for (auto& [k, v] : section.items()) {
        if (!v.is_array() || v.size() < 3) {
            Log::Errorf("{}: material: property '{}' needs 3 or 4 numbers", where, k);
            continue;
        }
        bool numbers = true;
        // Every element is checked, even a fifth one that is not used, because get<float> throws
        // on a value that is not a number.
        for (auto& n : v) numbers = numbers && n.is_number();
        if (!numbers) {
            Log::Errorf("{}: material: property '{}' needs numbers", where, k);
            continue;
        }
        m.SetVector(k, Vector4(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                               v.size() > 3 ? v[3].get<float>() : 1.0f));
    }
}

// The "textures" section: a resource path, or {"texture": path, "offset": [x, y], "scale": [x, y]}.
void ReadTextureSection(const nlohmann::json& section, Material& m) {
    // Entries that are neither a string nor an object are passed over without a message.
    for (auto& [k, v] : section.items()) {
        // The short form sets the texture alone and leaves offset and scale as the material has
        // them.
        if (v.is_string()) {
            m.SetTexture(k, Resources::Load<Texture2D>(v.get<std::string>()));
            continue;
        }
        if (!v.is_object()) continue;
        // The three keys are independent, so an entry may give just a scale and keep the texture
        // already set.
        if (v.contains("texture") && v["texture"].is_string())
            m.SetTexture(k, Resources::Load<Texture2D>(v["texture"].get<std::string>()));
        // A malformed offset becomes (0, 0) and a malformed scale (1, 1), the values that leave
        // texture coordinates unchanged.
        if (v.contains("offset")) m.SetTextureOffset(k, ReadVector2(v["offset"], Vector2(0, 0)));
        if (v.contains("scale")) m.SetTextureScale(k, ReadVector2(v["scale"], Vector2(1, 1)));
    }
}

}  // namespace

// The shader is settled first because the material is built on it; then floats, colours, vectors,
// textures and the queue are applied. Sections are optional, and one that is not an object is
// ignored, so a partly wrong document still gives a material.
std::shared_ptr<Material> ReadMaterialDocument(const std::string& text, const std::string& where) {
    std::string why;
    nlohmann::json doc = JsonDocument::Parse(text, why);
    // A discarded value is how the JSON library marks a failed parse without throwing. Valid JSON
    // of another kind, such as an array, is refused here too, and then the reason may be empty.
    if (doc.is_discarded() || !doc.is_object()) {
        Log::Errorf("{}: material: not a JSON object{}", where, why.empty() ? "" : " (" + why + ")");
        return nullptr;
    }
    const std::string shaderName = doc.value("shader", std::string("Standard"));
    Shader* shader = Shader::Find(shaderName);
    if (!shader) {
        // An unknown shader is reported but not fatal: the properties below are still read into a
        // "Standard" material.
        Log::Errorf("{}: material: unknown shader \"{}\"; using \"Standard\"", where, shaderName);
        shader = Shader::Find("Standard");
    }
    auto m = std::make_shared<Material>(shader);
    if (doc.contains("floats") && doc["floats"].is_object())
        for (auto& [k, v] : doc["floats"].items())
            if (v.is_number()) m->SetFloat(k, v.get<float>());
    // Both sections end in SetVector, so a property named in both keeps the value from "vectors",
    // which is read last. The contains test comes before the index because indexing a non-const
    // JSON object with an absent key would insert it.
    for (const char* section : {"colors", "vectors"})
        if (doc.contains(section) && doc[section].is_object()) ReadVectorSection(doc[section], where, *m);
    if (doc.contains("textures") && doc["textures"].is_object()) ReadTextureSection(doc["textures"], *m);
    // Only a JSON integer counts: 3000 sets the queue, 3000.0 is ignored.
    if (doc.contains("renderQueue") && doc["renderQueue"].is_number_integer()) m->SetRenderQueue(doc["renderQueue"].get<int>());
    return m;
}

namespace {
// Registered at start-up too, so that headless runs load textures and materials without a render system.
[[maybe_unused]] const bool kKinds = (RegisterRenderAssetKinds(), true);
}  // namespace

// Reached from the start-up initialiser above as well as from RenderSystem, so the flag turns
// repeated calls into no-ops. As a constant-initialised local it is already valid during static
// initialisation.
void RegisterRenderAssetKinds() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::vector<std::string> images{".png", ".jpg", ".jpeg"};
    // The same loader is registered under both types, so asking for either one finds image files.
    Resources::RegisterKind<Texture2D>(images, LoadTexture);
    Resources::RegisterKind<Texture>(images, LoadTexture);
    RegisterModelAssetKinds();
    // Errors name the file on disk, while the material remembers its resource path. A null
    // material stays null through the pointer cast.
    Resources::RegisterKind<Material>({".mat.json"}, [](const std::string& file, const std::string& path) {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto m = ReadMaterialDocument(text, file);
        if (m) m->SetPath(path);
        return std::static_pointer_cast<Asset>(m);
    });
}

}  // namespace engine
