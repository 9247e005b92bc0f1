/*
 * Builds 16-bit clips from raw samples, WAV files or Ogg Vorbis streams. LoadFile picks the parser
 * by file extension, and both parsers end in Create, which enforces the channel, rate and frame
 * rules. WAV data is converted at once, while Ogg data stays encoded in the clip until samples()
 * is first called. The registered loader then gives the clip its resource path and name.
 */
#include "platform/audio/AudioClip.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/detail/AudioBackend.h"
#include "platform/audio/detail/VorbisDecode.h"
#include "platform/engine/Resources.h"
#include "platform/io/Log.h"

namespace engine {

namespace {

// Longest clip accepted from a file: one hour of stereo at 48 kHz (a guard against absurd headers).
constexpr std::uint64_t kMaxSamples = 3600ull * 48000ull * 2ull;

// The top byte is widened first, because 128 or more shifted by 24 does not fit a signed int.
std::uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t U16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::int16_t FromFloat(float f) {
    // NaN is the one value unequal to itself. It becomes silence here, since both range checks
    // below would let it through to the integer conversion.
    if (!(f == f)) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    if (f < -1.0f) f = -1.0f;
    // The fraction is cut off: 0.5 gives 16383, and -1 gives -32767.
    return std::int16_t(f * 32767.0f);
}

}  // namespace

AudioClip::AudioClip() = default;
// The members are destroyed after this body, so the samples still exist during the call.
AudioClip::~AudioClip() { detail::AudioClipGone(this); }

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<std::int16_t> samples, int channels,
                                             int frequency) {
    if (channels != 1 && channels != 2) {
        Log::Errorf("AudioClip '{}': {} channels (1 or 2 are supported)", name, channels);
        return nullptr;
    }
    if (frequency < 8000 || frequency > 192000) {
        Log::Errorf("AudioClip '{}': sample rate {} Hz is outside 8000..192000", name, frequency);
        return nullptr;
    }
    // A stereo clip of 5 samples would end in half a frame. The channel check above also rules out
    // a division by zero here.
    if (samples.size() % std::size_t(channels) != 0) {
        Log::Errorf("AudioClip '{}': {} samples are not whole frames of {} channels", name, samples.size(), channels);
        return nullptr;
    }
    auto c = std::make_shared<AudioClip>();
    c->SetName(std::move(name));
    c->samples_ = std::move(samples);
    c->frames_ = c->samples_.size() / std::size_t(channels);
    c->channels_ = channels;
    c->frequency_ = frequency;
    return c;
}

// Walks the RIFF chunks to collect the format and the data, then converts every sample to 16 bits.
// The conversion waits until the walk is over, so the two chunks may come in either order.
std::shared_ptr<AudioClip> AudioClip::FromWav(std::string_view bytes, const std::string& where) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        Log::Errorf("{}: not a RIFF/WAVE file", where);
        return nullptr;
    }
    int format = 0, channels = 0, rate = 0, bits = 0;
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t pos = 12;
    while (pos + 8 <= n) {
        std::uint32_t size = U32(b + pos + 4);
        const unsigned char* body = b + pos + 8;
        std::size_t avail = n - (pos + 8);
        if (std::memcmp(b + pos, "fmt ", 4) == 0) {
            // A format chunk that is too short ends the walk, and with format still 0 the file is
            // refused below.
            if (size < 16 || avail < 16) break;
            format = U16(body);
            channels = U16(body + 2);
            rate = int(U32(body + 4));
            bits = U16(body + 14);
            if (format == 0xFFFE && size >= 40 && avail >= 40) format = U16(body + 24);  // extensible: sub-format
        } else if (std::memcmp(b + pos, "data", 4) == 0) {
            // Only a pointer into the caller's bytes, which must stay alive until the conversion
            // is done.
            data = body;
            dataSize = size <= avail ? size : avail;  // a truncated file keeps what it has
        }
        // The next chunk would start beyond the end of the file. The test comes after the data
        // branch so that a cut-off data chunk is still used.
        if (size > avail) break;
        // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14 bytes.
        pos += 8 + std::size_t(size) + (size & 1u);
    }
    if (!data || format == 0) {
        Log::Errorf("{}: WAVE file without a fmt or data chunk", where);
        return nullptr;
    }
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == 3 && bits == 32;
    if (!pcm && !flt) {
        Log::Errorf("{}: WAVE format {} with {} bits is not supported (PCM 8/16/24/32 or float 32)", where, format, bits);
        return nullptr;
    }
    const std::size_t bytesPer = std::size_t(bits / 8);
    // Counts samples over all channels, as kMaxSamples does; leftover bytes of a partial sample
    // are dropped.
    const std::size_t count = dataSize / bytesPer;
    if (count > kMaxSamples) {
        Log::Errorf("{}: WAVE data too long ({} samples)", where, count);
        return nullptr;
    }
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* s = data + i * bytesPer;
        if (flt) {
            float f;
            std::memcpy(&f, s, 4);
            out[i] = FromFloat(f);
        } else if (bits == 8) {
            // Bytes are unsigned around 128, so 0 gives -32768, 128 gives 0 and 255 gives 32512.
            out[i] = std::int16_t((int(s[0]) - 128) << 8);
        } else if (bits == 16) {
            out[i] = std::int16_t(U16(s));
        } else if (bits == 24) {
            // Keeps the upper two of three bytes and drops the lowest; the 32-bit case below
            // likewise keeps its top two.
            out[i] = std::int16_t(s[1] | (s[2] << 8));
        } else {
            out[i] = std::int16_t(s[2] | (s[3] << 8));
        }
    }
    // Cuts an incomplete last frame, which Create would refuse: 7 stereo samples become 6. Zero
    // channels skip the modulo and are turned down by Create.
    if (channels > 0 && out.size() % std::size_t(channels) != 0) out.resize(out.size() - out.size() % std::size_t(channels));
    return Create(where, std::move(out), channels, rate);
}

