/*
 * Appends JSON descriptions of sound and snow objects to a scene's object list. The sound part is
 * two template references; the snow part is built inside out, first the particle system and the
 * fog, then a manager that holds both and points to them by id, then a grid of zones sized from
 * the map. Both functions only add to the end of the list, so what was there keeps its place.
 */
#include "SceneFx.h"

#include <cmath>

namespace tracks {

using content::ordered;

void AddSceneAudio(ordered& objects) {
    objects.push_back(ordered{{"template", "Prefabs/Audio/AudioManager"}});
    objects.push_back(ordered{{"template", "Prefabs/Audio/BackgroundMusic"}});
}

void AddSceneSnow(ordered& objects, const content::json& layout) {
    // A layout without a ground entry counts as not snowy and adds nothing.
    if (layout.value("ground", "") != "Snow") return;
    // The ids run on from 9500 to 9503, and the manager's refs below name the snow, the system and
    // the fog by them.
    enum { kManager = 9500, kSnow, kSystem, kFog };
    // Flakes drift down at about 2 m/s from 12 m up over a 70 m square round each zone, swaying with the wind; the
    // zones tile the drivable middle of the map (its rim is hills).
    const double zoneSize = 70.0;
    ordered system{{"type", "ParticleSystem"},
                   {"id", kSystem},
                   {"tile", "Snow"},
                   {"rateOverTime", 45},
                   {"startLifetime", 6.5},
                   {"startSpeed", 0},
                   {"startColor", ordered::array({1, 1, 1, 0.9})},
                   {"startSize", ordered::array({0.25, 0.5})},
                   {"maxParticles", 16000},
                   {"shapeScale", ordered::array({zoneSize, 1, zoneSize})},
                   {"force", ordered::array({0.35, -2.0, 0.2})},
                   {"drag", 1.0},
                   {"spin", 30},
                   {"velocitySpread", 0.3},
                   {"alphaOverLifetime", ordered::array({ordered::array({0, 0, 8, 8}), ordered::array({0.1, 1, 0, 0}),
                                                         ordered::array({0.85, 1, 0, 0}), ordered::array({1, 0, -6, -6})})}};
    ordered snow{{"name", "Snow"}, {"id", kSnow}, {"children", ordered::array({ordered{{"name", "SnowFall"},
                                                                                     {"components", ordered::array({system})}}})}};
    // The fog takes the colour of the map's sky.
    ordered fogColor = ordered::array({0.78, 0.82, 0.88, 1});
    // Only the first three components are replaced, so alpha stays 1, and a shorter sky array
    // leaves the remaining defaults.
    if (layout.contains("sky"))
        for (std::size_t c = 0; c < 3 && c < layout.at("sky").size(); ++c) fogColor[c] = layout.at("sky")[c].get<double>();
    ordered fog{{"name", "Fog"},
                {"id", kFog},
                {"components", ordered::array({ordered{{"type", "SnowFog"}, {"fogColor", fogColor}, {"fogDensity", 0.008}}})}};
    ordered manager{{"name", "SnowManager"},
                    {"id", kManager},
                    {"components", ordered::array({ordered{{"type", "SnowManager"},
                                                           {"particleSystems", ordered::array({ordered{{"ref", kSystem}}})},
                                                           {"snow", ordered{{"ref", kSnow}}},
                                                           {"fog", ordered{{"ref", kFog}}}}})},
                    {"children", ordered::array({snow, fog})}};
    // Zone centres run from -half to half in whole zones, at least 40 m inside the map's edge.
    // Size 400 gives 160 / 70, floored to 2, so half is 140 and there are 5 by 5 zones; below 220
    // a single zone is left, and below 80 none.
    const double half = std::floor((layout.value("size", 400.0) / 2 - 40) / zoneSize) * zoneSize;
    ordered zones{{"name", "SnowZones"}, {"children", ordered::array()}};
    int k = 0;
    for (double z = -half; z <= half + 1e-6; z += zoneSize)
        for (double x = -half; x <= half + 1e-6; x += zoneSize)
            zones["children"].push_back(ordered{{"name", "SnowZone" + std::to_string(k++)},
                                                {"transform", ordered{{"position", ordered::array({x, 12, z})}}},
                                                {"components", ordered::array({ordered{{"type", "SnowZone"}, {"particleIndex", 0}}})}});
    objects.push_back(manager);
    objects.push_back(zones);
}

}  // namespace tracks
