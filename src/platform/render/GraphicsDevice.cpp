/*
 * Draws a frame's cameras with OpenGL into an offscreen screen buffer or a render texture.
 * RenderFrame goes through the cameras in order, RenderCamera works out viewport and matrices, and
 * DrawRenderers runs the phases from culling and the shadow map to the sorted draws. Shader
 * programs, default textures, the shadow map and the scene depth copy are made on first use, kept
 * in the device and freed by its destructor, so the GL context must still be current then. The
 * phases share GL bindings and state, so their order matters.
 */
#include "platform/render/GraphicsDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/io/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GL.h"
#include "platform/render/gl/GLProgram.h"
#include "platform/render/gl/ShaderSource.h"

namespace engine {

void DrawScreenOverlays(const RenderTarget& target, int screenWidth, int screenHeight);  // Overlay.cpp
void ApplyPostProcessing(const RenderTarget& target);                                   // PostProcessing.cpp

namespace {

// One device is active at a time. Each gets a generation number of its own and 0 means no device:
// the first runs as 1, its destruction sets 0, and the next runs as 2. The last number is kept
// apart from the current one so that it survives the reset.
GraphicsDevice* g_active = nullptr;
uint64_t g_generation = 0;
uint64_t g_lastGeneration = 0;



// Normal matrix: inverse transpose of the upper 3x3.
void NormalMatrix(const Matrix4x4& m, float out[9]) {
    // A normal has to go through the inverse transpose to stay perpendicular to its surface under
    // uneven scale. A model stretched by 2 along x shrinks the x of its normals by half, where the
    // model matrix would double it.
    Matrix4x4 inv = m.inverse().transpose();
    // The nine values are written column by column, the layout glUniformMatrix3fv expects when its
    // transpose argument is GL_FALSE.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv(r, c);
}

// True when the box lies wholly outside one plane of the clip volume of `viewProj`.
bool OutsideView(const Bounds& b, const Matrix4x4& viewProj) {
    // The test errs towards drawing. A box is rejected only when all eight corners fail the same
    // plane; one whose corners fail different planes is kept, even if none of it turns out to be
    // visible.
    const Vector3 e = b.extents;
    // Infinite or NaN extents would make the corner comparisons meaningless, so such a box counts
    // as visible.
    if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.z)) return false;
    if (e.sqrMagnitude() > 1e10f) return false;  // huge bounds: never culled
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the sign on each axis, so i = 5 (binary 101) is the
        // corner at +x, -y, +z.
        const Vector3 p(b.center.x + ((i & 1) ? e.x : -e.x), b.center.y + ((i & 2) ? e.y : -e.y),
                        b.center.z + ((i & 4) ? e.z : -e.z));
        // The corners are compared with w before any division. That keeps the test right for
        // corners behind the camera, where w can be negative and a division would flip them to the
        // other side.
        const Vector4 c = viewProj * Vector4(p, 1.0f);
        if (c.x < -c.w) ++outside[0];
        if (c.x > c.w) ++outside[1];
        if (c.y < -c.w) ++outside[2];
        if (c.y > c.w) ++outside[3];
        if (c.z < -c.w) ++outside[4];
        if (c.z > c.w) ++outside[5];
    }
    for (int k = 0; k < 6; ++k)
        if (outside[k] == 8) return true;
    return false;
}

// Determinant of the upper 3x3, of which SubmitDraw uses the sign. It is negative when an odd
// number of axes is mirrored: a scale of (-1, 1, 1) gives -1, while (-1, -1, 1) gives 1 and keeps
// the winding.
float Det3(const Matrix4x4& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

}  // namespace

// A GL context must be current before this call. On failure the result is null and `error` holds
// the reason; the active device and the generation are left as they were.
std::unique_ptr<GraphicsDevice> GraphicsDevice::Create(std::string& error) {
    if (g_active) {
        error = "a graphics device is already active";
        return nullptr;
    }
    // The version comes as ten times the major number plus the minor one, so OpenGL 3.2 reads as
    // 32 and is refused, and the message splits it back into 3 and 2.
    const int version = epoxy_gl_version();
    if (version < 33) {
        error = "OpenGL 3.3 is needed, the context offers " + std::to_string(version / 10) + "." +
                std::to_string(version % 10);
        return nullptr;
    }
    std::unique_ptr<GraphicsDevice> device(new GraphicsDevice());
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    device->rendererName_ = renderer ? renderer : "unknown";
    g_generation = ++g_lastGeneration;
    g_active = device.get();
    device->screenWidth_ = Screen::width();
    device->screenHeight_ = Screen::height();
    return device;
}

