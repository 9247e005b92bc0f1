// Material property tables, renderer material instances, shader lookup, texture pixel blocks and quality levels.
// None of these needs a graphics device.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "RenderTestSupport.h"
#include "platform/io/Log.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

using namespace engine;

namespace {

TEST(ShaderLookup, EveryShaderTheGameNamesIsFoundAndUnknownNamesAreNot) {
    for (const char* name : {"Standard", "Tarnwell/Car Paint", "Tarnwell/Car Glass", "Tarnwell/WRK_CarGlassFP",
                             "Unlit/Color", "Unlit/Texture", "Transparent", "Particles", "Particles/Additive",
                             "Tarnwell/Reflective Floor"}) {
        Shader* s = Shader::Find(name);
        // A fatal check, because the next line dereferences the pointer.
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->name(), name);
    }
    // Only the case of one letter differs from "Tarnwell/Car Glass", so a lookup that ignored case
    // would fail here.
    EXPECT_EQ(Shader::Find("Tarnwell/Car glass"), nullptr) << "names are exact";
    EXPECT_EQ(Shader::Find(""), nullptr);
}

// One question to a shader: does it declare this property? The rows with false matter as much as
// the others, since a HasProperty that said yes to every name would pass all the rest.
struct PropertyCase {
    const char* shader;
    const char* property;
    bool declared;
};
std::ostream& operator<<(std::ostream& os, const PropertyCase& c) { return os << c.shader << " " << c.property; }

class ShaderProperties : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(ShaderProperties, HasPropertyFollowsTheShaderDeclarations) {
    const PropertyCase& c = GetParam();
    // No value is set on the fresh material, so the answer can come only from what the shader
    // declares.
    Material m(Shader::Find(c.shader));
    EXPECT_EQ(m.HasProperty(c.property), c.declared) << c.shader << " " << c.property;
}

INSTANTIATE_TEST_SUITE_P(
    GameProperties, ShaderProperties,
    ::testing::Values(
        // Paint materials are recognised by "_Color0"; glass and others must not claim it.
        PropertyCase{"Tarnwell/Car Paint", "_Color0", true}, PropertyCase{"Tarnwell/Car Glass", "_Color0", false},
        PropertyCase{"Standard", "_Color0", false}, PropertyCase{"Tarnwell/Car Paint", "_Damage", true},
        PropertyCase{"Tarnwell/Car Paint", "_DecalTex1", true}, PropertyCase{"Tarnwell/Car Paint", "_DecalTex2", true},
        PropertyCase{"Tarnwell/Car Paint", "_MainTex2", true}, PropertyCase{"Tarnwell/Car Paint", "_DamageTex", true},
        PropertyCase{"Tarnwell/Car Paint", "_BumpMap", true}, PropertyCase{"Tarnwell/Car Paint", "_DecalColor1", true},
        PropertyCase{"Tarnwell/Car Paint", "_GlassRefTex", false}, PropertyCase{"Tarnwell/Car Glass", "_MainTex", true},
        PropertyCase{"Tarnwell/Car Glass", "_GlassRefTex", true}, PropertyCase{"Tarnwell/WRK_CarGlassFP", "_MainTex", true},
        PropertyCase{"Tarnwell/Car Glass", "_DecalTex1", false},
        PropertyCase{"Tarnwell/Reflective Floor", "_ReflectionTex", true},
        PropertyCase{"Tarnwell/Reflective Floor", "_RefAlpha", true}, PropertyCase{"Unlit/Color", "_MainTex", false},
        PropertyCase{"Particles", "_MainTex", true}));

