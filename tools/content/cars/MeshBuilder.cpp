/*
 * Adds basic shapes to a caller's mesh, joins meshes and recomputes normals. Each shape appends
 * its vertices and triangles after what the mesh already holds, so several calls can build up one
 * mesh. Box is six FlatQuad calls, while CylinderX and Tube lay vertex pairs around a circle and
 * join neighbours with quads. SmoothNormals replaces the normals of the whole mesh, including
 * shapes added earlier.
 */
#include "MeshBuilder.h"

namespace carmodels {

void Mesh::Append(const Mesh& o) {
    // Taken before the insert, so the other mesh's indices move past the vertices already here:
    // with 4 present, its index 2 becomes 6.
    const uint32_t base = static_cast<uint32_t>(pos.size());
    pos.insert(pos.end(), o.pos.begin(), o.pos.end());
    nrm.insert(nrm.end(), o.nrm.begin(), o.nrm.end());
    uv.insert(uv.end(), o.uv.begin(), o.uv.end());
    for (uint32_t i : o.idx) idx.push_back(base + i);
}

void FlatQuad(Mesh& m, const V3& a, const V3& b, const V3& c, const V3& d, double uScale) {
    // Clockwise seen from the front in this left-handed space: the front normal is (b - a) x (c - a).
    V3 n = Norm(Cross(b - a, c - a));
    uint32_t i0 = m.Vertex(a, n, 0, 0), i1 = m.Vertex(b, n, 0, 1), i2 = m.Vertex(c, n, uScale, 1),
             i3 = m.Vertex(d, n, uScale, 0);
    m.Quad(i0, i1, i2, i3);
}

void Box(Mesh& m, const V3& c, const V3& h) {
    // Corners 0 to 3 ring the -z face and 4 to 7 repeat that ring at +z.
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

void CylinderX(Mesh& m, double x0, double x1, double y, double z, double r, int sides, bool caps) {
    const uint32_t base = static_cast<uint32_t>(m.pos.size());
    // One step more than sides: the last pair repeats the first position with u = 1, so the
    // texture does not run backwards over the closing strip. x0 must be below x1, or the side
    // faces turn inwards.
    for (int s = 0; s <= sides; ++s) {
        double a = 2.0 * M_PI * s / sides;
        V3 n(0, std::sin(a), std::cos(a));
        m.Vertex({x0, y + n.y * r, z + n.z * r}, n, static_cast<double>(s) / sides, 0);
        m.Vertex({x1, y + n.y * r, z + n.z * r}, n, static_cast<double>(s) / sides, 1);
    }
    for (int s = 0; s < sides; ++s) {
        uint32_t a = base + 2 * s, b = a + 1, c = a + 3, d = a + 2;
        m.Quad(a, b, c, d);
    }
    if (!caps) return;
    for (int side = 0; side < 2; ++side) {
        double x = side ? x1 : x0;
        V3 n(side ? 1 : -1, 0, 0);
        uint32_t centre = m.Vertex({x, y, z}, n, 0.5, 0.5);
        uint32_t first = static_cast<uint32_t>(m.pos.size());
        for (int s = 0; s <= sides; ++s) {
            double a = 2.0 * M_PI * s / sides;
            m.Vertex({x, y + std::sin(a) * r, z + std::cos(a) * r}, n, 0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a));
        }
        for (int s = 0; s < sides; ++s) {
            // Both rims run the same way round, so the two caps need opposite corner orders to
            // face outwards.
            if (side) m.Tri(centre, first + s + 1, first + s);
            else m.Tri(centre, first + s, first + s + 1);
        }
    }
}

void Tube(Mesh& m, const V3& a, const V3& b, double r, int sides) {
    V3 axis = Norm(b - a);
    // A nearly vertical axis would leave almost no cross product with y, so x is the reference
    // there.
    V3 ref = std::fabs(axis.y) < 0.9 ? V3(0, 1, 0) : V3(1, 0, 0);
    V3 u = Norm(Cross(axis, ref)), v = Cross(u, axis);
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
    // One triangle stands for all, since they share one winding. Counting back six indices per
    // side leaves shapes added earlier alone.
    const V3 p0 = m.pos[m.idx[first]], p1 = m.pos[m.idx[first + 1]], p2 = m.pos[m.idx[first + 2]];
    const V3 faceN = Cross(p1 - p0, p2 - p0);
    if (Dot(faceN, m.nrm[m.idx[first]]) < 0)
        for (size_t i = first; i < m.idx.size(); i += 3) std::swap(m.idx[i + 1], m.idx[i + 2]);
}

void SmoothNormals(Mesh& m) {
    std::vector<V3> acc(m.pos.size());
    for (size_t i = 0; i + 2 < m.idx.size(); i += 3) {
        const V3 &a = m.pos[m.idx[i]], &b = m.pos[m.idx[i + 1]], &c = m.pos[m.idx[i + 2]];
        // Left unnormalised: its length is twice the triangle's area, so a face of area 2 pulls
        // four times as hard as one of 0.5.
        V3 n = Cross(b - a, c - a);
        for (int k = 0; k < 3; ++k) acc[m.idx[i + k]] = acc[m.idx[i + k]] + n;
    }
    // A vertex that no triangle uses sums to zero and gets Norm's fallback, straight up.
    for (size_t i = 0; i < acc.size(); ++i) m.nrm[i] = Norm(acc[i]);
}

}  // namespace carmodels
