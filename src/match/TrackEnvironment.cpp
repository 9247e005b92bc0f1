#include "match/TrackEnvironment.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/render/Light.h"

void TrackEnvironment::OnCreate() {
    engine::RenderSettings::ambientLight = ambientLight;
    engine::RenderSettings::fog = fog;
    engine::RenderSettings::fogColor = fogColor;
}

WRK_TYPE(TrackEnvironment) {
    t.Field("ambientLight", &TrackEnvironment::ambientLight)
        .Field("fog", &TrackEnvironment::fog)
        .Field("fogColor", &TrackEnvironment::fogColor);
}
