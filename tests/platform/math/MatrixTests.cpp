/*
 * Checks the 4x4 matrix type: storage layout, building from position, rotation and scale,
 * inversion, decomposition, and the camera matrices. Expected results come from an independent
 * route where one exists, such as applying a quaternion by hand or multiplying separate factors.
 * The camera tests fix the conventions that rendering code depends on: the view looks along +z,
 * clip depth runs from -1 to 1, and front faces wind clockwise on screen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MathTestUtil.h"
#include "platform/math/Matrix4x4.h"

using namespace engine;
using mathtest::Near;
using mathtest::NearMatrix;
using mathtest::SameRotation;

namespace {

// One transform to build; euler is in degrees and goes through Quaternion::Euler.
struct TrsCase {
    Vector3 pos;
    Vector3 euler;
    Vector3 scale;
};

// Shared by the mapping, inverse and extraction tests, which limits what a row may hold. A zero
// scale would make the matrix singular and break the inverse test. Negative scales can't be
// recovered uniquely, because flipping two axes equals a half turn.
const std::vector<TrsCase> kTrs = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},     {{1, 2, 3}, {0, 90, 0}, {1, 1, 1}},
    {{-5, 0.5f, 10}, {30, 45, 60}, {2, 2, 2}}, {{100, -20, 3}, {-80, 200, 10}, {0.5f, 3, 1.25f}},
    {{0, 1, 0}, {0, 0, 180}, {1, 0.1f, 4}},
};

}  // namespace

TEST(Matrix4x4, IsColumnMajor) {
    Matrix4x4 t = Matrix4x4::Translate({7, 8, 9});
    // The element at row r, column c is m[r + 4 * c], so the translation in column 3 starts at
    // index 12.
    EXPECT_EQ(t.m[12], 7.0f);
    EXPECT_EQ(t.m[13], 8.0f);
    EXPECT_EQ(t.m[14], 9.0f);
    EXPECT_EQ(t(0, 3), 7.0f);
    EXPECT_TRUE(Near(t.GetColumn(3), Vector4(7, 8, 9, 1)));
    EXPECT_TRUE(Near(t.GetRow(0), Vector4(1, 0, 0, 7)));
}

TEST(Matrix4x4, TrsMapsPointsLikeScaleThenRotateThenMove) {
    for (const auto& c : kTrs) {
        Quaternion q = Quaternion::Euler(c.euler);
        Matrix4x4 m = Matrix4x4::TRS(c.pos, q, c.scale);
        const std::vector<Vector3> ps = {{0, 0, 0}, {1, 0, 0}, {0.5f, -2, 3}};
        for (const auto& p : ps) {
            // The expected point is computed without a matrix: scale, then rotate, then add the
            // position. MultiplyVector is held to the same sum without the position, since
            // directions don't move.
            Vector3 expected = c.pos + q * Vector3::Scale(c.scale, p);
            EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), expected, 1e-4f));
            EXPECT_TRUE(Near(m.MultiplyPoint(p), expected, 1e-4f));
            EXPECT_TRUE(Near(m.MultiplyVector(p), q * Vector3::Scale(c.scale, p), 1e-4f));
        }
        // Composition equals the product of the parts.
        Matrix4x4 parts = Matrix4x4::Translate(c.pos) * Matrix4x4::Rotate(q) * Matrix4x4::Scale(c.scale);
        // Factors apply right to left, so Scale stands last to act first.
        EXPECT_TRUE(NearMatrix(m, parts));
    }
}

TEST(Matrix4x4, InverseRoundTrip) {
    for (const auto& c : kTrs) {
        Matrix4x4 m = Matrix4x4::TRS(c.pos, Quaternion::Euler(c.euler), c.scale);
        Matrix4x4 inv = m.inverse();
        // Both orders are checked, as the inverse must cancel from either side.
        EXPECT_TRUE(NearMatrix(m * inv, Matrix4x4::identity(), 1e-4f));
        EXPECT_TRUE(NearMatrix(inv * m, Matrix4x4::identity(), 1e-4f));
        Vector3 p(3, -1, 2);
        EXPECT_TRUE(Near(inv.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-3f));
    }
    Matrix4x4 proj = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
    // A projection's bottom row isn't 0, 0, 0, 1, so a shortcut that inverts just rotation, scale
    // and translation would fail here.
    EXPECT_TRUE(NearMatrix(proj * proj.inverse(), Matrix4x4::identity(), 1e-3f));
}

TEST(Matrix4x4, SingularInverseIsZero) {
    Matrix4x4 flat = Matrix4x4::Scale({1, 0, 1});
    // Flattening y gives 1 * 0 * 1 = 0, so no inverse exists. Callers get the zero matrix rather
    // than infinities and can test for it.
    EXPECT_EQ(flat.determinant(), 0.0f);
    EXPECT_EQ(flat.inverse(), Matrix4x4::zero());
}

TEST(Matrix4x4, DeterminantAndTranspose) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
    // The determinant is the product of the scales, 2 * 3 * 4 = 24; rotation and translation leave
    // it unchanged.
    EXPECT_NEAR(m.determinant(), 24.0f, 1e-3f);
    Matrix4x4 t = m.transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t(r, c), m(c, r));
    // A rotation's transpose is its inverse.
    Matrix4x4 rot = Matrix4x4::Rotate(Quaternion::Euler(33, 66, 99));
    EXPECT_TRUE(NearMatrix(rot.transpose(), rot.inverse(), 1e-5f));
}

TEST(Matrix4x4, ExtractsPositionRotationAndScale) {
    for (const auto& c : kTrs) {
        Quaternion q = Quaternion::Euler(c.euler);
        Matrix4x4 m = Matrix4x4::TRS(c.pos, q, c.scale);
        EXPECT_TRUE(Near(m.GetPosition(), c.pos));
        EXPECT_TRUE(Near(m.lossyScale(), c.scale, 1e-4f));
        EXPECT_TRUE(SameRotation(m.rotation(), q, 0.01f));
    }
}

TEST(Matrix4x4, PerspectiveMapsNearAndFarToClipMinusOneAndOne) {
    const float fov = 60, aspect = 16.0f / 9.0f, zn = 0.3f, zf = 500;
    Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, zn, zf);
    // Half the view's height at distance 1, here tan(30 degrees), about 0.577. It grows linearly,
    // so at distance 10 the top edge is at about 5.77.
    float halfH = std::tan(fov * 0.5f * Mathf::Deg2Rad);
    struct Case {
        Vector3 view;
        Vector3 ndc;
    };
    // Infinity in ndc.z marks a depth that isn't checked: the two edge rows lie between the planes
    // and test x or y alone.
    const std::vector<Case> cases = {
        {{0, 0, zn}, {0, 0, -1}},
        {{0, 0, zf}, {0, 0, 1}},
        {{0, halfH * 10, 10}, {0, 1, Mathf::Infinity}},          // top edge of the view
        {{-aspect * halfH * 10, 0, 10}, {-1, 0, Mathf::Infinity}},  // left edge
        {{aspect * halfH * zf, -halfH * zf, zf}, {1, -1, 1}},     // far bottom-right corner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view);
        Vector4 clip = p * Vector4(c.view, 1.0f);
        // Dividing by this w is what shrinks distant objects.
        EXPECT_NEAR(clip.w, c.view.z, 1e-4f);  // w grows with distance in front of the camera
        Vector3 ndc = p.MultiplyPoint(c.view);
        EXPECT_NEAR(ndc.x, c.ndc.x, 1e-4f);
        EXPECT_NEAR(ndc.y, c.ndc.y, 1e-4f);
        if (std::isfinite(c.ndc.z)) {
            EXPECT_NEAR(ndc.z, c.ndc.z, 1e-4f);
        }
    }
    // Depth grows monotonically with distance.
    float prev = -2;
    // Distances grow by a factor of 1.7, and prev starts at -2, below the smallest depth of -1, so
    // the first comparison holds.
    for (float z = zn; z <= zf; z *= 1.7f) {
        float d = p.MultiplyPoint({0, 0, z}).z;
        EXPECT_GT(d, prev);
        prev = d;
    }
}

TEST(Matrix4x4, OrthoMapsTheBoxToTheCube) {
    Matrix4x4 o = Matrix4x4::Ortho(-4, 6, -1, 3, 0.5f, 100);
    struct Case {
        Vector3 view, ndc;
    };
    // Two opposite corners and the centre: x (-4 + 6) / 2 = 1, y (-1 + 3) / 2 = 1, z (0.5 + 100) /
    // 2 = 50.25.
    const std::vector<Case> cases = {
        {{-4, -1, 0.5f}, {-1, -1, -1}}, {{6, 3, 100}, {1, 1, 1}}, {{1, 1, 50.25f}, {0, 0, 0}}};
    for (const auto& c : cases) EXPECT_TRUE(Near(o.MultiplyPoint(c.view), c.ndc, 1e-5f));
}

TEST(Matrix4x4, LookAtPutsTheTargetAheadOnTheViewAxis) {
    struct Case {
        Vector3 eye, target, up;
    };
    const std::vector<Case> cases = {
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}},
        {{5, 3, 2}, {-1, 0, 7}, {0, 1, 0}},
        {{0, 10, 0}, {1, 0, 1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        Matrix4x4 v = Matrix4x4::LookAt(c.eye, c.target, c.up);
        float dist = Vector3::Distance(c.eye, c.target);
        // The target lands on the positive z axis at its true distance, so a view matrix neither
        // scales nor flips depth.
        EXPECT_TRUE(Near(v.MultiplyPoint3x4(c.target), {0, 0, dist}, 1e-4f));
        EXPECT_TRUE(Near(v.MultiplyPoint3x4(c.eye), Vector3::zero(), 1e-4f));
        // A point above the eye (along world up) appears above the view axis; to the right appears right.
        Quaternion q = Quaternion::LookRotation(c.target - c.eye, c.up);
        // q turns the unit axes into the camera's own up and right, so each point is one unit from
        // the eye and should land near 1.
        EXPECT_GT(v.MultiplyPoint3x4(c.eye + q * Vector3::up()).y, 0.9f);
        EXPECT_GT(v.MultiplyPoint3x4(c.eye + q * Vector3::right()).x, 0.9f);
        Matrix4x4 camToWorld = Matrix4x4::TRS(c.eye, q, Vector3::one());
        // The view matrix is the inverse of the camera's pose in the world.
        EXPECT_TRUE(NearMatrix(v, camToWorld.inverse(), 1e-4f));
    }
    // Seen through the camera, the world's right stays on the right of the screen (no mirroring).
    Matrix4x4 vp = Matrix4x4::Perspective(60, 1, 0.1f, 100) * Matrix4x4::LookAt({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    EXPECT_GT(vp.MultiplyPoint({1, 0, 0}).x, 0.0f);
    EXPECT_GT(vp.MultiplyPoint({0, 1, 0}).y, 0.0f);
}

TEST(Matrix4x4, MultiplyPointDividesByW) {
    Matrix4x4 m = Matrix4x4::identity();
    m(3, 3) = 2;
    // The bottom row gives w = 2, which halves the point. MultiplyPoint3x4 ignores that row and is
    // correct for affine matrices only.
    EXPECT_TRUE(Near(m.MultiplyPoint({2, 4, 6}), {1, 2, 3}));
    EXPECT_TRUE(Near(m.MultiplyPoint3x4({2, 4, 6}), {2, 4, 6}));
}

TEST(Matrix4x4, TriangleFacingTheCameraRunsClockwiseOnScreen) {
    // Outward normal by the standard cross product, Cross(b - a, c - a), pointing at the camera: the renderer
    // therefore treats clockwise screen winding as front-facing.
    struct Case {
        Vector3 eye;
        Vector3 a, b, c;
    };
    const std::vector<Case> cases = {
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
        {{10, 3, 4}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 10, 0.1f}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        Vector3 normal = Vector3::Cross(c.b - c.a, c.c - c.a);
        // ASSERT stops the test if a row shows the camera the back, as the winding check would
        // then mean nothing.
        ASSERT_GT(Vector3::Dot(normal, c.eye - c.a), 0.0f);  // the camera sees the front
        Matrix4x4 vp = Matrix4x4::Perspective(60, 1, 0.1f, 100) * Matrix4x4::LookAt(c.eye, (c.a + c.b + c.c) / 3, Vector3::up());
        Vector3 a = vp.MultiplyPoint(c.a), b = vp.MultiplyPoint(c.b), s = vp.MultiplyPoint(c.c);
        // This is twice the signed area of the projected triangle. With a at the origin, b
        // straight up at (0, 1) and the third corner s at (1, 0), it is 0 * 0 - 1 * 1 = -1:
        // clockwise.
        float signedArea = (b.x - a.x) * (s.y - a.y) - (b.y - a.y) * (s.x - a.x);
        EXPECT_LT(signedArea, 0.0f) << "eye " << c.eye;  // negative: clockwise with y up
    }
}
