#pragma once
// A half line from origin along a unit direction (picking and ray casts).

#include "platform/math/Vector3.h"

namespace engine {

struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::forward();  // always unit length (forward when given a zero vector)

    Ray() = default;
    Ray(const Vector3& origin_, const Vector3& direction_) : origin(origin_) { SetDirection(direction_); }

    void SetDirection(const Vector3& d) {
        Vector3 n = d.normalized();
        direction = n.sqrMagnitude() > 0.0f ? n : Vector3::forward();
    }
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
