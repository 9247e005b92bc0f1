#pragma once
// Small pieces of template JSON that the car, effect and trailer templates all write, and the car materials
// they share.

#include "common/ContentCommon.h"
#include "common/MeshBuilder.h"

namespace carmodels {

// A reference to another object or component of the same template.
inline content::ordered Ref(int id) { return content::ordered{{"ref", id}}; }
// A vector rounded to four decimals, as every template writes positions.
inline content::ordered Vec(const content::V3& v) {
    return content::ordered::array({content::R(v.x, 4), content::R(v.y, 4), content::R(v.z, 4)});
}

namespace car_materials {
inline constexpr const char* kPaint = "Assets/Materials/Car/Paint";
inline constexpr const char* kGlass = "Assets/Materials/Car/Glass";
inline constexpr const char* kInterior = "Assets/Materials/Car/Interior";
inline constexpr const char* kChrome = "Assets/Materials/Car/Chrome";
inline constexpr const char* kDark = "Assets/Materials/Car/Underbody";
inline constexpr const char* kHead = "Assets/Materials/Car/HeadLight";
inline constexpr const char* kTail = "Assets/Materials/Car/TailLight";
inline constexpr const char* kBrake = "Assets/Materials/Car/BrakeLight";
inline constexpr const char* kEngine = "Assets/Materials/Car/Engine";
inline constexpr const char* kSeat = "Assets/Materials/CarSeat";
}  // namespace car_materials

}  // namespace carmodels
