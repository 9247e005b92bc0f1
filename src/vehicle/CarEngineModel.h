#pragma once
// CarEngineModel: on every engine model template. fireSpawn is where a wreck's smoke and fire start;
// exhaustConn is the pipe that joins the engine and the exhaust.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class CarEngineModel : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> fireSpawn;
    engine::Ref<engine::GameObject> exhaustConn;

    // For a car that brings its own exhaust connection: the model's pipe is destroyed at once.
    void RemoveEngineExhaustConnectionPart();
};
