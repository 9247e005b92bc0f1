#pragma once
// The OpenGL renderer. One device is active at a time, on the thread whose GL context is current (an SDL
// window's or an off-screen EGL context). It owns the compiled shader programs, the default textures and the
// "screen": a framebuffer of the screen size that cameras without a target texture draw into. The window shows
// that framebuffer; screen reading and captures read it or render the frame again into a larger one.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math/Color.h"
#include "platform/engine/Ref.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector3.h"
#include "platform/render/Image.h"
#include "platform/render/Shader.h"

namespace engine {

class Camera;
class Material;
class Mesh;
class Renderer;

// Where a render goes: a framebuffer object and its size.
struct RenderTarget {
    unsigned framebuffer = 0;
    int width = 0;
    int height = 0;
};

class GraphicsDevice {
public:
    // Needs a current OpenGL 3.3 core context. Null (with the reason) when the context is unfit.
    static std::unique_ptr<GraphicsDevice> Create(std::string& error);
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    static GraphicsDevice* active();
    // Grows with every device; GPU handles made under another generation are stale. 0 when none is active.
    static uint64_t currentGeneration();

    const std::string& rendererName() const { return rendererName_; }

    // The screen framebuffer (made or resized on demand).
    void SetScreenSize(int width, int height);
    RenderTarget screen();

    // Renders every enabled camera in depth order (cameras with a target texture into it, the others into
    // `target`, default: the screen). With no camera the target is cleared to the default background colour.
    void RenderFrame();
    void RenderFrame(const RenderTarget& target);
    // Renders one camera into its target texture, or into `fallback` (the screen when none is given).
    void RenderCamera(Camera& camera);
    void RenderCamera(Camera& camera, const RenderTarget& fallback);

    // Reads a block of a framebuffer: rows from the top, `channels` 3 (RGB) or 4 (RGBA).
    Image ReadFramebuffer(unsigned framebuffer, int x, int y, int width, int height, int channels = 3);
    // Copies the screen framebuffer into framebuffer 0 of the current context (the window), scaled to its size.
    void PresentScreen(int windowWidth, int windowHeight);

    // A framebuffer with colour and depth of the given size, kept for reuse (captures).
    RenderTarget ScratchTarget(int width, int height);

    // Programs by shader, with or without the sun's shadows; compiled at first use. 0 (and one error line) when
    // the GLSL does not build.
    unsigned Program(const Shader& shader, bool shadows = false);

private:
    GraphicsDevice() = default;
    struct Framebuffer {
        unsigned fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    bool MakeFramebuffer(Framebuffer& fb, int width, int height);
    void FreeFramebuffer(Framebuffer& fb);
    unsigned DefaultTexture(DefaultTexture which);
    // One camera's pass; its phases below run in this order.
    void DrawRenderers(Camera& camera, const RenderTarget& target, const Matrix4x4& view, const Matrix4x4& proj);
    struct Draw {
        Renderer* renderer;
        Mesh* mesh;
        Matrix4x4 model;
        Material* material;
        int subMesh;
        int queue;
        float distance;
        size_t order;
    };
    static constexpr int kLights = 8;  // gl::kMaxLights
    static constexpr int kShadowUnit = 15;  // the texture unit of the shadow map
    static constexpr int kSceneDepthUnit = 14;  // the texture unit of the scene's depth (soft particles)
    struct LightSet {
        int count = 0;
        float pos[kLights * 4] = {}, color[kLights * 4] = {}, range[kLights] = {}, spot[kLights * 4] = {};
    };
    std::vector<Ref<Renderer>> CollectVisible(Camera& camera, const Matrix4x4& viewProj);
    void InvokeWillRender(std::vector<Ref<Renderer>>& visible, Camera& camera);
    void ClearTarget(Camera& camera);
    std::vector<Draw> BuildDrawList(std::vector<Ref<Renderer>>& visible, const Vector3& camPos, const Vector3& camFwd);
    // The light whose shadows are drawn (index into the light set), -1 for none.
    LightSet GatherLights(const Vector3& camPos, int& shadowLight);
    // The sun's shadow map for one camera: fitted round the part of the view within the quality level's shadow
    // distance, drawn from the casters' depth. `on` is false when the level, the light or the context has none.
    struct ShadowPass {
        bool on = false;
        int light = -1;           // index in the light set
        Matrix4x4 worldToShadow;  // world to shadow-map texture space (0..1 in x, y and depth)
        float texelWorld = 0.0f;  // one shadow texel in metres
        float soft = 0.0f;        // 1: filtered over 3 x 3 texels, 0: one hard tap
        float distance = 0.0f;    // shadows fade out towards it
    };
    ShadowPass RenderShadowMap(Camera& camera, const Matrix4x4& view, const Matrix4x4& proj, int shadowLight);
    static bool FitShadowView(const Matrix4x4& view, const Matrix4x4& proj, float distance, const Vector3& dir,
                              int size, Matrix4x4& lightViewProj, float& texel);
    void DrawShadowCasters(const Matrix4x4& lightViewProj, int size, int cullingMask);
    // The sky behind everything a sky-clearing camera draws (after the clear, before the opaque queue).
    void DrawSky(const Matrix4x4& view, const Matrix4x4& proj, const LightSet& lights);
    // What every draw of one camera's pass shares.
    struct PassState {
        const LightSet* lights = nullptr;
        const ShadowPass* shadow = nullptr;
        Matrix4x4 view, proj;
        Vector3 camPos;
        bool sceneDepth = false;  // the opaque scene's depth is on kSceneDepthUnit
    };
    void SubmitDraws(const std::vector<Draw>& draws, const RenderTarget& target, PassState& pass);
    void SubmitDraw(const Draw& d, const PassState& pass);
    // Copies the depth of the camera's viewport in `target` into the scene depth texture and binds it to
    // kSceneDepthUnit. False (soft particles then draw hard) when the target has no depth or the copy fails.
    bool CopySceneDepth(const RenderTarget& target);
    void BindMaterial(const Material& material, unsigned program);

    std::string rendererName_;
    struct ProgramEntry {
        unsigned program = 0;
        bool failed = false;
        std::unordered_map<std::string, int> locations;  // uniform locations by name (-1: absent)
    };
    int UniformLocation(unsigned program, const std::string& name);
    std::vector<ProgramEntry> programs_;
    unsigned defaultTextures_[5] = {};
    Framebuffer screen_;
    Framebuffer scratch_;
    // Shadow map: a depth texture with comparison sampling and its framebuffer; the caster program.
    unsigned shadowFbo_ = 0, shadowDepth_ = 0, shadowProgram_ = 0;
    int shadowSize_ = 0;
    bool shadowFailed_ = false;
    bool EnsureShadowMap(int size);
    // The scene depth copy: a depth texture in the target's depth format, and its framebuffer.
    unsigned sceneDepthFbo_ = 0, sceneDepthTex_ = 0;
    int sceneDepthWidth_ = 0, sceneDepthHeight_ = 0;
    unsigned sceneDepthFormat_ = 0;
    bool sceneDepthFailed_ = false;  // a copy failed once (logged once)
    void FreeSceneDepth();
    unsigned skyVao_ = 0;
    int screenWidth_ = 640, screenHeight_ = 480;
};

}  // namespace engine
