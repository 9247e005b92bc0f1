#pragma once
// AudioListener: where the world is heard from. Put one on the camera the player looks through; of several
// active and enabled listeners, the one enabled first is used. Without one the main camera is the listener. Its
// velocity (for doppler) follows from its motion between frames.
#include "platform/engine/Component.h"

namespace engine {

class AudioListener : public Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
