#pragma once
// AudioClip: a decoded sound, 16-bit PCM, mono or stereo, kept whole in memory. Loaded by path through
// Resources::Load<AudioClip>("Audio/Crash1") from <path>.wav or <path>.ogg, or made in code with Create.
//
// Mono clips can be placed in the world; stereo clips always play as they are (music, interface sounds).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Asset.h"

namespace engine {

class AudioClip final : public Asset {
public:
    AudioClip();
    ~AudioClip() override;

    // A clip over interleaved samples; nullptr (with an error line) when channels is not 1 or 2, the frequency
    // is outside 8000..192000 Hz or the sample count is not a whole number of frames.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<std::int16_t> samples, int channels,
                                             int frequency);
    // Decoders; `where` names the source in error lines. nullptr (with one error line) when malformed.
    static std::shared_ptr<AudioClip> FromWav(std::string_view bytes, const std::string& where);
    static std::shared_ptr<AudioClip> FromOggVorbis(std::string_view bytes, const std::string& where);
    // Reads a file by its extension (.wav or .ogg).
    static std::shared_ptr<AudioClip> LoadFile(const std::string& file);

    // Length in seconds.
    float length() const { return frequency_ > 0 ? float(frames()) / float(frequency_) : 0.0f; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    std::size_t frames() const { return channels_ > 0 ? samples_.size() / std::size_t(channels_) : 0; }
    const std::vector<std::int16_t>& samples() const { return samples_; }

private:
    std::vector<std::int16_t> samples_;
    int channels_ = 1;
    int frequency_ = 44100;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// Registers the clip kind with Resources (done at start-up by the library; safe to call again).
void RegisterAudioAssetKinds();

}  // namespace engine
