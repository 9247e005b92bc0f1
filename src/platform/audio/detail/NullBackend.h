#pragma once
// The null back-end: plays nothing, keeps every voice's state and advances play heads in real time.
#include <map>
#include <memory>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/detail/AudioBackend.h"

namespace engine::detail {

class NullBackend final : public AudioBackend {
public:
    const char* name() const override { return "null"; }
    VoiceId Start(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p, float offsetSeconds) override;
    void Update(VoiceId v, const VoiceParams& p) override;
    void Stop(VoiceId v) override;
    bool Playing(VoiceId v) const override;
    float Position(VoiceId v) const override;
    void SetReverb(int preset, float mix) override { reverbPreset = preset; reverbMix = mix; }
    void EndFrame(float realDeltaSeconds) override;

    std::map<VoiceId, NullAudio::Voice> voices;  // ordered by id, which grows in start order
    int reverbPreset = 0;
    float reverbMix = 0.0f;

private:
    VoiceId next_ = 0;
};

// The OpenAL Soft back-end; nullptr (with the reason) when no device opens.
std::unique_ptr<AudioBackend> OpenOpenAL(std::string& error);
// OpenAL Soft on a loopback device that renders the mix into memory as the frames go (stereo, 16-bit).
std::unique_ptr<AudioBackend> OpenOpenALRecorder(int rate, std::string& error);

}  // namespace engine::detail
