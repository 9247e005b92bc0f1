/*
 * Prepares the start grid of a match and registers the fields of the track components. The one
 * method with logic filters the start positions, moves them and then shuffles them, in that order.
 */
#include "match/Track.h"

#include "core/UtilityData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"

using namespace engine;

std::vector<Ref<Transform>> Spawnpoints::GetSpawnpointsRandomOrder() {
    // The seed must be set before the first draw below, or the shuffle would not repeat.
    if (UtilityData::IsCampaignMatch()) Random::InitState(UtilityData::CampaignSpawnSeed());
    std::vector<Ref<Transform>> order;
    for (const auto& t : sp)
        if (t) order.push_back(t);
    const bool race = UtilityData::sceneMode == UtilityData::SceneMode::Racing;
    for (std::size_t k = 0; k < order.size(); ++k) {
        Transform* t = order[k].get();
        // The integer division pairs the positions: k = 0 to 4 gives 0, 0, -5, -5 and -10 m in a
        // race. The transforms themselves move, so a second call would shift them again.
        const float move = race ? -5.0f * static_cast<float>(k / 2) : 4.0f;
        t->SetPosition(t->position() + t->forward() * move);
    }
    const int count = static_cast<int>(order.size());
    // Swaps each slot with one from m onwards, itself included, so entries already placed stay
    // put.
    for (int m = 0; m < count; ++m) std::swap(order[m], order[Random::Range(m, count)]);
    return order;
}

WRK_TYPE(Track) {
    t.Field("parts", &Track::parts)
        .Field("pathContainer", &Track::pathContainer)
        .Field("spawnpointContainer", &Track::spawnpointContainer)
        .Field("checkpointContainer", &Track::checkpointContainer);
}
WRK_TYPE(Spawnpoints) { t.Field("sp", &Spawnpoints::sp); }
WRK_TYPE(Waypoints) { t.Field("wp", &Waypoints::wp); }
