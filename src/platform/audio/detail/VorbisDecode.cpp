/*
 * Reads Ogg Vorbis data held in memory through stb_vorbis: one entry point reports format and
 * length, the other decodes everything. Both open the stream through the same helper, whose smart
 * pointer closes the decoder on every return path.
 */
#include "platform/audio/detail/VorbisDecode.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <stb/stb_vorbis.h>

namespace engine::detail {

namespace {

struct Closer {
    void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};
using Decoder = std::unique_ptr<stb_vorbis, Closer>;

Decoder Open(std::string_view bytes) {
    // The library takes the length as an int, so a buffer above INT_MAX is refused here instead of
    // being narrowed by the cast below.
    if (bytes.empty() || bytes.size() > std::size_t(INT_MAX)) return nullptr;
    int error = 0;
    return Decoder(stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                          &error, nullptr));
}

}  // namespace

bool ProbeOggVorbis(std::string_view bytes, int& channels, int& rate, std::size_t& frames) {
    Decoder d = Open(bytes);
    if (!d) return false;
    const stb_vorbis_info info = stb_vorbis_get_info(d.get());
    channels = info.channels;
    rate = int(info.sample_rate);
    frames = stb_vorbis_stream_length_in_samples(d.get());
    return channels >= 1;
}

bool DecodeOggVorbis(std::string_view bytes, std::vector<std::int16_t>& samples, int& channels, int& rate,
                     std::size_t expectedFrames) {
    samples.clear();
    channels = 0;
    rate = 0;
    Decoder d = Open(bytes);
    if (!d) return false;
    const stb_vorbis_info info = stb_vorbis_get_info(d.get());
    if (info.channels < 1) return false;
    channels = info.channels;
    rate = int(info.sample_rate);
    const std::size_t step = 4096 * std::size_t(channels);
    // Decoded straight into the output (sized once from the known length): one copy of the samples at a time.
    samples.resize(expectedFrames > 0 ? expectedFrames * std::size_t(channels) : step);
    std::size_t used = 0;
    for (;;) {
        // Only a call that returns no frames ends the loop, so a full buffer must grow first: by
        // 4096 frames when a length was given, by doubling otherwise.
        if (used == samples.size()) samples.resize(used + (expectedFrames > 0 ? step : used));
        // The size passed counts shorts over all channels, while the result counts frames per
        // channel, hence the multiplication below. The cap of step * 64 keeps the int cast in
        // range.
        const int got = stb_vorbis_get_samples_short_interleaved(d.get(), channels, samples.data() + used,
                                                                 int(std::min(samples.size() - used, step * 64)));
        if (got <= 0) break;
        used += std::size_t(got) * std::size_t(channels);
    }
    samples.resize(used);
    samples.shrink_to_fit();
    return true;
}

}  // namespace engine::detail