GraphicsDevice::~GraphicsDevice() {
    for (ProgramEntry& p : programs_)
        if (p.program) glDeleteProgram(p.program);
    // All five slots are passed without a check because GL ignores the name 0, which marks a
    // default texture that was not needed.
    glDeleteTextures(5, defaultTextures_);
    if (shadowProgram_) glDeleteProgram(shadowProgram_);
    if (shadowDepth_) glDeleteTextures(1, &shadowDepth_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    FreeSceneDepth();
    FreeFramebuffer(screen_);
    FreeFramebuffer(scratch_);
    if (g_active == this) {
        g_active = nullptr;
        g_generation = 0;
    }
}

GraphicsDevice* GraphicsDevice::active() { return g_active; }
uint64_t GraphicsDevice::currentGeneration() { return g_generation; }

// --- framebuffers -------------------------------------------------------------------------------------------
bool GraphicsDevice::MakeFramebuffer(Framebuffer& fb, int width, int height) {
    // A minimised window can ask for a size of 0, and an attachment without area makes a
    // framebuffer incomplete, so each side is at least 1.
    width = std::max(1, width);
    height = std::max(1, height);
    // An unchanged size returns at once, which makes it cheap to call this every frame. Any other
    // size throws the old buffer away with its contents, and GL names taken from it earlier are no
    // longer valid.
    if (fb.fbo && fb.width == width && fb.height == height) return true;
    FreeFramebuffer(fb);
    glGenTextures(1, &fb.color);
    glBindTexture(GL_TEXTURE_2D, fb.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenRenderbuffers(1, &fb.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, fb.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &fb.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fb.depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // After a rebuild framebuffer 0 is bound, while the early return leaves the binding alone.
    // Callers therefore have to bind the target they want themselves.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Errorf("framebuffer {}x{} incomplete (0x{:x})", width, height, status);
        // Freeing sets every field back to its default, so the next request finds no buffer and
        // tries to build it again.
        FreeFramebuffer(fb);
        return false;
    }
    fb.width = width;
    fb.height = height;
    return true;
}

void GraphicsDevice::FreeFramebuffer(Framebuffer& fb) {
    if (fb.fbo) glDeleteFramebuffers(1, &fb.fbo);
    if (fb.depth) glDeleteRenderbuffers(1, &fb.depth);
    if (fb.color) glDeleteTextures(1, &fb.color);
    // The reset lets a second free do nothing and makes MakeFramebuffer see an empty slot. Without
    // it the deleted names would be taken for live ones.
    fb = Framebuffer{};
}

void GraphicsDevice::SetScreenSize(int width, int height) {
    // Only the numbers change here. The buffer itself is rebuilt by the next call of screen().
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

RenderTarget GraphicsDevice::screen() {
    MakeFramebuffer(screen_, screenWidth_, screenHeight_);
    return {screen_.fbo, screen_.width, screen_.height};
}

RenderTarget GraphicsDevice::ScratchTarget(int width, int height) {
    // There is one scratch buffer for all callers. A request for another size deletes the previous
    // one, so a returned target holds only until then.
    MakeFramebuffer(scratch_, width, height);
    return {scratch_.fbo, scratch_.width, scratch_.height};
}

Image GraphicsDevice::ReadFramebuffer(unsigned framebuffer, int x, int y, int width, int height, int channels) {
    Image image;
    if (width <= 0 || height <= 0) return image;
    // Any channel count other than 4 is taken as 3.
    channels = channels == 4 ? 4 : 3;
    // The pixels are read as RGBA whatever the caller wants, and the alpha byte is dropped in the
    // copy below when three channels are asked for.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    // The read binding is put back afterwards, so a read in the middle of other rendering does not
    // disturb it.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.resize(static_cast<size_t>(width) * height * channels);
    // GL rows run from the bottom; images from the top.
    for (int row = 0; row < height; ++row) {
        // For a height of 3, image row 0 takes GL row 2 and image row 2 takes GL row 0.
        const uint8_t* src = rgba.data() + static_cast<size_t>(height - 1 - row) * width * 4;
        uint8_t* dst = image.pixels.data() + static_cast<size_t>(row) * width * channels;
        for (int col = 0; col < width; ++col)
            for (int k = 0; k < channels; ++k) dst[col * channels + k] = src[col * 4 + k];
    }
    return image;
}

void GraphicsDevice::PresentScreen(int windowWidth, int windowHeight) {
    RenderTarget s = screen();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A blit is clipped by the scissor box, so one left enabled would cut the picture shown in the
    // window.
    glDisable(GL_SCISSOR_TEST);
    // Equal sizes copy pixel for pixel; otherwise the picture is stretched to the window with
    // linear filtering.
    glBlitFramebuffer(0, 0, s.width, s.height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                      s.width == windowWidth && s.height == windowHeight ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// --- resources ------------------------------------------------------------------------------------------------
unsigned GraphicsDevice::Program(const Shader& shader, bool shadows) {
    // Two variants a shader: with the sun's shadow lookup and without (no cost where nothing is shadowed).
    const size_t id = static_cast<size_t>(shader.id()) * 2 + (shadows ? 1 : 0);
    // A shader with id 3 uses slot 6 without shadows and slot 7 with them. The table has to grow
    // before the reference below is taken, because a resize may move its entries.
    if (programs_.size() <= id) programs_.resize(id + 1);
    ProgramEntry& e = programs_[id];
    // A failed build is remembered, so the shader is compiled and the error logged once, not at
    // every draw. Callers get 0 and must skip the draw.
    if (e.program || e.failed) return e.program;
    std::string log;
    const std::string features = shadows ? shader.features() + " SHADOWS" : shader.features();
    e.program = gl::BuildProgram(gl::VertexSource(features), gl::FragmentSource(features), log);
    if (!e.program) {
        e.failed = true;
        Log::Errorf("shader \"{}\" does not build: {}", shader.name(), log);
    }
    return e.program;
}

int GraphicsDevice::UniformLocation(unsigned program, const std::string& name) {
    // Locations are cached per program, including -1 for names the program does not have, so GL is
    // asked about each name once. A program outside the table is asked directly at the end,
    // without a cache.
    for (ProgramEntry& e : programs_) {
        if (e.program != program) continue;
        auto it = e.locations.find(name);
        if (it != e.locations.end()) return it->second;
        const int loc = glGetUniformLocation(program, name.c_str());
        e.locations.emplace(name, loc);
        return loc;
    }
    return glGetUniformLocation(program, name.c_str());
}

unsigned GraphicsDevice::DefaultTexture(engine::DefaultTexture which) {
    // The enum's value indexes both the texture slots and the colour table, so its values must
    // stay within 0 to 4 and in the table's order.
    const int i = static_cast<int>(which);
    if (defaultTextures_[i]) return defaultTextures_[i];
    static const uint8_t colors[5][4] = {
        {255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 0}, {128, 128, 128, 255}, {128, 128, 255, 255}};
    glGenTextures(1, &defaultTextures_[i]);
    // This binds on whichever texture unit is active. BindMaterial selects its unit first and
    // binds the final texture right after, so no other unit's texture is replaced.
    glBindTexture(GL_TEXTURE_2D, defaultTextures_[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, colors[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return defaultTextures_[i];
}

// --- frames ---------------------------------------------------------------------------------------------------
void GraphicsDevice::RenderFrame() { RenderFrame(screen()); }

void GraphicsDevice::RenderFrame(const RenderTarget& target) {
    // RenderOrder returns a copy, so cameras created or enabled by callbacks during the frame wait
    // for the next one and cannot upset the loop.
    std::vector<Camera*> cameras = Camera::RenderOrder();
    bool screenDrawn = false;
    for (Camera* c : cameras)
        if (!c->targetTexture()) screenDrawn = true;
    if (!screenDrawn) {
        // Nothing draws to the screen: show the default background colour rather than stale pixels.
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        // glClear respects the scissor box, so one left enabled would leave part of the old
        // picture standing.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, target.width, target.height);
        const Color& c = Camera::kDefaultBackground;
        // The default background has an alpha of 0; the screen is cleared opaque instead.
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* c : cameras) {
        // Callbacks of a camera drawn earlier in this frame may have disabled or destroyed this
        // one, so it is checked again when its turn comes.
        Ref<Camera> alive(c);
        if (alive.get() && c->isActiveAndEnabled()) RenderCamera(*c, target);
    }
    // Post-processing comes before the overlays, so it works on the cameras' picture and leaves
    // the overlays unaltered.
    ApplyPostProcessing(target);
    DrawScreenOverlays(target, screenWidth_, screenHeight_);
}

void GraphicsDevice::RenderCamera(Camera& camera) { RenderCamera(camera, screen()); }

void GraphicsDevice::RenderCamera(Camera& camera, const RenderTarget& fallback) {
    RenderTarget target = fallback;
    // A camera's own texture takes precedence over the target passed in. If that texture has no
    // framebuffer, the camera is not drawn at all and does not spill onto the screen.
    if (auto rt = camera.targetTexture()) {
        const unsigned fbo = rt->GpuFramebuffer();
        if (!fbo) return;
        target = {fbo, rt->width(), rt->height()};
    }
    // Renders can nest, since a will-render callback may draw another camera. Keeping the previous
    // one lets the outer camera be current again afterwards.
    Camera* previous = Camera::current();
    Camera::SetCurrent(&camera);
    // The viewport follows the target actually drawn into (a capture draws the screen's cameras larger).
    const Rect r = camera.rect;
    const float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
    const float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f), y1 = std::clamp(r.y + r.height, 0.0f, 1.0f);
    // The edges are rounded and the size is their difference, so neighbouring viewports meet
    // without a gap or overlap. On a target 801 wide, two halves share the edge 400.5, rounded to
    // 401: the left is 401 pixels wide and the right 400.
    const int px = static_cast<int>(std::lround(x0 * target.width)), py = static_cast<int>(std::lround(y0 * target.height));
    const int pw = static_cast<int>(std::lround(x1 * target.width)) - px;
    const int ph = static_cast<int>(std::lround(y1 * target.height)) - py;
    // A rect that is empty after clamping and rounding draws nothing, which also keeps the aspect
    // below from dividing by zero.
    if (pw > 0 && ph > 0) {
        const Matrix4x4 view = camera.worldToCameraMatrix();
        Matrix4x4 proj;
        if (camera.hasCustomProjection()) {
            proj = camera.projectionMatrix();
        } else {
            // The shape of the pixels really drawn sets the aspect, so a capture at another size
            // is not stretched. A custom projection is used as given.
            const float aspect = static_cast<float>(pw) / static_cast<float>(ph);
            proj = camera.orthographic
                       ? Matrix4x4::Ortho(-camera.orthographicSize * aspect, camera.orthographicSize * aspect,
                                          -camera.orthographicSize, camera.orthographicSize, camera.nearClipPlane,
                                          camera.farClipPlane)
                       : Matrix4x4::Perspective(camera.fieldOfView, aspect, camera.nearClipPlane, camera.farClipPlane);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(px, py, pw, ph);
        // glClear ignores the viewport but obeys the scissor, so this confines the camera's clear
        // to its own part of the target.
        glEnable(GL_SCISSOR_TEST);
        glScissor(px, py, pw, ph);
        DrawRenderers(camera, RenderTarget{target.framebuffer, target.width, target.height}, view, proj);
        // DrawRenderers leaves the target bound; restore the viewport for any caller.
        glDisable(GL_SCISSOR_TEST);
    }
    Camera::SetCurrent(previous);
}

// One camera's pass, as phases: find what it sees and let those renderers prepare (nested renders may happen
// there), clear, sort the draw list, gather the lights, then submit every draw.
void GraphicsDevice::DrawRenderers(Camera& camera, const RenderTarget& target, const Matrix4x4& view,
                                   const Matrix4x4& proj) {
    // The viewport is read back here because nested renders and the shadow pass replace it; it is
    // set again, as viewport and scissor box, before the clear.
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // The callbacks that follow can destroy or disable renderers. The list therefore holds Refs,
    // and BuildDrawList checks every entry again.
    std::vector<Ref<Renderer>> visible = CollectVisible(camera, proj * view);
    InvokeWillRender(visible, camera);
    const Matrix4x4 camToWorld = view.inverse();
    const Vector3 camPos = camToWorld.GetPosition();
    int shadowLight = -1;
    const LightSet lights = GatherLights(camPos, shadowLight);
    const ShadowPass shadow = RenderShadowMap(camera, view, proj, shadowLight);
    // A nested render or the shadow pass changed the bindings: bind this camera's target again.
    Camera::SetCurrent(&camera);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(vp[0], vp[1], vp[2], vp[3]);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp[0], vp[1], vp[2], vp[3]);
    ClearTarget(camera);
    // The sky comes after the clear and before the draws. It writes no depth, so whatever is drawn
    // later covers it.
    if (camera.clearFlags == CameraClearFlags::Skybox && RenderSettings::skybox && QualitySettings::sky())
        DrawSky(view, proj, lights);
    const std::vector<Draw> draws = BuildDrawList(visible, camPos, camToWorld.MultiplyVector(Vector3::forward()).normalized());
    PassState pass;
    // The pass state only points at the lights and the shadow data, which are locals here and must
    // outlive SubmitDraws.
    pass.lights = &lights;
    pass.shadow = &shadow;
    pass.view = view;
    pass.proj = proj;
    pass.camPos = camPos;
    SubmitDraws(draws, target, pass);
}

// Phase 1: enabled renderers on the camera's layers whose bounds meet its view.
std::vector<Ref<Renderer>> GraphicsDevice::CollectVisible(Camera& camera, const Matrix4x4& viewProj) {
    std::vector<Ref<Renderer>> visible;
    for (Renderer* r : Renderer::All()) {
        if (!r->isActiveAndEnabled()) continue;
        const int layer = r->gameObject() ? r->gameObject()->layer() : 0;
        // The & 31 keeps the shift within the 32 bits of the mask. Layer 5 tests bit 5, and a mask
        // of -1 has every bit set and so sees all layers. A renderer without a game object counts
        // as layer 0.
        if (!(static_cast<unsigned>(camera.cullingMask) & (1u << (layer & 31)))) continue;
        // Such renderers appear only in the shadow map, where DrawShadowCasters picks them up from
        // the full list.
        if (r->shadowCastingMode == ShadowCastingMode::ShadowsOnly) continue;
        if (OutsideView(r->bounds(), viewProj)) continue;
        visible.emplace_back(r);
    }
    return visible;
}

// Phase 2: will-render callbacks, before anything is drawn (they may render other cameras).
void GraphicsDevice::InvokeWillRender(std::vector<Ref<Renderer>>& visible, Camera& camera) {
    for (Ref<Renderer>& ref : visible) {
        // The Ref gives null when an earlier callback has destroyed this renderer.
        if (Renderer* r = ref.get()) {
            if (!r->onWillRender.empty()) r->onWillRender.Invoke(camera);
        }
    }
}

// Phase 3: clear by the camera's flags.
void GraphicsDevice::ClearTarget(Camera& camera) {
    // glClear obeys the write masks. If the last draw had depth writes off, the depth clear would
    // do nothing and old depth would hide the new picture.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    switch (camera.clearFlags) {
        // A skybox camera clears to its background colour as well, so that colour shows whenever
        // the sky is not drawn.
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor: {
            const Color& c = camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
}

// Phase 4: one draw per material; opaque queues in creation order, transparent ones back to front.
std::vector<GraphicsDevice::Draw> GraphicsDevice::BuildDrawList(std::vector<Ref<Renderer>>& visible,
                                                                const Vector3& camPos, const Vector3& camFwd) {
    const int frame = Time::frameCount();
    std::vector<Draw> draws;
    size_t order = 0;
    for (Ref<Renderer>& ref : visible) {
        Renderer* r = ref.get();
        if (!r || !r->isActiveAndEnabled()) continue;
        Matrix4x4 model = Matrix4x4::identity();
        // PrepareDraw supplies the mesh and may replace the model matrix, which starts as
        // identity. A renderer without a mesh or vertices is left out and not marked visible for
        // this frame.
        Mesh* mesh = r->PrepareDraw(model);
        if (!mesh || mesh->vertexCount() == 0) continue;
        r->MarkVisible(frame);
        const auto& mats = r->sharedMaterials();
        const int subMeshes = mesh->subMeshCount();
        const Vector3 centre = r->bounds().center;
        // This is the depth along the camera's forward axis, not the straight-line distance, so
        // objects side by side on a plane facing the camera count as equally far.
        const float distance = Vector3::Dot(centre - camPos, camFwd);
        // Three materials on a mesh of two sub-meshes draw sub-meshes 0, 1 and 1. Empty material
        // slots are skipped without shifting the ones after them.
        for (size_t m = 0; m < mats.size(); ++m) {
            Material* mat = mats[m].get();
            if (!mat || !mat->shader()) continue;
            // Extra materials draw the last sub-mesh again.
            const int sub = std::min(static_cast<int>(m), subMeshes - 1);
            draws.push_back(Draw{r, mesh, model, mat, sub, mat->renderQueue(), distance, order++});
        }
    }
    // The queue decides first. From 2500 up the farther draw goes first, as blending needs what
    // lies behind to be there already; below that the list order holds. The materials of one mesh
    // share a distance, and the stable sort keeps them in their slot order.
    std::stable_sort(draws.begin(), draws.end(), [](const Draw& a, const Draw& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.queue >= 2500) return a.distance > b.distance;
        return a.order < b.order;
    });
    return draws;
}

// Phase 5: up to kMaxLights lights, directional ones first, then point and spot lights by distance.
GraphicsDevice::LightSet GraphicsDevice::GatherLights(const Vector3& camPos, int& shadowLight) {
    shadowLight = -1;
    static_assert(kLights == gl::kMaxLights, "the light set holds what the shaders take");
    std::vector<Light*> lights;
    for (Light* l : Light::All())
        if (l->isActiveAndEnabled() && l->intensity > 0.0f) lights.push_back(l);
    // Directional lights count as nearer than all others because they reach everything. DrawSky
    // relies on this order when it looks for the sun in slot 0.
    std::stable_sort(lights.begin(), lights.end(), [&](Light* a, Light* b) {
        if ((a->type == LightType::Directional) != (b->type == LightType::Directional))
            return a->type == LightType::Directional;
        return (a->transform()->position() - camPos).sqrMagnitude() < (b->transform()->position() - camPos).sqrMagnitude();
    });
    // The list is cut only after sorting, so the lights lost are the farthest ones.
    if (lights.size() > static_cast<size_t>(gl::kMaxLights)) lights.resize(gl::kMaxLights);
    LightSet set;
    set.count = static_cast<int>(lights.size());
    for (size_t i = 0; i < lights.size(); ++i) {
        Light* l = lights[i];
        // The fourth position value tells the shader the kind of light: 0 for directional, 1 for
        // point and 2 for spot. For a directional light the first three hold its direction, not a
        // place.
        float* pos = &set.pos[i * 4];
        if (l->type == LightType::Directional) {
            Vector3 d = l->transform()->forward().normalized();
            pos[0] = d.x; pos[1] = d.y; pos[2] = d.z; pos[3] = 0.0f;
        } else {
            Vector3 p = l->transform()->position();
            pos[0] = p.x; pos[1] = p.y; pos[2] = p.z;
            pos[3] = l->type == LightType::Spot ? 2.0f : 1.0f;
            if (l->type == LightType::Spot) {
                Vector3 d = l->transform()->forward().normalized();
                float* spot = &set.spot[i * 4];
                spot[0] = d.x; spot[1] = d.y; spot[2] = d.z;
                // The shader gets the cosine of half the cone angle, so it can compare it with a
                // dot product. A spotAngle of 60 gives cos 30, about 0.866. The clamp keeps the
                // half angle under 90 degrees and so the cosine above 0.
                spot[3] = std::cos(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * 0.017453292f);
            }
        }
        float* col = &set.color[i * 4];
        // Intensity is multiplied into the colour, so the shader takes no separate value for it.
        col[0] = l->color.r * l->intensity;
        col[1] = l->color.g * l->intensity;
        col[2] = l->color.b * l->intensity;
        col[3] = 1.0f;
        set.range[i] = l->range;
        // This takes the first directional light with shadows. The index refers to the sorted and
        // shortened set, as the shader counts its lights that way.
        if (shadowLight < 0 && l->type == LightType::Directional && l->shadows != LightShadows::None)
            shadowLight = static_cast<int>(i);
    }
    return set;
}

bool GraphicsDevice::EnsureShadowMap(int size) {
    // A failure is kept for the device's lifetime. Without the flag every camera would try the
    // build again and log the same error each frame.
    if (shadowFailed_) return false;
    if (!shadowProgram_) {
        std::string log;
        shadowProgram_ = gl::BuildProgram(gl::DepthVertexSource(), gl::DepthFragmentSource(), log, {"a_position"});
        if (!shadowProgram_) {
            shadowFailed_ = true;
            Log::Errorf("the shadow program does not build, no shadows: {}", log);
            return false;
        }
    }
    // The map is kept while the resolution stays the same. A new resolution replaces only the
    // depth texture, which is attached to the existing framebuffer.
    if (shadowFbo_ && shadowSize_ == size) return true;
    if (shadowDepth_) glDeleteTextures(1, &shadowDepth_);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    glGenTextures(1, &shadowDepth_);
    glBindTexture(GL_TEXTURE_2D, shadowDepth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, sampling returns the result of the depth test and not the depth itself.
    // LEQUAL passes where the tested point is no farther from the light than the stored surface,
    // which means it is lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);  // bilinear comparison (2 x 2 texels)
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth_, 0);
    // The framebuffer has depth only. Draw and read buffers have to be off, because naming a
    // colour attachment that does not exist makes it incomplete in OpenGL 3.3.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Errorf("shadow map {}x{} incomplete (0x{:x}), no shadows", size, size, status);
        shadowFailed_ = true;
        return false;
    }
    shadowSize_ = size;
    return true;
}

// The square light view round the part of the camera's view nearer than `distance`: a sphere round that slice,
// its size rounded to whole metres and its centre moved in whole texels.
bool GraphicsDevice::FitShadowView(const Matrix4x4& view, const Matrix4x4& proj, float distance, const Vector3& dir,
                                   int size, Matrix4x4& lightViewProj, float& texel) {
    // The view between the near plane and the shadow distance, as world points.
    const Matrix4x4 invViewProj = (proj * view).inverse();
    // Perspective depth is not linear, so the shadow distance is sent through the projection to
    // find its clip depth. The clamp keeps the slice between the near and far planes.
    const Vector4 farClip = proj * Vector4(0, 0, distance, 1);
    const float farNdc = std::clamp(farClip.z / farClip.w, -1.0f, 1.0f);
    Vector3 corners[8];
    Vector3 centre = Vector3::zero();
    for (int i = 0; i < 8; ++i) {
        // The low two bits of i choose the side in x and y, and bit 4 chooses the far end.
        // Multiplying by the inverse matrix leaves a w other than 1, hence the division on the
        // next line.
        const Vector4 c = invViewProj * Vector4((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? farNdc : -1.0f, 1.0f);
        corners[i] = Vector3(c.x / c.w, c.y / c.w, c.z / c.w);
        centre = centre + corners[i];
    }
    centre = centre * 0.125f;
    float radius = 0.0f;
    for (const Vector3& c : corners) radius = std::max(radius, (c - centre).magnitude());
    // Rounding up hides the small float differences that come as the camera turns: a radius of
    // 63.2 or 63.3 gives 64 either way, so the texel size stays the same.
    radius = std::ceil(radius);
    // A projection without a usable inverse shows up here as an infinite or NaN radius, and the
    // camera then goes without shadows.
    if (!std::isfinite(radius) || radius <= 0.0f) return false;

    // LookAt needs an up vector that is not parallel to the direction. Within about 8 degrees of
    // the vertical, where |dir.y| exceeds 0.99, the forward axis takes its place.
    const Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    // The light view stands at the world origin and does not follow the camera. Camera movement
    // therefore shows only in the centre computed below, where it can be snapped to the texel
    // grid.
    const Matrix4x4 lightView = Matrix4x4::LookAt(Vector3::zero(), dir, up);
    // A radius of 64 and a map of 2048 give texels of 128 / 2048 = 0.0625. A centre at x = 10.1
    // then snaps down to 161 texels, or 10.0625, so the map's grid stays fixed relative to the
    // world.
    texel = 2.0f * radius / static_cast<float>(size);
    Vector3 c = lightView.MultiplyPoint(centre);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    constexpr float kPullBack = 150.0f;  // casters up to this far towards the sun still cast into the view
    const Matrix4x4 lightProj = Matrix4x4::Ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                                 c.z - radius - kPullBack, c.z + radius);
    lightViewProj = lightProj * lightView;
    return true;
}

// Every shadow caster's opaque sub-meshes into the shadow map, depth only.
void GraphicsDevice::DrawShadowCasters(const Matrix4x4& lightViewProj, int size, int cullingMask) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // open meshes (a wall's one side, a roof panel) cast too
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The offset pushes the stored depth a little away from the light, more on slanted surfaces.
    // Without it lit surfaces would shadow themselves in stripes.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadowProgram_);
    glUniformMatrix4fv(glGetUniformLocation(shadowProgram_, "u_lightViewProj"), 1, GL_FALSE, lightViewProj.m);
    const GLint modelLoc = glGetUniformLocation(shadowProgram_, "u_model");
    // The full list is used and not the camera's visible one, because an object outside the
    // picture can throw its shadow into it. Culling is done against the light's box, and the mask
    // is that of the light.
    for (Renderer* r : Renderer::All()) {
        if (!r->isActiveAndEnabled() || r->shadowCastingMode == ShadowCastingMode::Off) continue;
        const int layer = r->gameObject() ? r->gameObject()->layer() : 0;
        if (!(static_cast<unsigned>(cullingMask) & (1u << (layer & 31)))) continue;
        if (OutsideView(r->bounds(), lightViewProj)) continue;
        Matrix4x4 model = Matrix4x4::identity();
        Mesh* mesh = r->PrepareDraw(model);
        if (!mesh || mesh->vertexCount() == 0) continue;
        const unsigned vao = mesh->Bind();
        if (!vao) continue;
        glUniformMatrix4fv(modelLoc, 1, GL_FALSE, model.m);
        const auto& mats = r->sharedMaterials();
        const int subMeshes = mesh->subMeshCount();
        // Materials beyond the last sub-mesh are left out here, unlike in BuildDrawList: drawing
        // the same triangles again would add no depth.
        for (size_t m = 0; m < mats.size() && static_cast<int>(m) < subMeshes; ++m) {
            const Material* mat = mats[m].get();
            // Glass, particles and other see-through surfaces cast no shadow.
            if (!mat || !mat->shader() || mat->renderQueue() >= 2500) continue;
            const Mesh::Range range = mesh->SubMeshRange(static_cast<int>(m));
            if (range.count > 0)
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.count), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(range.first * sizeof(uint32_t)));
        }
    }
    // The offset is switched off again, as it would shift the depth of the normal draws too. The
    // shadow framebuffer stays bound, and DrawRenderers binds the camera's target afterwards.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    glUseProgram(0);
}

// The sun's shadows for one camera: a square map looking along the light, covering a sphere round the part of
// the camera's view nearer than the shadow distance. The sphere's size does not turn with the camera and its
// centre moves in whole texels, so shadow edges hold still while the camera turns and drives.
GraphicsDevice::ShadowPass GraphicsDevice::RenderShadowMap(Camera& camera, const Matrix4x4& view,
                                                           const Matrix4x4& proj, int shadowLight) {
    // Every early return hands back this default pass, and the shadow texture and shadow programs
    // are used only once `on` has been set at the end.
    ShadowPass pass;
    const ShadowQuality quality = QualitySettings::shadows();
    if (quality == ShadowQuality::Disable || shadowLight < 0 || camera.orthographic) return pass;
    Light* sun = nullptr;
    for (Light* l : Light::All())
        if (l->isActiveAndEnabled() && l->intensity > 0.0f && l->type == LightType::Directional &&
            l->shadows != LightShadows::None) {
            sun = l;
            break;
        }
    if (!sun) return pass;
    // Shadows reach no farther than the camera sees, so a near far plane gives a smaller sphere
    // and finer texels.
    const float distance = std::min(QualitySettings::shadowDistance(), camera.farClipPlane);
    // Written as a negation so that a NaN distance ends here too.
    if (!(distance > camera.nearClipPlane)) return pass;
    const int size = QualitySettings::shadowResolution();
    if (!EnsureShadowMap(size)) return pass;

    Matrix4x4 lightViewProj;
    float texel = 0.0f;
    if (!FitShadowView(view, proj, distance, sun->transform()->forward().normalized(), size, lightViewProj, texel))
        return pass;
    DrawShadowCasters(lightViewProj, size, sun->cullingMask);

    const bool soft = quality == ShadowQuality::All && sun->shadows == LightShadows::Soft;

    Matrix4x4 toTexture = Matrix4x4::identity();  // clip -1..1 to texture 0..1
    // All three axes are remapped, z included, because the depth texture stores 0 to 1. A clip
    // value of -1 becomes 0, 0 becomes 0.5 and 1 stays 1.
    for (int k = 0; k < 3; ++k) {
        toTexture(k, k) = 0.5f;
        toTexture(k, 3) = 0.5f;
    }
    pass.on = true;
    pass.light = shadowLight;
    pass.worldToShadow = toTexture * lightViewProj;
    pass.texelWorld = texel;
    // Soft edges need both the quality level and the light to ask for them.
    pass.soft = soft ? 1.0f : 0.0f;
    pass.distance = distance;
    return pass;
}

void GraphicsDevice::DrawSky(const Matrix4x4& view, const Matrix4x4& proj, const LightSet& lights) {
    Material& sky = *RenderSettings::skybox;
    // Without a shader or a working program the background colour from the clear stays visible.
    if (!sky.shader()) return;
    const unsigned program = Program(*sky.shader());
    if (!program) return;
    // The sky triangle has no vertex buffers, but a core profile context refuses to draw unless
    // some vertex array is bound.
    if (!skyVao_) glGenVertexArrays(1, &skyVao_);
    // The ray of a view direction, without the camera's position (the sky is infinitely far).
    Matrix4x4 rotation = view;
    rotation(0, 3) = rotation(1, 3) = rotation(2, 3) = 0.0f;
    const Matrix4x4 inv = (proj * rotation).inverse();
    glUseProgram(program);
    glUniformMatrix4fv(UniformLocation(program, "u_invViewProj"), 1, GL_FALSE, inv.m);
    // Directional lights are sorted first, so slot 0 holds the sun if there is one, recognised by
    // a fourth value of 0. With no such light the last component tells the shader to leave the sun
    // out.
    const bool sun = lights.count > 0 && lights.pos[3] == 0.0f;
    glUniform4f(UniformLocation(program, "u_sunDir"), lights.pos[0], lights.pos[1], lights.pos[2], sun ? 1.0f : 0.0f);
    glUniform4f(UniformLocation(program, "u_sunColor"), lights.color[0], lights.color[1], lights.color[2], 1.0f);
    const Color& fog = RenderSettings::fogColor;
    // Fog that is switched off is sent as density 0, and a negative density is raised to 0.
    glUniform4f(UniformLocation(program, "u_fog"), fog.r, fog.g, fog.b,
                RenderSettings::fog ? std::max(RenderSettings::fogDensity, 0.0f) : 0.0f);
    BindMaterial(sky, program);
    glDisable(GL_DEPTH_TEST);
    // With depth test and depth writes off, the sky fills the whole viewport and leaves the
    // cleared depth as it is. Writes are switched on again at the end, since clears depend on
    // them.
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// Phase 6: every draw with its program, uniforms, textures, blending and culling.
void GraphicsDevice::SubmitDraws(const std::vector<Draw>& draws, const RenderTarget& target, PassState& pass) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The shadow map sits on the last texture unit, after every material's textures.
    if (pass.shadow->on) {
        // Unit 0 is made active again because later binds expect it; otherwise they would replace
        // the shadow map.
        glActiveTexture(GL_TEXTURE0 + kShadowUnit);
        glBindTexture(GL_TEXTURE_2D, shadowDepth_);
        glActiveTexture(GL_TEXTURE0);
    }
    // Soft particles read the opaque scene's depth: it is copied once, before the first of them (the opaque
    // queue is drawn by then and nothing later writes depth that they should fade against).
    bool depthCopied = false;
    const bool soft = QualitySettings::softParticles();
    for (const Draw& d : draws) {
        // The draws are sorted by queue, so the first one at 2500 or above comes after all opaque
        // ones. The flag is set before the copy, so a failed copy is not tried again for each
        // particle, and sceneDepth then stays false for the rest of the pass.
        if (soft && !depthCopied && d.queue >= 2500 &&
            std::strstr(d.material->shader()->features().c_str(), "SOFT") != nullptr) {
            depthCopied = true;
            pass.sceneDepth = CopySceneDepth(target);
        }
        SubmitDraw(d, pass);
    }
    // The state is put back so that later passes and clears do not inherit blending or disabled
    // depth writes from the last draw.
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void GraphicsDevice::FreeSceneDepth() {
    if (sceneDepthFbo_) glDeleteFramebuffers(1, &sceneDepthFbo_);
    if (sceneDepthTex_) glDeleteTextures(1, &sceneDepthTex_);
    // Zeroing the names and sizes makes the next CopySceneDepth build both objects again.
    sceneDepthFbo_ = sceneDepthTex_ = 0;
    sceneDepthWidth_ = sceneDepthHeight_ = 0;
    sceneDepthFormat_ = 0;
}

bool GraphicsDevice::CopySceneDepth(const RenderTarget& target) {
    // Framebuffer 0 is refused. A false result lets the particles be drawn without the fade.
    if (target.framebuffer == 0 || target.width <= 0 || target.height <= 0) return false;
    // The copy needs the target's own depth format: a blit of depth converts nothing.
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    GLint type = GL_NONE, depthBits = 0, stencilType = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &type);
    if (type == GL_NONE) return false;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &depthBits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencilType);
    // A target with stencil gets the packed format. Otherwise the depth bits decide: 16 or fewer,
    // up to 24, and a float format above that.
    const GLenum format = stencilType != GL_NONE ? GL_DEPTH24_STENCIL8
                          : depthBits <= 16      ? GL_DEPTH_COMPONENT16
                          : depthBits <= 24      ? GL_DEPTH_COMPONENT24
                                                 : GL_DEPTH_COMPONENT32F;
    if (!sceneDepthTex_ || sceneDepthWidth_ != target.width || sceneDepthHeight_ != target.height ||
        sceneDepthFormat_ != format) {
        // A new framebuffer too: one that kept the old texture's attachments would not be complete.
        FreeSceneDepth();
        glGenFramebuffers(1, &sceneDepthFbo_);
        glGenTextures(1, &sceneDepthTex_);
        glBindTexture(GL_TEXTURE_2D, sceneDepthTex_);
        const bool stencil = format == GL_DEPTH24_STENCIL8;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), target.width, target.height, 0,
                     stencil ? GL_DEPTH_STENCIL : GL_DEPTH_COMPONENT,
                     stencil                            ? GL_UNSIGNED_INT_24_8
                     : format == GL_DEPTH_COMPONENT32F ? GL_FLOAT
                                                        : GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Comparison is off, so the shader reads the stored depth itself, unlike with the shadow
        // map.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneDepthFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                               GL_TEXTURE_2D, sceneDepthTex_, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            // The flag only silences repeated messages; a later frame still tries the copy again.
            if (!sceneDepthFailed_)
                Log::Errorf("scene depth copy {}x{} incomplete (0x{:x}), particles are drawn without the soft fade",
                            target.width, target.height, status);
            sceneDepthFailed_ = true;
            FreeSceneDepth();
            return false;
        }
        sceneDepthWidth_ = target.width;
        sceneDepthHeight_ = target.height;
        sceneDepthFormat_ = format;
    }
    // Only the camera's viewport (the scissor box) is copied; the rest of the texture is not read.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneDepthFbo_);
    // Depth can only be blitted with GL_NEAREST. Both rectangles are the same size, so no scaling
    // takes place.
    glBlitFramebuffer(0, 0, target.width, target.height, 0, 0, target.width, target.height, GL_DEPTH_BUFFER_BIT,
                      GL_NEAREST);
    // Older errors were drained before the blit, so anything found here comes from the binds or
    // the blit itself.
    const GLenum error = glGetError();
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (error != GL_NO_ERROR) {
        if (!sceneDepthFailed_)
            Log::Errorf("copying the scene depth failed (0x{:x}), particles are drawn without the soft fade", error);
        sceneDepthFailed_ = true;
        return false;
    }
    // The copy stays bound on its own unit for the draws that follow, and unit 0 becomes active
    // again for the materials.
    glActiveTexture(GL_TEXTURE0 + kSceneDepthUnit);
    glBindTexture(GL_TEXTURE_2D, sceneDepthTex_);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void GraphicsDevice::SubmitDraw(const Draw& d, const PassState& pass) {
    const LightSet& lights = *pass.lights;
    const ShadowPass& shadow = *pass.shadow;
    const Matrix4x4& view = pass.view;
    const Matrix4x4& proj = pass.proj;
    const Vector3& camPos = pass.camPos;
    Shader* shader = d.material->shader();
    // A renderer that does not receive shadows uses the variant without the lookup, even while a
    // shadow map exists.
    const bool receive = shadow.on && d.renderer->receiveShadows;
    const unsigned program = Program(*shader, receive);
    if (!program) return;
    const unsigned vao = d.mesh->Bind();
    if (!vao) return;
    glUseProgram(program);
    // Generic attribute values for streams the mesh lacks.
    if (d.mesh->colors().size() != static_cast<size_t>(d.mesh->vertexCount())) glVertexAttrib4f(3, 1, 1, 1, 1);
    if (d.mesh->normals().size() != static_cast<size_t>(d.mesh->vertexCount())) glVertexAttrib3f(1, 0, 1, 0);
    if (d.mesh->uv().size() != static_cast<size_t>(d.mesh->vertexCount())) glVertexAttrib2f(4, 0, 0);
    if (d.mesh->tangents().size() != static_cast<size_t>(d.mesh->vertexCount())) glVertexAttrib4f(2, 1, 0, 0, 1);

    // Uniform values belong to a program, and draws may switch programs, so the whole set is sent
    // with each draw.
    glUniformMatrix4fv(UniformLocation(program, "u_model"), 1, GL_FALSE, d.model.m);
    glUniformMatrix4fv(UniformLocation(program, "u_view"), 1, GL_FALSE, view.m);
    glUniformMatrix4fv(UniformLocation(program, "u_proj"), 1, GL_FALSE, proj.m);
    float nm[9];
    NormalMatrix(d.model, nm);
    glUniformMatrix3fv(UniformLocation(program, "u_normalMatrix"), 1, GL_FALSE, nm);
    glUniform1i(UniformLocation(program, "u_lightCount"), lights.count);
    glUniform4fv(UniformLocation(program, "u_lightPos"), gl::kMaxLights, lights.pos);
    glUniform4fv(UniformLocation(program, "u_lightColor"), gl::kMaxLights, lights.color);
    glUniform1fv(UniformLocation(program, "u_lightRange"), gl::kMaxLights, lights.range);
    glUniform4fv(UniformLocation(program, "u_lightSpot"), gl::kMaxLights, lights.spot);
    const Color& amb = RenderSettings::ambientLight;
    glUniform3f(UniformLocation(program, "u_ambient"), amb.r, amb.g, amb.b);
    glUniform3f(UniformLocation(program, "u_cameraPos"), camPos.x, camPos.y, camPos.z);
    const Color& fog = RenderSettings::fogColor;
    glUniform4f(UniformLocation(program, "u_fog"), fog.r, fog.g, fog.b,
                RenderSettings::fog ? std::max(RenderSettings::fogDensity, 0.0f) : 0.0f);
    // The location is -1 when the program has no shadow lookup, and the shadow values are then
    // skipped.
    if (GLint loc = UniformLocation(program, "u_shadowMap"); loc >= 0) {
        glUniform1i(loc, kShadowUnit);
        glUniform1i(UniformLocation(program, "u_shadowLight"), shadow.light);
        glUniform4f(UniformLocation(program, "u_shadowParams"), shadow.texelWorld, shadow.soft, 1.0f, shadow.distance);
        glUniformMatrix4fv(UniformLocation(program, "u_shadowMatrix"), 1, GL_FALSE, shadow.worldToShadow.m);
    }
    if (GLint loc = UniformLocation(program, "u_soft"); loc >= 0) {
        // This tells the shader whether the depth copy exists. The unit is set in either case, but
        // the texture on it means something only after a successful copy.
        glUniform1i(loc, pass.sceneDepth ? 1 : 0);
        glUniform1i(UniformLocation(program, "u_sceneDepth"), kSceneDepthUnit);
        // These four entries of the projection produce clip z and w from view depth, so the shader
        // can turn a stored depth back into a distance from the camera.
        glUniform4f(UniformLocation(program, "u_depthParams"), proj(2, 2), proj(2, 3), proj(3, 2), proj(3, 3));
    }
    // Normal maps where the level draws them and the material has one (the flat default changes nothing).
    if (GLint loc = UniformLocation(program, "u_normalMaps"); loc >= 0)
        glUniform1i(loc, QualitySettings::normalMaps() && d.material->GetTexture("_BumpMap") ? 1 : 0);
    // The material comes after the shared uniforms, so a material value of the same name would
    // replace one set above.
    BindMaterial(*d.material, program);

    switch (shader->blend()) {
        case BlendMode::Opaque:
            glDisable(GL_BLEND);
            break;
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            // Alpha is blended with its own factors so that an opaque target stays opaque: 0.5
            // over 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            // The light is added to what is there, so the order among additive draws makes no
            // difference to their sum.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
    }
    glDepthMask(shader->zWrite() ? GL_TRUE : GL_FALSE);
    // Front faces run clockwise on screen. A mirrored object swaps that by itself; a mirrored view does not
    // (whoever renders one sets Graphics::invertCulling, as planar reflections do).
    bool clockwise = true;
    // Two mirrorings cancel out: a mirrored object in a mirrored view is back to clockwise.
    if (Det3(d.model) < 0.0f) clockwise = !clockwise;
    if (Graphics::invertCulling) clockwise = !clockwise;
    glFrontFace(clockwise ? GL_CW : GL_CCW);
    if (shader->blend() != BlendMode::Opaque && std::strstr(shader->features().c_str(), "LIT") == nullptr) {
        glDisable(GL_CULL_FACE);  // particles and sprites show both sides
    } else {
        glEnable(GL_CULL_FACE);
    }
    // The range counts indices while GL wants a byte offset, so a first index of 36 becomes 144.
    // An empty range draws nothing.
    const Mesh::Range range = d.mesh->SubMeshRange(d.subMesh);
    if (range.count > 0) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(range.first * sizeof(uint32_t)));
    }
}

