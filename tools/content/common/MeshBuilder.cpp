/*
 * Builds simple solids and track surfaces by appending vertices and triangles to a mesh the caller
 * owns, so several shapes can be collected in one. FlatQuad, Box, CylinderX, Grid and Ribbon rely
 * on a fixed corner order for the side that faces out. YawBox, Ramp and Wall instead go through
 * FacingQuad and FacingTriangle, which turn each triangle towards a given outside direction. Space
 * is left-handed with y up, and a front face is clockwise.
 */
#include "common/MeshBuilder.h"

#include <algorithm>
#include <utility>

namespace content {

// Indices of o count from its own first vertex, so they are moved by the vertices already here:
// with 4 present, index 0 becomes 4. The base must be read before the inserts. o must be another
// mesh, as a vector cannot insert its own range into itself.
void Mesh::Append(const Mesh& o) {
    const uint32_t base = static_cast<uint32_t>(pos.size());
    pos.insert(pos.end(), o.pos.begin(), o.pos.end());
    nrm.insert(nrm.end(), o.nrm.begin(), o.nrm.end());
    uv.insert(uv.end(), o.uv.begin(), o.uv.end());
    for (uint32_t i : o.idx) idx.push_back(base + i);
}

// The corners go round the face starting along the edge from a to b; v runs along that edge and u
// from it to the opposite one, up to uScale. The face gets four vertices of its own, so its
// shading stays flat beside its neighbours.
void FlatQuad(Mesh& m, const V3& a, const V3& b, const V3& c, const V3& d, double uScale) {
    // Clockwise seen from the front in this left-handed space: the front normal is (b - a) x (c - a).
    V3 n = Normalized(Cross(b - a, c - a), V3(0, 1, 0));
    uint32_t i0 = m.Vertex(a, n, 0, 0), i1 = m.Vertex(b, n, 0, 1), i2 = m.Vertex(c, n, uScale, 1),
             i3 = m.Vertex(d, n, uScale, 0);
    m.Quad(i0, i1, i2, i3);
}

// h holds half sizes, unlike the full size that YawBox takes. Corners 0 to 3 are the back face and
// 4 to 7 the same corners at the front; negative halves would turn the faces inwards.
void Box(Mesh& m, const V3& c, const V3& h) {
    const V3 p[8] = {{c.x - h.x, c.y - h.y, c.z - h.z}, {c.x + h.x, c.y - h.y, c.z - h.z},
                     {c.x + h.x, c.y + h.y, c.z - h.z}, {c.x - h.x, c.y + h.y, c.z - h.z},
                     {c.x - h.x, c.y - h.y, c.z + h.z}, {c.x + h.x, c.y - h.y, c.z + h.z},
                     {c.x + h.x, c.y + h.y, c.z + h.z}, {c.x - h.x, c.y + h.y, c.z + h.z}};
    FlatQuad(m, p[0], p[3], p[2], p[1]);  // back (-z)
    FlatQuad(m, p[5], p[6], p[7], p[4]);  // front (+z)
    FlatQuad(m, p[4], p[7], p[3], p[0]);  // left (-x)
    FlatQuad(m, p[1], p[2], p[6], p[5]);  // right (+x)
    FlatQuad(m, p[3], p[7], p[6], p[2]);  // top
    FlatQuad(m, p[4], p[0], p[1], p[5]);  // bottom
}

// A cylinder along x. x0 must be less than x1, since the winding of both the wall and the caps
// assumes it.
void CylinderX(Mesh& m, double x0, double x1, double y, double z, double r, int sides, bool caps) {
    const uint32_t base = static_cast<uint32_t>(m.pos.size());
    // One pair more than there are sides: the last repeats the first position with u = 1, so the
    // texture does not run backwards over the closing side.
    for (int s = 0; s <= sides; ++s) {
        double a = 2.0 * M_PI * s / sides;
        V3 n(0, std::sin(a), std::cos(a));
        m.Vertex({x0, y + n.y * r, z + n.z * r}, n, static_cast<double>(s) / sides, 0);
        m.Vertex({x1, y + n.y * r, z + n.z * r}, n, static_cast<double>(s) / sides, 1);
    }
    for (int s = 0; s < sides; ++s) {
        // Each step added two vertices, x0 first, so the next pair starts 2 further on.
        uint32_t a = base + 2 * s, b = a + 1, c = a + 3, d = a + 2;
        m.Quad(a, b, c, d);
    }
    if (!caps) return;
    for (int side = 0; side < 2; ++side) {
        double x = side ? x1 : x0;
        V3 n(side ? 1 : -1, 0, 0);
        // Caps cannot share the wall's vertices because their normals point along x, so each gets
        // its own centre and ring.
        uint32_t centre = m.Vertex({x, y, z}, n, 0.5, 0.5);
        uint32_t first = static_cast<uint32_t>(m.pos.size());
        for (int s = 0; s <= sides; ++s) {
            double a = 2.0 * M_PI * s / sides;
            m.Vertex({x, y + std::sin(a) * r, z + std::cos(a) * r}, n, 0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a));
        }
        for (int s = 0; s < sides; ++s) {
            // Seen from outside, the two ends run round in opposite directions, so the order is
            // swapped for the x1 end.
            if (side) m.Tri(centre, first + s + 1, first + s);
            else m.Tri(centre, first + s, first + s + 1);
        }
    }
}

