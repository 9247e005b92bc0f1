#pragma once
// AudioListener: where the world is heard from. Put one on the camera the player looks through; the first
// active and enabled listener is used. Without one the main camera is the listener. Its velocity (for doppler)
// follows from its motion between frames.
#include "platform/engine/Component.h"

namespace engine {

class AudioListener : public Behaviour {};

}  // namespace engine
