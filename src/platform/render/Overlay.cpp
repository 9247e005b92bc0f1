/*
 * Draws 2D quads over a finished frame through painters that other code registers. Add keeps the
 * painter list sorted, and DrawScreenOverlays runs it once per call, giving each painter an
 * OverlayPainter over one shared Impl. Quads collect in the Impl's vertex list and reach OpenGL
 * only in Flush, which runs when the texture or clip changes and after each painter. The GL
 * objects are made on first use and again when the device generation changes.
 */
#include "platform/render/Overlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/io/Log.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Texture.h"
#include "platform/render/gl/GL.h"
#include "platform/render/gl/GLProgram.h"

namespace engine {
namespace {

struct Entry {
    std::uint64_t id;
    int order;
    ScreenOverlay::Painter painter;
};

// A function-local static is built on first use, so Add works even from another file's static
// initialiser.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}
// Incremented before use, so ids start at 1.
std::uint64_t g_nextId = 0;

// Maps screen units to clip space, with the origin at the bottom left: on a screen 800 wide, x =
// 200 gives 200 / 800 * 2 - 1 = -0.5.
const char* kVertex = R"GLSL(#version 330 core
in vec2 a_position;
in vec2 a_uv;
in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";

const char* kFragment = R"GLSL(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * v_color; }
)GLSL";

// GL objects of the overlay, made once per graphics device.
struct Gpu {
    uint64_t generation = 0;
    GLuint program = 0, vao = 0, vbo = 0, white = 0;
    GLint screenLoc = -1, textureLoc = -1;
    // Remembers a failed build, so the error is logged once per generation and not every frame.
    bool failed = false;
};

Gpu& G() {
    static Gpu g;
    return g;
}

// Makes the GL objects when this generation has none yet; false when the shader does not build. A
// current context is needed.
bool EnsureGpu() {
    Gpu& g = G();
    const uint64_t generation = GraphicsDevice::currentGeneration();
    if (g.generation == generation && (g.program || g.failed)) return g.program != 0;
    // Object names from an earlier generation mean nothing now, so everything returns to zero
    // first, including `failed`, which allows a new attempt.
    g = Gpu{};
    g.generation = generation;
    std::string log;
    GLuint p = gl::BuildProgram(kVertex, kFragment, log, {"a_position", "a_uv", "a_color"});
    if (!p) {
        Log::Errorf("screen overlay shader does not build: {}", log);
        g.failed = true;
        return false;
    }
    g.program = p;
    g.screenLoc = glGetUniformLocation(p, "u_screen");
    g.textureLoc = glGetUniformLocation(p, "u_texture");
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // One vertex is 8 floats, 32 bytes: position at byte 0, uv at 8, colour at 16. DrawQuad writes
    // this layout and Flush divides by the same 8.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    // One white texel serves quads without a texture: multiplied by the vertex colour it leaves
    // that colour unchanged, so one shader is enough.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &g.white);
    glBindTexture(GL_TEXTURE_2D, g.white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return true;
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

}  // namespace

// The pending batch and the state it will be drawn with. All vertices in it share one texture and
// one clip, so both may change only after a Flush.
struct OverlayPainter::Impl {
    std::vector<float> vertices;
    Texture* texture = nullptr;
    std::vector<Rect> clips;
    float screenWidth = 1, screenHeight = 1, scale = 1;

    void Flush() {
        if (vertices.empty()) return;
        Gpu& g = G();
        glUseProgram(g.program);
        glUniform2f(g.screenLoc, screenWidth, screenHeight);
        glActiveTexture(GL_TEXTURE0);
        unsigned tex = texture ? texture->GpuTexture() : 0;
        glBindTexture(GL_TEXTURE_2D, tex ? tex : g.white);
        glUniform1i(g.textureLoc, 0);
        // The innermost clip is enough, because PushClip has already cut it down by the outer
        // ones.
        if (clips.empty()) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            const Rect& c = clips.back();
            glEnable(GL_SCISSOR_TEST);
            // Scissor boxes are in target pixels. Rounding outwards keeps partly covered pixels:
            // at scale 1.5, the range 5..7 becomes 7.5..10.5 and then 7..11.
            const int x0 = static_cast<int>(std::floor(c.xMin() * scale)), y0 = static_cast<int>(std::floor(c.yMin() * scale));
            const int x1 = static_cast<int>(std::ceil(c.xMax() * scale)), y1 = static_cast<int>(std::ceil(c.yMax() * scale));
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 8));
        vertices.clear();
    }
};

