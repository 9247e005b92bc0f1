#pragma once
// TrackGeometry: one generated piece of a track (road, terrain, walls, ramps...), loaded from a ".trackmesh"
// file (match/TrackGeometryFormat.h) by resource path, as a render mesh and the same triangles for a mesh
// collider. TrackMesh hands both to the MeshFilter and MeshCollider beside it when its object is created, so a
// template names the piece once and the picture and the collision can never differ.
#include <memory>
#include <string>

#include "platform/engine/Asset.h"
#include "platform/engine/Component.h"
#include "platform/physics/MeshData.h"
#include "platform/render/Mesh.h"

class TrackGeometry : public engine::Asset {
public:
    std::shared_ptr<engine::Mesh> mesh;                          // positions, normals, uv, one sub-mesh
    std::shared_ptr<const engine::PhysicsMeshData> collision;   // the same triangles

    // Parses the file's bytes; none (and `error` set) when they are not a whole, consistent track mesh.
    static std::shared_ptr<TrackGeometry> Parse(const std::string& bytes, std::string& error);
    // Registers the ".trackmesh" kind with the resources (done at start-up).
    static void RegisterKind();
};

class TrackMesh : public engine::Behaviour {
public:
    std::shared_ptr<TrackGeometry> geometry;
    void OnCreate() override;
};
