/*
 * Keeps the list of live cameras and turns a camera's settings and transform into pixel
 * rectangles, matrices, point conversions and rays. The constructor and destructor maintain the
 * list in creation order, and RenderOrder and main pick from it. The conversions meet in viewport
 * space: world points reach it through the view and projection matrices, screen points through
 * pixelRect. Render hands the camera to the active graphics device, which reports the camera being
 * drawn back through SetCurrent.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Screen.h"

namespace engine {
namespace {

// The list is built at the first call, so a camera constructed during static initialisation finds
// it ready. It holds plain pointers and owns none of them.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> all;
    return all;
}
Camera* g_current = nullptr;

}  // namespace

bool Graphics::invertCulling = false;

Camera::Camera() { Cameras().push_back(this); }

Camera::~Camera() {
    std::erase(Cameras(), this);
    // Without this, current() would return a dangling pointer after a camera dies during its own
    // render.
    if (g_current == this) g_current = nullptr;
}

const std::vector<Camera*>& Camera::All() { return Cameras(); }

std::vector<Camera*> Camera::RenderOrder() {
    std::vector<Camera*> out;
    for (Camera* c : Cameras())
        if (!c->destroyed() && c->isActiveAndEnabled()) out.push_back(c);
    // The sort must be stable, as cameras of equal depth keep their creation order only through
    // it.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* Camera::main() {
    Camera* firstScreen = nullptr;
    for (Camera* c : Cameras()) {
        if (c->destroyed() || !c->isActiveAndEnabled()) continue;
        // A marked camera wins even when it draws into a texture; only the fallback has to be
        // without one.
        if (c->isMainCamera) return c;
        if (!firstScreen && !c->targetTexture_) firstScreen = c;
    }
    return firstScreen;
}

Camera* Camera::current() { return g_current; }
void Camera::SetCurrent(Camera* camera) { g_current = camera; }

int Camera::targetWidth() const { return targetTexture_ ? targetTexture_->width() : Screen::width(); }
int Camera::targetHeight() const { return targetTexture_ ? targetTexture_->height() : Screen::height(); }

Rect Camera::pixelRect() const {
    const float w = static_cast<float>(targetWidth()), h = static_cast<float>(targetHeight());
    const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    // The edges are clamped, not the size, so a rect that hangs over the target is cut. With x
    // -0.25 and width 0.5 the edges become 0 and 0.25, which is 200 pixels on a target 800 wide.
    const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
    return Rect(x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h);
}
int Camera::pixelWidth() const { return static_cast<int>(pixelRect().width + 0.5f); }
int Camera::pixelHeight() const { return static_cast<int>(pixelRect().height + 0.5f); }

float Camera::aspect() const {
    if (aspect_ > 0.0f) return aspect_;
    const Rect r = pixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (customView_) return worldToCamera_;
    const Transform* t = transform();
    if (!t) return Matrix4x4::identity();
    // The camera's pose without scale.
    return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (customProjection_) return projection_;
    const float a = aspect();
    if (orthographic)
        return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                                nearClipPlane, farClipPlane);
    return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    // The result's z comes from view space because clip depth is not linear in distance. Clip x
    // and y run from -w to w, so x / w of 0.5 becomes 0.75.
    const Vector4 viewPoint = worldToCameraMatrix() * Vector4(world, 1.0f);
    const Vector4 clip = projectionMatrix() * viewPoint;
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, viewPoint.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    const Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    const Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0.0f, r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    // The points of the viewport position on the near and far planes, in view space; the answer lies on the
    // line through them at view depth v.z.
    const Matrix4x4 invProj = projectionMatrix().inverse();
    const float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
    const Vector3 nearPoint = invProj.MultiplyPoint(Vector3(nx, ny, -1.0f));
    const Vector3 farPoint = invProj.MultiplyPoint(Vector3(nx, ny, 1.0f));
    const float span = farPoint.z - nearPoint.z;
    // With planes at 0.3 and 1000, a v.z of 0.3 gives t = 0, the near point itself. Depths outside
    // the planes extrapolate along the same line.
    const float t = span != 0.0f ? (v.z - nearPoint.z) / span : 0.0f;
    const Vector3 viewPoint = nearPoint + (farPoint - nearPoint) * t;
    return worldToCameraMatrix().inverse().MultiplyPoint3x4(viewPoint);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(const Vector3& v) const {
    // The incoming z is ignored. Two points one unit of view depth apart give the direction, which
    // suits perspective and orthographic cameras alike.
    const Vector3 a = ViewportToWorldPoint(Vector3(v.x, v.y, nearClipPlane));
    const Vector3 b = ViewportToWorldPoint(Vector3(v.x, v.y, nearClipPlane + 1.0f));
    return Ray(a, b - a);
}

Ray Camera::ScreenPointToRay(const Vector3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

void Camera::Render() {
    if (GraphicsDevice* d = GraphicsDevice::active()) d->RenderCamera(*this);
}

}  // namespace engine
