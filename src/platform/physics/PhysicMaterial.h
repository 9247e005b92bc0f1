#pragma once
// PhysicMaterial: a shared surface asset of colliders. Materials are compared by identity, so the shared
// pointer (or its raw pointer) works as a map key: the game maps the material under a wheel to a ground type.
//
// When two colliders touch, their friction and bounciness are averaged. A collider without a material uses
// friction 0.6 and bounciness 0.
#include "platform/engine/Asset.h"

namespace engine {

class PhysicMaterial : public DataAsset {
public:
    PhysicMaterial() = default;
    explicit PhysicMaterial(std::string name, float friction = 0.6f, float bounciness = 0.0f)
        : friction(friction), bounciness(bounciness) {
        SetName(std::move(name));
    }

    float friction = 0.6f;    // 0..
    float bounciness = 0.0f;  // 0..1
};

}  // namespace engine