std::shared_ptr<AudioClip> AudioClip::FromOggVorbis(std::string_view bytes, const std::string& where) {
    int channels = 0, rate = 0;
    std::size_t frames = 0;
    if (!detail::ProbeOggVorbis(bytes, channels, rate, frames)) {
        Log::Errorf("{}: not a readable Ogg Vorbis stream", where);
        return nullptr;
    }
    // Checked on the probed length, before anything is decoded. The 64-bit product cannot wrap
    // where size_t is narrower.
    if (std::uint64_t(frames) * std::uint64_t(channels) > kMaxSamples) {
        Log::Errorf("{}: Ogg stream too long ({} samples)", where, std::uint64_t(frames) * std::uint64_t(channels));
        return nullptr;
    }
    // Passing no samples still applies the channel and rate checks; the probed frame count is
    // filled in afterwards.
    auto c = Create(where, {}, channels, rate);
    if (!c) return nullptr;
    c->frames_ = frames;
    c->encoded_.assign(bytes);
    // With a sound device running the clip is decoded now, while loading, so that its first play does not stall
    // a frame; the null back-end never needs the samples.
    if (!AudioSystem::isNull()) c->samples();
    return c;
}

// Decodes on the first call and caches the result, so a const call can change the clip's members.
// WAV and raw clips have nothing encoded and return directly.
const std::vector<std::int16_t>& AudioClip::samples() const {
    if (encoded_.empty()) return samples_;
    const std::string bytes = std::move(encoded_);
    // A moved-from string has no guaranteed content. Clearing it makes later calls return early,
    // even after a failed decode, so the error is logged once.
    encoded_.clear();
    int channels = 0, rate = 0;
    // The decoded format must equal the probed one, since channels_ and frequency_ are already
    // fixed. On a mismatch the clip ends up with zero frames.
    if (!detail::DecodeOggVorbis(bytes, samples_, channels, rate, frames_) || channels != channels_ ||
        rate != frequency_) {
        Log::Errorf("{}: the Ogg Vorbis stream cannot be decoded", name());
        samples_.clear();
    }
    // What plays is what was decoded.
    frames_ = samples_.size() / std::size_t(channels_);
    return samples_;
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Errorf("{}: cannot be opened", file);
        return nullptr;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto ends = [&](std::string_view ext) {
        return file.size() >= ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0;
    };
    // The comparison is case-sensitive, and every other ending is parsed as WAV.
    if (ends(".ogg")) return FromOggVorbis(bytes, file);
    return FromWav(bytes, file);
}

void RegisterAudioAssetKinds() {
    static bool done = false;
    // Repeated calls do nothing, so start-up code may call this besides the initialiser below.
    if (done) return;
    done = true;
    Resources::RegisterKind<AudioClip>({".wav", ".ogg"}, [](const std::string& file, const std::string& path) {
        auto c = AudioClip::LoadFile(file);
        if (c) {
            c->SetPath(path);
            // Replaces the file name that the parsers set. A failed load skips this and returns an
            // empty pointer.
            c->SetName(path);
        }
        return std::static_pointer_cast<Asset>(c);
    });
}

namespace {
[[maybe_unused]] const bool kKinds = (RegisterAudioAssetKinds(), true);
}

}  // namespace engine
