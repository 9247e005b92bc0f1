// Camera conversions between world, viewport and screen space, and the matrices behind them.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "RenderTestSupport.h"

using namespace engine;

namespace {

// Each axis is checked on its own with a non-fatal EXPECT, so one failure still reports the other
// two. `what` labels the output, since the reported line lies in this helper and not in the
// calling test.
void ExpectNear(const Vector3& a, const Vector3& b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

class CameraMath : public rendertest::SceneTest {
protected:
    // 64 x 48 screen: aspect 4:3; camera at the origin looking along +z with a 90 degree vertical view.
    Camera* MakeDefault() {
        // At 90 degrees half the view height equals the distance, as tan 45 is 1. The tests below
        // work out their expected numbers from this and from the near plane at 0.5, so a change
        // here breaks them.
        Camera* cam = MakeCamera(Vector3::zero(), Color::black());
        cam->fieldOfView = 90.0f;
        cam->nearClipPlane = 0.5f;
        cam->farClipPlane = 100.0f;
        return cam;
    }
};

// A world point and the viewport point it must map to. Viewport x and y run from 0 at the bottom
// left to 1 at the top right, while z is the distance along the view in world units, not a 0 to 1
// depth.
struct ViewportCase {
    const char* name;
    Vector3 world;
    Vector3 viewport;
};
// gtest uses this to print the parameter by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const ViewportCase& c) { return os << c.name; }

class WorldToViewport : public CameraMath, public ::testing::WithParamInterface<ViewportCase> {};

TEST_P(WorldToViewport, MapsWorldPointsToViewportAndBack) {
    const ViewportCase& c = GetParam();
    Camera* cam = MakeDefault();
    const Vector3 v = cam->WorldToViewportPoint(c.world);
    ExpectNear(v, c.viewport, 1e-4f, c.name);
    // The way back starts from the computed point, so it tests the two conversions as inverses.
    // The tolerance is wider because a viewport error is multiplied by the view size, about 26.7
    // units across at distance 10.
    ExpectNear(cam->ViewportToWorldPoint(v), c.world, 1e-3f, std::string(c.name) + " back");
    // Screen pixels: the viewport scaled by the 64 x 48 screen.
    const Vector3 s = cam->WorldToScreenPoint(c.world);
    // Only x and y are scaled and z stays the distance. For "rightIsRight", viewport x is 0.5 + 5
    // / 26.67 = 0.6875, which gives pixel 44.
    ExpectNear(s, Vector3(c.viewport.x * 64, c.viewport.y * 48, c.viewport.z), 2e-3f, std::string(c.name) + " screen");
    ExpectNear(cam->ScreenToWorldPoint(s), c.world, 1e-3f, std::string(c.name) + " screen back");
}

// At distance 10 the 90 degree view is 20 high and 20 * 4/3 wide.
INSTANTIATE_TEST_SUITE_P(Points, WorldToViewport,
                         ::testing::Values(ViewportCase{"centre", {0, 0, 10}, {0.5f, 0.5f, 10}},
                                           ViewportCase{"top", {0, 10, 10}, {0.5f, 1.0f, 10}},
                                           ViewportCase{"bottomLeft", {-40.0f / 3, -10, 10}, {0, 0, 10}},
                                           ViewportCase{"rightIsRight", {5, 0, 10}, {0.5f + 5 / (80.0f / 3), 0.5f, 10}},
                                           ViewportCase{"nearPlane", {0.25f, 0, 0.5f}, {0.5f + 0.25f / (4.0f / 3), 0.5f, 0.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraMath, FollowsTheCameraTransform) {
    Camera* cam = MakeDefault();
    cam->transform()->SetPosition(Vector3(10, 0, 0));
    cam->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // looking along +x
    // The camera stands at x = 10, so this point lies 10 units straight ahead, at the centre of
    // the view.
    ExpectNear(cam->WorldToViewportPoint(Vector3(20, 0, 0)), Vector3(0.5f, 0.5f, 10), 1e-4f, "ahead");
    // With yaw 90 the camera's right is world -z.
    EXPECT_GT(cam->WorldToViewportPoint(Vector3(20, 0, -1)).x, 0.5f);
    // Behind the camera the depth is negative.
    EXPECT_LT(cam->WorldToViewportPoint(Vector3(0, 0, 0)).z, 0.0f);
    // Scale on the camera object does not distort the view.
    cam->transform()->SetLocalScale(Vector3(3, 3, 3));
    // A uniform scale cancels out of x and y in a perspective view, so the depth is the telling
    // value: with the scale of 3 in the view matrix it would be 10 / 3 instead of 10.
    ExpectNear(cam->WorldToViewportPoint(Vector3(20, 10, 0)), Vector3(0.5f, 1.0f, 10), 1e-4f, "scaled object");
}

TEST_F(CameraMath, ScreenPointToRayStartsOnTheNearPlaneAndPointsThroughThePixel) {
    Camera* cam = MakeDefault();
    cam->transform()->SetPosition(Vector3(1, 2, 3));
    Ray centre = cam->ScreenPointToRay(Vector3(32, 24, 0));
    // Pixel (32, 24) is the middle of the screen, so the origin is the camera position moved 0.5
    // along +z to the near plane: 3 + 0.5 = 3.5.
    ExpectNear(centre.origin, Vector3(1, 2, 3.5f), 1e-4f, "origin");
    ExpectNear(centre.direction, Vector3(0, 0, 1), 1e-4f, "direction");
    Ray top = cam->ScreenPointToRay(Vector3(32, 48, 0));
    ExpectNear(top.direction, Vector3(0, 1, 1).normalized(), 1e-4f, "top edge at 45 degrees");
}

TEST_F(CameraMath, OrthographicViewsMapLinearly) {
    Camera* cam = MakeDefault();
    cam->orthographic = true;
    // The size is half the view height, and the width follows from the 4:3 aspect: 4 * 4 / 3.
    cam->orthographicSize = 2.0f;  // 4 high, 16/3 wide
    ExpectNear(cam->WorldToViewportPoint(Vector3(0, 2, 50)), Vector3(0.5f, 1.0f, 50), 1e-4f, "top");
    // The depths 50 and 1 differ widely from the line above to this one, yet x and y follow from
    // the offset alone: 8/3 is half the width and lands on the right edge.
    ExpectNear(cam->WorldToViewportPoint(Vector3(8.0f / 3, -2, 1)), Vector3(1.0f, 0.0f, 1), 1e-4f, "corner");
    ExpectNear(cam->ViewportToWorldPoint(Vector3(0, 0.5f, 7)), Vector3(-8.0f / 3, 0, 7), 1e-4f, "back");
    // Even at the corner of the view the ray runs straight forward, where a perspective camera
    // would spread it outwards.
    Ray r = cam->ViewportPointToRay(Vector3(1, 1, 0));
    ExpectNear(r.direction, Vector3(0, 0, 1), 1e-5f, "parallel rays");
}

TEST_F(CameraMath, ViewportRectScalesThePixelRect) {
    Camera* cam = MakeDefault();
    cam->rect = Rect(0.5f, 0.25f, 0.5f, 0.5f);
    // The rect holds fractions of the 64 x 48 screen: x = 0.5 * 64, y = 0.25 * 48, width 32 and
    // height 24.
    EXPECT_EQ(cam->pixelRect(), Rect(32, 12, 32, 24));
    EXPECT_FLOAT_EQ(cam->aspect(), 32.0f / 24.0f);
    // Screen points include the corner of the rect: 32 + 32 / 2 = 48 and 12 + 24 / 2 = 24.
    ExpectNear(cam->WorldToScreenPoint(Vector3(0, 0, 10)), Vector3(48, 24, 10), 1e-3f, "centre of the rect");
    cam->rect = Rect(0.8f, 0.0f, 0.5f, 1.0f);  // clipped at the right edge
    const Rect clipped = cam->pixelRect();
    // The left edge is 0.8 * 64 = 51.2 and is not rounded to a whole pixel. The full width of 32
    // would end at 83.2, so only 64 - 51.2 = 12.8 remains.
    EXPECT_NEAR(clipped.x, 51.2f, 1e-4f);
    EXPECT_NEAR(clipped.width, 12.8f, 1e-4f);
    EXPECT_NEAR(clipped.height, 48.0f, 1e-4f);
}

TEST_F(CameraMath, CustomMatricesReplaceTheComputedOnesUntilReset) {
    Camera* cam = MakeDefault();
    const Matrix4x4 computedView = cam->worldToCameraMatrix();
    const Matrix4x4 computedProj = cam->projectionMatrix();
    // A mirror about the plane y = 0 in front of the view, as a planar reflection builds it.
    Matrix4x4 mirror = Matrix4x4::identity();
    mirror(1, 1) = -1.0f;
    // The mirror stands on the right, so it acts on the world point before the view does: (0, 10,
    // 10) becomes (0, -10, 10), which is the bottom edge.
    cam->SetWorldToCameraMatrix(computedView * mirror);
    ExpectNear(cam->WorldToViewportPoint(Vector3(0, 10, 10)), Vector3(0.5f, 0.0f, 10), 1e-4f, "mirrored");
    cam->SetProjectionMatrix(Matrix4x4::Perspective(60.0f, 1.0f, 1.0f, 10.0f));
    EXPECT_EQ(cam->projectionMatrix(), Matrix4x4::Perspective(60.0f, 1.0f, 1.0f, 10.0f));
    cam->fieldOfView = 30.0f;  // ignored while the custom projection holds
    EXPECT_EQ(cam->projectionMatrix(), Matrix4x4::Perspective(60.0f, 1.0f, 1.0f, 10.0f));
    // The reset goes back to a matrix computed from the current fields, so the angle must be 90
    // again for the comparison with computedProj to hold.
    cam->fieldOfView = 90.0f;
    cam->ResetWorldToCameraMatrix();
    cam->ResetProjectionMatrix();
    EXPECT_EQ(cam->worldToCameraMatrix(), computedView);
    EXPECT_EQ(cam->projectionMatrix(), computedProj);
}

TEST_F(CameraMath, MainCameraAndRenderOrder) {
    Camera* a = MakeDefault();
    Camera* b = MakeDefault();
    Camera* c = MakeDefault();
    a->depth = 5;
    b->depth = -1;
    c->depth = 5;
    // Lower depth draws first, and the two cameras at depth 5 keep the order in which they were
    // made.
    EXPECT_EQ(Camera::RenderOrder(), (std::vector<Camera*>{b, a, c}));
    // Camera b draws first, yet a is expected: the fallback goes by creation here, not by depth.
    EXPECT_EQ(Camera::main(), a) << "without a marked camera the first screen camera";
    c->isMainCamera = true;
    EXPECT_EQ(Camera::main(), c);
    // Switching the object off takes the camera out of the render order and out of the choice of
    // main camera, even though its mark is still set.
    c->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), a);
    EXPECT_EQ(Camera::RenderOrder(), (std::vector<Camera*>{b, a}));
}

}  // namespace
