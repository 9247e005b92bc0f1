/*
 * Treats a list of node transforms as a closed route and answers where a given distance along it
 * lies. CachePositionsAndDistances copies the nodes into points and distances, and the position,
 * direction and index queries read those copies instead of the nodes, so it has to run before
 * them. A second group of methods edits the node list itself: collecting, naming, turning,
 * reversing and thinning nodes, and giving them target speeds. The speeds depend on which way the
 * nodes face, so FixNodeRotation belongs before CalulateNodeSpeeds.
 */
#include "match/RaceTrack.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Tracks.h"
#include "match/Track.h"
#include "platform/engine/Template.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/math/Mathf.h"

using namespace engine;

void RaceTrack::OnCreate() {
    if (nodes.size() >= 2) CachePositionsAndDistances();
    checkpoints.clear();
    // The search starts at the parent when there is one, so triggers placed beside the route
    // object are found as well as those below it.
    Transform* owner = transform()->parent() ? transform()->parent() : transform();
    for (RaceTrackTrigger* t : owner->gameObject()->GetComponentsInChildren<RaceTrackTrigger>(true))
        if (t->triggerType == RaceTrackTrigger::TriggerType::Checkpoint) checkpoints.emplace_back(t);
}

// Builds running distances with one extra entry that repeats the first node and closes the loop.
// Four nodes on a 10 m square give distances 0, 10, 20, 30, 40, the last being the full lap. The
// node editing methods below do not call this, so after an edit the cached route stays as it was
// until this runs again.
void RaceTrack::CachePositionsAndDistances() {
    std::vector<Transform*> live;
    for (const auto& n : nodes)
        if (n) live.push_back(n.get());  // missing nodes are skipped
    const std::size_t n = live.size();
    points.assign(n + 1, Vector3::zero());
    distances.assign(n + 1, 0.0f);
    if (n == 0) return;
    float sum = 0.0f;
    for (std::size_t k = 0; k <= n; ++k) {
        points[k] = live[k % n]->position();
        distances[k] = sum;
        sum += Vector3::Distance(live[k % n]->position(), live[(k + 1) % n]->position());
    }
    const float closed = distances[n];
    // A stored length of 0 means unset and passes without a warning; GetRoutePosition fills it in
    // later. Otherwise a difference of up to 1% of the measured lap is tolerated and the stored
    // value stays.
    if (trackLength != 0.0f && std::fabs(trackLength - closed) > 0.01f * closed) {
        Log::Warningf("RaceTrack '{}': stored trackLength {} disagrees with the route's {} m; using the route's",
                      name(), trackLength, closed);
        trackLength = closed;
    }
}

// Finds the first cached distance at or beyond the wrapped one and blends between that point and
// the one before. On the 40 m square, 45 wraps to 5, so k is 1, the fraction is 0.5 and the result
// lies midway between nodes 0 and 1. It throws when no points are cached or the lap has no length.
// p1n, p2n and i keep the values of the latest call.
Vector3 RaceTrack::GetRoutePosition(float distance) {
    const int n = static_cast<int>(points.size()) - 1;
    if (n < 1) throw std::runtime_error("how0");
    if (trackLength == 0.0f) trackLength = distances[n];
    if (trackLength <= 0.0f) throw std::runtime_error("how0");
    distance = std::fmod(distance, trackLength);
    // fmod keeps the sign of its input, so -5 on a 40 m lap stays -5 and becomes 35 here.
    if (distance < 0.0f) distance += trackLength;
    int k = -1;
    for (int j = 0; j <= n; ++j)
        if (distances[j] >= distance) {
            k = j;
            break;
        }
    if (k < 0) throw std::runtime_error("how0");
    // k is 0 only at the very start of the lap. On the square, p1n is then 3 and the fraction is
    // (0 - 30) / (0 - 30) = 1, which lands on point 0.
    p1n = k == 0 ? n - 1 : (k - 1) % n;
    p2n = k;
    if (p1n < 0 || p1n > n) throw std::runtime_error("how1");
    i = Mathf::InverseLerp(distances[p1n], distances[k], distance);
    return Vector3::Lerp(points[p1n], points[p2n], Mathf::Clamp01(i));
}

