// The particle atlas: one 512 x 256 RGBA picture of 4 x 2 tiles (smoke, flame, dust, sparks, snow; the last three
// left clear), drawn from seeded value noise so the same source gives the same bytes.
//
//   wrk_content_particles --out <resources folder>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "common/ContentCommon.h"

namespace {

constexpr int kTile = 128, kCols = 4, kRows = 2, kW = kTile * kCols, kH = kTile * kRows;

// Tileable value noise on a grid of `cells`, smoothly interpolated.
struct ValueNoise {
    int cells;
    std::vector<float> v;
    ValueNoise(int c, std::uint64_t seed) : cells(c), v(std::size_t(c * c)) {
        content::Rng r(seed);
        for (auto& x : v) x = float(r.Unit());
    }
    float At(float x, float y) const {
        x *= cells;
        y *= cells;
        int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        float fx = x - x0, fy = y - y0;
        auto g = [&](int i, int j) { return v[std::size_t(((j % cells + cells) % cells) * cells + (i % cells + cells) % cells)]; };
        auto s = [](float t) { return t * t * (3 - 2 * t); };
        float a = g(x0, y0) + (g(x0 + 1, y0) - g(x0, y0)) * s(fx);
        float b = g(x0, y0 + 1) + (g(x0 + 1, y0 + 1) - g(x0, y0 + 1)) * s(fx);
        return a + (b - a) * s(fy);
    }
};

float Fbm(const std::vector<ValueNoise>& oct, float x, float y) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (const auto& n : oct) {
        sum += amp * n.At(x, y);
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

struct Rgba { float r, g, b, a; };

void Put(std::vector<unsigned char>& img, int tile, int x, int y, Rgba c) {
    int px = (tile % kCols) * kTile + x;
    int py = (tile / kCols) * kTile + (kTile - 1 - y);  // rows from the top in the file, tiles' y up
    auto clamp = [](float v) { return (unsigned char)std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f); };
    unsigned char* p = &img[std::size_t((py * kW + px) * 4)];
    p[0] = clamp(c.r);
    p[1] = clamp(c.g);
    p[2] = clamp(c.b);
    p[3] = clamp(c.a);
}

void StbWrite(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), std::size_t(size));
}

}  // namespace

int main(int argc, char** argv) {
    content::fs::path out;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    if (out.empty()) {
        std::fprintf(stderr, "usage: %s --out DIR\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> img(std::size_t(kW * kH * 4), 0);
    std::vector<ValueNoise> oct;
    for (int k = 0; k < 5; ++k) oct.emplace_back(4 << k, 1000 + std::uint64_t(k));
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            float u = (x + 0.5f) / kTile, v = (y + 0.5f) / kTile;
            float dx = u - 0.5f, dy = v - 0.5f, r = std::sqrt(dx * dx + dy * dy) * 2.0f;
            float n = Fbm(oct, u, v);
            // Smoke: a soft billow, brighter on top.
            float edge = std::fmax(0.0f, 1.0f - std::pow(r / (0.78f + 0.3f * (n - 0.5f)), 2.2f));
            float shade = 0.78f + 0.22f * (v - 0.3f) + 0.15f * (n - 0.5f);
            Put(img, 0, x, y, {shade, shade, shade, edge * (0.55f + 0.45f * n)});
            // Flame: a tongue narrowing upwards with a white-hot core.
            float w = 0.42f * (1.0f - 0.75f * v) + 0.05f;
            float fx = std::fabs(dx + 0.05f * (n - 0.5f)) / w;
            float body = std::fmax(0.0f, 1.0f - fx * fx) * std::fmax(0.0f, 1.0f - std::pow(std::fabs(v - 0.38f) / 0.55f, 2.0f));
            float heat = body * (0.7f + 0.6f * n);
            Put(img, 1, x, y, {std::fmin(1.0f, 0.6f + heat), std::fmin(1.0f, 0.15f + heat * 0.95f), heat * heat * 0.6f,
                               std::fmin(1.0f, body * 1.3f)});
            // Dust: a grainy, flatter cloud.
            float grain = Fbm(oct, u * 2.7f + 0.3f, v * 2.7f);
            float dust = std::fmax(0.0f, 1.0f - std::pow(r / 0.9f, 1.6f)) * (0.4f + 0.6f * grain);
            Put(img, 2, x, y, {0.9f, 0.85f, 0.78f, dust});
            // Sparks: a hot dot with a glow.
            float spark = std::exp(-r * r * 60.0f) + 0.35f * std::exp(-r * r * 8.0f);
            Put(img, 3, x, y, {1.0f, 0.9f, 0.6f, std::fmin(1.0f, spark)});
            // Snow: a small soft flake.
            float flake = std::fmax(0.0f, 1.0f - std::pow(r / 0.55f, 2.0f));
            Put(img, 4, x, y, {1.0f, 1.0f, 1.0f, flake * flake});
        }
    }
    std::string png;
    stbi_write_png_to_func(StbWrite, &png, kW, kH, 4, img.data(), kW * 4);
    bool wrote = content::WriteBytesIfChanged(out / "Particles/Atlas.png", png);
    std::printf("particles: atlas %dx%d%s\n", kW, kH, wrote ? " written" : " unchanged");
    return 0;
}
