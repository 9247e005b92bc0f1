// The track maps of the HUD (Assets/Sprites/Minimaps/Demo<i>, Race<i>): each track's generated geometry seen from
// above, in the window its catalogue entry gives. The HUD moves the picture so that the car's world point (x, z) sits
// at the map's anchor: a picture point (u, v) in canvas units from its centre, before the map's scale
// s = minimapScale / 100, shows the world point x = offset.y - v * s, z = offset.x + u * s. The picture's 200
// units thus span 200 * s metres, world +z to the right and +x down, as the radar lays them out.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ContentCommon.h"
#include "match/TrackGeometryFormat.h"

namespace fs = std::filesystem;
using content::json;

namespace {

constexpr int kSize = 256;

struct Layer {
    const char* piece;  // geometry piece name
    float shade, alpha;
    bool topOnly;       // only faces that look up (ground pieces; walls show from every face)
};

struct Canvas {
    std::vector<float> grey = std::vector<float>(kSize * kSize, 0.0f), alpha = std::vector<float>(kSize * kSize, 0.0f);
    std::vector<float> cover = std::vector<float>(kSize * kSize, 0.0f);  // the layer being painted
    // Covers a triangle given in pixels (x right, y down), 4 samples a pixel, in the current layer.
    void Triangle(const float* a, const float* b, const float* c) {
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a[0], b[0], c[0]}))));
        const int x1 = std::min(kSize - 1, static_cast<int>(std::ceil(std::max({a[0], b[0], c[0]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a[1], b[1], c[1]}))));
        const int y1 = std::min(kSize - 1, static_cast<int>(std::ceil(std::max({a[1], b[1], c[1]}))));
        const float area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        if (std::fabs(area) < 1e-6f) return;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                int in = 0;
                for (int s = 0; s < 4; ++s) {
                    const float px = x + 0.25f + 0.5f * (s % 2), py = y + 0.25f + 0.5f * (s / 2);
                    const float w0 = ((b[0] - px) * (c[1] - py) - (b[1] - py) * (c[0] - px)) / area;
                    const float w1 = ((c[0] - px) * (a[1] - py) - (c[1] - py) * (a[0] - px)) / area;
                    if (w0 >= 0 && w1 >= 0 && w0 + w1 <= 1) ++in;
                }
                float& k = cover[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)];
                k = std::min(1.0f, k + static_cast<float>(in) / 4.0f);
            }
    }
    // Lays the painted layer over what is there (neighbouring triangles of one layer leave no seams).
    void Composite(float shade, float layerAlpha) {
        for (std::size_t k = 0; k < cover.size(); ++k) {
            const float c = cover[k] * layerAlpha;
            if (c > 0.0f) {
                const float out = c + alpha[k] * (1 - c);
                grey[k] = (shade * c + grey[k] * alpha[k] * (1 - c)) / out;
                alpha[k] = out;
            }
            cover[k] = 0.0f;
        }
    }
};

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Paints one geometry file; false when it is missing or damaged.
bool Paint(Canvas& cv, const fs::path& file, const Layer& layer, double offX, double offY, double s) {
    const std::string bytes = ReadBytes(file);
    if (bytes.size() < trackmesh::kHeaderBytes || std::memcmp(bytes.data(), trackmesh::kMagic, 8) != 0) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint32_t nv = trackmesh::ReadU32(p + 8), ni = trackmesh::ReadU32(p + 12);
    const std::size_t need = trackmesh::kHeaderBytes + nv * trackmesh::kFloatsPerVertex * 4ull + ni * 4ull;
    if (nv > trackmesh::kMaxVertices || ni > trackmesh::kMaxIndices || bytes.size() < need) return false;
    const unsigned char* verts = p + trackmesh::kHeaderBytes;
    const unsigned char* idx = verts + nv * trackmesh::kFloatsPerVertex * 4ull;
    auto pixel = [&](std::uint32_t i, float out[2], float& ny) {
        const unsigned char* v = verts + i * trackmesh::kFloatsPerVertex * 4ull;
        const double x = trackmesh::ReadF32(v), z = trackmesh::ReadF32(v + 8);
        ny = trackmesh::ReadF32(v + 16);
        const double u = (z - offX) / s, w = (offY - x) / s;  // canvas units from the picture's centre
        out[0] = static_cast<float>((u + 100.0) / 200.0 * kSize);
        out[1] = static_cast<float>((100.0 - w) / 200.0 * kSize);
    };
    for (std::uint32_t t = 0; t + 2 < ni; t += 3) {
        float a[2], b[2], c[2], na, nb, nc;
        const std::uint32_t ia = trackmesh::ReadU32(idx + t * 4ull), ib = trackmesh::ReadU32(idx + (t + 1) * 4ull),
                            ic = trackmesh::ReadU32(idx + (t + 2) * 4ull);
        if (ia >= nv || ib >= nv || ic >= nv) return false;
        pixel(ia, a, na);
        pixel(ib, b, nb);
        pixel(ic, c, nc);
        if (layer.topOnly && (na + nb + nc) < 0.9f) continue;
        cv.Triangle(a, b, c);
    }
    cv.Composite(layer.shade, layer.alpha);
    return true;
}

