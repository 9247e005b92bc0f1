#pragma once
// TrackLoader: the scene component of race and demolition scenes that instantiates the track of the match from
// the track catalogue (the race list in races, else the demolition list) as a child of its own object.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

class Track;

class TrackLoader : public engine::Behaviour {
public:
    engine::Ref<Track> currentTrack;

    // The loader of the loaded scenes (found on first use and again after it was destroyed), or none.
    static TrackLoader* I();

    // Loads the catalogue track at `index`, clamped into the list. An empty list, or an entry whose template is
    // missing or has no Track, gives an empty Track (with an error line for the broken entry).
    Track* LoadTrack(int index);
};
