/*
 * Keeps music going: NextClip notes the clip's length and start time, and OnUpdate calls it again
 * once that span has passed. OnCreate must fetch the source before OnStart plays the first clip.
 */
#include "audio/BackgroundMusic.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Random.h"

BackgroundMusic* BackgroundMusic::I() {
    return engine::SceneInstance<BackgroundMusic>::Get();
}

void BackgroundMusic::OnCreate() { audioSrc = GetComponent<engine::AudioSource>(); }

void BackgroundMusic::OnStart() { NextClip(); }

void BackgroundMusic::OnUpdate() {
    if (engine::Time::time() >= audioStartTime + audioLength) NextClip();
}

void BackgroundMusic::NextClip() {
    engine::AudioSource* src = audioSrc.get();
    if (!src || audioClips.empty()) return;
    const int count = int(audioClips.size());
    int index = engine::Random::Range(0, count);
    // With three clips, drawing index 2 while that clip is held gives (2 + 1) % 3 = 0.
    if (audioClips[std::size_t(index)] == src->clip) index = (index + 1) % count;
    src->clip = audioClips[std::size_t(index)];
    src->Play();
    // A null entry counts as length 0, so the next update picks again.
    audioLength = src->clip ? src->clip->length() : 0.0f;
    audioStartTime = engine::Time::time();
}

WRK_TYPE(BackgroundMusic) {
    t.Field("audioClips", &BackgroundMusic::audioClips)
        .Field("audioLength", &BackgroundMusic::audioLength)
        .Field("audioStartTime", &BackgroundMusic::audioStartTime);
}
