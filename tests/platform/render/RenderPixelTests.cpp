// Renders small scenes off-screen through EGL and checks pixels of the result.
#include <cmath>
#include <limits>
#include <ostream>

#include "RenderTestSupport.h"
#include "platform/engine/Loop.h"
#include "platform/io/Log.h"
#include "platform/render/Light.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Texture.h"

using namespace engine;
using rendertest::MakeCube;
using rendertest::MakeQuad;
using rendertest::PixelFromBottom;

namespace {

// Compares the three colour channels and leaves alpha out. The tolerance takes up rounding when
// colours become bytes; the blending test passes a wider one.
bool Near(const Color32& c, int r, int g, int b, int tolerance = 3) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

std::string Str(const Color32& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Lighting does not touch this material, so a test can expect the colour's own bytes: Color(1, 0,
// 0, 1) must read 255, 0, 0.
std::shared_ptr<Material> Unlit(const Color& c) {
    auto m = std::make_shared<Material>(Shader::Find("Unlit/Color"));
    m->SetColor("_Color", c);
    return m;
}

// The checks for 26, 51, 77 below mean that nothing was drawn at that pixel. The three channels
// differ, so the background cannot be taken for black, grey or one of the test colours.
const Color kClear(0.1f, 0.2f, 0.3f, 1.0f);  // bytes 26, 51, 77

class RenderPixels : public rendertest::SceneTest {
protected:
    void SetUp() override {
        rendertest::SharedGpu();
        SceneTest::SetUp();
    }
};

// --- lit box -----------------------------------------------------------------------------------------------------

struct LightCase {
    // Also becomes the end of the test's name, so it must be unique within the suite and use only
    // characters GoogleTest allows there.
    const char* name;
    Vector3 lightForward;  // direction the light shines
    // Inclusive limits for the red byte at the centre of the picture. A range is used because
    // shading need not hit an exact byte.
    int minCentre, maxCentre;
};
// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const LightCase& c) { return os << c.name; }

class LitBox : public RenderPixels, public ::testing::WithParamInterface<LightCase> {};

TEST_P(LitBox, CentreLitByTheLightAndBackgroundIsTheClearColour) {
    REQUIRE_GL();
    const LightCase& c = GetParam();
    MakeCamera(Vector3(0, 0, -5), kClear);
    auto standard = std::make_shared<Material>(Shader::Find("Standard"));
    // A grey of 0.8 keeps the brightest case below white: 0.8 + 0.8 * 0.2 = 0.96, byte 245. A
    // white box would reach 1.2 and be cut off at 255, which would hide an error in the sum.
    standard->SetColor("_Color", Color(0.8f, 0.8f, 0.8f, 1.0f));
    MakeRenderer("Box", MakeCube(2.0f), standard);
    GameObject* lightObject = GameObject::Create("Sun");
    // A directional light shines along its object's forward axis, so only the rotation matters and
    // the position is left alone.
    lightObject->transform()->SetRotation(Quaternion::LookRotation(c.lightForward));
    Light* light = lightObject->AddComponent<Light>();
    light->type = LightType::Directional;
    light->intensity = 1.0f;

    Image image = RenderScreen();
    ASSERT_EQ(image.width, kWidth);
    const Color32 centre = PixelFromBottom(image, kWidth / 2, kHeight / 2);
    EXPECT_GE(centre.r, c.minCentre) << c.name << " centre " << Str(centre);
    EXPECT_LE(centre.r, c.maxCentre) << c.name << " centre " << Str(centre);
    // Two opposite corners lie outside the box and must keep the clear colour, which shows that
    // the light does not tint the background.
    EXPECT_TRUE(Near(PixelFromBottom(image, 1, 1), 26, 51, 77)) << Str(PixelFromBottom(image, 1, 1));
    EXPECT_TRUE(Near(PixelFromBottom(image, kWidth - 2, kHeight - 2), 26, 51, 77));
}

INSTANTIATE_TEST_SUITE_P(Lights, LitBox,
                         ::testing::Values(
                             // Shining into the face the camera sees: 0.8 diffuse + 0.8 * 0.2 ambient.
                             LightCase{"facing", Vector3(0, 0, 1), 220, 255},
                             // Shining from behind the box: only the ambient share (0.8 * 0.2 = 41).
                             LightCase{"behind", Vector3(0, 0, -1), 35, 48},
                             // Grazing at 60 degrees: cos 60 = 0.5 of the diffuse, plus ambient (~143).
                             LightCase{"oblique", Vector3(std::sin(1.0471976f), 0, std::cos(1.0471976f)), 130, 156}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderPixels, PointLightFadesToNothingAtItsRange) {
    REQUIRE_GL();
    // Without ambient light the bulb is the only source, so a wall out of its reach must be
    // exactly 0 and not merely dark.
    RenderSettings::ambientLight = Color(0, 0, 0, 1);
    MakeCamera(Vector3(0, 0, -5), kClear);
    auto standard = std::make_shared<Material>(Shader::Find("Standard"));
    MakeRenderer("Wall", MakeQuad(0, 0, 20, 20), standard);
    GameObject* bulb = GameObject::Create("Bulb");
    // The wall stands at z = 0, so it is 1 unit from the bulb: well within a range of 3 and just
    // beyond one of 0.9.
    bulb->transform()->SetPosition(Vector3(0, 0, -1));
    Light* light = bulb->AddComponent<Light>();
    light->type = LightType::Point;
    light->range = 3.0f;
    const int nearValue = PixelFromBottom(RenderScreen(), kWidth / 2, kHeight / 2).r;
    light->range = 0.9f;  // the wall is 1 away: out of reach
    const int outOfRange = PixelFromBottom(RenderScreen(), kWidth / 2, kHeight / 2).r;
    EXPECT_GT(nearValue, 80);
    EXPECT_EQ(outOfRange, 0);
}

TEST_F(RenderPixels, SpotLightLightsOnlyInsideItsCone) {
    REQUIRE_GL();
    RenderSettings::ambientLight = Color(0, 0, 0, 1);
    Camera* cam = MakeCamera(Vector3(0, 0, -5), kClear);
    MakeRenderer("Wall", MakeQuad(0, 0, 20, 20), std::make_shared<Material>(Shader::Find("Standard")));
    GameObject* lamp = GameObject::Create("Lamp");
    lamp->transform()->SetPosition(Vector3(0, 0, -2));
    Light* light = lamp->AddComponent<Light>();
    light->type = LightType::Spot;
    light->range = 10.0f;
    // The angle is the full opening of the cone, so 15 degrees lie on each side of its axis. The
    // point at x = 1.5 is seen from the lamp at atan(1.5 / 2), about 37 degrees, and must stay
    // dark.
    light->spotAngle = 30.0f;  // lights a circle of radius 2 tan 15 = 0.54 on the wall
    // Finds the pixel where a point of the wall appears and returns its red. The camera stands
    // still, so the same mapping holds for both pictures.
    auto at = [&](const Image& img, float x) {
        Vector3 s = cam->WorldToScreenPoint(Vector3(x, 0, 0));
        return static_cast<int>(PixelFromBottom(img, static_cast<int>(s.x), static_cast<int>(s.y)).r);
    };
    Image image = RenderScreen();
    EXPECT_GT(at(image, 0.0f), 100);
    EXPECT_EQ(at(image, 1.5f), 0) << "outside the cone";
    // The unrotated lamp shines along +z into the wall. After half a turn about y it shines
    // towards the camera, and even the centre of the wall gets nothing.
    lamp->transform()->SetRotation(Quaternion::Euler(0, 180, 0));  // turned away from the wall
    EXPECT_EQ(at(RenderScreen(), 0.0f), 0);
}

// --- face culling --------------------------------------------------------------------------------------------

struct CullCase {
    const char* name;
    // Builds the quad with its triangles running the other way round, so the camera sees its back.
    bool flippedWinding;
    bool invertCulling;
    bool mirroredScale;
    bool mirroredView;
    // The expected result: the quad's red at the centre of the picture if true, the clear colour
    // if false.
    bool visible;
};
std::ostream& operator<<(std::ostream& os, const CullCase& c) { return os << c.name; }

class Culling : public RenderPixels, public ::testing::WithParamInterface<CullCase> {};

TEST_P(Culling, BackFacesAreCulledUnlessCullingIsInverted) {
    REQUIRE_GL();
    const CullCase& c = GetParam();
    Camera* cam = MakeCamera(Vector3(0, 0, -5), kClear);
    MeshRenderer* r = MakeRenderer("Quad", MakeQuad(0, 0, 2, 2, 0, c.flippedWinding), Unlit(Color(1, 0, 0, 1)));
    // A scale of -1 in x reverses the winding on the screen. The renderer has to make up for that
    // itself, since the case expects the quad to stay visible with normal culling.
    if (c.mirroredScale) r->transform()->SetLocalScale(Vector3(-1, 1, 1));
    if (c.mirroredView) {
        // The view of a planar reflection: the camera's view times a mirror (here about the plane x = 0).
        Matrix4x4 mirror = Matrix4x4::identity();
        // Mirrors the world in x before the view is applied. The quad is symmetric about x = 0 and
        // still covers the centre, so only its winding changes. Nothing makes up for this mirror;
        // the caller must set `invertCulling`.
        mirror(0, 0) = -1.0f;
        cam->SetWorldToCameraMatrix(cam->worldToCameraMatrix() * mirror);
    }
    // This is a global switch and not a property of the camera, so it has to be set before the
    // frame is rendered.
    Graphics::invertCulling = c.invertCulling;
    const Color32 centre = PixelFromBottom(RenderScreen(), kWidth / 2, kHeight / 2);
    if (c.visible)
        EXPECT_TRUE(Near(centre, 255, 0, 0)) << Str(centre);
    else
        EXPECT_TRUE(Near(centre, 26, 51, 77)) << Str(centre);
}

// Count the flipped winding, the inverted culling and the mirrored view: with none or two of them
// the quad is visible, with one it is culled. A mirrored object does not count.
INSTANTIATE_TEST_SUITE_P(Windings, Culling,
                         ::testing::Values(CullCase{"front", false, false, false, false, true},
                                           CullCase{"back", true, false, false, false, false},
                                           CullCase{"frontInverted", false, true, false, false, false},
                                           CullCase{"backInverted", true, true, false, false, true},
                                           // A mirrored object keeps its front side by itself.
                                           CullCase{"frontMirroredObject", false, false, true, false, true},
                                           // A mirrored view shows back sides unless culling is inverted.
                                           CullCase{"frontMirroredView", false, false, false, true, false},
                                           CullCase{"frontMirroredViewInverted", false, true, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- textured quad -------------------------------------------------------------------------------------------

struct QuadrantCase {
    const char* name;
    // The texture is read at uv * scale + offset, so the offset is in texture units and is not
    // itself scaled.
    Vector2 offset;
    Vector2 scale;
    // Expected colour index at the screen's lower-left, lower-right, upper-left, upper-right quadrants.
    int ll, lr, ul, ur;
};
std::ostream& operator<<(std::ostream& os, const QuadrantCase& c) { return os << c.name; }

class TexturedQuad : public RenderPixels, public ::testing::WithParamInterface<QuadrantCase> {};

TEST_P(TexturedQuad, PixelsMatchTheTextureQuadrants) {
    REQUIRE_GL();
    const QuadrantCase& c = GetParam();
    const Color32 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    // Texel (0,0) lower left red, (1,0) lower right green, (0,1) upper left blue, (1,1) upper right yellow.
    auto tex = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    tex->SetPixels32({colours[0], colours[1], colours[2], colours[3]});
    // With point filtering a quadrant shows one pure texel; smooth filtering would mix neighbours
    // and miss the expected bytes.
    tex->SetFilterMode(FilterMode::Point);
    tex->Apply();
    auto mat = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
    mat->SetMainTexture(tex);
    mat->SetTextureOffset("_MainTex", c.offset);
    mat->SetTextureScale("_MainTex", c.scale);
    Camera* cam = MakeCamera(Vector3(0, 0, -5), kClear);
    cam->orthographic = true;
    // Half the height of the view, so 1 means 2 units from bottom to top. That makes the quad
    // below fill the picture, and picture quadrants and texture quadrants coincide.
    cam->orthographicSize = 1.0f;
    // Exactly fills the orthographic view (2 high, aspect wide).
    MakeRenderer("Quad", MakeQuad(0, 0, 2.0f * kWidth / kHeight, 2.0f), mat);
    Image image = RenderScreen();
    // Samples the middle of each quadrant, far from the borders between texels.
    const int qx[2] = {kWidth / 4, kWidth * 3 / 4}, qy[2] = {kHeight / 4, kHeight * 3 / 4};
    const int expected[4] = {c.ll, c.lr, c.ul, c.ur};
    for (int i = 0; i < 4; ++i) {
        // The remainder picks the column and the quotient the row: i = 2 gives column 0 and row 1,
        // the upper left, which matches the order of `expected`.
        const Color32 got = PixelFromBottom(image, qx[i % 2], qy[i / 2]);
        const Color32 want = colours[expected[i]];
        EXPECT_TRUE(Near(got, want.r, want.g, want.b)) << c.name << " quadrant " << i << " " << Str(got);
    }
}

// For "offsetX" the left samples read u = 0.25 + 0.5 = 0.75, the right column, and the right ones
// 1.25, which wraps to 0.25. For "scaleY" the upper samples read v = 0.75 * 0.5 = 0.375, still the
// lower row. For "stackedPicture" the lower ones read 0.25 * 0.5 + 0.5 = 0.625, already the upper
// row.
INSTANTIATE_TEST_SUITE_P(OffsetsAndScales, TexturedQuad,
                         ::testing::Values(QuadrantCase{"plain", {0, 0}, {1, 1}, 0, 1, 2, 3},
                                           // Half a texture to the right wraps the columns round.
                                           QuadrantCase{"offsetX", {0.5f, 0}, {1, 1}, 1, 0, 3, 2},
                                           // The lower half of the texture stretched over the quad.
                                           QuadrantCase{"scaleY", {0, 0}, {1, 0.5f}, 0, 1, 0, 1},
                                           // Upper half, selected by offset (how stacked glass pictures work).
                                           QuadrantCase{"stackedPicture", {0, 0.5f}, {1, 0.5f}, 2, 3, 2, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- skinned mesh ----------------------------------------------------------------------------------------------

class SkinnedMesh : public RenderPixels {
protected:
    // Two 1x1 quads side by side at x = -1.5 and x = +1.5, the left bound to bone 0 and the right to bone 1.
    SkinnedMeshRenderer* MakeTwoBoneStrip(Transform*& left, Transform*& right) {
        auto a = MakeQuad(-1.5f, 0, 1, 1);
        auto b = MakeQuad(1.5f, 0, 1, 1);
        auto mesh = std::make_shared<Mesh>();
        std::vector<Vector3> v = a->vertices();
        v.insert(v.end(), b->vertices().begin(), b->vertices().end());
        mesh->SetVertices(v);
        std::vector<uint32_t> idx = a->GetTriangles(0);
        // The second quad's vertices follow the four of the first, so its indices move up by 4: 0,
        // 1, 2 becomes 4, 5, 6.
        for (uint32_t i : b->GetTriangles(0)) idx.push_back(i + 4);
        mesh->SetTriangles(idx);
        std::vector<BoneWeight> w(8);
        // Only the last four vertices are given another bone; the first four keep the index a new
        // BoneWeight starts with.
        for (int i = 4; i < 8; ++i) w[i].boneIndex0 = 1;
        mesh->SetBoneWeights(w);
        mesh->RecalculateNormals();
        mesh->RecalculateBounds();

        GameObject* root = GameObject::Create("Strip");
        GameObject* boneL = GameObject::Create("BoneL", root->transform());
        GameObject* boneR = GameObject::Create("BoneR", root->transform());
        // The bones must be at their rest places before the bind poses are read from them below. A
        // bone moved later then carries its vertices by exactly its change since this moment.
        boneL->transform()->SetPosition(Vector3(-1.5f, 0, 0));
        boneR->transform()->SetPosition(Vector3(1.5f, 0, 0));
        // Bind poses: mesh space into each bone's space at rest.
        mesh->SetBindposes({boneL->transform()->worldToLocalMatrix(), boneR->transform()->worldToLocalMatrix()});
        SkinnedMeshRenderer* smr = root->AddComponent<SkinnedMeshRenderer>();
        smr->SetSharedMesh(mesh);
        // The order must match both the bone indices in the weights and the bind poses: entry 0 is
        // the left bone, entry 1 the right.
        smr->SetBones({boneL->transform(), boneR->transform()});
        smr->quality = SkinQuality::Bone1;
        smr->SetSharedMaterial(Unlit(Color(0, 1, 0, 1)));
        left = boneL->transform();
        right = boneR->transform();
        return smr;
    }
    // Screen pixel of a world point for the camera at (0,0,-5) with the default 60 degree view.
    static Color32 At(const Image& image, Camera* cam, const Vector3& world) {
        Vector3 s = cam->WorldToScreenPoint(world);
        // The cast cuts off the fraction, which gives the pixel that contains the point.
        return PixelFromBottom(image, static_cast<int>(s.x), static_cast<int>(s.y));
    }
};

TEST_F(SkinnedMesh, MovingOneBoneMovesOnlyItsVertices) {
    REQUIRE_GL();
    Camera* cam = MakeCamera(Vector3(0, 0, -5), kClear);
    Transform *left = nullptr, *right = nullptr;
    MakeTwoBoneStrip(left, right);

    Image rest = RenderScreen();
    EXPECT_TRUE(Near(At(rest, cam, Vector3(-1.5f, 0, 0)), 0, 255, 0));
    EXPECT_TRUE(Near(At(rest, cam, Vector3(1.5f, 0, 0)), 0, 255, 0));
    // This spot must be empty at rest; otherwise finding the quad there after the move would prove
    // nothing.
    EXPECT_TRUE(Near(At(rest, cam, Vector3(1.5f, 1.5f, 0)), 26, 51, 77));

    // The right quad's centre (1.5, 0) is (0, 0) in its bone's space, so the moved bone puts it at
    // (1.5, 1.5). The left bone is untouched and its quad must not move.
    right->SetPosition(Vector3(1.5f, 1.5f, 0));  // lift the right bone by 1.5
    Image posed = RenderScreen();
    EXPECT_TRUE(Near(At(posed, cam, Vector3(-1.5f, 0, 0)), 0, 255, 0)) << "the left quad stays";
    EXPECT_TRUE(Near(At(posed, cam, Vector3(1.5f, 0, 0)), 26, 51, 77)) << "the right quad left its rest place";
    EXPECT_TRUE(Near(At(posed, cam, Vector3(1.5f, 1.5f, 0)), 0, 255, 0)) << "and is drawn where its bone went";
}

TEST_F(SkinnedMesh, RotatedBoneTurnsItsVerticesAroundTheBone) {
    REQUIRE_GL();
    Camera* cam = MakeCamera(Vector3(0, 0, -5), kClear);
    Transform *left = nullptr, *right = nullptr;
    SkinnedMeshRenderer* smr = MakeTwoBoneStrip(left, right);
    // Stretch the right quad to 3 wide first, then turn its bone 90 degrees about z: it stands upright.
    auto wide = smr->sharedMesh();
    std::vector<Vector3>& v = wide->EditVertices();
    // Vertices 4 and 5 form the left edge of the right quad and 6 and 7 its right edge, so its x
    // range grows from 1..2 to 0..3 while the bone stays in the middle at 1.5.
    v[4].x = v[5].x = 0.0f;
    v[6].x = v[7].x = 3.0f;
    // Worked for the corner (3, 0.5): relative to the bone it is (1.5, 0.5), a quarter turn makes
    // that (-0.5, 1.5), and it ends at (1, 1.5).
    right->SetRotation(Quaternion::Euler(0, 0, 90));
    Image image = RenderScreen();
    // The quad spanned x 0..3 around the bone at 1.5; turned, it spans y -1.5..1.5 at x = 1.5 +- 0.5.
    EXPECT_TRUE(Near(At(image, cam, Vector3(1.5f, 1.2f, 0)), 0, 255, 0));
    EXPECT_TRUE(Near(At(image, cam, Vector3(1.5f, -1.2f, 0)), 0, 255, 0));
    // The stretched quad covered this point before the turn; the upright one ends at x = 2, so the
    // background must show.
    EXPECT_TRUE(Near(At(image, cam, Vector3(2.6f, 0.0f, 0)), 26, 51, 77));
}

TEST_F(SkinnedMesh, BonesOnInactiveObjectsStillMoveTheirVertices) {
    REQUIRE_GL();
    Camera* cam = MakeCamera(Vector3(0, 0, -5), kClear);
    Transform *left = nullptr, *right = nullptr;
    MakeTwoBoneStrip(left, right);
    // Switched off before the bone is moved, so the new position has to reach the skin from an
    // object that is already inactive.
    right->gameObject()->SetActive(false);
    right->SetPosition(Vector3(1.5f, -1.5f, 0));
    Image image = RenderScreen();
    EXPECT_TRUE(Near(At(image, cam, Vector3(1.5f, -1.5f, 0)), 0, 255, 0));
    EXPECT_TRUE(Near(At(image, cam, Vector3(1.5f, 0, 0)), 26, 51, 77));
}

// --- mesh updates ----------------------------------------------------------------------------------------------

TEST_F(RenderPixels, ChangedVerticesAreUploadedBeforeTheNextDraw) {
    REQUIRE_GL();
    Camera* cam = MakeCamera(Vector3(0, 0, -5), kClear);
    auto quad = MakeQuad(-1.0f, 0, 1, 1);
    MakeRenderer("Quad", quad, Unlit(Color(1, 1, 1, 1)));
    // This frame is needed first: it uploads the old positions, so the edit below has to replace
    // data that is already on the GPU.
    Image before = RenderScreen();
    for (Vector3& p : quad->EditVertices()) p.x += 2.0f;  // same length: rewritten in place
    Image after = RenderScreen();
    auto at = [&](const Image& img, float x) {
        Vector3 s = cam->WorldToScreenPoint(Vector3(x, 0, 0));
        return PixelFromBottom(img, static_cast<int>(s.x), static_cast<int>(s.y));
    };
    EXPECT_TRUE(Near(at(before, -1.0f), 255, 255, 255));
    EXPECT_TRUE(Near(at(after, -1.0f), 26, 51, 77));
    EXPECT_TRUE(Near(at(after, 1.0f), 255, 255, 255));
    // A longer stream is reallocated: a second quad appended becomes visible too.
    auto extra = MakeQuad(-1.0f, 0, 1, 1);
    std::vector<Vector3> v = quad->vertices();
    v.insert(v.end(), extra->vertices().begin(), extra->vertices().end());
    quad->SetVertices(v);
    // The texture coordinates and normals still have four entries while there are now eight
    // vertices, so both streams are emptied.
    quad->SetUVs({});
    quad->SetNormals({});
    // Two quads of two triangles each. The first four vertices are the quad moved to x = 1 above,
    // the last four the new one at x = -1.
    quad->SetTriangles({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    Image both = RenderScreen();
    EXPECT_TRUE(Near(at(both, -1.0f), 255, 255, 255));
    EXPECT_TRUE(Near(at(both, 1.0f), 255, 255, 255));
}

// Edits of a range of vertices upload only that range; the ranges of two edits before one draw both arrive.
TEST_F(RenderPixels, EditedRangesOfAStreamAreUploadedAndTheRestStays) {
    REQUIRE_GL();
    Camera* cam = MakeCamera(Vector3(0, 0, -5), kClear);
    auto mesh = MakeQuad(-1.5f, 0, 1, 1);
    auto second = MakeQuad(1.5f, 0, 1, 1);
    std::vector<Vector3> v = mesh->vertices();
    v.insert(v.end(), second->vertices().begin(), second->vertices().end());
    mesh->SetVertices(v);
    mesh->SetUVs({});
    mesh->SetNormals({});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    // Set by hand and large enough for the later edits, which move vertices as far as y = 2 or -2
    // without recalculating the bounds. A quad outside its old bounds could otherwise be culled.
    mesh->SetBounds(Bounds(Vector3::zero(), Vector3(10, 10, 1)));
    MakeRenderer("Quads", mesh, Unlit(Color(1, 1, 1, 1)));
    auto white = [&](const Image& img, float x, float y) {
        Vector3 s = cam->WorldToScreenPoint(Vector3(x, y, 0));
        return Near(PixelFromBottom(img, static_cast<int>(s.x), static_cast<int>(s.y)), 255, 255, 255);
    };
    // The first frame uploads the whole stream, so the edits that follow can be sent as ranges.
    const Image first = RenderScreen();
    EXPECT_TRUE(white(first, -1.5f, 0) && white(first, 1.5f, 0));
    // The arguments are the first vertex and the count, but the result is indexed from the start
    // of the stream: for the range (4, 4), `i` runs from 4 to 7.
    for (size_t i = 4; i < 8; ++i) mesh->EditVertices(4, 4)[i].y += 1.5f;
    // No frame is rendered between the two edits, so the first range must still be pending when
    // the second is added. Keeping only the latest range would leave the right quad at its old
    // height.
    for (size_t i = 0; i < 4; ++i) mesh->EditVertices(0, 4)[i].y -= 1.5f;
    const Image both = RenderScreen();
    EXPECT_TRUE(white(both, 1.5f, 1.5f) && !white(both, 1.5f, 0)) << "the first edit's range";
    EXPECT_TRUE(white(both, -1.5f, -1.5f) && !white(both, -1.5f, 0)) << "the second edit's range";
    // Only the right quad is edited this time. The left one must remain at y = -1.5, where the
    // previous frame put it.
    for (size_t i = 4; i < 8; ++i) mesh->EditVertices(4, 4)[i].y -= 1.5f;
    const Image one = RenderScreen();
    EXPECT_TRUE(white(one, 1.5f, 0) && !white(one, 1.5f, 1.5f));
    EXPECT_TRUE(white(one, -1.5f, -1.5f)) << "vertices outside the range stay as uploaded";
}

// --- paint and glass -------------------------------------------------------------------------------------------

TEST_F(RenderPixels, PaintDamageDarkensThePaint) {
    REQUIRE_GL();
    MakeCamera(Vector3(0, 0, -5), kClear);
    auto paint = std::make_shared<Material>(Shader::Find("Tarnwell/Car Paint"));
    paint->SetColor("_Color0", Color(0.9f, 0.1f, 0.1f, 1.0f));
    MakeRenderer("Body", MakeQuad(0, 0, 4, 4), paint);
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetRotation(Quaternion::LookRotation(Vector3(0, 0, 1)));
    // The light keeps its default type and intensity; only its direction is set, straight into the
    // quad.
    sun->AddComponent<Light>();
    const Color32 clean = PixelFromBottom(RenderScreen(), kWidth / 2, kHeight / 2);
    // Nothing else changes between the two frames, so the difference in brightness comes from
    // `_Damage` alone.
    paint->SetFloat("_Damage", 1.0f);
    const Color32 wrecked = PixelFromBottom(RenderScreen(), kWidth / 2, kHeight / 2);
    EXPECT_GT(clean.r, 180) << Str(clean);
    // The limit is relative to the clean paint: if that reads 200, the damaged one may be 99 at
    // most.
    EXPECT_LT(wrecked.r, clean.r / 2) << Str(clean) << " -> " << Str(wrecked);
}

TEST_F(RenderPixels, GlassOffsetSelectsOneOfFourStackedPictures) {
    REQUIRE_GL();
    const Color32 pictures[4] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 200, 200, 255}};
    auto tex = std::make_shared<Texture2D>(1, 4, TextureFormat::RGBA32, false);
    tex->SetPixels32({pictures[0], pictures[1], pictures[2], pictures[3]});
    tex->SetFilterMode(FilterMode::Point);
    auto glass = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
    glass->SetMainTexture(tex);
    // The quad's full height then spans a quarter of the texture, which is one of its four rows.
    glass->SetMainTextureScale(Vector2(1, 0.25f));
    MakeCamera(Vector3(0, 0, -5), kClear);
    MakeRenderer("Glass", MakeQuad(0, 0, 3, 3), glass);
    for (int k = 0; k < 4; ++k) {
        // At the centre of the quad v = 0.5 * 0.25 + 0.25 * k. For k = 2 that is 0.625, the middle
        // of the third row, which runs from 0.5 to 0.75.
        glass->SetMainTextureOffset(Vector2(0, 0.25f * k));
        const Color32 got = PixelFromBottom(RenderScreen(), kWidth / 2, kHeight / 2);
        EXPECT_TRUE(Near(got, pictures[k].r, pictures[k].g, pictures[k].b)) << "picture " << k << " " << Str(got);
    }
}

TEST_F(RenderPixels, TransparentGlassBlendsOverWhatIsBehind) {
    REQUIRE_GL();
    MakeCamera(Vector3(0, 0, -5), Color(0, 0, 0, 1));
    auto glass = std::make_shared<Material>(Shader::Find("Transparent"));
    glass->SetColor("_Color", Color(1, 1, 1, 0.5f));
    // The scene has no light, so full ambient light is what makes the glass plain white; the
    // result is then half of white plus half of the wall's red.
    RenderSettings::ambientLight = Color(1, 1, 1, 1);
    // The glass is nearer to the camera but is created before the wall. Drawn in order of
    // creation, it would blend with the black background, so the test depends on opaque objects
    // being drawn first.
    MakeRenderer("Glass", MakeQuad(0, 0, 3, 3, -1.0f), glass);
    MakeRenderer("Wall", MakeQuad(0, 0, 3, 3, 1.0f), Unlit(Color(1, 0, 0, 1)));
    const Color32 c = PixelFromBottom(RenderScreen(), kWidth / 2, kHeight / 2);
    // Half white over red.
    EXPECT_TRUE(Near(c, 255, 128, 128, 6)) << Str(c);
}

// --- cameras -----------------------------------------------------------------------------------------------------

TEST_F(RenderPixels, CamerasRenderInDepthOrderAndKeepToTheirViewport) {
    REQUIRE_GL();
    Camera* back = MakeCamera(Vector3(0, 0, -5), kClear);
    back->depth = 0;
    MakeRenderer("Wall", MakeQuad(0, 0, 20, 20), Unlit(Color(1, 0, 0, 1)));
    Camera* front = MakeCamera(Vector3(0, 0, -5), Color(0, 0, 1, 1));
    front->depth = 1;
    // The rectangle is in fractions of the screen, so this camera clears and draws only the right
    // half.
    front->rect = Rect(0.5f, 0.0f, 0.5f, 1.0f);
    front->cullingMask = 0;  // draws nothing but its clear colour
    // Created last but deeper: drawn first; the other camera then covers its right half.
    back->depth = 2;
    front->depth = 1;
    // The lower depth renders first. With `back` at 2 and `front` at 1, the full-screen camera
    // comes last and paints its wall over the blue half.
    Image image = RenderScreen();
    EXPECT_TRUE(Near(PixelFromBottom(image, 3 * kWidth / 4, kHeight / 2), 255, 0, 0)) << "deeper camera drawn last";
    // Now `back` renders first and `front` clears the right half to blue afterwards; the left half
    // keeps the red wall.
    back->depth = 0;
    image = RenderScreen();
    EXPECT_TRUE(Near(PixelFromBottom(image, kWidth / 4, kHeight / 2), 255, 0, 0));
    EXPECT_TRUE(Near(PixelFromBottom(image, 3 * kWidth / 4, kHeight / 2), 0, 0, 255));
}

TEST_F(RenderPixels, CameraWithTargetTextureDrawsIntoItAndNotTheScreen) {
    REQUIRE_GL();
    Camera* screenCam = MakeCamera(Vector3(0, 0, -5), kClear);
    // With no layers to draw, the screen camera only clears. Red in the middle of the screen would
    // therefore mean that the other camera had drawn there.
    screenCam->cullingMask = 0;
    Camera* texCam = MakeCamera(Vector3(0, 0, -5), Color(0, 1, 0, 1));
    auto rt = std::make_shared<RenderTexture>(16, 16, 16);
    texCam->SetTargetTexture(rt);
    texCam->depth = -1;
    MakeRenderer("Quad", MakeQuad(0, 0, 1, 1), Unlit(Color(1, 0, 0, 1)));
    Image screen = RenderScreen();
    Image target = rt->ReadPixels();
    ASSERT_EQ(target.width, 16);
    EXPECT_TRUE(Near(PixelFromBottom(screen, kWidth / 2, kHeight / 2), 26, 51, 77));
    // With the 60 degree view the texture is about 5.8 units high at the quad, so the quad covers
    // roughly pixels 6.6 to 9.4 of 16. The middle is red and the corner keeps the green clear
    // colour.
    EXPECT_TRUE(Near(PixelFromBottom(target, 8, 8), 255, 0, 0));
    EXPECT_TRUE(Near(PixelFromBottom(target, 0, 0), 0, 255, 0));
    // The texture can be drawn with afterwards.
    auto show = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
    show->SetMainTexture(rt);
    // -1 has all bits set and so selects every layer.
    screenCam->cullingMask = -1;
    // The wall added next shows this texture and would be seen by `texCam` too. Switched off, that
    // camera leaves its last picture in the texture.
    texCam->SetEnabled(false);
    MakeRenderer("Screen", MakeQuad(0, 0, 20, 20, 2.0f), show);
    EXPECT_TRUE(Near(PixelFromBottom(RenderScreen(), 2, 2), 0, 255, 0));
}

TEST_F(RenderPixels, CullingMaskSelectsLayers) {
    REQUIRE_GL();
    Camera* cam = MakeCamera(Vector3(0, 0, -5), kClear);
    MeshRenderer* r = MakeRenderer("Quad", MakeQuad(0, 0, 2, 2), Unlit(Color(1, 0, 0, 1)));
    r->gameObject()->SetLayer(4);
    // Layers are bits of the mask: this one has every bit but bit 4, so it hides just the quad's
    // layer. The mask set afterwards has bit 4 alone.
    cam->cullingMask = ~(1 << 4);
    EXPECT_TRUE(Near(PixelFromBottom(RenderScreen(), kWidth / 2, kHeight / 2), 26, 51, 77));
    cam->cullingMask = 1 << 4;
    EXPECT_TRUE(Near(PixelFromBottom(RenderScreen(), kWidth / 2, kHeight / 2), 255, 0, 0));
}

TEST_F(RenderPixels, WillRenderCallbackRunsPerCameraAndMayRenderAnotherCamera) {
    REQUIRE_GL();
    Camera* cam = MakeCamera(Vector3(0, 0, -5), kClear);
    // There are two cameras in the scene, so the main one is marked explicitly and can be checked
    // after the nested render.
    cam->isMainCamera = true;
    // A hidden camera that renders on request into a texture, as a planar reflection does.
    Camera* mirror = MakeCamera(Vector3(0, 0, -5), Color(1, 1, 0, 1));
    mirror->SetEnabled(false);
    // The mirror camera draws no layer and only clears to yellow. It also never reaches the floor,
    // so rendering it inside the floor's callback does not call that callback again.
    mirror->cullingMask = 0;
    auto rt = std::make_shared<RenderTexture>(8, 8, 16);
    mirror->SetTargetTexture(rt);
    auto floorMat = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
    MeshRenderer* floor = MakeRenderer("Floor", MakeQuad(0, 0, 2, 2), floorMat);
    std::vector<Camera*> seen;
    std::vector<Camera*> currentDuring;
    floor->onWillRender.Add([&](Camera& c) {
        seen.push_back(&c);
        currentDuring.push_back(Camera::current());
        // The switch is global, so it is turned back right after the nested render. Left on, the
        // outer camera would cull the floor's front side.
        Graphics::invertCulling = true;
        mirror->Render();
        Graphics::invertCulling = false;
        // The callback runs before the floor is drawn, so a texture set here is already used in
        // the same frame.
        floorMat->SetMainTexture(rt);
    });
    Image image = RenderScreen();
    // One call means that only the outer camera announced the floor. The check stops the test on
    // failure because the lines below read element 0.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], cam);
    EXPECT_EQ(currentDuring[0], cam);
    // A current camera exists only while one is rendering; after the frame it must be null again,
    // also after a nested render.
    EXPECT_EQ(Camera::current(), nullptr);
    EXPECT_EQ(Camera::main(), cam);
    // The nested render went to the texture; the outer camera then drew the floor with it.
    EXPECT_TRUE(Near(PixelFromBottom(image, kWidth / 2, kHeight / 2), 255, 255, 0));
    EXPECT_TRUE(Near(PixelFromBottom(image, 1, 1), 26, 51, 77));
}

TEST_F(RenderPixels, RenderersOutsideTheViewAreSkippedUnlessTheirBoundsAreHuge) {
    REQUIRE_GL();
    MakeCamera(Vector3(0, 0, -5), kClear);
    // The vertices themselves lie around x = 100 while the object stays at the origin, so culling
    // has to look at the mesh's bounds and not at the object's position.
    auto far = MakeQuad(100, 0, 1, 1);
    MeshRenderer* r = MakeRenderer("FarAway", far, Unlit(Color(1, 0, 0, 1)));
    MeshRenderer* near = MakeRenderer("Near", MakeQuad(0, 0, 1, 1), Unlit(Color(0, 1, 0, 1)));
    int calls = 0;
    // The callback runs only for renderers that pass culling, so the counter shows whether this
    // one was skipped.
    r->onWillRender.Add([&](Camera&) { ++calls; });
    RenderScreen();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(r->isVisible());
    EXPECT_TRUE(near->isVisible());
    // Behind the camera is outside too.
    r->transform()->SetPosition(Vector3(-100, 0, -20));
    // The object's x of -100 cancels the mesh's 100, so the quad is straight behind the camera: at
    // z = -20, with the camera at -5.
    RenderScreen();
    EXPECT_EQ(calls, 0);
    // Bounds that cover everything are never culled.
    far->SetBounds(Bounds(Vector3::zero(), Vector3(1e6f, 1e6f, 1e6f)));
    // The quad is still behind the camera; only its bounds reach into the view now. That is why
    // the test counts calls and looks at no pixels.
    RenderScreen();
    EXPECT_EQ(calls, 1);
}

// --- capture -----------------------------------------------------------------------------------------------------

TEST_F(RenderPixels, CaptureAtMultiplierTwoHasTwiceTheSizeAndTheSamePicture) {
    REQUIRE_GL();
    MakeCamera(Vector3(0, 0, -5), kClear);
    MakeRenderer("Quad", MakeQuad(0, 0, 1, 1), Unlit(Color(1, 0, 0, 1)));
    // ReadScreen returns what the last frame left, so a frame has to be rendered first.
    RenderScreen();
    Image screen = ScreenCapture::ReadScreen();
    Image twice = ScreenCapture::CaptureScreenshotAsImage(2);
    ASSERT_EQ(screen.width, kWidth);
    ASSERT_EQ(screen.height, kHeight);
    EXPECT_EQ(screen.channels, 3);
    EXPECT_EQ(twice.width, 2 * kWidth);
    EXPECT_EQ(twice.height, 2 * kHeight);
    // In a picture of twice the size, (kWidth, kHeight) is the centre, where the quad must appear
    // just as in the normal frame.
    EXPECT_TRUE(Near(PixelFromBottom(twice, kWidth, kHeight), 255, 0, 0));
    EXPECT_TRUE(Near(PixelFromBottom(twice, 2, 2), 26, 51, 77));
    // The screen itself still holds the normal-size frame.
    EXPECT_EQ(ScreenCapture::ReadScreen().width, kWidth);

    const std::string path = ::testing::TempDir() + "/render_capture.png";
    ASSERT_TRUE(ScreenCapture::CaptureScreenshot(path, 2));
    // Loaded with 3 channels like the captured image, so the pixel arrays can be compared
    // directly. PNG loses nothing, and the scene has not changed between the two captures.
    Image file = Image::Load(path, 3);
    EXPECT_EQ(file.width, 2 * kWidth);
    EXPECT_EQ(file.height, 2 * kHeight);
    EXPECT_EQ(file.pixels, twice.pixels);
    std::remove(path.c_str());
}

TEST_F(RenderPixels, CaptureLargerThanTheDeviceAllowsIsRefusedAndTheScreenStays) {
    REQUIRE_GL();
    MakeCamera(Vector3(0, 0, -5), kClear);
    RenderScreen();
    // Multipliers past the largest frame, up to ones whose pixel size does not fit an int.
    for (int multiplier : {100000, 1 << 20, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(multiplier);
        // A new capture for each multiplier, so a message logged for an earlier one cannot satisfy
        // the check.
        LogCapture log;
        // A refusal comes back as an empty image, with the reason in the log.
        EXPECT_TRUE(ScreenCapture::CaptureScreenshotAsImage(multiplier).empty());
        EXPECT_TRUE(log.Contains("exceeds the largest frame"));
    }
    EXPECT_EQ(ScreenCapture::ReadScreen().width, kWidth);
    // An allowed multiplier must still work after the refusals, which shows that they left the
    // capture path usable.
    EXPECT_EQ(ScreenCapture::CaptureScreenshotAsImage(3).width, 3 * kWidth);
}

TEST_F(RenderPixels, NoCameraShowsTheDefaultBackground) {
    REQUIRE_GL();
    const Color32 c = PixelFromBottom(RenderScreen(), 5, 5);
    // The expected bytes come from the constant itself, so the test still holds when the default
    // colour is changed.
    const Color32 want(Camera::kDefaultBackground);
    EXPECT_TRUE(Near(c, want.r, want.g, want.b)) << Str(c);
}

}  // namespace
