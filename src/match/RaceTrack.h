#pragma once
// The race route: RaceTrack (a closed polyline of nodes, in driving order, on the track's path container),
// RaceTrackNode (per-node widths, racing-line offset and the AI's target speed on the segment it starts) and
// RaceTrackTrigger (the finish line and the checkpoints, trigger volumes under the track).
//
// Distances run along the closed route from node 0 (metres); positions wrap round the lap, so any distance,
// negative ones included, names a point of the route.
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"

namespace engine { class Transform; }

class RaceTrackNode : public engine::Behaviour {
public:
    float leftWidth = 5.0f, rightWidth = 5.0f;  // metres from the centre line
    float racingLineOffset = 0.0f;              // metres, positive = right
    float targetSpeed = 50.0f;                  // km/h on the segment that starts here
};

class RaceTrackTrigger : public engine::Behaviour {
public:
    enum class TriggerType { Finish = 0, Checkpoint = 1 };
    TriggerType triggerType = TriggerType::Finish;
    int indexCheckpoint = 0;     // slot in the competitors' checkpoint flags
    float progressDistance = 0;  // authoring only
};

class RaceTrack : public engine::Behaviour {
public:
    struct RoutePoint {
        engine::Vector3 position;
        engine::Vector3 direction;
    };

    std::vector<engine::Ref<engine::Transform>> nodes;
    float trackLength = 0.0f;  // closed length; taken from the nodes when 0 or when it disagrees with them
    float trackWidth = 10.0f, minAiSpeed = 50.0f, maxAiSpeed = 100.0f, angleOfCaution = 45.0f;
    float minTargetDistance = 10.0f, maxTargetDistance = 50.0f;  // bounds of the AI's look-ahead
    float startLineDistance = 0.0f;
    std::vector<engine::Vector3> points;  // n + 1: node k at k, node 0 again at n
    std::vector<float> distances;         // n + 1 cumulative distances; distances[n] is the closed length
    int p1n = 0, p2n = 0;
    float i = 0.0f;
    std::vector<engine::Ref<RaceTrackTrigger>> checkpoints;
    bool drawTrack = true, drawRacingLine = true;
    engine::Color trackColor{0, 1, 0, 1}, racingLineColor{1, 0, 0, 1};

    // Caches the route (at least 2 nodes) and collects the checkpoint triggers below the track object (the
    // parent of this path container), in hierarchy order.
    void OnCreate() override;

    int numPoints() const { return static_cast<int>(nodes.size()); }
    void CachePositionsAndDistances();
    // The route position at a distance (wrapped into the lap). Throws "how0" when the route is broken (no
    // cached points).
    engine::Vector3 GetRoutePosition(float distance);
    engine::Vector3 GetRoutePointPosition(float distance) { return GetRoutePosition(distance); }
    engine::Vector3 GetRoutePointDirection(const engine::Vector3& from, float distance);
    engine::Vector3 GetRoutePointDirection(float distance);
    // The first node index k below n with distance < distances[k], else 0.
    int GetNodeIndexAtDistance(float distance) const;
    // The node component of node k (none when missing).
    RaceTrackNode* NodeAt(int k) const;

    // The trackLength stored in a track template's document (its RaceTrack component), 0 when it has none.
    static float StoredLength(const nlohmann::json& templateObject);

    // Authoring operations (the generator already writes the built route; kept for tools and tests).
    void AddChildNodes();
    void UpdateNodeNames();
    void FixNodeRotation();
    void CalulateNodeSpeeds();
    void ReverseTrack();
    void CheckForDuplicateNodes();
};
