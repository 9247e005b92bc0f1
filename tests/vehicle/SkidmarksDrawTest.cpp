// With a graphics device the skid-mark mesh is rebuilt in the frame the marks were added, and drawn.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/render/RenderTestSupport.h"
#include "vehicle/Kyvo_Skidmarks.h"

using namespace engine;

namespace {

// Lays a black trail of skid marks in front of a white-clearing camera, steps one frame, then
// checks both the mesh and the rendered pixels, so a rebuild that never reaches the screen fails
// too.
class SkidmarksDrawTest : public rendertest::SceneTest {};

TEST_F(SkidmarksDrawTest, TheFrameRebuildsTheMarksAndTheyAreDrawn) {
    REQUIRE_GL();
    Camera* cam = MakeCamera(Vector3(0, 0, -5), Color(1, 1, 1, 1));
    GameObject* go = GameObject::Create("Skidmarks");
    auto* renderer = go->AddComponent<MeshRenderer>();
    auto material = std::make_shared<Material>(Shader::Find("Unlit/Color"));
    material->SetColor("_Color", Color(0, 0, 0, 1));
    renderer->SetSharedMaterial(material);
    auto* s = go->AddComponent<Kyvo_Skidmarks>();
    Loop::Step(1.0f / 60.0f);
    // A trail up the screen on a "ground" facing the camera (its normal towards -z).
    const std::array<Vector2, 4> uv{Vector2(0, 0), Vector2(0, 1), Vector2(1, 0), Vector2(1, 1)};
    // Each call returns the number of the section it added, which the next call takes as its
    // predecessor; -1 starts a new trail.
    int last = -1;
    // Heights run from -1.5 to 1.25, and section 6 lands on the origin, the point sampled below.
    for (int i = 0; i < 12; ++i)
        last = s->AddSkidMark(Vector3(0, -1.5f + 0.25f * float(i), 0), Vector3(0, 0, -1), 1.0f, last, uv, 0.6f);
    Loop::Step(1.0f / 60.0f);
    // Read through the field, because CurrentMesh() would build on demand and hide a missed
    // rebuild.
    EXPECT_FALSE(s->updated) << "rebuilt in the frame";
    // The first section has no predecessor, so 12 sections give 11 quads of six indices.
    EXPECT_EQ(s->mesh->GetTriangles(0).size(), 11u * 6);
    const Image image = RenderScreen();
    const Vector3 at = cam->WorldToScreenPoint(Vector3(0, 0, 0));
    // The trail is 0.6 wide, reaching x = 0.3 at most, so 1.5 shows only background.
    const Vector3 off = cam->WorldToScreenPoint(Vector3(1.5f, 0, 0));
    const Color32 mark = rendertest::PixelFromBottom(image, static_cast<int>(at.x), static_cast<int>(at.y));
    const Color32 clear = rendertest::PixelFromBottom(image, static_cast<int>(off.x), static_cast<int>(off.y));
    EXPECT_LT(mark.r, 64) << "the trail is drawn";
    EXPECT_GT(clear.r, 200);
}

}  // namespace
