#pragma once
// Shaders by name. Each built-in shader declares its material properties (with defaults), how it blends and
// which GLSL variant draws it. `Shader::Find` looks a shader up by the name the game uses.
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector4.h"

namespace engine {

enum class ShaderPropertyType { Float, Color, Vector, Texture };

// What an unset texture property samples.
enum class DefaultTexture { White, Black, Clear, Gray, Bump };

enum class BlendMode { Opaque, Alpha, Additive };

struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    float defaultFloat = 0.0f;
    Vector4 defaultVector;  // colours and vectors
    DefaultTexture defaultTexture = DefaultTexture::White;
};

class Shader {
public:
    // Null when no shader has that name.
    static Shader* Find(const std::string& name);
    // All registered shaders, in registration order.
    static const std::vector<Shader*>& All();

    const std::string& name() const { return name_; }
    const std::vector<ShaderProperty>& properties() const { return properties_; }
    const ShaderProperty* FindProperty(const std::string& property) const;
    bool HasProperty(const std::string& property) const { return FindProperty(property) != nullptr; }

    BlendMode blend() const { return blend_; }
    bool zWrite() const { return zWrite_; }
    // Draw order: opaque geometry (2000) before alpha-tested (2450) before transparent (3000).
    int renderQueue() const { return renderQueue_; }
    // Space-separated GLSL feature names of the variant that draws it.
    const std::string& features() const { return features_; }
    // Index into the device's program cache.
    int id() const { return id_; }

    // Registers a shader (the built-ins do this at start-up). Returns the existing one for a taken name.
    static Shader* Register(std::string name, std::vector<ShaderProperty> properties, std::string features,
                            BlendMode blend, int renderQueue, bool zWrite);

private:
    Shader() = default;
    std::string name_;
    std::vector<ShaderProperty> properties_;
    std::string features_;
    BlendMode blend_ = BlendMode::Opaque;
    int renderQueue_ = 2000;
    bool zWrite_ = true;
    int id_ = 0;
};

}  // namespace engine
