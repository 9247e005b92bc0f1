#pragma once
// Camera component. The world is left-handed (x right, y up, z forward) and so is view space: the camera looks
// along +z of its own transform and `worldToCameraMatrix` is the inverse of its unscaled pose. Only the
// projection knows the clip convention: it maps view depth near..far to OpenGL's -1..1 (see Matrix4x4.h), so
// front faces (clockwise as seen) stay clockwise on screen.
//
// Cameras render in ascending `depth`, ties in creation order. Viewport coordinates run 0..1 from the lower
// left of the camera's rect; screen coordinates are pixels from the lower left of the screen (or the target
// texture); the z of a viewport or screen point is the distance in front of the camera along its forward axis.
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Ray.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector3.h"
#include "platform/render/Texture.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Behaviour {
public:
    Camera();
    ~Camera() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    float depth = 0.0f;
    int cullingMask = -1;  // bit per layer
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    // Skybox clearing uses this colour too.
    Color backgroundColor = kDefaultBackground;
    static constexpr Color kDefaultBackground = Color(0.19215687f, 0.3019608f, 0.4745098f, 0.0f);
    // Normalised viewport inside the target.
    Rect rect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    // Marks the scene's main camera (the object tagged "MainCamera").
    bool isMainCamera = false;

    std::shared_ptr<RenderTexture> targetTexture() const { return targetTexture_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> texture) { targetTexture_ = std::move(texture); }

    // The target's size in pixels (the screen when there is no target texture) and the viewport in pixels.
    int targetWidth() const;
    int targetHeight() const;
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // Width over height of the viewport unless set.
    float aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_ = 0.0f; }

    Matrix4x4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& m) { worldToCamera_ = m; customView_ = true; }
    void ResetWorldToCameraMatrix() { customView_ = false; }
    Matrix4x4 projectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& m) { projection_ = m; customProjection_ = true; }
    void ResetProjectionMatrix() { customProjection_ = false; }
    bool hasCustomProjection() const { return customProjection_; }
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector3& screen) const;

    // Renders now (into the target texture, else the screen); nothing without a graphics device.
    void Render();

    // The enabled camera marked main (`isMainCamera`), else the first enabled camera that draws to the screen.
    static Camera* main();
    // The camera rendering at this moment (inside Render and render callbacks), else null.
    static Camera* current();
    static const std::vector<Camera*>& All();
    // Enabled cameras in render order.
    static std::vector<Camera*> RenderOrder();

    // Device use.
    static void SetCurrent(Camera* camera);

private:
    std::shared_ptr<RenderTexture> targetTexture_;
    Matrix4x4 worldToCamera_ = Matrix4x4::identity();
    Matrix4x4 projection_ = Matrix4x4::identity();
    bool customView_ = false;
    bool customProjection_ = false;
    float aspect_ = 0.0f;
};

// Global render switches.
struct Graphics {
    // Swaps the culled side of every triangle (a mirrored view, such as a planar reflection, draws with it set).
    static bool invertCulling;
};

}  // namespace engine