void WritePng(const fs::path& file, const Canvas& cv) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(kSize) * kSize * 4);
    for (std::size_t k = 0; k < cv.grey.size(); ++k) {
        const auto g = static_cast<unsigned char>(std::lround(std::clamp(cv.grey[k], 0.0f, 1.0f) * 255));
        rgba[k * 4] = rgba[k * 4 + 1] = rgba[k * 4 + 2] = g;
        rgba[k * 4 + 3] = static_cast<unsigned char>(std::lround(std::clamp(cv.alpha[k], 0.0f, 1.0f) * 255));
    }
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, kSize, kSize, 4, rgba.data(), kSize * 4))
        throw std::runtime_error("cannot encode " + file.string());
    content::WriteBytesIfChanged(file, png);
}

}  // namespace

int WriteMinimaps(const fs::path& out, const json& tracksRecipe) {
    static const Layer arena[] = {{"Ground", 0.45f, 0.75f, true}, {"Centre", 0.6f, 0.85f, true},
                                  {"Ramps", 0.85f, 0.95f, false}, {"Pillars", 0.85f, 0.95f, false},
                                  {"Crates", 0.75f, 0.9f, false},  {"Wall", 1.0f, 1.0f, false}};
    static const Layer circuit[] = {{"Runoff", 0.4f, 0.55f, true}, {"Road", 0.95f, 0.95f, true},
                                    {"Kerbs", 0.8f, 0.95f, true}, {"Barriers", 0.55f, 0.8f, false}};
    int n = 0;
    for (const bool race : {false, true}) {
        const json& list = tracksRecipe.at(race ? "tracksRace" : "tracksDemo");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& t = list[i];
            const double s = t.value("minimapScale", 100) / 100.0;
            const json off = t.value("minimapOffset", json::array({0, 0}));
            const std::string track = std::string(race ? "TrackRace" : "TrackDemo") + std::to_string(i);
            Canvas cv;
            int painted = 0;
            for (const Layer& l : race ? std::vector<Layer>(std::begin(circuit), std::end(circuit))
                                       : std::vector<Layer>(std::begin(arena), std::end(arena)))
                painted += Paint(cv, out / "Tracks" / "Geometry" / (track + "_" + l.piece + ".trackmesh"), l,
                                 off.at(0).get<double>(), off.at(1).get<double>(), s);
            if (painted == 0) throw std::runtime_error("no geometry of " + track + " to draw its map from");
            WritePng(out / "Assets" / "Sprites" / "Minimaps" / (std::string(race ? "Race" : "Demo") + std::to_string(i) + ".png"), cv);
            ++n;
        }
    }
    return n;
}
