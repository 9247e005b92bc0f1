/*
 * Keeps a registry of the existing lights, in creation order, and the starting values of the
 * scene-wide settings. It holds plain pointers, so creating or destroying a light changes the list
 * All() refers to.
 */
#include "platform/render/Light.h"

#include <algorithm>

#include "platform/render/Material.h"

namespace engine {
namespace {
std::vector<Light*>& Lights() {
    // Built on first use, so a light constructed during static initialisation finds it ready.
    static std::vector<Light*> all;
    return all;
}
}  // namespace

Color RenderSettings::ambientLight = Color(0.2f, 0.2f, 0.2f, 1.0f);
bool RenderSettings::fog = false;
Color RenderSettings::fogColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
float RenderSettings::fogDensity = 0.006f;
std::shared_ptr<Material> RenderSettings::skybox;

Light::Light() { Lights().push_back(this); }
Light::~Light() { std::erase(Lights(), this); }
const std::vector<Light*>& Light::All() { return Lights(); }

}  // namespace engine
