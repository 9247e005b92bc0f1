#pragma once
// AudioClip: a sound as 16-bit PCM, mono or stereo, kept whole in memory. Loaded by path through
// Resources::Load<AudioClip>("Audio/Crash1") from <path>.wav or <path>.ogg, or made in code with Create.
//
// An Ogg Vorbis clip (the music) is decoded while it loads when a sound device runs. Without one (the null
// back-end of a headless run) it keeps its compressed stream, and its length, rate and channels come from the
// stream's headers; it is decoded only if its samples are asked for (a device started later playing it).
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
    std::size_t frames() const { return frames_; }
    // The interleaved samples; decodes an Ogg Vorbis clip on the first call (empty when its stream turns out to be
    // unreadable past the headers). Main thread only.
    const std::vector<std::int16_t>& samples() const;
    // Whether the samples are in memory (always for WAV and code-made clips).
    bool decoded() const { return encoded_.empty(); }

private:
    mutable std::vector<std::int16_t> samples_;
    // The compressed stream of an Ogg Vorbis clip not decoded yet; empty once decoded.
    mutable std::string encoded_;
    mutable std::size_t frames_ = 0;
    int channels_ = 1;
    int frequency_ = 44100;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// Registers the clip kind with Resources (done at start-up by the library; safe to call again).
void RegisterAudioAssetKinds();

}  // namespace engine
