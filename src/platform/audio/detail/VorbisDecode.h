#pragma once
// Ogg Vorbis decoding through stb_vorbis, kept in a file of its own (the library's header defines short macros).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::detail {

// Reads a stream's headers and its length without decoding it; false when it is not readable.
bool ProbeOggVorbis(std::string_view bytes, int& channels, int& rate, std::size_t& frames);
// Decodes a whole stream into interleaved 16-bit samples; false when it is not readable. `expectedFrames` (from
// ProbeOggVorbis; 0 when unknown) sizes the output once.
bool DecodeOggVorbis(std::string_view bytes, std::vector<std::int16_t>& samples, int& channels, int& rate,
                     std::size_t expectedFrames = 0);

}  // namespace engine::detail
