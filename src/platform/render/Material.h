#pragma once
// Material: a shader and a table of named properties (floats, colours, vectors, textures with their offset and
// scale). Properties start at the shader's defaults. A property the shader does not declare can still be set
// and read back, but `HasProperty` answers for the shader's declarations only, as the game's checks expect
// ("_Color0" marks a paint material, "_DecalTex1" a decal-carrying part).
#include <map>
#include <memory>
#include <string>

#include "platform/engine/Asset.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector4.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

namespace engine {

class Material : public Asset {
public:
    explicit Material(Shader* shader);
    // A copy of another material (shader and every property), named like it.
    explicit Material(const Material& other);
    ~Material() override;

    Shader* shader() const { return shader_; }
    // Properties keep their values; ones the new shader declares and that were never set take its defaults.
    void SetShader(Shader* shader);

    bool HasProperty(const std::string& name) const { return shader_ && shader_->HasProperty(name); }

    float GetFloat(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    int GetInt(const std::string& name) const { return static_cast<int>(GetFloat(name)); }
    void SetInt(const std::string& name, int value) { SetFloat(name, static_cast<float>(value)); }
    Color GetColor(const std::string& name) const;
    void SetColor(const std::string& name, const Color& value);
    Vector4 GetVector(const std::string& name) const;
    void SetVector(const std::string& name, const Vector4& value);
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;
    void SetTexture(const std::string& name, std::shared_ptr<Texture> texture);
    Vector2 GetTextureOffset(const std::string& name) const;
    void SetTextureOffset(const std::string& name, const Vector2& offset);
    Vector2 GetTextureScale(const std::string& name) const;
    void SetTextureScale(const std::string& name, const Vector2& scale);

    // "_Color" and "_MainTex".
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(const Vector2& o) { SetTextureOffset("_MainTex", o); }
    Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
    void SetMainTextureScale(const Vector2& s) { SetTextureScale("_MainTex", s); }

    // -1 follows the shader.
    int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : (shader_ ? shader_->renderQueue() : 2000); }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    struct TextureSlot {
        std::shared_ptr<Texture> texture;
        Vector2 offset{0.0f, 0.0f};
        Vector2 scale{1.0f, 1.0f};
    };
    // Device use: every value currently set (shader defaults included).
    const std::map<std::string, float>& floats() const { return floats_; }
    const std::map<std::string, Vector4>& vectors() const { return vectors_; }
    const std::map<std::string, TextureSlot>& textures() const { return textures_; }

private:
    void ApplyDefaults(bool onlyMissing);
    Shader* shader_ = nullptr;
    std::map<std::string, float> floats_;
    std::map<std::string, Vector4> vectors_;  // colours and vectors
    std::map<std::string, TextureSlot> textures_;
    int renderQueue_ = -1;
};

}  // namespace engine
