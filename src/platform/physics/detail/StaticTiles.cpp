// Large static triangle meshes in tiles. An arena's wall, stands, pillars or crates span the whole arena, so the
// bounds of each take in every body on it: each body is then tested against each of them every step (a walk of the
// whole triangle tree even where no triangle lies near), and every wheel cast walks them all. Entered into the
// world as tiles of nearby triangles, each a collision object with tight bounds, such a mesh meets a body only
// where it lies under or beside that body. The tiles stand for their collider in everything (contacts, casts, queries, layers,
// materials); a ray's triangle index is the mesh's own.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "platform/physics/detail/World.h"

namespace engine::physics_detail {

namespace {

// The most of the grid the tiles holding triangles may cover for a mesh to be split.
constexpr double kMaxTileFill = 0.6;

// The largest grid whose cells are counted (about 100 km square of 24 m cells).
constexpr long kMaxGridCells = 1L << 24;

// Marks the cells of an na x nb grid of unit cells that the triangle (u, v) overlaps by more than a touch, and
// returns how many of them were not marked before. A triangle standing upright (a wall) covers the cells along its
// line; one lying flat covers those under it.
std::size_t CoverCells(const double* u, const double* v, int na, int nb, std::vector<bool>& covered) {
    // A triangle only touching a cell along its border (a ground's edge on a cell line) does not cover it.
    constexpr double kTouch = 1e-4;
    const double ulo = std::min({u[0], u[1], u[2]}), uhi = std::max({u[0], u[1], u[2]});
    const double vlo = std::min({v[0], v[1], v[2]}), vhi = std::max({v[0], v[1], v[2]});
    const int i0 = std::clamp(int(std::floor(ulo + kTouch)), 0, na - 1),
              i1 = std::clamp(int(std::ceil(uhi - kTouch)) - 1, i0, na - 1);
    const int j0 = std::clamp(int(std::floor(vlo + kTouch)), 0, nb - 1),
              j1 = std::clamp(int(std::ceil(vhi - kTouch)) - 1, j0, nb - 1);
    std::size_t added = 0;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const std::size_t key = std::size_t(j) * std::size_t(na) + std::size_t(i);
            if (covered[key]) continue;
            // Separated along the normal of one of the triangle's edges? (The cell's own axes were the bounds.)
            bool apart = false;
            for (int e = 0; e < 3 && !apart; ++e) {
                const int f = (e + 1) % 3;
                const double nu = v[f] - v[e], nv = u[e] - u[f];
                const double len = std::sqrt(nu * nu + nv * nv);
                if (!(len > 1e-12)) continue;
                double tlo = 1e300, thi = -1e300;
                for (int k = 0; k < 3; ++k) {
                    const double d = (nu * u[k] + nv * v[k]) / len;
                    tlo = std::min(tlo, d);
                    thi = std::max(thi, d);
                }
                // The cell shrunk by the touch, projected on the normal.
                const double cu = double(i) + 0.5, cv = double(j) + 0.5;
                const double centre = (nu * cu + nv * cv) / len,
                             half = (0.5 - kTouch) * (std::fabs(nu) + std::fabs(nv)) / len;
                apart = thi < centre - half || tlo > centre + half;
            }
            if (apart) continue;
            covered[key] = true;
            ++added;
        }
    return added;
}

// Reads the triangles of a single-part mesh of 16- or 32-bit indices and float vertices: false for anything else
// (such a mesh stays in one piece).
template <class F>
bool ForEachTriangle(const btStridingMeshInterface& mesh, F&& visit) {
    if (mesh.getNumSubParts() != 1) return false;
    const unsigned char* vertices = nullptr;
    const unsigned char* indices = nullptr;
    int numVerts = 0, vertexStride = 0, indexStride = 0, numFaces = 0;
    PHY_ScalarType vertexType, indexType;
    mesh.getLockedReadOnlyVertexIndexBase(&vertices, numVerts, vertexType, vertexStride, &indices, indexStride,
                                          numFaces, indexType, 0);
    bool ok = vertexType == PHY_FLOAT && (indexType == PHY_INTEGER || indexType == PHY_SHORT);
    for (int t = 0; ok && t < numFaces; ++t) {
        const unsigned char* tri = indices + std::size_t(t) * std::size_t(indexStride);
        int v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = indexType == PHY_INTEGER ? int(reinterpret_cast<const std::uint32_t*>(tri)[k])
                                            : int(reinterpret_cast<const std::uint16_t*>(tri)[k]);
        if (v[0] >= numVerts || v[1] >= numVerts || v[2] >= numVerts) {
            ok = false;
            break;
        }
        btVector3 p[3];
        for (int k = 0; k < 3; ++k) {
            const float* f = reinterpret_cast<const float*>(vertices + std::size_t(v[k]) * std::size_t(vertexStride));
            p[k] = btVector3(f[0], f[1], f[2]);
        }
        visit(t, v, p);
    }
    mesh.unLockReadOnlyVertexBase(0);
    return ok;
}

}  // namespace

