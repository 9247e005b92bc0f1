#pragma once
// Lights as components: directional lights shine along their object's forward axis; point lights fade to
// nothing at their range. The renderer uses up to eight lights per draw, directional ones first.
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/Color.h"

namespace engine {

class Material;

enum class LightType { Spot, Directional, Point };
enum class LightShadows { None, Hard, Soft };
enum class LightRenderMode { Auto, ForcePixel, ForceVertex };

class Light : public Behaviour {
public:
    Light();
    ~Light() override;

    LightType type = LightType::Directional;
    Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    LightShadows shadows = LightShadows::None;
    LightRenderMode renderMode = LightRenderMode::Auto;
    int cullingMask = -1;

    static const std::vector<Light*>& All();
};

// Scene-wide lighting settings.
struct RenderSettings {
    static Color ambientLight;  // added to every lit surface (default 0.2 grey)
    // Distance fog over every surface: the colour takes over by 1 - exp(-(density * distance)^2).
    static bool fog;
    static Color fogColor;
    static float fogDensity;
    // The sky drawn behind what cameras clearing with `CameraClearFlags::Skybox` show (a "Sky/Gradient"
    // material); none: they clear with their background colour. The quality levels without a sky skip it.
    static std::shared_ptr<Material> skybox;
};

}  // namespace engine
