/*
 * Turns the bytes of a track mesh file into a render mesh and a collision mesh. The loader
 * registered at start-up reads the file and calls Parse, which checks the header, the counts and
 * the exact size before it reads any vertex. TrackMesh then passes the two results to the
 * components on its object.
 */
#include "match/TrackGeometry.h"

#include <fstream>
#include <sstream>

#include "match/TrackGeometryFormat.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"

using namespace engine;

std::shared_ptr<TrackGeometry> TrackGeometry::Parse(const std::string& bytes, std::string& error) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < trackmesh::kHeaderBytes || std::memcmp(p, trackmesh::kMagic, 8) != 0) {
        error = "not a track mesh (bad header)";
        return nullptr;
    }
    const std::uint32_t vc = trackmesh::ReadU32(p + 8), ic = trackmesh::ReadU32(p + 12);
    // The limits are checked before the size is computed and anything is allocated, so a damaged
    // header cannot ask for huge arrays.
    if (vc > trackmesh::kMaxVertices || ic > trackmesh::kMaxIndices || ic % 3 != 0) {
        error = "vertex or index count out of range";
        return nullptr;
    }
    // Three vertices and three indices need 16 + 3 * 32 + 3 * 4 = 124 bytes. The size must match
    // exactly, which keeps the unchecked reads below inside the buffer.
    const std::size_t need = trackmesh::kHeaderBytes + std::size_t(vc) * trackmesh::kFloatsPerVertex * 4 + std::size_t(ic) * 4;
    if (bytes.size() != need) {
        error = "file size does not match its counts";
        return nullptr;
    }
    std::vector<Vector3> pos(vc), nrm(vc);
    std::vector<Vector2> uv(vc);
    const unsigned char* v = p + trackmesh::kHeaderBytes;
    for (std::uint32_t i = 0; i < vc; ++i, v += trackmesh::kFloatsPerVertex * 4) {
        pos[i] = {trackmesh::ReadF32(v), trackmesh::ReadF32(v + 4), trackmesh::ReadF32(v + 8)};
        nrm[i] = {trackmesh::ReadF32(v + 12), trackmesh::ReadF32(v + 16), trackmesh::ReadF32(v + 20)};
        uv[i] = {trackmesh::ReadF32(v + 24), trackmesh::ReadF32(v + 28)};
    }
    std::vector<std::uint32_t> idx(ic);
    // The vertex loop has left v at the first index, so the pointer simply carries on.
    for (std::uint32_t i = 0; i < ic; ++i, v += 4) {
        idx[i] = trackmesh::ReadU32(v);
        if (idx[i] >= vc) {
            error = "triangle index out of range";
            return nullptr;
        }
    }
    auto g = std::make_shared<TrackGeometry>();
    // Must come before the moves below, which empty pos and idx.
    g->collision = PhysicsMeshData::Make(pos, idx);
    g->mesh = std::make_shared<Mesh>();
    g->mesh->SetVertices(std::move(pos));
    g->mesh->SetNormals(std::move(nrm));
    g->mesh->SetUVs(std::move(uv));
    g->mesh->SetTriangles(std::move(idx));
    return g;
}

void TrackGeometry::RegisterKind() {
    Resources::RegisterKind<TrackGeometry>({".trackmesh"}, [](const std::string& file, const std::string& path) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        // A file that cannot be opened yields no bytes, so Parse reports it as a bad header.
        ss << in.rdbuf();
        std::string error;
        auto g = Parse(ss.str(), error);
        if (!g) {
            Log::Errorf("{}: {}", file, error);
            return std::shared_ptr<Asset>();
        }
        g->SetPath(path);
        g->mesh->SetPath(path);
        return std::static_pointer_cast<Asset>(g);
    });
}

namespace {
// Initialising this constant runs the registration, with no explicit call needed.
[[maybe_unused]] const bool kKind = (TrackGeometry::RegisterKind(), true);
}

void TrackMesh::OnCreate() {
    if (!geometry) {
        Log::Errorf("TrackMesh '{}': no geometry", name());
        return;
    }
    // Each component is optional: a piece without a collider is only drawn, and one without a
    // filter only collides.
    if (auto* f = gameObject()->GetComponent<MeshFilter>()) f->SetSharedMesh(geometry->mesh);
    if (auto* c = gameObject()->GetComponent<MeshCollider>()) c->SetSharedMesh(geometry->collision);
}

WRK_TYPE(TrackMesh) { t.Field("geometry", &TrackMesh::geometry); }