// An open tube between two points, without caps. The points must differ to define an axis, and the
// winding test below needs at least one side to look at.
void Tube(Mesh& m, const V3& a, const V3& b, double r, int sides) {
    V3 axis = Normalized(b - a, V3(0, 1, 0));
    // The helper must not be parallel to the axis, or the cross product vanishes. An upright tube,
    // with axis.y = 1, therefore uses x in place of y.
    V3 ref = std::fabs(axis.y) < 0.9 ? V3(0, 1, 0) : V3(1, 0, 0);
    V3 u = Normalized(Cross(axis, ref), V3(0, 1, 0)), v = Cross(u, axis);
    const uint32_t base = static_cast<uint32_t>(m.pos.size());
    for (int s = 0; s <= sides; ++s) {
        double t = 2.0 * M_PI * s / sides;
        V3 n = u * std::cos(t) + v * std::sin(t);
        m.Vertex(a + n * r, n, static_cast<double>(s) / sides, 0);
        m.Vertex(b + n * r, n, static_cast<double>(s) / sides, 1);
    }
    for (int s = 0; s < sides; ++s) {
        uint32_t i0 = base + 2 * s, i1 = i0 + 1, i2 = i0 + 3, i3 = i0 + 2;
        m.Quad(i0, i1, i2, i3);
    }
    // The winding above depends on the handedness of (u, v, axis); make faces point outwards.
    const size_t first = m.idx.size() - static_cast<size_t>(sides) * 6;
    // One triangle is enough for the test because all sides are wound alike. If it faces against
    // its vertex normal, all triangles of this tube are turned; earlier parts of the mesh are left
    // alone.
    const V3 p0 = m.pos[m.idx[first]], p1 = m.pos[m.idx[first + 1]], p2 = m.pos[m.idx[first + 2]];
    const V3 faceN = Cross(p1 - p0, p2 - p0);
    if (Dot(faceN, m.nrm[m.idx[first]]) < 0)
        for (size_t i = first; i < m.idx.size(); i += 3) std::swap(m.idx[i + 1], m.idx[i + 2]);
}

// Replaces the normals with averages over the triangles that use each vertex. Only shared indices
// are smoothed: vertices at the same place with different indices keep a hard edge, as between the
// faces of a Box.
void SmoothNormals(Mesh& m) {
    std::vector<V3> acc(m.pos.size());
    for (size_t i = 0; i + 2 < m.idx.size(); i += 3) {
        const V3 &a = m.pos[m.idx[i]], &b = m.pos[m.idx[i + 1]], &c = m.pos[m.idx[i + 2]];
        // Left at its full length, which is twice the triangle's area, so large faces count for
        // more.
        V3 n = Cross(b - a, c - a);
        for (int k = 0; k < 3; ++k) acc[m.idx[i + k]] = acc[m.idx[i + k]] + n;
    }
    for (size_t i = 0; i < acc.size(); ++i) m.nrm[i] = Normalized(acc[i], V3(0, 1, 0));
}

namespace {
// Planar uv from the face's dominant axis.
void PlanarUv(const V3& p, const V3& n, double scale, double& u, double& v) {
    // Drops the coordinate along the largest normal component, with ties going to y, then x.
    // Positions are used directly, so adjoining faces with the same dominant axis continue the
    // texture; at a scale of 3, six units make two repeats.
    double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ay >= ax && ay >= az) { u = p.x / scale; v = p.z / scale; }
    else if (ax >= az) { u = p.z / scale; v = p.y / scale; }
    else { u = p.x / scale; v = p.y / scale; }
}
}  // namespace

// Adds a triangle whose front looks to the side of outside. That vector needs no unit length and
// only has to point roughly the right way.
void FacingTriangle(Mesh& m, V3 a, V3 b, V3 c, const V3& outside, double uvScale) {
    V3 n = Cross(b - a, c - a);
    // Callers depend on this: a quad with two equal corners comes out as a single triangle.
    if (Length(n) < 1e-12) return;  // degenerate
    if (Dot(n, outside) < 0) {
        // Swapping two corners reverses the winding, and the normal is negated to stay in step
        // with it.
        std::swap(b, c);
        n = n * -1.0;
    }
    n = Normalized(n);
    double u, v;
    PlanarUv(a, n, uvScale, u, v);
    std::uint32_t ia = m.Vertex(a, n, u, v);
    PlanarUv(b, n, uvScale, u, v);
    std::uint32_t ib = m.Vertex(b, n, u, v);
    PlanarUv(c, n, uvScale, u, v);
    std::uint32_t ic = m.Vertex(c, n, u, v);
    m.Tri(ia, ib, ic);
}

