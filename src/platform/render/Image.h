#pragma once
// A plain 8-bit image in memory: rows from top to bottom, tightly packed, 3 (RGB) or 4 (RGBA) channels.
// Screen reading returns one; PNG writing and PNG/JPEG reading go through stb.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;  // width * height * channels bytes, first row = top of the picture

    bool empty() const { return width <= 0 || height <= 0; }
    // Pointer to the first channel of pixel (x, y), y counted from the top.
    const uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * channels; }

    // Encodes as PNG; false (and an error line) when the file cannot be written.
    bool SavePng(const std::string& path) const;
    std::vector<uint8_t> EncodePng() const;
    // Decodes PNG or JPEG (anything stb_image reads); an empty image and an error line on failure.
    static Image Load(const std::string& path, int wantChannels = 4);
    static Image Decode(const uint8_t* data, size_t size, int wantChannels = 4);
};

}  // namespace engine
