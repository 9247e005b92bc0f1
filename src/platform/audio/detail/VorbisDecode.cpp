#include "platform/audio/detail/VorbisDecode.h"

#include <climits>
#include <cstdlib>

#include <stb/stb_vorbis.h>

namespace engine::detail {

bool DecodeOggVorbis(std::string_view bytes, std::vector<std::int16_t>& samples, int& channels, int& rate) {
    if (bytes.size() > std::size_t(INT_MAX)) return false;
    short* decoded = nullptr;
    channels = 0;
    rate = 0;
    int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                          &channels, &rate, &decoded);
    if (frames < 0 || !decoded || channels < 1) {
        std::free(decoded);
        return false;
    }
    samples.assign(decoded, decoded + std::size_t(frames) * std::size_t(channels));
    std::free(decoded);
    return true;
}

}  // namespace engine::detail
