#pragma once
// Kyvo_Skidmarks: the scene-wide skid-mark layer. One mesh holds a ring of up to `maxMarks` mark sections
// shared by every wheel of every car; a wheel adds a section whenever it slides on ground that takes marks, each
// section links to the same wheel's previous one, and every linked pair is one quad. The mesh is rebuilt after
// the frame's updates when something was added; the oldest sections are overwritten when the ring is full.
//
// Only the quads built in a rebuild are drawn: the index list is cut to them, so quads of overwritten sections
// never linger. Vertices are in world space: the object is put at the origin with no rotation and unit scale.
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

    // How many quads the last rebuild drew.
    int quadCount() const { return quads_; }

    void OnCreate() override;
    void OnStart() override;
    void OnLateUpdate() override;
    void OnDestroyed() override;
    // Rebuilds the mesh now (what the late step does when something was added).
    void Rebuild();

private:
    std::vector<engine::Vector3> vertices_, normals_;
    std::vector<engine::Vector4> tangents_;
    std::vector<engine::Color> colors_;
    std::vector<engine::Vector2> uvs_;
    int quads_ = 0;
};
