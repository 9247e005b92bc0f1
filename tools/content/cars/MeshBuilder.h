#pragma once
// Triangle meshes of the car-model generator, in game space (x right, y up, z forward; front faces run
// clockwise seen from the front). Glb.cpp converts to glTF's space when writing.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace carmodels {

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
inline double Len(const V3& a) { return std::sqrt(Dot(a, a)); }
inline V3 Norm(const V3& a) {
    double l = Len(a);
    return l > 1e-12 ? a * (1.0 / l) : V3(0, 1, 0);
}

struct Mesh {
    std::string name;
    std::vector<V3> pos, nrm;
    std::vector<std::array<double, 2>> uv;
    std::vector<uint32_t> idx;

    uint32_t Vertex(const V3& p, const V3& n, double u, double v) {
        pos.push_back(p);
        nrm.push_back(n);
        uv.push_back({u, v});
        return static_cast<uint32_t>(pos.size() - 1);
    }
    // Clockwise seen from the side the normal points to.
    void Tri(uint32_t a, uint32_t b, uint32_t c) { idx.insert(idx.end(), {a, b, c}); }
    // Corners in clockwise order seen from the front.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    void Append(const Mesh& o);
    size_t vertexCount() const { return pos.size(); }
};

// Flat-shaded quad from four corners (clockwise seen from the front), normal from its winding.
void FlatQuad(Mesh& m, const V3& a, const V3& b, const V3& c, const V3& d, double uScale = 1.0);
// Box centred at c with half sizes h, optionally rounded into a bevelled box (bevel > 0).
void Box(Mesh& m, const V3& c, const V3& h);
// Cylinder along x from x0 to x1 at (y, z), radius r, with caps.
void CylinderX(Mesh& m, double x0, double x1, double y, double z, double r, int sides, bool caps = true);
// Tube between two points (no caps), radius r.
void Tube(Mesh& m, const V3& a, const V3& b, double r, int sides);
// Smooth normals over shared positions (area weighted) for meshes built as grids.
void SmoothNormals(Mesh& m);

}  // namespace carmodels
