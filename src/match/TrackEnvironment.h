#pragma once
// TrackEnvironment: the lighting of a track scene (ambient light and fog), applied when the scene is created.
#include "platform/engine/Component.h"
#include "platform/math/Color.h"

class TrackEnvironment : public engine::Behaviour {
public:
    engine::Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
    bool fog = false;
    engine::Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    void OnCreate() override;
};
