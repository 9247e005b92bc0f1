/*
 * Writes a scene's ambient light, fog and a gradient sky into the global render settings, and on
 * destruction takes back the sky alone.
 */
#include "match/TrackEnvironment.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"

void TrackEnvironment::OnCreate() {
    engine::RenderSettings::ambientLight = ambientLight;
    engine::RenderSettings::fog = fog;
    engine::RenderSettings::fogColor = fogColor;
    // The sky: the place's sky colour at the horizon (where the fog meets it), deeper overhead.
    if (engine::Shader* shader = engine::Shader::Find("Sky/Gradient")) {
        // The material belongs to this component, so its colours can be set without touching
        // another sky. When the shader is not found, the previous skybox stays.
        sky_ = std::make_shared<engine::Material>(shader);
        const engine::Color& h = fogColor;
        sky_->SetColor("_HorizonColor", h);
        // The default fog colour of 0.5 gives (0.275, 0.35, 0.475): red is cut most, so the sky
        // overhead turns bluer.
        sky_->SetColor("_SkyColor", engine::Color(h.r * 0.55f, h.g * 0.7f, h.b * 0.95f, 1.0f));
        sky_->SetColor("_GroundColor", engine::Color(h.r * 0.45f, h.g * 0.45f, h.b * 0.45f, 1.0f));
        engine::RenderSettings::skybox = sky_;
    }
}

void TrackEnvironment::OnDestroyed() {
    // The comparison protects a sky that another scene has set since; only this component's own
    // material is removed.
    if (sky_ && engine::RenderSettings::skybox == sky_) engine::RenderSettings::skybox.reset();
}

WRK_TYPE(TrackEnvironment) {
    t.Field("ambientLight", &TrackEnvironment::ambientLight)
        .Field("fog", &TrackEnvironment::fog)
        .Field("fogColor", &TrackEnvironment::fogColor);
}
