/*
 * Stores a material's values in three tables keyed by property name: floats, vectors (colours
 * included) and texture slots. The constructor fills them from the shader's declared defaults, and
 * a shader change adds just the missing ones. Setters create entries as needed, while getters
 * leave the tables alone and return a neutral value for an unknown name.
 */
#include "platform/render/Material.h"

#include "platform/io/Log.h"

namespace engine {

Material::Material(Shader* shader) : shader_(shader) {
    // The fallback lookup may also give null, so the shader is tested again below; without one the
    // material keeps empty tables.
    if (!shader_) {
        Log::Warning("Material created without a shader; drawing it uses \"Standard\"");
        shader_ = Shader::Find("Standard");
    }
    if (shader_) SetName(shader_->name());
    ApplyDefaults(false);
}

// Texture objects are shared with the other material, while the tables are separate: a later
// SetFloat or SetTexture on one does not show in the other.
Material::Material(const Material& other)
    : Asset(), shader_(other.shader_), floats_(other.floats_), vectors_(other.vectors_), textures_(other.textures_),
      renderQueue_(other.renderQueue_) {
    SetName(other.name());
}

Material::~Material() = default;

void Material::ApplyDefaults(bool onlyMissing) {
    if (!shader_) return;
    for (const ShaderProperty& p : shader_->properties()) {
        switch (p.type) {
            case ShaderPropertyType::Float:
                if (!onlyMissing || !floats_.count(p.name)) floats_[p.name] = p.defaultFloat;
                break;
            case ShaderPropertyType::Color:
            case ShaderPropertyType::Vector:
                if (!onlyMissing || !vectors_.count(p.name)) vectors_[p.name] = p.defaultVector;
                break;
            case ShaderPropertyType::Texture:
                // The slot starts with no texture, offset 0 and scale 1.
                if (!onlyMissing || !textures_.count(p.name)) textures_[p.name] = TextureSlot{};
                break;
        }
    }
}

// A null shader is ignored. Values the new shader does not declare stay in the tables, so
// switching back finds them again.
void Material::SetShader(Shader* shader) {
    if (!shader) return;
    shader_ = shader;
    ApplyDefaults(true);
}

float Material::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it != floats_.end() ? it->second : 0.0f;
}
void Material::SetFloat(const std::string& name, float value) { floats_[name] = value; }

Color Material::GetColor(const std::string& name) const { return Color(GetVector(name)); }
void Material::SetColor(const std::string& name, const Color& c) { vectors_[name] = Vector4(c.r, c.g, c.b, c.a); }

Vector4 Material::GetVector(const std::string& name) const {
    auto it = vectors_.find(name);
    return it != vectors_.end() ? it->second : Vector4::zero();
}
void Material::SetVector(const std::string& name, const Vector4& value) { vectors_[name] = value; }

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
    auto it = textures_.find(name);
    return it != textures_.end() ? it->second.texture : nullptr;
}
void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> texture) {
    // Replaces just the texture; an offset or scale set earlier stays.
    textures_[name].texture = std::move(texture);
}

Vector2 Material::GetTextureOffset(const std::string& name) const {
    auto it = textures_.find(name);
    return it != textures_.end() ? it->second.offset : Vector2(0.0f, 0.0f);
}
void Material::SetTextureOffset(const std::string& name, const Vector2& offset) { textures_[name].offset = offset; }

Vector2 Material::GetTextureScale(const std::string& name) const {
    auto it = textures_.find(name);
    // A missing slot answers 1, matching a fresh TextureSlot, so the uv are left unscaled.
    return it != textures_.end() ? it->second.scale : Vector2(1.0f, 1.0f);
}
void Material::SetTextureScale(const std::string& name, const Vector2& scale) { textures_[name].scale = scale; }

}  // namespace engine
