#include "platform/render/Shader.h"

#include <memory>

namespace engine {
namespace {

struct Registry {
    std::vector<std::unique_ptr<Shader>> owned;
    std::vector<Shader*> all;
};

ShaderProperty Float(const char* name, float value) {
    ShaderProperty p;
    p.name = name;
    p.type = ShaderPropertyType::Float;
    p.defaultFloat = value;
    return p;
}
ShaderProperty Col(const char* name, float r, float g, float b, float a) {
    ShaderProperty p;
    p.name = name;
    p.type = ShaderPropertyType::Color;
    p.defaultVector = Vector4(r, g, b, a);
    return p;
}
ShaderProperty Tex(const char* name, DefaultTexture d) {
    ShaderProperty p;
    p.name = name;
    p.type = ShaderPropertyType::Texture;
    p.defaultTexture = d;
    return p;
}

Registry& Storage() {
    static Registry registry;
    return registry;
}

void RegisterBuiltIns();

// The built-in shaders are registered on first use of the registry.
Registry& GetRegistry() {
    static const bool builtIns = (RegisterBuiltIns(), true);
    (void)builtIns;
    return Storage();
}

void RegisterBuiltIns() {
    using D = DefaultTexture;
    // Lit opaque: colour times main texture, diffuse and a faint highlight.
    Shader::Register("Standard", {Col("_Color", 1, 1, 1, 1), Tex("_MainTex", D::White), Tex("_BumpMap", D::Bump),
                                  Float("_Glossiness", 0.5f), Float("_Metallic", 0.0f)},
                     "LIT TEXTURE NORMALMAP OPAQUE", BlendMode::Opaque, 2000, true);
    // Car paint: "_Color0" is the body colour (its presence marks a paint material), "_Color1" the lighter and
    // "_Color2" the darker shade, decals over the base, "_Damage" 0..1 darkens and dulls the paint where
    // "_DamageTex" is bright.
    Shader::Register("Tarnwell/Car Paint",
                     {Col("_Color", 1, 1, 1, 1), Col("_Color0", 1, 1, 1, 1), Col("_Color1", 1, 1, 1, 1),
                      Col("_Color2", 0.5f, 0.5f, 0.5f, 1), Col("_DecalColor1", 1, 1, 1, 1),
                      Tex("_MainTex", D::White), Tex("_MainTex2", D::Clear), Tex("_DecalTex1", D::Clear),
                      Tex("_DecalTex2", D::Clear), Tex("_DamageTex", D::White), Tex("_BumpMap", D::Bump),
                      Float("_Damage", 0.0f)},
                     "LIT PAINT NORMALMAP OPAQUE", BlendMode::Opaque, 2000, true);
    // Car glass: "_MainTex" holds four pictures stacked vertically; its offset selects one.
    Shader::Register("Tarnwell/Car Glass",
                     {Col("_Color", 1, 1, 1, 1), Tex("_MainTex", D::White), Tex("_GlassRefTex", D::Gray),
                      Float("_GlassAlpha", 0.85f)},
                     "LIT TEXTURE GLASS", BlendMode::Alpha, 3000, false);
    // First-person glass: the same pictures, seen from inside, lighter.
    Shader::Register("Tarnwell/WRK_CarGlassFP",
                     {Col("_Color", 1, 1, 1, 1), Tex("_MainTex", D::White), Tex("_GlassRefTex", D::Gray),
                      Float("_GlassAlpha", 0.45f)},
                     "LIT TEXTURE GLASS", BlendMode::Alpha, 3000, false);
    Shader::Register("Unlit/Color", {Col("_Color", 1, 1, 1, 1)}, "OPAQUE", BlendMode::Opaque, 2000, true);
    Shader::Register("Unlit/Texture", {Col("_Color", 1, 1, 1, 1), Tex("_MainTex", D::White)}, "TEXTURE OPAQUE",
                     BlendMode::Opaque, 2000, true);
    // Lit, alpha blended by colour alpha times texture alpha.
    Shader::Register("Transparent", {Col("_Color", 1, 1, 1, 1), Tex("_MainTex", D::White)}, "LIT TEXTURE",
                     BlendMode::Alpha, 3000, false);
    // Particles: unlit, vertex colour times texture; alpha blended or additive. Soft: they fade out where they
    // come within 1 / "_InvFade" metres of the scene behind them, so billboards show no hard line where they cut
    // the ground or a car.
    Shader::Register("Particles", {Col("_Color", 1, 1, 1, 1), Tex("_MainTex", D::White), Float("_InvFade", 1.5f)},
                     "TEXTURE SOFT", BlendMode::Alpha, 3000, false);
    Shader::Register("Particles/Additive",
                     {Col("_Color", 1, 1, 1, 1), Tex("_MainTex", D::White), Float("_InvFade", 1.5f)}, "TEXTURE SOFT",
                     BlendMode::Additive, 3000, false);
    // Reflective floor: lit base mixed with "_ReflectionTex" (a planar reflection rendered with the same view,
    // sampled at the fragment's screen position) by "_RefAlpha".
    Shader::Register("Tarnwell/Reflective Floor",
                     {Col("_Color", 1, 1, 1, 1), Tex("_MainTex", D::White), Tex("_ReflectionTex", D::Black),
                      Float("_RefAlpha", 0.5f)},
                     "LIT TEXTURE REFLECTIVE OPAQUE", BlendMode::Opaque, 2000, true);
    // The sky of a sky-clearing camera (RenderSettings::skybox): a gradient from the ground colour below the
    // horizon through the horizon colour up to the sky colour overhead, with the sun's disc and glow where the
    // first directional light shines from.
    Shader::Register("Sky/Gradient",
                     {Col("_SkyColor", 0.24f, 0.42f, 0.72f, 1), Col("_HorizonColor", 0.62f, 0.72f, 0.82f, 1),
                      Col("_GroundColor", 0.32f, 0.31f, 0.3f, 1), Float("_SunSize", 1.6f), Float("_Exposure", 1.0f)},
                     "SKY", BlendMode::Opaque, 1000, false);
}

}  // namespace

Shader* Shader::Register(std::string name, std::vector<ShaderProperty> properties, std::string features,
                         BlendMode blend, int renderQueue, bool zWrite) {
    Registry& r = Storage();
    for (Shader* s : r.all) {
        if (s->name_ == name) return s;
    }
    auto shader = std::unique_ptr<Shader>(new Shader());
    shader->name_ = std::move(name);
    shader->properties_ = std::move(properties);
    shader->features_ = std::move(features);
    shader->blend_ = blend;
    shader->renderQueue_ = renderQueue;
    shader->zWrite_ = zWrite;
    shader->id_ = static_cast<int>(r.all.size());
    r.all.push_back(shader.get());
    r.owned.push_back(std::move(shader));
    return r.all.back();
}

Shader* Shader::Find(const std::string& name) {
    for (Shader* s : GetRegistry().all) {
        if (s->name_ == name) return s;
    }
    return nullptr;
}

const std::vector<Shader*>& Shader::All() { return GetRegistry().all; }

const ShaderProperty* Shader::FindProperty(const std::string& property) const {
    for (const ShaderProperty& p : properties_) {
        if (p.name == property) return &p;
    }
    return nullptr;
}

}  // namespace engine
