#pragma once
// TrackEnvironment: the lighting of a track scene (ambient light, fog and the sky), applied when the scene is
// created; the sky goes with the scene.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/math/Color.h"

namespace engine {
class Material;
}

class TrackEnvironment : public engine::Behaviour {
public:
    engine::Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
    bool fog = false;
    engine::Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    void OnCreate() override;
    void OnDestroyed() override;

private:
    std::shared_ptr<engine::Material> sky_;
};