TEST(MaterialTable, DefaultsComeFromTheShaderAndSetValuesReadBack) {
    Material paint(Shader::Find("Tarnwell/Car Paint"));
    // Nothing has been set yet, so these two values are the defaults of the shader.
    EXPECT_FLOAT_EQ(paint.GetFloat("_Damage"), 0.0f);
    EXPECT_EQ(paint.GetColor("_Color0"), Color(1, 1, 1, 1));
    paint.SetFloat("_Damage", 0.75f);
    paint.SetColor("_Color0", Color(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(paint.GetFloat("_Damage"), 0.75f);
    EXPECT_EQ(paint.GetColor("_Color0"), Color(0.5f, 0.25f, 0.0f, 1.0f));
    // A property the shader lacks is kept but not claimed.
    paint.SetFloat("_Unknown", 3.0f);
    // Storage and declaration are separate: the value reads back, while HasProperty still follows
    // the shader. Code that uses HasProperty to tell kinds of material apart is therefore not
    // misled by a stray SetFloat.
    EXPECT_FLOAT_EQ(paint.GetFloat("_Unknown"), 3.0f);
    EXPECT_FALSE(paint.HasProperty("_Unknown"));
    // Offsets and scales are per texture property.
    paint.SetTextureOffset("_MainTex", Vector2(0, 0.25f));
    paint.SetTextureScale("_DecalTex1", Vector2(2, 2));
    // The short accessor reads the same entry as "_MainTex". The lines after it check that setting
    // an offset leaves the scale at 1, that setting a scale leaves the offset at 0, and that one
    // texture's transform does not leak into another's.
    EXPECT_EQ(paint.mainTextureOffset(), Vector2(0, 0.25f));
    EXPECT_EQ(paint.GetTextureScale("_MainTex"), Vector2(1, 1));
    EXPECT_EQ(paint.GetTextureOffset("_DecalTex1"), Vector2(0, 0));
    EXPECT_EQ(paint.GetTextureScale("_DecalTex1"), Vector2(2, 2));
    auto tex = std::make_shared<Texture2D>(2, 2);
    paint.SetTexture("_DecalTex2", tex);
    EXPECT_EQ(paint.GetTexture("_DecalTex2"), tex);
    // This property was given a scale above but no texture, so the transform exists while the
    // texture is still null.
    EXPECT_EQ(paint.GetTexture("_DecalTex1"), nullptr);
}

TEST(MaterialTable, ChangingTheShaderKeepsValuesAndAddsTheNewDefaults) {
    Material m(Shader::Find("Tarnwell/Car Glass"));
    m.SetTextureOffset("_MainTex", Vector2(0, 0.5f));
    m.SetFloat("_GlassAlpha", 0.3f);
    // Values set under the first shader must survive the switch, both the offset and the float.
    m.SetShader(Shader::Find("Tarnwell/WRK_CarGlassFP"));
    EXPECT_EQ(m.shader()->name(), "Tarnwell/WRK_CarGlassFP");
    EXPECT_EQ(m.mainTextureOffset(), Vector2(0, 0.5f));
    EXPECT_FLOAT_EQ(m.GetFloat("_GlassAlpha"), 0.3f);
    m.SetShader(Shader::Find("Tarnwell/Car Paint"));
    EXPECT_TRUE(m.HasProperty("_Color0"));
    // "_Color2" was not set by the test, so the grey is a default that came in with the paint
    // shader. A switch that only swapped the shader pointer would miss it.
    EXPECT_EQ(m.GetColor("_Color2"), Color(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST(MaterialTable, CopyIsIndependent) {
    Material a(Shader::Find("Standard"));
    a.SetColor(Color(1, 0, 0, 1));
    // The copy takes over the values at this moment. Later changes to either material stay with
    // that one, while both go on pointing to the same shader.
    Material b(a);
    b.SetColor(Color(0, 1, 0, 1));
    EXPECT_EQ(a.color(), Color(1, 0, 0, 1));
    EXPECT_EQ(b.color(), Color(0, 1, 0, 1));
    EXPECT_EQ(b.shader(), a.shader());
}

TEST(MaterialDocument, ReadsShaderValuesAndTextureTransforms) {
    auto m = ReadMaterialDocument(R"({"shader": "Tarnwell/Car Paint", "floats": {"_Damage": 0.25},
        "colors": {"_Color0": [0.5, 0.25, 0.125], "_DecalColor1": [1, 0, 0, 0.5]},
        "textures": {"_MainTex": {"offset": [0, 0.5], "scale": [1, 0.25]}}, "renderQueue": 2450})",
                                  "test.mat.json");
    // A fatal check, because every line below goes through the pointer.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shader()->name(), "Tarnwell/Car Paint");
    EXPECT_FLOAT_EQ(m->GetFloat("_Damage"), 0.25f);
    // "_Color0" has three numbers in the document and "_DecalColor1" has four, so the two lines
    // cover both the filled-in alpha and the written one.
    EXPECT_EQ(m->GetColor("_Color0"), Color(0.5f, 0.25f, 0.125f, 1.0f)) << "alpha defaults to 1";
    EXPECT_EQ(m->GetColor("_DecalColor1"), Color(1, 0, 0, 0.5f));
    EXPECT_EQ(m->mainTextureOffset(), Vector2(0, 0.5f));
    EXPECT_EQ(m->mainTextureScale(), Vector2(1, 0.25f));
    EXPECT_EQ(m->renderQueue(), 2450);
}

TEST(MaterialDocument, BadDocumentsAreReportedAndUnknownShadersFallBack) {
    // The capture must exist before the first bad document is read. It still records while the log
    // is quiet, which the Contains checks rely on.
    LogCapture log;
    Log::SetQuiet(true);
    // This is valid JSON but a list rather than an object, so it is refused just like the text
    // below that does not parse.
    EXPECT_EQ(ReadMaterialDocument("[1, 2]", "list.mat.json"), nullptr);
    EXPECT_EQ(ReadMaterialDocument("{not json", "broken.mat.json"), nullptr);
    EXPECT_TRUE(log.Contains("broken.mat.json"));
    auto m = ReadMaterialDocument(R"({"shader": "Nope", "colors": {"_Color": [1, "x", 0]}})", "odd.mat.json");
    // Quiet mode is global and is turned off before the fatal check, which would leave the test
    // early on a failure and keep later tests silent.
    Log::SetQuiet(false);
    ASSERT_NE(m, nullptr);
    // An unknown shader or a bad value does not lose the whole material: it falls back to
    // "Standard", and the colour with a string in it stays at the default white. Both problems are
    // logged.
    EXPECT_EQ(m->shader()->name(), "Standard");
    EXPECT_EQ(m->color(), Color(1, 1, 1, 1)) << "the malformed colour is skipped";
    EXPECT_TRUE(log.Contains("unknown shader \"Nope\""));
    EXPECT_TRUE(log.Contains("'_Color' needs numbers"));
}

class RendererMaterials : public rendertest::SceneTest {};

TEST_F(RendererMaterials, InstancesAreMadeOnFirstAccessAndSharedMaterialsStayShared) {
    auto shared = std::make_shared<Material>(Shader::Find("Tarnwell/Car Paint"));
    auto glass = std::make_shared<Material>(Shader::Find("Tarnwell/Car Glass"));
    MeshRenderer* a = MakeRenderer("A", rendertest::MakeQuad(0, 0, 1, 1), shared);
    MeshRenderer* b = MakeRenderer("B", rendertest::MakeQuad(0, 0, 1, 1), shared);
    // MakeRenderer gave each renderer one material. This replaces the list with two slots, so that
    // the copying can be checked slot by slot.
    a->SetSharedMaterials({shared, glass});
    b->SetSharedMaterials({shared, glass});

    // Through the shared material both renderers change.
    b->sharedMaterial()->SetFloat("_Damage", 0.5f);
    EXPECT_FLOAT_EQ(a->sharedMaterials()[0]->GetFloat("_Damage"), 0.5f);

    // materials() gives A its own copies of both.
    const auto& own = a->materials();
    // Fatal, because both slots are indexed below.
    ASSERT_EQ(own.size(), 2u);
    EXPECT_NE(own[0], shared);
    EXPECT_NE(own[1], glass);
    EXPECT_FLOAT_EQ(own[0]->GetFloat("_Damage"), 0.5f) << "the copy starts with the shared values";
    own[0]->SetFloat("_Damage", 1.0f);
    // The change to A's copy stops there: the shared material keeps its 0.5 and B still points to
    // it.
    EXPECT_FLOAT_EQ(shared->GetFloat("_Damage"), 0.5f);
    EXPECT_EQ(b->sharedMaterials()[0], shared);
    // Later accesses return the same copies, and the shared list now holds them.
    EXPECT_EQ(a->materials()[0], own[0]);
    // material() is the first slot of materials(), so the two calls must agree on one copy and not
    // make a second.
    EXPECT_EQ(a->material(), own[0]);
    EXPECT_EQ(a->sharedMaterials()[0], own[0]);

    // A material assigned afterwards is copied again on the next access.
    a->SetSharedMaterial(shared);
    // Only the first slot is replaced, and the assignment itself copies nothing. The copy is made
    // by the material() call on the next line.
    EXPECT_EQ(a->sharedMaterial(), shared);
    EXPECT_NE(a->material(), shared);
    EXPECT_EQ(a->materials()[1], own[1]) << "the second slot kept its copy";
}

// Guards against remembering a renderer's own copies by bare address. Once a copy is freed, a new
// shared material can get the same address, would be taken for the copy and be handed out
// uncopied, so that edits would reach everyone who shares it.
TEST_F(RendererMaterials, AMaterialSetAfterACopyWasDroppedIsCopiedEvenAtTheCopysOldAddress) {
    auto placeholder = std::make_shared<Material>(Shader::Find("Tarnwell/Car Glass"));
    MeshRenderer* r = MakeRenderer("R", rendertest::MakeQuad(0, 0, 1, 1), placeholder);
    // Whether the allocator reuses the address is up to chance, so the sequence runs eight times.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Kept only to compare addresses in the message below. The object may be gone by then, so
        // it must not be dereferenced.
        const Material* oldCopy = r->material().get();
        // Dropping the copy frees it; a material made next is likely to get its memory.
        r->SetSharedMaterial(placeholder);
        auto next = std::make_shared<Material>(Shader::Find("Tarnwell/Car Paint"));
        next->SetFloat("_Damage", 0.25f);
        r->SetSharedMaterial(next);
        auto own = r->material();
        // The message tells whether a failure came with a reused address, which separates that
        // case from a plain failure to copy.
        ASSERT_NE(own, next) << (next.get() == oldCopy ? "at the old copy's address" : "");
        own->SetFloat("_Damage", 1.0f);
        EXPECT_FLOAT_EQ(next->GetFloat("_Damage"), 0.25f) << "the shared material stays untouched";
    }
}

TEST_F(RendererMaterials, MeshFilterMeshIsAnOwnCopy) {
    auto quad = rendertest::MakeQuad(0, 0, 1, 1);
    MeshRenderer* r = MakeRenderer("A", quad, std::make_shared<Material>(Shader::Find("Standard")));
    MeshFilter* f = r->gameObject()->GetComponent<MeshFilter>();
    // The first access makes the copy. From then on mesh() and sharedMesh() both return it, and
    // the quad that was passed in keeps its vertices.
    auto own = f->mesh();
    EXPECT_NE(own, quad);
    own->EditVertices()[0] = Vector3(9, 9, 9);
    EXPECT_NE(quad->vertices()[0], Vector3(9, 9, 9));
    EXPECT_EQ(f->mesh(), own);
    EXPECT_EQ(f->sharedMesh(), own);
}

// --- textures ----------------------------------------------------------------------------------------------------

// A texture whose pixel (x, y) encodes its coordinates and a tag.
std::shared_ptr<Texture2D> Coded(int w, int h, uint8_t tag) {
    // Red holds x, green holds y and blue holds the tag, so a pixel found anywhere tells which
    // texture and which place it came from. Coordinates must stay below 256 to fit a byte.
    auto t = std::make_shared<Texture2D>(w, h, TextureFormat::RGBA32, false);
    std::vector<Color32> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.emplace_back(static_cast<uint8_t>(x), static_cast<uint8_t>(y), tag, 255);
    // The list was filled row by row with x running fastest, the same order in which rawPixels()
    // is indexed below as y * width + x.
    t->SetPixels32(px);
    return t;
}

// As a block size this makes corner + size overflow an int for any corner above zero, so clipping
// has to avoid that plain sum.
constexpr int kMaxInt = std::numeric_limits<int>::max();

// The first six numbers after the name are the arguments of the copy. The rest is the expected
// outcome, worked out by hand and not by a second clipping routine.
struct CopyCase {
    const char* name;
    int srcX, srcY, w, h, dstX, dstY;
    int expectedPixels;
    // The destination rectangle that must hold source pixels (x0, y0, x1, y1 exclusive) and its source corner.
    int dx0, dy0, dx1, dy1, sx0, sy0;
};
std::ostream& operator<<(std::ostream& os, const CopyCase& c) { return os << c.name; }

class TextureBlockCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(TextureBlockCopy, CopiesTheBlockClippedToBothTextures) {
    const CopyCase& c = GetParam();
    auto src = Coded(8, 6, 1);   // 8 x 6
    auto dst = Coded(10, 4, 2);  // 10 x 4
    // The return value is the number of pixels left after clipping, not the size asked for.
    const int n = Texture2D::CopyPixels(*src, c.srcX, c.srcY, c.w, c.h, *dst, c.dstX, c.dstY);
    EXPECT_EQ(n, c.expectedPixels) << c.name;
    int fromSource = 0;
    for (int y = 0; y < dst->height(); ++y) {
        for (int x = 0; x < dst->width(); ++x) {
            const Color32 p = dst->rawPixels()[static_cast<size_t>(y) * dst->width() + x];
            const bool inside = x >= c.dx0 && x < c.dx1 && y >= c.dy0 && y < c.dy1;
            if (inside) {
                ++fromSource;
                EXPECT_EQ(p.b, 1) << c.name << " at " << x << "," << y;
                // Inside the rectangle the source coordinates must advance in step with the
                // destination. This catches a copy that trims the block on one side without moving
                // the corner on the other.
                EXPECT_EQ(p.r, c.sx0 + (x - c.dx0)) << c.name << " at " << x << "," << y;
                EXPECT_EQ(p.g, c.sy0 + (y - c.dy0)) << c.name << " at " << x << "," << y;
            } else {
                // Outside the rectangle the pixel must still have the tag of the destination and
                // its own coordinates, so a write beyond the clipped block shows up.
                EXPECT_EQ(p.b, 2) << c.name << " untouched at " << x << "," << y;
                EXPECT_EQ(p.r, x);
                EXPECT_EQ(p.g, y);
            }
        }
    }
    // Also checks the table itself: the area of the expected rectangle within the destination has
    // to match the expected count.
    EXPECT_EQ(fromSource, c.expectedPixels);
}

// In "negativeSourceCorner" the block starts at (-2, -1), so two columns and one row drop out and
// source (0, 0) lands on (2, 1), leaving 2 x 2 pixels. In "hugeBlockFromNegativeCorners" the
// larger shortfall on each axis counts: 3 columns and 2 rows are skipped, so source (0, 1) lands
// on (2, 0) and 8 x 4 = 32 pixels fit.
INSTANTIATE_TEST_SUITE_P(
    Clipping, TextureBlockCopy,
    ::testing::Values(
        CopyCase{"inside", 1, 1, 3, 2, 4, 1, 6, 4, 1, 7, 3, 1, 1},
        CopyCase{"wholeSourceIntoLargerWidth", 0, 0, 8, 6, 1, 0, 32, 1, 0, 9, 4, 0, 0},
        CopyCase{"negativeSourceCorner", -2, -1, 4, 3, 0, 0, 4, 2, 1, 4, 3, 0, 0},
        CopyCase{"negativeDestinationCorner", 0, 0, 4, 3, -3, -2, 1, 0, 0, 1, 1, 3, 2},
        CopyCase{"pastDestinationRightAndTop", 0, 0, 5, 5, 7, 2, 6, 7, 2, 10, 4, 0, 0},
        CopyCase{"pastSourceRight", 6, 0, 5, 2, 0, 0, 4, 0, 0, 2, 2, 6, 0},
        CopyCase{"entirelyOutside", 0, 0, 3, 3, 10, 0, 0, 0, 0, 0, 0, 0, 0},
        CopyCase{"sourceOutside", 8, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        CopyCase{"emptyBlock", 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        CopyCase{"negativeSize", 0, 0, -3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        CopyCase{"blockLargerThanBoth", 0, 0, kMaxInt, kMaxInt, 0, 0, 32, 0, 0, 8, 4, 0, 0},
        CopyCase{"hugeBlockFromNegativeCorners", -3, -1, kMaxInt, kMaxInt, -1, -2, 32, 2, 0, 10, 4, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextureBlockCopySameTexture, OverlappingBlocksCopyTheOriginalPixels) {
    auto t = Coded(6, 1, 1);
    EXPECT_EQ(Texture2D::CopyPixels(*t, 0, 0, 4, 1, *t, 2, 0), 4);
    // Pixels 0 to 3 go to places 2 to 5. A plain forward copy in place would overwrite 2 and 3
    // before reading them and end in 0 1 0 1 0 1.
    const int expected[6] = {0, 1, 0, 1, 2, 3};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(t->rawPixels()[x].r, expected[x]) << x;
}

TEST(Texture2DPixels, BlocksAreClippedAndRowsRunFromTheBottom) {
    Texture2D t(3, 2, TextureFormat::RGBA32, false);
    t.SetPixels(0, 0, 3, 2, std::vector<Color>(6, Color(0, 0, 0, 1)));
    t.SetPixel(2, 1, Color(1, 0, 0, 1));
    t.SetPixel(5, 5, Color(0, 1, 0, 1));  // outside: ignored
    EXPECT_EQ(t.GetPixel(2, 1), Color(1, 0, 0, 1));
    EXPECT_EQ(t.GetPixels().size(), 6u);
    // Pixel (2, 1) has index 1 * 3 + 2 = 5 in the list.
    EXPECT_EQ(t.GetPixels()[5], Color(1, 0, 0, 1)) << "row 1 follows row 0";
    // From corner (1, 1) only columns 1 and 2 of the top row exist, so two pixels come back and
    // the result is smaller than the block asked for.
    EXPECT_EQ(t.GetPixels(1, 1, 5, 5).size(), 2u);
    // A block partly outside writes only its inside part.
    t.SetPixels(-1, 0, 2, 1, {Color(0, 0, 1, 1), Color(0, 1, 1, 1)});
    // The blue entry belongs to x = -1 and is dropped, so pixel 0 takes the second colour.
    // Clipping must skip entries in the list too, not just shift the block.
    EXPECT_EQ(t.GetPixel(0, 0), Color(0, 1, 1, 1));
    // As an image the top row comes first.
    Image img = t.ToImage(3);
    // The red pixel was set in texture row 1, the upper of two, and appears in image row 0. The
    // black pixel below it is in image row 1.
    EXPECT_EQ(img.At(2, 0)[0], 255);
    EXPECT_EQ(img.At(2, 1)[0], 0);
}

TEST(Texture2DPixels, BlockReadsAreClippedForAnySize) {
    Texture2D t(3, 2, TextureFormat::RGBA32, false);
    // The expected number is a count of pixels. For (-2, -1) with 3 x 2 only column 0 of row 0 is
    // inside, which gives 1. With x = 1 and the largest width, the right edge would overflow an
    // int, yet the two columns that exist must be returned.
    struct Case { int x, y, w, h; size_t expected; };
    const Case cases[] = {
        {0, 0, 3, 2, 6},          {1, 1, 5, 5, 2},        {-2, -1, 3, 2, 1},        {0, 0, 0, 2, 0},
        {0, 0, -1, 2, 0},         {3, 0, 1, 1, 0},        {1, 0, kMaxInt, 1, 2},    {0, 1, kMaxInt, kMaxInt, 3},
        {kMaxInt, 0, kMaxInt, 1, 0}, {-kMaxInt, 0, kMaxInt, 2, 0},
    };
    for (const Case& c : cases) {
        // Names the block in any failure, since all cases share the one check below.
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        EXPECT_EQ(t.GetPixels(c.x, c.y, c.w, c.h).size(), c.expected);
    }
}

TEST(Texture2DPixels, PngRoundTripKeepsPixelsAndOrientation) {
    Texture2D t(2, 2, TextureFormat::RGBA32, false);
    // Four different colours show any flip or swap of rows and columns, and the alpha of 128 shows
    // that transparency survives the file.
    t.SetPixels32({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}});
    const std::vector<uint8_t> png = t.EncodeToPNG();
    ASSERT_FALSE(png.empty());
    // Starts at another size on purpose: loading has to resize the texture to the 2 x 2 picture.
    Texture2D back(1, 1);
    ASSERT_TRUE(back.LoadImage(png.data(), png.size()));
    ASSERT_EQ(back.width(), 2);
    EXPECT_EQ(back.rawPixels(), t.rawPixels());
    const uint8_t junk[] = {1, 2, 3, 4};
    // Four bytes that are no image make the load return false, and size and pixels must not be
    // touched before decoding has succeeded.
    EXPECT_FALSE(back.LoadImage(junk, sizeof junk));
    EXPECT_EQ(back.width(), 2) << "a failed load keeps the old picture";
}

TEST(Texture2DSettings, WrapFilterAndAnisotropyAreKept) {
    Texture2D t(4, 4, TextureFormat::RGB24, false);
    t.SetWrapMode(TextureWrapMode::Clamp);
    t.SetAnisoLevel(4);
    t.SetFilterMode(FilterMode::Trilinear);
    EXPECT_EQ(t.wrapMode(), TextureWrapMode::Clamp);
    EXPECT_EQ(t.anisoLevel(), 4);
    EXPECT_EQ(t.filterMode(), FilterMode::Trilinear);
    EXPECT_EQ(t.format(), TextureFormat::RGB24);
    EXPECT_FALSE(t.mipmaps());
    t.SetAnisoLevel(99);
    // The level is limited to 16, while the 4 set earlier lies in range and was kept as it was.
    EXPECT_EQ(t.anisoLevel(), 16);
}

// --- quality levels ----------------------------------------------------------------------------------------------

TEST(Quality, LevelsByNameAndIndexWithTheHighestLast) {
    const std::vector<std::string> names = QualitySettings::names();
    for (const char* n : {"Low", "Medium", "High", "UltraLow"}) EXPECT_GE(QualitySettings::IndexOf(n), 0) << n;
    // The order is part of the contract: code can pick the best level as count() - 1, as this test
    // does further down.
    EXPECT_EQ(names.back(), "High");
    EXPECT_EQ(QualitySettings::IndexOf("Ultra"), -1);
    // The quality level is global state, so it is remembered here and put back at the end. The
    // checks between are non-fatal, which makes sure that the last line is reached.
    const int before = QualitySettings::GetQualityLevel();
    QualitySettings::SetQualityLevel(QualitySettings::IndexOf("UltraLow"));
    EXPECT_EQ(QualitySettings::current().name, "UltraLow");
    EXPECT_EQ(QualitySettings::anisotropicFiltering(), AnisotropicFiltering::Disable);
    QualitySettings::SetQualityLevel(QualitySettings::count() - 1);
    EXPECT_EQ(QualitySettings::current().name, "High");
    EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::All);
    QualitySettings::SetQualityLevel(99);
    // An index past the end is limited to the last level and not ignored. The level was already
    // the last one before this call.
    EXPECT_EQ(QualitySettings::GetQualityLevel(), QualitySettings::count() - 1);
    QualitySettings::SetPixelLightCount(0);
    // The light count can be changed apart from the level, and zero is a valid value.
    EXPECT_EQ(QualitySettings::pixelLightCount(), 0);
    QualitySettings::SetQualityLevel(before);
}

}  // namespace
