#include "Geometry.h"

#include <cstring>

#include "match/TrackGeometryFormat.h"

namespace tracks {

std::uint32_t MeshBuilder::Vertex(const V3& p, const V3& n, double u, double v) {
    const double vals[8] = {p.x, p.y, p.z, n.x, n.y, n.z, u, v};
    for (double d : vals) data.push_back(static_cast<float>(d));
    return static_cast<std::uint32_t>(data.size() / trackmesh::kFloatsPerVertex - 1);
}

namespace {
// Planar uv from the face's dominant axis.
void PlanarUv(const V3& p, const V3& n, double scale, double& u, double& v) {
    double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ay >= ax && ay >= az) { u = p.x / scale; v = p.z / scale; }
    else if (ax >= az) { u = p.z / scale; v = p.y / scale; }
    else { u = p.x / scale; v = p.y / scale; }
}
}  // namespace

void MeshBuilder::Triangle(V3 a, V3 b, V3 c, const V3& outside, double uvScale) {
    V3 n = Cross(b - a, c - a);
    if (Length(n) < 1e-12) return;  // degenerate
    if (Dot(n, outside) < 0) {
        std::swap(b, c);
        n = n * -1.0;
    }
    n = Normalized(n);
    double u, v;
    PlanarUv(a, n, uvScale, u, v);
    std::uint32_t ia = Vertex(a, n, u, v);
    PlanarUv(b, n, uvScale, u, v);
    std::uint32_t ib = Vertex(b, n, u, v);
    PlanarUv(c, n, uvScale, u, v);
    std::uint32_t ic = Vertex(c, n, u, v);
    indices.insert(indices.end(), {ia, ib, ic});
}

void MeshBuilder::Quad(const V3& a, const V3& b, const V3& c, const V3& d, const V3& outside, double uvScale) {
    Triangle(a, b, c, outside, uvScale);
    Triangle(a, c, d, outside, uvScale);
}

void MeshBuilder::Box(const V3& center, const V3& size, double yawDeg, double uvScale) {
    const double yaw = yawDeg * M_PI / 180.0;
    const V3 f(std::sin(yaw), 0, std::cos(yaw));
    const V3 r = RightOf(f);
    const V3 up(0, 1, 0);
    auto P = [&](double sx, double sy, double sz) {
        return center + r * (sx * size.x * 0.5) + up * (sy * size.y * 0.5) + f * (sz * size.z * 0.5);
    };
    // six faces, each facing away from the centre
    Quad(P(-1, 1, -1), P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), up, uvScale);
    Quad(P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), up * -1.0, uvScale);
    Quad(P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), r, uvScale);
    Quad(P(-1, -1, -1), P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), r * -1.0, uvScale);
    Quad(P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), f, uvScale);
    Quad(P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), P(1, -1, -1), f * -1.0, uvScale);
}

void MeshBuilder::Ramp(const V3& back, double length, double width, double height, double yawDeg) {
    const double yaw = yawDeg * M_PI / 180.0;
    const V3 f(std::sin(yaw), 0, std::cos(yaw));
    const V3 r = RightOf(f);
    const V3 up(0, 1, 0);
    // Sunk 0.1 m at the back so that the lip does not catch a wheel.
    const V3 bl = back - r * (width * 0.5) - up * 0.1, br = back + r * (width * 0.5) - up * 0.1;
    const V3 fl = back + f * length - r * (width * 0.5), fr = back + f * length + r * (width * 0.5);
    const V3 tl = fl + up * height, tr = fr + up * height;
    const V3 slope = Normalized(Cross(tr - br, bl - br));  // sign fixed by Quad below
    (void)slope;
    Quad(bl, tl, tr, br, up + f * -(height / length), 3.0);            // driving surface
    Quad(fl, fr, tr, tl, f, 3.0);                                      // front drop
    Triangle(bl, fl, tl, r * -1.0, 3.0);                               // sides
    Triangle(br, tr, fr, r, 3.0);
    Quad(bl, br, fr, fl, up * -1.0, 3.0);                              // underside
}

