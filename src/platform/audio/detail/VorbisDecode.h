#pragma once
// Ogg Vorbis decoding through stb_vorbis, kept in a file of its own (the library's header defines short macros).
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::detail {

// Decodes a whole stream into interleaved 16-bit samples; false when it is not readable.
bool DecodeOggVorbis(std::string_view bytes, std::vector<std::int16_t>& samples, int& channels, int& rate);

}  // namespace engine::detail