// The material's floats, vectors and textures (with their scale and offset) on the bound program.
void GraphicsDevice::BindMaterial(const Material& material, unsigned program) {
    // Values whose name the program does not have give location -1 and are skipped.
    for (const auto& [name, value] : material.floats())
        if (GLint loc = UniformLocation(program, name); loc >= 0) glUniform1f(loc, value);
    for (const auto& [name, v] : material.vectors())
        if (GLint loc = UniformLocation(program, name); loc >= 0) glUniform4f(loc, v.x, v.y, v.z, v.w);
    int unit = 0;
    // The shader's property list is used and not the material's own textures, so each sampler the
    // program uses gets a texture, even one the material leaves unset.
    for (const ShaderProperty& p : material.shader()->properties()) {
        if (p.type != ShaderPropertyType::Texture) continue;
        const GLint loc = UniformLocation(program, p.name);
        if (loc < 0) continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        unsigned tex = 0;
        std::shared_ptr<Texture> t = material.GetTexture(p.name);
        if (t) tex = t->GpuTexture();
        // A missing texture, or one without a GL name, falls back to the default the shader names
        // for this property.
        if (!tex) tex = DefaultTexture(p.defaultTexture);
        glBindTexture(GL_TEXTURE_2D, tex);
        glUniform1i(loc, unit);
        const Vector2 s = material.GetTextureScale(p.name), o = material.GetTextureOffset(p.name);
        const std::string st = p.name + "_ST";
        // Scale goes into x and y and offset into z and w, so a scale of 2, 2 with no offset is
        // sent as 2, 2, 0, 0.
        if (GLint stLoc = UniformLocation(program, st); stLoc >= 0) glUniform4f(stLoc, s.x, s.y, o.x, o.y);
        // The unit moves on only after a texture has been bound, so skipped properties leave no
        // gaps and the units used stay low, clear of those for the shadow map and the scene depth.
        ++unit;
    }
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine
