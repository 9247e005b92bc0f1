/*
 * Moves images between raw 8-bit pixel buffers and encoded bytes or files. Saving encodes the
 * whole PNG in memory before the file is opened, so an image that cannot be encoded leaves an
 * existing file untouched. Loading reads the whole file and hands the bytes to the decoder;
 * failure comes back as an image with zero size.
 */
#include "platform/render/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/io/Log.h"

namespace engine {
namespace {

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> Image::EncodePng() const {
    std::vector<uint8_t> out;
    // The cast makes the product size_t, so large dimensions don't overflow int. A 2x2 RGBA image
    // needs 16 bytes.
    if (empty() || pixels.size() < static_cast<size_t>(width) * height * channels) return out;
    stbi_write_png_to_func(AppendBytes, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

bool Image::SavePng(const std::string& path) const {
    std::vector<uint8_t> png = EncodePng();
    if (png.empty()) {
        Log::Errorf("cannot encode a {}x{} image as PNG", width, height);
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || !file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
        Log::Errorf("cannot write the image file {}", path);
        return false;
    }
    // Buffered bytes may reach the disk only on close, so the stream state is tested after it.
    file.close();
    return !file.fail();
}

Image Image::Decode(const uint8_t* data, size_t size, int wantChannels) {
    Image image;
    // stb takes the length as an int, hence the upper limit.
    if (!data || size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max())) return image;
    int w = 0, h = 0, n = 0;
    stbi_uc* decoded = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, wantChannels);
    if (!decoded) {
        Log::Errorf("cannot decode image: {}", stbi_failure_reason() ? stbi_failure_reason() : "unknown format");
        return image;
    }
    image.width = w;
    image.height = h;
    image.channels = wantChannels;
    // stb has converted the pixels to wantChannels per pixel, so the size uses that and not the
    // file's own count in n.
    image.pixels.assign(decoded, decoded + static_cast<size_t>(w) * h * wantChannels);
    stbi_image_free(decoded);
    return image;
}

Image Image::Load(const std::string& path, int wantChannels) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Log::Errorf("cannot open the image file {}", path);
        return {};
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An empty file yields size 0, which Decode rejects without a message; the line below reports
    // the path.
    Image image = Decode(bytes.data(), bytes.size(), wantChannels);
    if (image.empty()) Log::Errorf("cannot read the image file {}", path);
    return image;
}

}  // namespace engine
