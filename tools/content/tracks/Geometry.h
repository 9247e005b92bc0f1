#pragma once
// Mesh building for the track generator: a growing triangle mesh in the game's space (left-handed, y up, front
// faces clockwise as seen from the front), the ".trackmesh" writer, and the small vector maths the layouts use.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tracks {

struct V3 {
    double x = 0, y = 0, z = 0;
    V3() = default;
    V3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(double s) const { return {x * s, y * s, z * s}; }
};
inline double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(const V3& a) { return std::sqrt(Dot(a, a)); }
inline V3 Normalized(const V3& a) {
    double l = Length(a);
    return l > 1e-12 ? a * (1.0 / l) : V3(0, 0, 0);
}
// Right of a horizontal forward direction in the game's space (forward +z gives right +x).
inline V3 RightOf(const V3& forward) { return Normalized(V3(forward.z, 0, -forward.x)); }
// Yaw in degrees of a horizontal direction (0 along +z, 90 along +x).
inline double YawOf(const V3& forward) { return std::atan2(forward.x, forward.z) * 180.0 / M_PI; }

class MeshBuilder {
public:
    // A triangle whose front faces `outside` (the winding is chosen so); flat normals.
    void Triangle(V3 a, V3 b, V3 c, const V3& outside, double uvScale = 4.0);
    // A quad a-b-c-d (in order round its edge) facing `outside`; uv from world position over uvScale metres.
    void Quad(const V3& a, const V3& b, const V3& c, const V3& d, const V3& outside, double uvScale = 4.0);
    // A closed box between two corners, rotated by yaw degrees about its centre (walls, pillars, crates).
    void Box(const V3& center, const V3& size, double yawDeg, double uvScale = 2.0);
    // A ramp: a wedge rising from 0 at the back to `height` at the front edge, along yaw.
    void Ramp(const V3& backCenter, double length, double width, double height, double yawDeg);
    // A height field grid with smooth normals: rows along z, columns along x.
    void Grid(double x0, double z0, double cell, int nx, int nz, const std::vector<double>& heights,
              double uvScale);
    // Strips along a polyline of samples (closed when `closed`): between lateral offsets a < b, at the
    // samples' heights plus `lift`; the top faces up. uv: u across, v along the running distance.
    void Ribbon(const std::vector<V3>& centre, const std::vector<V3>& right, double a, double b, double lift,
                bool closed, double uvAlong, double uvAcross);
    // A wall along the samples at lateral offset `offset`: the inner face looks towards `towardsCentre` side
    // (sign -1 faces the centre line from a positive offset), with a top and an outer face.
    void Wall(const std::vector<V3>& centre, const std::vector<V3>& right, double offset, double baseDrop,
              double height, double thickness, bool closed);

    bool empty() const { return indices.empty(); }
    // The ".trackmesh" bytes.
    std::string Bytes() const;

    std::vector<float> data;  // 8 floats a vertex
    std::vector<std::uint32_t> indices;

private:
    std::uint32_t Vertex(const V3& p, const V3& n, double u, double v);
};

}  // namespace tracks