// Aims from a position that may lie off the route at the point 0.1 further along it. Near the end
// of the lap that point wraps past the start.
Vector3 RaceTrack::GetRoutePointDirection(const Vector3& from, float distance) {
    return (GetRoutePosition(distance + 0.1f) - from).normalized();
}

Vector3 RaceTrack::GetRoutePointDirection(float distance) {
    const Vector3 here = GetRoutePosition(distance);
    return (GetRoutePosition(distance + 0.1f) - here).normalized();
}

// Gives the node ahead, not the one behind: on the 40 m square, 15 gives 2, and 35 gives 0 because
// the start node comes next. The distance should already lie within one lap, as nothing is wrapped
// here. The index counts cached points, which leave out missing nodes.
int RaceTrack::GetNodeIndexAtDistance(float distance) const {
    const int n = static_cast<int>(points.size()) - 1;
    for (int k = 0; k < n; ++k)
        if (distance < distances[k]) return k;
    return 0;
}

RaceTrackNode* RaceTrack::NodeAt(int k) const {
    if (k < 0 || k >= static_cast<int>(nodes.size()) || !nodes[k]) return nullptr;
    return nodes[k]->gameObject()->GetComponent<RaceTrackNode>();
}

void RaceTrack::AddChildNodes() {
    nodes.clear();
    for (int c = 0; c < transform()->childCount(); ++c) {
        Transform* t = transform()->GetChild(c);
        // Children that already carry a node component keep their own widths; only new ones get
        // half of trackWidth on each side.
        if (!t->gameObject()->GetComponent<RaceTrackNode>()) {
            auto* node = t->gameObject()->AddComponent<RaceTrackNode>();
            node->leftWidth = node->rightWidth = trackWidth / 2;
        }
        nodes.emplace_back(t);
    }
    UpdateNodeNames();
}

void RaceTrack::UpdateNodeNames() {
    for (std::size_t k = 0; k < nodes.size(); ++k)
        if (nodes[k]) nodes[k]->gameObject()->SetName("Node - " + std::to_string(k));
}

void RaceTrack::FixNodeRotation() {
    if (nodes.size() < 2) return;
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k)
        if (nodes[k] && nodes[k + 1]) nodes[k]->LookAt(*nodes[k + 1]);
    Transform* last = nodes.back().get();
    Transform* prev = nodes[nodes.size() - 2].get();
    if (last && prev) {
        // The last node has no successor to face, so it looks back at the previous one and is
        // turned half round, which continues the direction of the final segment.
        last->LookAt(*prev);
        last->Rotate(Vector3(0, 180, 0));
    }
}

void RaceTrack::CalulateNodeSpeeds() {
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        if (!nodes[k] || !nodes[k - 1]) continue;
        // The angle between the segment arriving at node k and the way that node faces is the
        // sharpness of the bend there. It sets the speed of node k - 1, so cars slow before the
        // bend. With speeds 40 to 100 and a caution angle of 60, a bend of 30 degrees gives 70.
        const float a = Vector3::Angle(nodes[k]->position() - nodes[k - 1]->position(), nodes[k]->forward());
        if (RaceTrackNode* prev = NodeAt(static_cast<int>(k) - 1))
            prev->targetSpeed = Mathf::Lerp(maxAiSpeed, minAiSpeed, Mathf::InverseLerp(0.0f, angleOfCaution, a));
    }
    if (nodes.size() >= 2) {
        RaceTrackNode* last = NodeAt(static_cast<int>(nodes.size()) - 1);
        RaceTrackNode* before = NodeAt(static_cast<int>(nodes.size()) - 2);
        if (last && before) last->targetSpeed = before->targetSpeed;
    }
}

void RaceTrack::ReverseTrack() {
    std::reverse(nodes.begin(), nodes.end());
    // Left and right swap when the driving direction turns round, so the offset changes sign to
    // keep the racing line in the same place.
    for (std::size_t k = 0; k < nodes.size(); ++k)
        if (RaceTrackNode* node = NodeAt(static_cast<int>(k))) node->racingLineOffset = -node->racingLineOffset;
    FixNodeRotation();
}

