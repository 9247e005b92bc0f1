#pragma once
// Track pictures for the menus: a small software renderer that draws a place's own geometry (the pieces the
// generator writes, with their ground pictures) from a raised three-quarter view under the place's sun, sky and
// fog. Deterministic: the same pieces give the same picture on every machine.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Geometry.h"

namespace tracks {

// A ground picture: RGB rows from the top, as written to its PNG.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

struct ThumbnailLight {
    V3 sunForward{0, -1, 0};  // the direction the sun shines in
    V3 sunColor{1, 1, 1};     // colour times intensity
    V3 ambient{0.3, 0.3, 0.3};
    V3 sky{0.5, 0.6, 0.8};    // the sky at the horizon (and the fog colour)
    bool fog = false;
};

class Thumbnail {
public:
    Thumbnail(int width, int height) : width_(width), height_(height) {}

    // One piece of the place: its mesh and the picture its material shows (null: plain grey). The view is framed
    // on the pieces that `frame` (the roads and walls, not the land around them).
    void Add(const MeshBuilder& mesh, const Picture* picture, bool frame = true);
    bool empty() const { return pieces_.empty(); }
    void Clear() { pieces_.clear(); }

    // Renders the pieces seen from above one side of their bounds, framed to fill the picture; PNG bytes.
    std::string RenderPng(const ThumbnailLight& light) const;
    // The same as RGB rows from the top (for checks).
    std::vector<unsigned char> Render(const ThumbnailLight& light) const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    struct Piece {
        content::Mesh mesh;
        const Picture* picture = nullptr;
        bool frame = true;
    };
    int width_, height_;
    std::vector<Piece> pieces_;
};

// RGB rows from the top as PNG bytes.
std::string EncodePng(int width, int height, const std::vector<unsigned char>& rgb);

// The forward axis of an object rotated by Euler angles in degrees (x pitch, y yaw, z roll; roll does not turn it).
V3 ForwardOfEuler(double pitchDeg, double yawDeg);

}  // namespace tracks
