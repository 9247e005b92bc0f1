#pragma once
// The documents the generator writes besides the models: materials and the templates of the cars and their
// option parts, in the engine's template format.
#include <filesystem>
#include <vector>

#include "common/ContentCommon.h"

namespace carmodels {

struct Catalogue {
    int wheels = 0, spoilers = 0, roofs = 0, sidebars = 0, bumpersFront = 0, bumpersRear = 0, cages = 0, tyres = 0,
        brakes = 0, engines = 0;
    std::vector<bool> engineNeedsCutout;
};

int WriteMaterials(const std::filesystem::path& res, const Catalogue& cat, const content::json& customization);
// Option part models and their templates.
int WritePartModels(const std::filesystem::path& res, const Catalogue& cat);
// Model and template of car n.
int WriteCar(const std::filesystem::path& res, const Catalogue& cat, int n, const content::json& data,
             const content::json& stats, const content::json& shape);

}  // namespace carmodels
