#pragma once
// The generated pictures of the cars: decal and sponsor sheets, plate digits and backgrounds, base paint
// sheets, the police livery, the damage map and its normal map, the glass pictures, tyre sheets and the skid
// atlas. Written as PNG; the same recipe gives the same bytes.
#include <filesystem>

namespace carmodels {

// Writes every texture under `resources` (Assets/Textures/...). Returns how many files changed.
int WriteCarTextures(const std::filesystem::path& resources, int decals, int decals2, int backgrounds,
                     int baseTextures, int tyres);

}  // namespace carmodels
