#pragma once
// The voice interface between AudioSystem and a back-end. AudioSystem computes everything that is heard (gain
// through the mixer, distance attenuation, spatial blend, doppler) and hands each back-end only the result, so
// the null back-end reports exactly what the speakers would get.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Vector3.h"

namespace engine {

class AudioClip;

namespace detail {

// What one playing voice sounds like this frame.
struct VoiceParams {
    float gain = 1.0f;       // linear, after mixer, distance and volume
    float pitch = 1.0f;      // playback rate (source pitch times doppler)
    // Direction of the sound in listener space (x right, y up, z forward; left-handed), scaled by the spatial
    // blend: (0, 0, 0) plays centred; only the direction matters for panning.
    Vector3 pan{0.0f, 0.0f, 0.0f};
    bool loop = false;
    float reverbSend = 0.0f; // 0..1 share sent to the active reverb
};

using VoiceId = std::uint32_t;  // 0: none

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Starts a voice of the clip at offsetSeconds; 0 when it cannot (no free voice, bad clip).
    virtual VoiceId Start(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p, float offsetSeconds) = 0;
    virtual void Update(VoiceId v, const VoiceParams& p) = 0;
    virtual void Stop(VoiceId v) = 0;
    // False once a non-looping voice has played to its end (or was stopped).
    virtual bool Playing(VoiceId v) const = 0;
    // Play position in seconds.
    virtual float Position(VoiceId v) const = 0;
    // Reverb preset 1..26 of the zone around the listener (0: none) and its wet level 0..1.
    virtual void SetReverb(int preset, float mix) = 0;
    // Around one frame's updates (lets a device apply them at once).
    virtual void BeginFrame() {}
    // After one frame's updates, with the real seconds since the last frame (the null back-end advances its
    // play heads by it).
    virtual void EndFrame(float /*realDeltaSeconds*/) {}
    // A clip is being freed: drop whatever the back-end keeps for it.
    virtual void ClipGone(const AudioClip* /*clip*/) {}
    // A recording back-end: the mix rendered so far (interleaved stereo) and its rate; none otherwise.
    virtual std::vector<std::int16_t>* recording() { return nullptr; }
    virtual int recordingRate() const { return 0; }
};

// Called by AudioClip's destructor.
void AudioClipGone(const AudioClip* clip);

}  // namespace detail
}  // namespace engine
