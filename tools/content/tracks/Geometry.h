/*
 * Collects the shapes of a track piece in one mesh. Each shape method hands that same mesh, with
 * its own arguments, to the matching function in content, so the geometry is made there and the
 * class keeps the result and supplies default values. Once the shapes are in, Bytes turns the mesh
 * into file contents.
 */
#pragma once
// A track piece's mesh: the shared mesh builder's place shapes (uv from the world position), and the
// ".trackmesh" writer.
#include <string>
#include <vector>

#include "common/MeshBuilder.h"

namespace tracks {

using content::Cross;
using content::Dot;
using content::Length;
using content::Normalized;
using content::RightOf;
using content::V3;
using content::YawOf;

class MeshBuilder {
public:
    void Triangle(V3 a, V3 b, V3 c, const V3& outside, double uvScale = 4.0) {
        content::FacingTriangle(mesh, a, b, c, outside, uvScale);
    }
    void Quad(const V3& a, const V3& b, const V3& c, const V3& d, const V3& outside, double uvScale = 4.0) {
        content::FacingQuad(mesh, a, b, c, d, outside, uvScale);
    }
    // The default uvScale is 2 here but 4 for triangles and quads, so a caller who wants one scale
    // across a piece must pass it.
    void Box(const V3& center, const V3& size, double yawDeg, double uvScale = 2.0) {
        content::YawBox(mesh, center, size, yawDeg, uvScale);
    }
    void Ramp(const V3& backCenter, double length, double width, double height, double yawDeg, double top = 0.0,
              double down = 0.0, double flankDeg = 30.0) {
        content::Ramp(mesh, backCenter, length, width, height, yawDeg, top, down, flankDeg);
    }
    void Grid(double x0, double z0, double cell, int nx, int nz, const std::vector<double>& heights, double uvScale) {
        content::Grid(mesh, x0, z0, cell, nx, nz, heights, uvScale);
    }
    void Ribbon(const std::vector<V3>& centre, const std::vector<V3>& right, double a, double b, double lift,
                bool closed, double uvAlong, double uvAcross) {
        content::Ribbon(mesh, centre, right, a, b, lift, closed, uvAlong, uvAcross);
    }
    void Wall(const std::vector<V3>& centre, const std::vector<V3>& right, double offset, double baseDrop,
              double height, double thickness, bool closed) {
        content::Wall(mesh, centre, right, offset, baseDrop, height, thickness, closed);
    }

    bool empty() const { return mesh.empty(); }
    // The ".trackmesh" bytes.
    std::string Bytes() const;

    // Thumbnail::Add reads this directly. Code that edits it by hand must keep pos, nrm and uv in
    // step, since Bytes indexes them together.
    content::Mesh mesh;
};

}  // namespace tracks