void MeshBuilder::Grid(double x0, double z0, double cell, int nx, int nz, const std::vector<double>& h,
                       double uvScale) {
    const std::uint32_t base = static_cast<std::uint32_t>(data.size() / trackmesh::kFloatsPerVertex);
    auto H = [&](int i, int k) {
        i = i < 0 ? 0 : (i > nx ? nx : i);
        k = k < 0 ? 0 : (k > nz ? nz : k);
        return h[static_cast<std::size_t>(k) * (nx + 1) + i];
    };
    for (int k = 0; k <= nz; ++k) {
        for (int i = 0; i <= nx; ++i) {
            const V3 p(x0 + i * cell, H(i, k), z0 + k * cell);
            const V3 n = Normalized(V3(H(i - 1, k) - H(i + 1, k), 2 * cell, H(i, k - 1) - H(i, k + 1)));
            Vertex(p, n, p.x / uvScale, p.z / uvScale);
        }
    }
    for (int k = 0; k < nz; ++k) {
        for (int i = 0; i < nx; ++i) {
            const std::uint32_t a = base + k * (nx + 1) + i, b = a + 1, c = a + (nx + 1), d = c + 1;
            // (a, c, b): from a, +z then +x gives an upward front face.
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    }
}

void MeshBuilder::Ribbon(const std::vector<V3>& centre, const std::vector<V3>& right, double a, double b,
                         double lift, bool closed, double uvAlong, double uvAcross) {
    const std::size_t n = centre.size();
    if (n < 2) return;
    const std::uint32_t base = static_cast<std::uint32_t>(data.size() / trackmesh::kFloatsPerVertex);
    double run = 0;
    const std::size_t count = closed ? n + 1 : n;
    for (std::size_t s = 0; s < count; ++s) {
        const std::size_t i = s % n;
        if (s > 0) run += Length(centre[i] - centre[(s - 1) % n]);
        const V3 up(0, 1, 0);
        const V3 pa = centre[i] + right[i] * a + up * lift, pb = centre[i] + right[i] * b + up * lift;
        Vertex(pa, up, a / uvAcross, run / uvAlong);
        Vertex(pb, up, b / uvAcross, run / uvAlong);
    }
    for (std::size_t s = 0; s + 1 < count; ++s) {
        const std::uint32_t a0 = base + static_cast<std::uint32_t>(2 * s), b0 = a0 + 1, a1 = a0 + 2, b1 = a0 + 3;
        // a is left of b; the next sample lies ahead: (a0, a1, b0) runs forward then right: an upward face.
        indices.insert(indices.end(), {a0, a1, b0, b0, a1, b1});
    }
}

void MeshBuilder::Wall(const std::vector<V3>& centre, const std::vector<V3>& right, double offset, double baseDrop,
                       double height, double thickness, bool closed) {
    const std::size_t n = centre.size();
    const std::size_t count = closed ? n : n - 1;
    const double side = offset > 0 ? 1.0 : -1.0;  // outward along right
    const V3 up(0, 1, 0);
    for (std::size_t s = 0; s < count; ++s) {
        const std::size_t i = s, j = (s + 1) % n;
        auto at = [&](std::size_t k, double off, double y) { return centre[k] + right[k] * off + up * y; };
        const double in = offset, out = offset + side * thickness;
        const V3 inward = right[i] * -side;
        Quad(at(i, in, -baseDrop), at(j, in, -baseDrop), at(j, in, height), at(i, in, height), inward, 3.0);
        Quad(at(i, in, height), at(j, in, height), at(j, out, height), at(i, out, height), up, 3.0);
        Quad(at(i, out, -baseDrop), at(i, out, height), at(j, out, height), at(j, out, -baseDrop), inward * -1.0, 3.0);
    }
}

std::string MeshBuilder::Bytes() const {
    std::string out(trackmesh::kMagic, trackmesh::kMagic + 8);
    auto u32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
    };
    u32(static_cast<std::uint32_t>(data.size() / trackmesh::kFloatsPerVertex));
    u32(static_cast<std::uint32_t>(indices.size()));
    for (float f : data) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        u32(u);
    }
    for (std::uint32_t i : indices) u32(i);
    return out;
}

}  // namespace tracks
