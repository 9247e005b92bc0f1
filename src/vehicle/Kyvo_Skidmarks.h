#pragma once
// Kyvo_Skidmarks: the scene-wide skid-mark layer. One mesh holds a ring of up to `maxMarks` mark sections
// shared by every wheel of every car; a wheel adds a section whenever it slides on ground that takes marks, each
// section links to the same wheel's previous one, and every linked pair is one quad. The mesh is rebuilt after
// the frame's updates when something was added; the oldest sections are overwritten when the ring is full.
//
// The late step rebuilds only while a graphics device runs: without one nothing draws the marks, so a headless
// run (a server, the match benchmark) keeps adding sections and leaves the mesh to the next rebuild that is
// asked for (CurrentMesh, or the first late step with a device), which gives the same mesh.
//
// Only the quads built in a rebuild are drawn: the index list is cut to them, so quads of overwritten sections
// never linger. Vertices are in world space: the object is put at the origin with no rotation and unit scale.
//
// A rebuild gives the mesh the contents a build of every quad from the first slot would give, but writes only
// from the first quad that changed (a slot written, or a quad whose predecessor was overwritten since the last
// rebuild) to the last, or on to the end when the quads after it moved; the mesh uploads just that range.
#include <array>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

namespace engine {
class Mesh;
class MeshFilter;
}  // namespace engine

class Kyvo_Skidmarks : public engine::Behaviour {
public:
    struct markSection {
        engine::Vector3 pos, normal;
        engine::Vector4 tangent;
        engine::Vector3 posl, posr;
        std::array<engine::Vector2, 4> uvCoordinatesSkid{};
        float intensity = 0.0f;
        float alpha = 0.0f;
        int lastIndex = -1;
    };

    int maxMarks = 1024;
    float groundOffset = 0.02f;  // m along the ground normal
    int numMarks = 0;            // sections written so far; never wraps (the slot is numMarks mod maxMarks)
    int sCount = 1025;
    std::vector<markSection> skidmarks;
    bool updated = false;
    engine::Ref<engine::MeshFilter> mF;
    std::shared_ptr<engine::Mesh> mesh;
    engine::Color lastIntensity{0, 0, 0, 0}, currIntensity{0, 0, 0, 0};

    // The scene's instance (found on first use); none when the scene has no skid-mark layer.
    static Kyvo_Skidmarks* I();

    // Adds a section; returns its number (pass it back as lastIndex for the next section of the trail), or -1
    // when nothing was added (a negative intensity), which also breaks the wheel's trail. uv: the ground's four
    // atlas coordinates; halfWidth: the mark's width.
    int AddSkidMark(const engine::Vector3& pos, const engine::Vector3& normal, float intensity, int lastIndex,
                    const std::array<engine::Vector2, 4>& uv, float halfWidth);

    // The mesh with every mark added so far (rebuilt now when marks came since the last rebuild).
    const engine::Mesh& CurrentMesh();
    // How many quads the mesh draws (after bringing it up to date).
    int quadCount() {
        CurrentMesh();
        return quads_;
    }

    void OnCreate() override;
    void OnStart() override;
    void OnLateUpdate() override;
    void OnDestroyed() override;
    // Rebuilds the mesh now (what the late step does when something was added).
    void Rebuild();

private:
    // Allocates the mesh streams (4 x sCount vertices) and forgets the last build.
    void Allocate();

    // Per slot: the section's lastIndex (a compact copy for the rebuild's scan) and whether it made a quad in
    // the last rebuild.
    std::vector<int> links_;
    std::vector<unsigned char> drawn_;
    // Slots written since the last rebuild (first..last, inclusive; first > last when none), and the trail
    // starts whose edges were set since (every quad that follows one of them changed).
    int writtenFirst_ = 0, writtenLast_ = -1;
    std::vector<int> startsTouched_;
    int quads_ = 0;
    bool allocated_ = false;
};