void RaceTrack::CheckForDuplicateNodes() {
    float run = 0.0f;
    for (std::size_t k = 1; k < nodes.size();) {
        if (!nodes[k] || !nodes[k - 1]) { ++k; continue; }
        const float seg = Vector3::Distance(nodes[k - 1]->position(), nodes[k]->position());
        if (seg <= 0.25f) {
            Log::Info("Duplicate node found! Removed Node: " + std::to_string(k));
            nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(k));
            // k stays put because the next node has moved into this slot and must be measured
            // against the same predecessor. Nodes at 0, 0.2 and 0.4 m lose the middle one, and the
            // third is kept at 0.4 m from the first.
            continue;
        }
        run += seg;
        ++k;
    }
    UpdateNodeNames();
    FixNodeRotation();
}

// Searches depth first, an object's own components before its children, and gives 0 when nothing
// is found. A child's 0 does not end the search; its siblings are tried next.
float RaceTrack::StoredLength(const nlohmann::json& object) {
    if (!object.is_object()) return 0.0f;
    if (auto comps = object.find("components"); comps != object.end() && comps->is_array())
        for (const auto& c : *comps)
            if (c.is_object() && c.value("type", std::string()) == "RaceTrack" && c.contains("trackLength") &&
                c["trackLength"].is_number())
                return c["trackLength"].get<float>();
    if (auto children = object.find("children"); children != object.end() && children->is_array())
        for (const auto& child : *children)
            if (float l = StoredLength(child); l > 0.0f) return l;
    return 0.0f;
}

// The race length texts and rewards of the track catalogue read the route's stored length from the track's
// template (without building the track).
namespace {
// The bool exists only so that the registration runs during static initialisation; the comma
// expression discards the call's result and yields true.
[[maybe_unused]] const bool kLengthSource = (Tracks::SetTrackLengthSource([](int i) {
    auto& list = Tracks::I()->tracksRace;
    if (i < 0 || i >= static_cast<int>(list.size())) return 0.0f;
    const engine::Template* t = list[static_cast<std::size_t>(i)].track.Item();
    return t ? RaceTrack::StoredLength(t->document()) : 0.0f;
}), true);
}  // namespace

WRK_ENUM(RaceTrackTrigger::TriggerType) {
    e.Value("Finish", RaceTrackTrigger::TriggerType::Finish).Value("Checkpoint", RaceTrackTrigger::TriggerType::Checkpoint);
}
WRK_TYPE(RaceTrackNode) {
    t.Field("leftWidth", &RaceTrackNode::leftWidth)
        .Field("rightWidth", &RaceTrackNode::rightWidth)
        .Field("racingLineOffset", &RaceTrackNode::racingLineOffset)
        .Field("targetSpeed", &RaceTrackNode::targetSpeed);
}
WRK_TYPE(RaceTrackTrigger) {
    t.Field("triggerType", &RaceTrackTrigger::triggerType)
        .Field("indexCheckpoint", &RaceTrackTrigger::indexCheckpoint)
        .Field("progressDistance", &RaceTrackTrigger::progressDistance);
}
// points, distances and checkpoints are left out because OnCreate derives them. StoredLength looks
// for the literal name trackLength, so a rename has to be made in both places.
WRK_TYPE(RaceTrack) {
    t.Field("nodes", &RaceTrack::nodes)
        .Field("trackLength", &RaceTrack::trackLength)
        .Field("trackWidth", &RaceTrack::trackWidth)
        .Field("minAiSpeed", &RaceTrack::minAiSpeed)
        .Field("maxAiSpeed", &RaceTrack::maxAiSpeed)
        .Field("angleOfCaution", &RaceTrack::angleOfCaution)
        .Field("minTargetDistance", &RaceTrack::minTargetDistance)
        .Field("maxTargetDistance", &RaceTrack::maxTargetDistance)
        .Field("startLineDistance", &RaceTrack::startLineDistance);
}
