#include "world/PlanarReflection.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"

PlanarReflection* PlanarReflection::Find() {
    return engine::Object::FindFirstObjectOfType<PlanarReflection>(engine::FindInactive::Include);
}

WRK_TYPE(PlanarReflection) {}