// Splits along a to c, so the corners must go round the outline, in either direction. Each half is
// turned by itself.
void FacingQuad(Mesh& m, const V3& a, const V3& b, const V3& c, const V3& d, const V3& outside, double uvScale) {
    FacingTriangle(m, a, b, c, outside, uvScale);
    FacingTriangle(m, a, c, d, outside, uvScale);
}

void YawBox(Mesh& m, const V3& center, const V3& size, double yawDeg, double uvScale) {
    const double yaw = yawDeg * M_PI / 180.0;
    // Yaw 0 looks along +z and 90 degrees along +x.
    const V3 f(std::sin(yaw), 0, std::cos(yaw));
    const V3 r = RightOf(f);
    const V3 up(0, 1, 0);
    // Takes signs of -1 or 1 and returns that corner, turned with the box.
    auto P = [&](double sx, double sy, double sz) {
        return center + r * (sx * size.x * 0.5) + up * (sy * size.y * 0.5) + f * (sz * size.z * 0.5);
    };
    // six faces, each facing away from the centre
    FacingQuad(m, P(-1, 1, -1), P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), up, uvScale);
    FacingQuad(m, P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), up * -1.0, uvScale);
    FacingQuad(m, P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), r, uvScale);
    FacingQuad(m, P(-1, -1, -1), P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), r * -1.0, uvScale);
    FacingQuad(m, P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), f, uvScale);
    FacingQuad(m, P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), P(1, -1, -1), f * -1.0, uvScale);
}

// Starts at the middle of the rear edge, climbs over length, runs level over top and descends over
// down. With down at zero it ends as a kicker. flankDeg must be above 0; at 45 degrees a flank
// reaches out one metre per metre of height.
void Ramp(Mesh& m, const V3& back, double length, double width, double height, double yawDeg, double top,
          double down, double flankDeg) {
    const double yaw = yawDeg * M_PI / 180.0;
    const V3 f(std::sin(yaw), 0, std::cos(yaw));
    const V3 r = RightOf(f);
    const V3 up(0, 1, 0);
    const double slope = 1.0 / std::tan(flankDeg * M_PI / 180.0);  // the flanks' run per metre of height
    // The profile along the ramp: distance from the back and height. The ends are sunk 0.1 m so that a lip does
    // not catch a wheel.
    struct Station { double at, h; };
    // A length of 4, height 1, top 2 and down 3 yield (0, -0.1), (4, 1), (6, 1) and (9, -0.1).
    // Parts of no length are left out.
    std::vector<Station> profile{{0, -0.1}, {length, height}};
    if (top > 0) profile.push_back({length + top, height});
    if (down > 0) profile.push_back({length + std::max(top, 0.0) + down, -0.1});
    const std::size_t n = profile.size();
    auto edge = [&](const Station& s, double side) {  // side -1 left, +1 right; the top edge of the surface
        return back + f * s.at + r * (side * width * 0.5) + up * s.h;
    };
    auto foot = [&](const Station& s, double side) {  // where the flank meets the ground
        // At a sunk end the height counts as 0, so the foot coincides with the edge. The flank
        // quad there loses one triangle in FacingTriangle and tapers to a point.
        return back + f * s.at + r * (side * (width * 0.5 + std::max(s.h, 0.0) * slope)) - up * 0.1;
    };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Station &a = profile[i], &b = profile[i + 1];
        const double rise = b.h - a.h, run = b.at - a.at;
        // The direction is the surface's own perpendicular: for a rise of 1.1 over 4 it points up
        // and slightly back.
        FacingQuad(m, edge(a, -1), edge(b, -1), edge(b, 1), edge(a, 1), up * run + f * -rise, 3.0);  // surface
        FacingQuad(m, foot(a, -1), foot(b, -1), edge(b, -1), edge(a, -1), up * slope - r, 3.0);     // flanks
        FacingQuad(m, foot(a, 1), edge(a, 1), edge(b, 1), foot(b, 1), up * slope + r, 3.0);
    }
    const Station& last = profile[n - 1];
    if (last.h > 0)  // a kicker: the front drops upright
        FacingQuad(m, foot(last, -1), foot(last, 1), edge(last, 1), edge(last, -1), f, 3.0);
    for (std::size_t i = 0; i + 1 < n; ++i)  // underside
        FacingQuad(m, foot(profile[i], -1), foot(profile[i], 1), foot(profile[i + 1], 1), foot(profile[i + 1], -1),
                   up * -1.0, 3.0);
}

