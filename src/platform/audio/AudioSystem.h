#pragma once
// AudioSystem: the running audio back-end and the once-a-frame pass that applies every sounding source.
//
//   engine::AudioSystem::Start(engine::AudioMode::Device);  // the speakers; falls back to Null with a log line
//   ...
//   engine::AudioSystem::Stop();                             // back to the null back-end
//
// Without Start the null back-end runs: sources keep their state, voices advance in real time and end, and every
// value the speakers would get can be read (NullAudio). OpenAL Soft's drivers are chosen the usual way
// (ALSOFT_DRIVERS, ALSOFT_CONF); its wave-writer driver records the mix to a file.
//
// The pass runs after the late step of every frame while any source sounds (Loop::jobsComplete), so values set
// in OnUpdate or OnLateUpdate are heard in the same frame. Real time drives playback: the time scale does not
// slow or pause sound (a pause is a mixer mute).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioReverbZone.h"
#include "platform/audio/detail/AudioBackend.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace engine {

class AudioListener;
class AudioSource;

enum class AudioMode { Null, Device };

class AudioSystem {
public:
    // Starts a back-end; returns false (with the reason in error and a log line) when the device cannot open, in
    // which case the null back-end runs. Sounding sources are stopped first.
    static bool Start(AudioMode mode, std::string* error = nullptr);
    static void Stop();
    // Records the mix: OpenAL Soft renders into memory exactly the real time of each frame (stereo, 16-bit, at
    // `rate`), so a run of fixed frames gives the same recording every time. False (with the reason) when OpenAL
    // has no loopback device; the null back-end runs then.
    static bool StartRecording(int rate = 44100, std::string* error = nullptr);
    static bool isRecording();
    // The mix recorded so far (interleaved stereo; empty unless recording) and its rate.
    static const std::vector<std::int16_t>& recordedSamples();
    static int recordingRate();
    // Writes the recording as a 16-bit stereo WAV file; false when not recording or the file cannot be written.
    static bool SaveRecording(const std::string& path);
    static const char* backendName();
    static bool isNull();

    // The pass (engine use; also callable from tests between frames).
    static void Update();

    // The listener as of the last pass.
    static const Vector3& listenerPosition();
    static const Quaternion& listenerRotation();
    static const Vector3& listenerVelocity();
    // The reverb around the listener as of the last pass.
    static AudioReverbPreset activeReverb();
    static float activeReverbMix();

    // Sources sounding now (engine use).
    static const std::vector<AudioSource*>& soundingSources();

    // --- engine use -------------------------------------------------------------------------------------------
    static detail::AudioBackend& backend();
    static void Track(AudioSource& s);
    static void Untrack(AudioSource& s);
    static void AddZone(AudioReverbZone& z);
    // Listeners while they are active and enabled (AudioListener's OnEnable / OnDisable).
    static void AddListener(AudioListener& l);
    static void RemoveListener(AudioListener& l);
    static void RemoveZone(AudioReverbZone& z);
    static detail::VoiceParams Evaluate(const AudioSource& s, float volumeScale);
};

// What the null back-end plays (tests).
class NullAudio {
public:
    struct Voice {
        detail::VoiceId id = 0;
        std::shared_ptr<const AudioClip> clip;
        detail::VoiceParams params;
        float position = 0.0f;
        bool playing = false;
    };
    // Voices sounding now, in start order; empty when another back-end runs.
    static std::vector<Voice> voices();
    static int reverbPreset();
    static float reverbMix();
};

}  // namespace engine
