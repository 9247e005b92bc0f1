#pragma once
// FakeTransform: a pose record without a scene object. The controller's steering helper keeps its two headings
// in it; the drivers fill one as their steering target.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

struct FakeTransform {
    engine::Vector3 pos;
    engine::Quaternion rot{0.0f, 0.0f, 0.0f, 0.0f};  // made with everything zero, as the game makes it
    engine::Vector3 localPos;
    engine::Quaternion localRot{0.0f, 0.0f, 0.0f, 0.0f};

    engine::Vector3 forward() const { return rot * engine::Vector3::forward(); }
    engine::Vector3 right() const { return rot * engine::Vector3::right(); }
    engine::Vector3 up() const { return rot * engine::Vector3::up(); }
};
