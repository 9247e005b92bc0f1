// The menu pictures of the tracks: the software renderer's lighting, culling and textures on small scenes, and
// the pictures the build wrote for every track of the catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "Thumbnail.h"  // tools/content/tracks

using namespace tracks;

namespace {

constexpr int kW = 64, kH = 40;

std::array<int, 3> PixelAt(const std::vector<unsigned char>& rgb, int x, int y) {
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * kW + x) * 3];
    return {p[0], p[1], p[2]};
}

// A flat square of ground 40 m across, facing `outside`.
MeshBuilder Square(const V3& outside) {
    MeshBuilder m;
    m.Quad(V3(-20, 0, -20), V3(-20, 0, 20), V3(20, 0, 20), V3(20, 0, -20), outside);
    return m;
}

TEST(TrackPictureTest, GroundIsLitBySunAndAmbient) {
    // Grey ground (no picture: albedo 0.5) under a sun at the zenith, at the horizon's far side and below ground.
    struct Case { const char* name; V3 sunForward; int expected; } cases[] = {
        {"sun overhead", V3(0, -1, 0), static_cast<int>(std::lround(0.5 * (0.3 + 1.0) * 255))},
        {"sun at 60 degrees", Normalized(V3(0, -std::sin(M_PI / 3), std::cos(M_PI / 3))),
         static_cast<int>(std::lround(0.5 * (0.3 + std::sin(M_PI / 3)) * 255))},
        {"sun below the ground", V3(0, 1, 0), static_cast<int>(std::lround(0.5 * 0.3 * 255))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Thumbnail t(kW, kH);
        MeshBuilder ground = Square(V3(0, 1, 0));
        t.Add(ground, nullptr);
        ThumbnailLight light;
        light.sunForward = c.sunForward;
        light.ambient = V3(0.3, 0.3, 0.3);
        const auto rgb = t.Render(light);
        const auto centre = PixelAt(rgb, kW / 2, kH / 2);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], c.expected, 1);
    }
}

TEST(TrackPictureTest, BackFacesAreNotDrawnAndTheSkyFillsTheRest) {
    ThumbnailLight light;
    light.sky = V3(0.2, 0.4, 0.8);
    MeshBuilder up = Square(V3(0, 1, 0)), down = Square(V3(0, -1, 0));
    Thumbnail seen(kW, kH), hidden(kW, kH);
    seen.Add(up, nullptr);
    hidden.Add(down, nullptr);
    const auto a = seen.Render(light), b = hidden.Render(light);
    // Seen from above, the downward face is culled: the centre shows sky (blue over red), the upward face grey.
    const auto ground = PixelAt(a, kW / 2, kH / 2), sky = PixelAt(b, kW / 2, kH / 2);
    EXPECT_EQ(ground[0], ground[2]);
    EXPECT_GT(sky[2], sky[0] + 60);
    // The view is framed on the ground: it fills a good part of the picture, and none of it is cut off at the
    // picture's edges (the edge rows and columns show sky but for single touching pixels).
    int groundPixels = 0, edgeGround = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto p = PixelAt(a, x, y);
            if (p[0] != p[2]) continue;
            ++groundPixels;
            if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) ++edgeGround;
        }
    EXPECT_GT(groundPixels, kW * kH / 4);
    EXPECT_LE(edgeGround, 4);
}

TEST(TrackPictureTest, GroundShowsItsPictureAndRendersTheSameTwice) {
    Picture red;
    red.width = red.height = 4;
    for (int i = 0; i < 16; ++i) red.rgb.insert(red.rgb.end(), {230, 20, 20});
    MeshBuilder ground = Square(V3(0, 1, 0));
    Thumbnail t(kW, kH);
    t.Add(ground, &red);
    ThumbnailLight light;
    const auto first = t.Render(light);
    const auto centre = PixelAt(first, kW / 2, kH / 2);
    EXPECT_GT(centre[0], 4 * centre[1]);
    EXPECT_EQ(first, t.Render(light));
    EXPECT_THROW(Thumbnail(0, 10).Render(light), std::runtime_error);
}

// Every track of the catalogue names a picture the build wrote: a 320 x 200 PNG showing the place (many colours
// in its middle, not a flat fill), each one different from the others.
TEST(TrackPictureTest, EveryCatalogueTrackHasItsPicture) {
    const std::filesystem::path resources = std::filesystem::path(WRK_GENERATED_ASSETS_DIR) / "resources";
    std::ifstream in(resources / "ScriptableObjects" / "Tracks.json");
    ASSERT_TRUE(in) << "no generated track catalogue";
    const nlohmann::json catalogue = nlohmann::json::parse(in);
    std::vector<std::string> images;
    for (const char* list : {"tracksDemo", "tracksRace", "mapsFreedrive"}) {
        ASSERT_TRUE(catalogue.contains(list)) << list;
        for (const auto& track : catalogue.at(list)) images.push_back(track.at("image").get<std::string>());
    }
    ASSERT_FALSE(images.empty());
    std::set<std::vector<unsigned char>> distinct;
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        const std::filesystem::path file = resources / (image + ".png");
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &n, 3);
        ASSERT_TRUE(px) << "missing or unreadable " << file;
        std::vector<unsigned char> rgb(px, px + static_cast<size_t>(w) * h * 3);
        stbi_image_free(px);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 200);
        std::set<int> colours;
        for (int y = h / 3; y < 2 * h / 3; ++y)
            for (int x = w / 3; x < 2 * w / 3; ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            }
        EXPECT_GT(colours.size(), 50u) << "the middle of the picture is nearly flat";
        distinct.insert(std::move(rgb));
    }
    EXPECT_EQ(distinct.size(), images.size()) << "two tracks share one picture";
}

}  // namespace