std::vector<std::unique_ptr<MeshTile>> SplitStaticMesh(const btCollisionShape& shape, float tileSize) {
    std::vector<std::unique_ptr<MeshTile>> none;
    if (shape.getShapeType() != SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE || !(tileSize > 0.0f)) return none;
    const auto& scaled = static_cast<const btScaledBvhTriangleMeshShape&>(shape);
    const btBvhTriangleMeshShape& whole = *const_cast<btScaledBvhTriangleMeshShape&>(scaled).getChildShape();
    const btStridingMeshInterface* mesh = whole.getMeshInterface();
    if (!mesh) return none;
    const btVector3 scale = scaled.getLocalScaling().absolute();
    const btVector3 lo = whole.getLocalAabbMin(), extent = (whole.getLocalAabbMax() - lo) * scale;
    // Tiles over the mesh's two longest axes (its ground plane, for a ground), tileSize apart in the world.
    int axis[3] = {0, 1, 2};
    std::sort(axis, axis + 3, [&](int x, int y) { return extent[x] > extent[y] || (extent[x] == extent[y] && x < y); });
    const int a = axis[0], b = axis[1];
    auto cells = [&](int ax) { return std::max(1, int(std::ceil(extent[ax] / tileSize))); };
    const int na = cells(a), nb = cells(b);
    if (na * nb <= 1) return none;
    const btScalar stepA = btScalar(tileSize) / std::max(scale[a], btScalar(1e-6)),
                   stepB = btScalar(tileSize) / std::max(scale[b], btScalar(1e-6));

    // Grids beyond this many cells (a mesh of some hundred kilometres) are not measured: the mesh stays whole.
    if (double(na) * double(nb) > double(kMaxGridCells)) return none;

    // The triangles of each cell (by their centre), in the mesh's order, and the cells the triangles cover.
    struct Cell {
        std::vector<int> triangles;
        std::vector<btVector3> corners;  // three a triangle
    };
    std::map<int, Cell> byCell;
    std::vector<bool> covered(std::size_t(na) * std::size_t(nb), false);
    std::size_t coveredCount = 0;
    const bool ok = ForEachTriangle(*mesh, [&](int t, const int*, const btVector3* p) {
        const btVector3 c = (p[0] + p[1] + p[2]) / 3.0f;
        const int ia = std::clamp(int(std::floor((c[a] - lo[a]) / stepA)), 0, na - 1);
        const int ib = std::clamp(int(std::floor((c[b] - lo[b]) / stepB)), 0, nb - 1);
        Cell& cell = byCell[ib * na + ia];
        cell.triangles.push_back(t);
        cell.corners.insert(cell.corners.end(), {p[0], p[1], p[2]});
        // The triangle in the grid's units over the two axes.
        double u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = double(p[k][a] - lo[a]) / double(stepA);
            v[k] = double(p[k][b] - lo[b]) / double(stepB);
        }
        coveredCount += CoverCells(u, v, na, nb, covered);
    });
    // A mesh that fills its bounds (a ground) stays whole: it meets a body wherever it is, and in tiles a body over
    // a border would pair with each of them. What counts is the cells its triangles cover, not those holding a
    // triangle's centre: a coarse ground of a few large triangles fills its bounds as much as a fine one.
    if (!ok || byCell.size() <= 1 || double(coveredCount) > kMaxTileFill * double(na) * double(nb)) return none;

    std::vector<std::unique_ptr<MeshTile>> tiles;
    tiles.reserve(byCell.size());
    for (auto& [key, cell] : byCell) {
        auto tile = std::make_unique<MeshTile>();
        tile->triangles = std::move(cell.triangles);
        // Each triangle with vertices of its own: the tile's tree only reads positions.
        tile->vertices.reserve(cell.corners.size() * 3);
        for (const btVector3& p : cell.corners) tile->vertices.insert(tile->vertices.end(), {float(p.x()), float(p.y()), float(p.z())});
        tile->indices.resize(cell.corners.size());
        for (std::size_t i = 0; i < tile->indices.size(); ++i) tile->indices[i] = std::uint32_t(i);
        btIndexedMesh part;
        part.m_numTriangles = int(tile->triangles.size());
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(tile->indices.data());
        part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
        part.m_numVertices = int(cell.corners.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(tile->vertices.data());
        part.m_vertexStride = 3 * sizeof(float);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        tile->array = std::make_unique<btTriangleIndexVertexArray>();
        tile->array->addIndexedMesh(part, PHY_INTEGER);
        tile->tree = std::make_unique<btBvhTriangleMeshShape>(tile->array.get(), true, true);
        tile->tree->setMargin(whole.getMargin());
        tile->shape = std::make_unique<btScaledBvhTriangleMeshShape>(tile->tree.get(), scaled.getLocalScaling());
        tile->shape->setMargin(scaled.getMargin());
        tile->shape->setUserPointer(tile.get());
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

int MeshTriangleOf(const btCollisionObject& object, int triangle) {
    const btCollisionShape* shape = object.getCollisionShape();
    if (!shape || shape->getShapeType() != SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE || !shape->getUserPointer())
        return triangle;
    const auto* tile = static_cast<const MeshTile*>(shape->getUserPointer());
    return triangle >= 0 && triangle < int(tile->triangles.size()) ? tile->triangles[std::size_t(triangle)] : triangle;
}

}  // namespace engine::physics_detail
