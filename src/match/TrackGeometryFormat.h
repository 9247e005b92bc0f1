#pragma once
// The file format of generated track geometry (".trackmesh"): one triangle mesh with positions, normals and
// texture coordinates, read by TrackGeometry and written by the content tool's track generator. Header only and
// free of engine types so that both sides share it.
//
//   bytes 0..7    magic "WRKTRKM1"
//   u32           vertex count V
//   u32           index count I (a multiple of 3)
//   V x 8 floats  position x, y, z, normal x, y, z, uv u, v
//   I x u32       triangle indices (front faces clockwise as seen from the front)
// Little-endian throughout.
#include <cstdint>
#include <cstring>

namespace trackmesh {

inline constexpr char kMagic[8] = {'W', 'R', 'K', 'T', 'R', 'K', 'M', '1'};
inline constexpr std::size_t kHeaderBytes = 16;
inline constexpr std::size_t kFloatsPerVertex = 8;
// Files beyond these limits are refused as damaged rather than allocated.
inline constexpr std::uint32_t kMaxVertices = 4'000'000;
inline constexpr std::uint32_t kMaxIndices = 12'000'000;

inline std::uint32_t ReadU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline float ReadF32(const unsigned char* p) {
    std::uint32_t u = ReadU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

}  // namespace trackmesh