// Adds a quad as two triangles sharing the diagonal from corner 0 to corner 2, so the corners must
// run round the edge in order. Consecutive quads with the same texture join one draw call.
void OverlayPainter::DrawQuad(const Vector2 corners[4], const Color& color, Texture* texture, const Vector2 uvs[4]) {
    if (texture != impl_.texture) {
        impl_.Flush();
        impl_.texture = texture;
    }
    static const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) {
        const float v[8] = {corners[i].x, corners[i].y, uvs[i].x, uvs[i].y, color.r, color.g, color.b, color.a};
        impl_.vertices.insert(impl_.vertices.end(), v, v + 8);
    }
}

void OverlayPainter::DrawRect(const Rect& r, const Color& color, Texture* texture, const Rect& uv) {
    const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    const Vector2 uvs[4] = {{uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
    DrawQuad(corners, color, texture, uvs);
}

// A nested clip can only narrow the one around it. Quads already queued belong to the old clip, so
// they are drawn first.
void OverlayPainter::PushClip(const Rect& rect) {
    impl_.Flush();
    impl_.clips.push_back(impl_.clips.empty() ? rect : Intersect(impl_.clips.back(), rect));
}

// With no clip left, this only draws what is queued.
void OverlayPainter::PopClip() {
    impl_.Flush();
    if (!impl_.clips.empty()) impl_.clips.pop_back();
}

// Lower orders are painted first and so lie underneath. The stable sort keeps painters of equal
// order in the order they were added. The id returned is what Remove takes.
std::uint64_t ScreenOverlay::Add(Painter painter, int order) {
    const std::uint64_t id = ++g_nextId;
    auto& e = Entries();
    e.push_back(Entry{id, order, std::move(painter)});
    std::stable_sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    return id;
}

// True when a painter had that id. Removed during a frame, it is still called in that frame if its
// turn has not come, as the loop there runs over a copy.
bool ScreenOverlay::Remove(std::uint64_t id) {
    auto& e = Entries();
    const auto before = e.size();
    std::erase_if(e, [id](const Entry& x) { return x.id == id; });
    return e.size() != before;
}

int ScreenOverlay::count() { return static_cast<int>(Entries().size()); }

// Called by the device after the cameras of a frame.
void DrawScreenOverlays(const RenderTarget& target, int screenWidth, int screenHeight) {
    if (Entries().empty() || !EnsureGpu()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the target: 0.5 drawn over 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    OverlayPainter::Impl impl;
    // At least 1, because the scale below and the vertex shader divide by it.
    impl.screenWidth = static_cast<float>(std::max(1, screenWidth));
    impl.screenHeight = static_cast<float>(std::max(1, screenHeight));
    // Target pixels per screen unit: a target 1600 wide for a screen of 800 gives 2.
    impl.scale = static_cast<float>(target.width) / impl.screenWidth;
    // A painter may add or remove painters: run over a copy of the list.
    const std::vector<Entry> entries = Entries();
    for (const Entry& e : entries) {
        OverlayPainter painter(impl, screenWidth, screenHeight, impl.scale);
        e.painter(painter);
        // Draws what the painter left queued while its clips still apply. Clearing clips and
        // texture afterwards keeps an unmatched PushClip from reaching the next painter.
        impl.Flush();
        impl.clips.clear();
        impl.texture = nullptr;
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    // Depth writes must be on again, since glClear leaves the depth buffer untouched while the
    // mask is off.
    glDepthMask(GL_TRUE);
}

}  // namespace engine
