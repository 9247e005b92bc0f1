/*
 * Picks a template from the catalogue by scene mode, instantiates it and attaches it to the
 * loader. Failures along the way lead to one fallback, an object with an empty Track, so the steps
 * after it need no special case.
 */
#include "match/TrackLoader.h"

#include "core/Tracks.h"
#include "core/UtilityData.h"
#include "match/Track.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Template.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/math/Mathf.h"

using namespace engine;

TrackLoader* TrackLoader::I() {
    return SceneInstance<TrackLoader>::Get();
}

Track* TrackLoader::LoadTrack(int index) {
    Tracks* tracks = Tracks::I();
    Template* model = nullptr;
    std::string what;
    if (UtilityData::sceneMode == UtilityData::SceneMode::Racing) {
        auto& list = tracks->tracksRace;
        if (!list.empty()) {
            // The clamp needs the check for an empty list above, since its upper bound would be
            // -1. With three entries, index 7 picks entry 2 and index -1 picks entry 0.
            auto& e = list[static_cast<std::size_t>(Mathf::Clamp(index, 0, static_cast<int>(list.size()) - 1))];
            model = e.track.Item();
            what = e.track.Path();
        }
    } else {
        auto& list = tracks->tracksDemo;
        if (!list.empty()) {
            auto& e = list[static_cast<std::size_t>(Mathf::Clamp(index, 0, static_cast<int>(list.size()) - 1))];
            model = e.track.Item();
            what = e.track.Path();
        }
    }
    GameObject* go = nullptr;
    if (model) {
        go = Object::Instantiate(*model);
        if (go && !go->GetComponent<Track>()) {
            Log::Errorf("TrackLoader: the track template '{}' has no Track component", what);
            Object::Destroy(go);
            // Clearing the pointer sends the rejected copy's case into the fallback below.
            go = nullptr;
        }
    } else if (!what.empty()) {
        // The path is still empty when the list was empty, so that case stays silent.
        Log::Errorf("TrackLoader: the track template '{}' could not be loaded", what);
    }
    if (!go) {
        go = GameObject::Create("Track");
        go->AddComponent<Track>();
    }
    // Instantiate puts the copy at the template's own pose; parenting keeps that world pose.
    go->transform()->SetParent(transform(), true);
    // Only the reference is replaced: a track loaded by an earlier call remains a child of this
    // object.
    currentTrack = go->GetComponent<Track>();
    return currentTrack.get();
}

WRK_TYPE(TrackLoader) {}
