/*
 * Keeps the list of voices a source has running and passes starts and stops to the current
 * backend. Each start goes through StartVoice, which enters the source in AudioSystem's sounding
 * list; from then on AudioSystem::Update refreshes the voices and drops the finished ones. A
 * source leaves that list when its last voice is gone, so the list holds plain pointers and the
 * destructor must take the source out. Voice ids belong to the backend that issued them, which is
 * why the voices are stopped before a backend is swapped.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioReverbZone.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/TypeRegistry.h"

namespace engine {

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
    if (tracked_) AudioSystem::Untrack(*this);
}

void AudioSource::StartVoice(const AudioClipPtr& c, float volumeScale, bool oneShot) {
    if (!c || c->frames() == 0) return;
    // Track comes before Evaluate because it resets the velocity that the doppler part of Evaluate
    // reads.
    if (!tracked_) AudioSystem::Track(*this);
    auto p = AudioSystem::Evaluate(*this, volumeScale);
    if (oneShot) p.loop = false;
    detail::VoiceId id = AudioSystem::backend().Start(c, p, 0.0f);
    // An id of 0 means the backend started nothing. If no other voice is left, the source is
    // untracked again below.
    if (id) voices_.push_back(Voice{id, c, volumeScale, oneShot});
    if (voices_.empty()) AudioSystem::Untrack(*this);
}

void AudioSource::Play() {
    if (destroyed() || !isActiveAndEnabled()) return;
    auto& backend = AudioSystem::backend();
    // Only the voice of an earlier Play is stopped and removed; one-shots keep sounding.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [&](const Voice& v) {
                                     if (v.oneShot) return false;
                                     backend.Stop(v.id);
                                     return true;
                                 }),
                  voices_.end());
    StartVoice(clip, 1.0f, false);
    // StartVoice returns early for a null or empty clip, so a source whose old voice was just
    // removed may still be tracked without any voice.
    if (voices_.empty() && tracked_) AudioSystem::Untrack(*this);
}

void AudioSource::Stop() { StopAll(); }

// May run more than once, as on disable and then on destruction: a second call finds no voices and
// no tracking to undo.
void AudioSource::StopAll() {
    auto& backend = AudioSystem::backend();
    for (const auto& v : voices_) backend.Stop(v.id);
    voices_.clear();
    if (tracked_) AudioSystem::Untrack(*this);
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    if (destroyed() || !isActiveAndEnabled()) return;
    StartVoice(oneShot, volumeScale, true);
}

// The backend is asked because a voice that has ended stays in the list until the next Update.
bool AudioSource::isPlaying() const {
    const auto& backend = AudioSystem::backend();
    for (const auto& v : voices_)
        if (!v.oneShot && backend.Playing(v.id)) return true;
    return false;
}

int AudioSource::voiceCount() const {
    const auto& backend = AudioSystem::backend();
    int n = 0;
    for (const auto& v : voices_)
        if (backend.Playing(v.id)) ++n;
    return n;
}

float AudioSource::time() const {
    const auto& backend = AudioSystem::backend();
    for (const auto& v : voices_)
        if (!v.oneShot && backend.Playing(v.id)) return backend.Position(v.id);
    return 0.0f;
}

// Computed with a volume scale of 1, so the scale of a running one-shot is not included.
float AudioSource::effectiveGain() const { return AudioSystem::Evaluate(*this, 1.0f).gain; }
float AudioSource::effectivePitch() const { return AudioSystem::Evaluate(*this, 1.0f).pitch; }

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { StopAll(); }

void AudioSource::OnDestroyed() { StopAll(); }

void AudioReverbZone::OnEnable() { AudioSystem::AddZone(*this); }
void AudioReverbZone::OnDisable() { AudioSystem::RemoveZone(*this); }
void AudioListener::OnEnable() { AudioSystem::AddListener(*this); }
void AudioListener::OnDisable() { AudioSystem::RemoveListener(*this); }

WRK_TYPE(AudioSource) {
    t.Field("clip", &AudioSource::clip)
        .Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("dopplerLevel", &AudioSource::dopplerLevel)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance);
}
WRK_TYPE(AudioListener) {}
WRK_ENUM(AudioReverbPreset) {
    const char* names[] = {"Off", "Generic", "PaddedCell", "Room", "Bathroom", "Livingroom", "Stoneroom",
                           "Auditorium", "Concerthall", "Cave", "Arena", "Hangar", "CarpetedHallway", "Hallway",
                           "StoneCorridor", "Alley", "Forest", "City", "Mountains", "Quarry", "Plain", "Parkinglot",
                           "Sewerpipe", "Underwater", "Drugged", "Dizzy", "Psychotic"};
    // Names are matched to enum values by index, so both lists must keep the same order. The loop
    // includes the count itself because Off takes index 0: 27 names for 26 presets.
    for (int i = 0; i <= kReverbPresetCount; ++i) e.Value(names[i], AudioReverbPreset(i));
}
WRK_TYPE(AudioReverbZone) {
    t.Field("reverbPreset", &AudioReverbZone::reverbPreset)
        .Field("minDistance", &AudioReverbZone::minDistance)
        .Field("maxDistance", &AudioReverbZone::maxDistance);
}

}  // namespace engine
