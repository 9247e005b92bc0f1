#pragma once
// The parts of a track template: Track (its root, naming the parts), Spawnpoints (the start positions and the
// start order of a match) and Waypoints (the roaming destinations of the demolition drivers).
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace engine { class GameObject; class Transform; }
class Spawnpoints;

class Track : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> parts;   // the track's scene objects (geometry pieces)
    engine::Ref<engine::Transform> pathContainer;         // RaceTrack in races, Waypoints in arenas
    engine::Ref<Spawnpoints> spawnpointContainer;
    engine::Ref<engine::Transform> checkpointContainer;   // holds the lap triggers
};

class Spawnpoints : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Transform>> sp;  // start positions in authoring order

    // The start positions in this match's order (entry 0 is the player's). Moves every position along its own
    // forward axis first (races: -5 m x floor(k / 2), a grid of two a row; other modes: 4 m forward), then
    // shuffles the array with the global random generator, which campaign matches seed with their event so
    // that an event always starts the same way. Positions that were destroyed are left out.
    std::vector<engine::Ref<engine::Transform>> GetSpawnpointsRandomOrder();
    const std::vector<engine::Ref<engine::Transform>>& GetSpawnpointsTransformOrder() const { return sp; }
};

class Waypoints : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Transform>> wp;
    const std::vector<engine::Ref<engine::Transform>>& GetWaypoints() const { return wp; }
};
