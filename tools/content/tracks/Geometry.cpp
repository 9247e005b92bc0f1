/*
 * Writes a mesh as .trackmesh bytes: magic, vertex and index counts, eight floats a vertex, then
 * the indices, with numbers low byte first on any host.
 */
#include "Geometry.h"

#include <cstring>

#include "match/TrackGeometryFormat.h"

namespace tracks {

std::string MeshBuilder::Bytes() const {
    std::string out(trackmesh::kMagic, trackmesh::kMagic + 8);
    auto u32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
    };
    auto f32 = [&](double d) {
        const float f = static_cast<float>(d);
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        u32(u);
    };
    static_assert(trackmesh::kFloatsPerVertex == 8, "position, normal, uv");
    u32(static_cast<std::uint32_t>(mesh.pos.size()));
    u32(static_cast<std::uint32_t>(mesh.idx.size()));
    // Normals and uvs are read by the position's index, so nrm and uv must be at least as long as
    // pos.
    for (std::size_t i = 0; i < mesh.pos.size(); ++i) {
        const V3 &p = mesh.pos[i], &n = mesh.nrm[i];
        for (double d : {p.x, p.y, p.z, n.x, n.y, n.z, mesh.uv[i][0], mesh.uv[i][1]}) f32(d);
    }
    for (std::uint32_t i : mesh.idx) u32(i);
    return out;
}

}  // namespace tracks
