// The exact ray tests against primitives, on their own and through a wheel resting on a very large box.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/detail/RayShapes.h"

namespace {

using namespace engine::physics_detail;

// One row of a ray test against a shape centred on the origin. The second triple of ray is the
// whole displacement, not a unit direction, and fraction is the share of it travelled: from y = 1
// by -2 onto a top at 0.5 gives 0.5 / 2 = 0.25.
struct Case {
    const char* name;
    RayD ray;
    bool hit;
    double fraction;
    double normal[3];
};

// On a miss only the hit flag is compared, so fraction and normal in such a row do not count. The
// ASSERT returns from this helper alone: a failing row does not stop the rows after it.
void Check(const Case& c, bool found, const RayShapeHit& h) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(found, c.hit);
    if (!found) return;
    EXPECT_NEAR(h.fraction, c.fraction, 1e-12);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(h.normal[i], c.normal[i], 1e-12);
}

TEST(RayShapesTest, BoxesAreHitOnTheFaceTheRayEnters) {
    // Half extents, so the top lies at y = 0.5. The slanted ray drops from 2.5 by 4 and meets it
    // half way, at x = 9000.5. A start inside counts as a hit at fraction 0, with the normal
    // against the ray.
    const double half[3] = {10000.0, 0.5, 10000.0};  // a 20 km floor
    const Case cases[] = {
        {"straight down onto the top", {{525.0, 1.0, 3.0}, {0.0, -2.0, 0.0}}, true, 0.25, {0, 1, 0}},
        {"far off-centre, slanted", {{9000.0, 2.5, -9000.0}, {1.0, -4.0, 0.0}}, true, 0.5, {0, 1, 0}},
        {"into a side face", {{-10002.0, 0.0, 0.0}, {4.0, 0.0, 0.0}}, true, 0.5, {-1, 0, 0}},
        {"from below", {{0.0, -1.5, 0.0}, {0.0, 2.0, 0.0}}, true, 0.5, {0, -1, 0}},
        {"too short", {{0.0, 2.0, 0.0}, {0.0, -1.0, 0.0}}, false, 0, {0, 0, 0}},
        {"pointing away", {{0.0, 2.0, 0.0}, {0.0, 1.0, 0.0}}, false, 0, {0, 0, 0}},
        {"parallel above", {{0.0, 0.6, 0.0}, {100.0, 0.0, 0.0}}, false, 0, {0, 0, 0}},
        {"passes beside the edge", {{10001.0, 1.0, 0.0}, {0.0, -3.0, 0.0}}, false, 0, {0, 0, 0}},
        {"starts inside", {{0.0, 0.0, 0.0}, {0.0, -1.0, 0.0}}, true, 0.0, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        RayShapeHit h;
        // h is passed by reference, so Check sees what RayBox wrote whichever argument is
        // evaluated first.
        Check(c, RayBox(c.ray, half, h), h);
    }
}

TEST(RayShapesTest, SpheresAndCapsulesAreHitOnTheirSurface) {
    // A ray at offset s from the centre meets the unit sphere at height sqrt(1 - s * s) = s. From
    // y = 3 that is (3 - s) / 4, about 0.573, with the normal (s, s, 0).
    const double s = std::sqrt(0.5);
    const Case spheres[] = {
        {"centre line", {{0.0, 3.0, 0.0}, {0.0, -4.0, 0.0}}, true, 0.5, {0, 1, 0}},
        {"off the centre line", {{s, 3.0, 0.0}, {0.0, -4.0, 0.0}}, true, (3.0 - s) / 4.0, {s, s, 0}},
        {"misses", {{1.01, 3.0, 0.0}, {0.0, -4.0, 0.0}}, false, 0, {0, 0, 0}},
        {"starts inside", {{0.0, 0.5, 0.0}, {0.0, 0.0, 2.0}}, true, 0.0, {0, 0, -1}},
    };
    for (const Case& c : spheres) {
        RayShapeHit h;
        Check(c, RaySphere(c.ray, 1.0, h), h);
    }
    // Capsule along z: radius 1, cylinder from z = -2 to 2.
    const Case capsules[] = {
        {"onto the side", {{0.0, 3.0, 1.5}, {0.0, -4.0, 0.0}}, true, 0.5, {0, 1, 0}},
        {"onto a cap", {{0.0, 0.0, 5.0}, {0.0, 0.0, -4.0}}, true, 0.5, {0, 0, 1}},
        {"onto a cap's shoulder", {{0.0, 3.0, 2.0 + s}, {0.0, -4.0, 0.0}}, true, (3.0 - s) / 4.0, {0, s, s}},
        {"past the end", {{0.0, 3.0, 3.01}, {0.0, -4.0, 0.0}}, false, 0, {0, 0, 0}},
        {"starts inside", {{0.0, 0.0, 2.5}, {0.0, -2.0, 0.0}}, true, 0.0, {0, 1, 0}},
    };
    for (const Case& c : capsules) {
        RayShapeHit h;
        // Axis index 2 is z, then radius and half the cylinder's length. The caps reach z = 3, so
        // the ray at 3.01 passes by.
        Check(c, RayCapsule(c.ray, 2, 1.0, 2.0, h), h);
    }
}

TEST(RayShapesTest, TheWorldRayMeetsARotatedLargeBoxWhereItsFaceIs) {
    btBoxShape box(btVector3(10000.0f, 0.5f, 10000.0f));
    // Lowering the box by its half height puts the top face at y = 0, and a turn about y changes
    // neither that height nor the face's normal.
    btTransform pose(btQuaternion(btVector3(0, 1, 0), 0.7f), btVector3(0.0f, -0.5f, 0.0f));
    btSphereShape sphere(1.0f);
    btConvexHullShape hull;
    float fraction = -1.0f;
    btVector3 n;
    for (float x : {0.0f, 525.0f, 4999.0f, -7000.0f}) {
        SCOPED_TRACE(x);
        // The ray is given by its two end points, y = 0.55 and y = -0.55, so it is 1.1 long and
        // meets the face at fraction 0.5. The farthest point, (-7000, -3500), is about 7826 from
        // the centre and stays over the box at any yaw.
        ASSERT_EQ(RayTestPrimitive(box, pose, btVector3(x, 0.55f, x * 0.5f), btVector3(x, 0.0f, x * 0.5f) -
                                                                                btVector3(0, 0.55f, 0),
                                   fraction, n),
                  PrimitiveRay::Hit);
        EXPECT_NEAR(fraction * 1.1f, 0.55f, 1e-6f);
        EXPECT_NEAR(n.y(), 1.0f, 1e-6f);
    }
    EXPECT_EQ(RayTestPrimitive(sphere, pose, btVector3(5, 5, 5), btVector3(5, 4, 5), fraction, n), PrimitiveRay::Miss);
    // A hull must be told apart from a miss: this result says nothing about whether the ray meets
    // the shape.
    EXPECT_EQ(RayTestPrimitive(hull, pose, btVector3(0, 5, 0), btVector3(0, -5, 0), fraction, n),
              PrimitiveRay::NotPrimitive);
}

}  // namespace
