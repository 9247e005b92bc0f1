#pragma once
// Triangle meshes of the content generators (car models, tracks), in the game's space: x right, y up, z forward,
// left-handed; front faces run clockwise seen from the front, so a face's front normal is (b - a) x (c - a).
// The car models write them to glTF (converted to its space there), the tracks to ".trackmesh".
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct V3 {
    double x = 0, y = 0, z = 0;
    V3() = default;
    V3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(double s) const { return {x * s, y * s, z * s}; }
    V3 operator-() const { return {-x, -y, -z}; }
};
inline double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(const V3& a) { return std::sqrt(Dot(a, a)); }
// The unit vector along a; `ifZero` for a vector too short to have a direction.
inline V3 Normalized(const V3& a, const V3& ifZero = V3()) {
    const double l = Length(a);
    return l > 1e-12 ? a * (1.0 / l) : ifZero;
}
// Right of a horizontal forward direction (forward +z gives right +x).
inline V3 RightOf(const V3& forward) { return Normalized(V3(forward.z, 0, -forward.x)); }
// Yaw in degrees of a horizontal direction (0 along +z, 90 along +x).
inline double YawOf(const V3& forward) { return std::atan2(forward.x, forward.z) * 180.0 / M_PI; }

struct Mesh {
    std::string name;
    std::vector<V3> pos, nrm;
    std::vector<std::array<double, 2>> uv;
    std::vector<std::uint32_t> idx;

    std::uint32_t Vertex(const V3& p, const V3& n, double u, double v) {
        pos.push_back(p);
        nrm.push_back(n);
        uv.push_back({u, v});
        return static_cast<std::uint32_t>(pos.size() - 1);
    }
    // Clockwise seen from the side the normal points to.
    void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { idx.insert(idx.end(), {a, b, c}); }
    // Corners in clockwise order seen from the front.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    void Append(const Mesh& o);
    std::size_t vertexCount() const { return pos.size(); }
    bool empty() const { return idx.empty(); }
};

// --- parts (uv per face or around) ---------------------------------------------------------------------------
// Flat-shaded quad from four corners (clockwise seen from the front), normal from its winding.
void FlatQuad(Mesh& m, const V3& a, const V3& b, const V3& c, const V3& d, double uScale = 1.0);
// Axis-aligned box centred at c with half sizes h, each face mapped 0..1.
void Box(Mesh& m, const V3& c, const V3& h);
// Cylinder along x from x0 to x1 at (y, z), radius r, with caps.
void CylinderX(Mesh& m, double x0, double x1, double y, double z, double r, int sides, bool caps = true);
// Tube between two points (no caps), radius r, faces outward.
void Tube(Mesh& m, const V3& a, const V3& b, double r, int sides);
// Smooth normals over the triangles (area weighted) for meshes built as grids.
void SmoothNormals(Mesh& m);

// --- places (uv from the world position, so ground pictures tile across pieces) ----------------------------
// A triangle whose front faces `outside` (the winding is chosen so); flat normals; uv projected on the face's
// main axis over uvScale metres. Degenerate triangles are left out.
void FacingTriangle(Mesh& m, V3 a, V3 b, V3 c, const V3& outside, double uvScale = 4.0);
// A quad a-b-c-d (in order round its edge) facing `outside`.
void FacingQuad(Mesh& m, const V3& a, const V3& b, const V3& c, const V3& d, const V3& outside, double uvScale = 4.0);
// A closed box of full size `size` turned by yaw degrees about its centre (walls, pillars, crates).
void YawBox(Mesh& m, const V3& center, const V3& size, double yawDeg, double uvScale = 2.0);
// A ramp: a slope rising from 0 at the back to `height` over `length`, along yaw, with flanks that slope down
// outwards at `flankDeg`. A car meeting a ramp from the side drives up the flank: an upright side lower than the
// bonnet would pin its nose under the forward sensor by which the computer's drivers back away, and a flank too
// steep to climb holds a slow car the same way. Without `down` the front edge drops upright (a kicker); with it,
// a flat top of `top` metres follows and a slope of `down` metres leads back to the ground (a table jump, which
// a slow car rolls over instead of hanging on its edge).
void Ramp(Mesh& m, const V3& backCenter, double length, double width, double height, double yawDeg,
          double top = 0.0, double down = 0.0, double flankDeg = 30.0);
// A height field with smooth normals: (nx + 1) x (nz + 1) heights, rows along z, columns along x.
void Grid(Mesh& m, double x0, double z0, double cell, int nx, int nz, const std::vector<double>& heights,
          double uvScale);
// Strips along a polyline of samples (closed when `closed`) between lateral offsets a < b, at the samples'
// heights plus `lift`; the top faces up. uv: u across, v along the running distance.
void Ribbon(Mesh& m, const std::vector<V3>& centre, const std::vector<V3>& right, double a, double b, double lift,
            bool closed, double uvAlong, double uvAcross);
// A wall along the samples at lateral offset `offset`, its inner face towards the centre line, with a top and
// an outer face.
void Wall(Mesh& m, const std::vector<V3>& centre, const std::vector<V3>& right, double offset, double baseDrop,
          double height, double thickness, bool closed);

}  // namespace content
