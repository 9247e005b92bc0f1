/*
 * Destroys an engine model's exhaust pipe on request and registers its two references by name with
 * the type registry.
 */
#include "vehicle/CarEngineModel.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"

void CarEngineModel::RemoveEngineExhaustConnectionPart() {
    if (engine::GameObject* pipe = exhaustConn.get()) engine::Object::DestroyImmediate(pipe);
}

WRK_TYPE(CarEngineModel) {
    t.Field("fireSpawn", &CarEngineModel::fireSpawn);
    t.Field("exhaustConn", &CarEngineModel::exhaustConn);
}