void Grid(Mesh& m, double x0, double z0, double cell, int nx, int nz, const std::vector<double>& h, double uvScale) {
    const std::uint32_t base = static_cast<std::uint32_t>(m.pos.size());
    // Clamps to the border so that the normals of the outer vertices can ask for neighbours. h
    // must hold (nx + 1) * (nz + 1) heights, row by row along x.
    auto H = [&](int i, int k) {
        i = i < 0 ? 0 : (i > nx ? nx : i);
        k = k < 0 ? 0 : (k > nz ? nz : k);
        return h[static_cast<std::size_t>(k) * (nx + 1) + i];
    };
    for (int k = 0; k <= nz; ++k) {
        for (int i = 0; i <= nx; ++i) {
            const V3 p(x0 + i * cell, H(i, k), z0 + k * cell);
            // Height differences across two cells against their width: a slope of one unit per
            // unit along x leans the normal 45 degrees towards -x.
            const V3 n = Normalized(V3(H(i - 1, k) - H(i + 1, k), 2 * cell, H(i, k - 1) - H(i, k + 1)));
            m.Vertex(p, n, p.x / uvScale, p.z / uvScale);
        }
    }
    for (int k = 0; k < nz; ++k) {
        for (int i = 0; i < nx; ++i) {
            const std::uint32_t a = base + k * (nx + 1) + i, b = a + 1, c = a + (nx + 1), d = c + 1;
            // (a, c, b): from a, +z then +x gives an upward front face.
            m.idx.insert(m.idx.end(), {a, c, b, b, c, d});
        }
    }
}

// A flat strip along a path, between the offsets a and b on right, where a must be the smaller.
// right needs an entry for each centre point. Fewer than two points draw nothing.
void Ribbon(Mesh& m, const std::vector<V3>& centre, const std::vector<V3>& right, double a, double b, double lift,
            bool closed, double uvAlong, double uvAcross) {
    const std::size_t n = centre.size();
    if (n < 2) return;
    const std::uint32_t base = static_cast<std::uint32_t>(m.pos.size());
    double run = 0;
    // A closed strip repeats its first point at the end with the full run length, so the texture
    // continues across the joint.
    const std::size_t count = closed ? n + 1 : n;
    for (std::size_t s = 0; s < count; ++s) {
        const std::size_t i = s % n;
        if (s > 0) run += Length(centre[i] - centre[(s - 1) % n]);
        const V3 up(0, 1, 0);
        const V3 pa = centre[i] + right[i] * a + up * lift, pb = centre[i] + right[i] * b + up * lift;
        m.Vertex(pa, up, a / uvAcross, run / uvAlong);
        m.Vertex(pb, up, b / uvAcross, run / uvAlong);
    }
    for (std::size_t s = 0; s + 1 < count; ++s) {
        const std::uint32_t a0 = base + static_cast<std::uint32_t>(2 * s), b0 = a0 + 1, a1 = a0 + 2, b1 = a0 + 3;
        // a is left of b; the next sample lies ahead: (a0, a1, b0) runs forward then right: an upward face.
        m.idx.insert(m.idx.end(), {a0, a1, b0, b0, a1, b1});
    }
}

// An upright barrier beside a path, with an inner face, a top and an outer face for each segment.
// The ends and the underside stay open. An open path needs at least one point, since n - 1 is
// unsigned.
void Wall(Mesh& m, const std::vector<V3>& centre, const std::vector<V3>& right, double offset, double baseDrop,
          double height, double thickness, bool closed) {
    const std::size_t n = centre.size();
    const std::size_t count = closed ? n : n - 1;
    const double side = offset > 0 ? 1.0 : -1.0;  // outward along right
    const V3 up(0, 1, 0);
    for (std::size_t s = 0; s < count; ++s) {
        const std::size_t i = s, j = (s + 1) % n;
        auto at = [&](std::size_t k, double off, double y) { return centre[k] + right[k] * off + up * y; };
        // Thickness grows away from the path: an offset of -5 with 0.3 puts the outer face at
        // -5.3.
        const double in = offset, out = offset + side * thickness;
        // Taken from the segment's first point only, which is enough to choose the facing side as
        // long as the path does not turn sharply within one segment.
        const V3 inward = right[i] * -side;
        FacingQuad(m, at(i, in, -baseDrop), at(j, in, -baseDrop), at(j, in, height), at(i, in, height), inward, 3.0);
        FacingQuad(m, at(i, in, height), at(j, in, height), at(j, out, height), at(i, out, height), up, 3.0);
        FacingQuad(m, at(i, out, -baseDrop), at(i, out, height), at(j, out, height), at(j, out, -baseDrop), inward * -1.0, 3.0);
    }
}

}  // namespace content
