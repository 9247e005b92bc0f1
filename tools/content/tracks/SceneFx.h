#pragma once
// The sound of a match scene: the sound service (with the countdown, coin and crash sounds and the mixer levels)
// and the background music, as instances of their templates; the falling snow and the fog of snowy maps.
#include "common/ContentCommon.h"

namespace tracks {

// Appends the scene's sound objects to a scene's object list.
void AddSceneAudio(content::ordered& objects);

// For a map whose ground is snow: the snow manager with its snow system (off at the lowest quality), the fog
// (off at low qualities) and a grid of snow zones over the map. Other maps get nothing.
void AddSceneSnow(content::ordered& objects, const content::json& layout);

}  // namespace tracks
