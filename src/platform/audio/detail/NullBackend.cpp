/*
 * Simulates playback by keeping one record per voice: Start creates it, Update swaps its
 * parameters, and EndFrame moves its position by real time times pitch. A voice that runs out
 * stays in the map with playing false until Stop erases it, so Position still answers with the
 * clip length. Unknown ids are ignored, or read as not playing at position 0.
 */
#include "platform/audio/detail/NullBackend.h"

#include <cmath>

#include "platform/audio/AudioClip.h"

namespace engine::detail {

VoiceId NullBackend::Start(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p, float offsetSeconds) {
    if (!clip || clip->frames() == 0) return 0;
    VoiceId id = ++next_;
    if (id == 0) id = ++next_;
    NullAudio::Voice v;
    v.id = id;
    v.clip = clip;
    v.params = p;
    v.position = offsetSeconds > 0.0f ? offsetSeconds : 0.0f;
    v.playing = v.position < clip->length() || p.loop;
    voices[id] = v;
    return id;
}

void NullBackend::Update(VoiceId v, const VoiceParams& p) {
    if (auto it = voices.find(v); it != voices.end()) it->second.params = p;
}

void NullBackend::Stop(VoiceId v) { voices.erase(v); }

bool NullBackend::Playing(VoiceId v) const {
    auto it = voices.find(v);
    return it != voices.end() && it->second.playing;
}

float NullBackend::Position(VoiceId v) const {
    auto it = voices.find(v);
    return it == voices.end() ? 0.0f : it->second.position;
}

void NullBackend::EndFrame(float dt) {
    if (!(dt > 0.0f)) return;
    for (auto& [id, v] : voices) {
        if (!v.playing) continue;
        float len = v.clip->length();
        float rate = v.params.pitch > 0.0f ? v.params.pitch : 0.0f;
        v.position += dt * rate;
        if (v.position >= len) {
            if (v.params.loop && len > 0.0f) {
                // Keeps the overshoot so loops stay in time: a 2 s clip at 1.5 s that advances 1.5
                // s reaches 3.0 and wraps to 1.0.
                v.position = std::fmod(v.position, len);
            } else {
                v.position = len;
                v.playing = false;
            }
        }
    }
}

}  // namespace engine::detail
