#pragma once
// PlanarReflection: the reflective floor of the garage. This first version holds the lookup and the switch the
// graphics quality uses; the reflection rendering comes with the world issue.
#include "platform/engine/Component.h"

class PlanarReflection : public engine::Behaviour {
public:
    // The reflection of the loaded scenes (also a disabled one), or none.
    static PlanarReflection* Find();
};
