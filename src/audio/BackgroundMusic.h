#pragma once
// BackgroundMusic: plays a random sequence of music clips on its own source (taken from its object at
// creation). A clip never follows itself unless it is the only one. The next clip is scheduled on game time, so
// none starts while the time scale is 0.
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"

class BackgroundMusic : public engine::Behaviour {
public:
    std::vector<engine::AudioClipPtr> audioClips;
    engine::Ref<engine::AudioSource> audioSrc;
    float audioLength = 0.0f;     // s, length of the clip playing
    float audioStartTime = 0.0f;  // game time it started

    static BackgroundMusic* I();
    // Starts the next clip: a uniformly random one, or the one after it when that is the clip the source holds.
    // Nothing without clips or a source.
    void NextClip();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
};
