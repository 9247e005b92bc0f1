#pragma once
// AudioSource: a component that plays clips at its object's position.
//
// - Play starts the clip from the start (stopping what the source played); Stop ends it and every one-shot.
// - PlayOneShot(clip, volumeScale) plays a clip once beside whatever the source plays; one-shots overlap and
//   follow the source's settings (volume times volumeScale, pitch, position, group). They leave the source's
//   clip and isPlaying alone.
// - A source plays only while it is active and enabled: Play and PlayOneShot on an inactive object or a disabled
//   source do nothing; deactivating or disabling it stops it; destroying it frees it. With playOnAwake the clip
//   starts every time the source becomes active and enabled.
// - What is heard: volume × the effective gain of outputAudioMixerGroup (Master when none) × the distance gain
//   mixed in by spatialBlend (0: the same everywhere and centred, 1: fully placed in the world; values between
//   mix both). Distance gain is inverse-distance between minDistance and maxDistance (detail/Spatial.h).
//   dopplerLevel scales the doppler shift from the source's and the listener's motion (0: none).
// - The values are applied once a frame, after the late step; effectiveGain() and friends compute them now.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"

namespace engine {

class AudioSource : public Behaviour {
public:
    AudioSource();
    ~AudioSource() override;

    AudioClipPtr clip;
    AudioMixerGroupPtr outputAudioMixerGroup;
    float volume = 1.0f;        // 0..1 (clamped when applied)
    float pitch = 1.0f;         // playback rate; values at or below 0 are silent
    bool loop = false;
    bool playOnAwake = true;
    float spatialBlend = 0.0f;  // 0 two-dimensional .. 1 three-dimensional
    float dopplerLevel = 1.0f;  // 0..5
    float minDistance = 1.0f;   // m
    float maxDistance = 500.0f; // m

    void Play();
    void Stop();
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);

    // The clip started by Play is still sounding (a looping one until stopped).
    bool isPlaying() const;
    // Voices sounding now, the one of Play and the one-shots (tests and the benchmark).
    int voiceCount() const;
    // Play position of the clip started by Play, in seconds (0 when not playing).
    float time() const;

    // What the listener hears of this source now (before it is applied): linear gain and playback rate.
    float effectiveGain() const;
    float effectivePitch() const;

    // Engine use: the world velocity the system tracks for doppler (m/s).
    const Vector3& velocity() const { return velocity_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    friend class AudioSystem;
    struct Voice {
        std::uint32_t id = 0;
        std::shared_ptr<const AudioClip> clip;
        float volumeScale = 1.0f;
        bool oneShot = false;
    };
    void StartVoice(const AudioClipPtr& c, float volumeScale, bool oneShot);
    void StopAll();
    std::vector<Voice> voices_;
    Vector3 lastPosition_{};
    Vector3 velocity_{};
    bool tracked_ = false;     // in AudioSystem's list of sounding sources
    bool positionKnown_ = false;
};

}  // namespace engine
