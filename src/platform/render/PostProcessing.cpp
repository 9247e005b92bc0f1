/*
 * Redraws the finished picture through a full-screen shader that applies the enabled effects.
 * ApplyPostProcessing reads the shared settings from Current, has EnsureGpu create or resize the
 * GL objects held in G, blits the target into a texture and draws that texture back over the
 * target. With bloom on, an extra draw of the same shader first fills the glow texture, whose mip
 * levels serve as the blur. With no effect enabled, an empty target or a shader that does not
 * build, the picture stays as it was.
 */
#include "platform/render/PostProcessing.h"

#include <algorithm>
#include <cmath>

#include "platform/io/Log.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/gl/GL.h"
#include "platform/render/gl/GLProgram.h"

namespace engine {
namespace {

std::shared_ptr<PostProcessSettings>& Current() {
    static std::shared_ptr<PostProcessSettings> s = std::make_shared<PostProcessSettings>();
    return s;
}

// Needs no vertex buffer: vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3), and the part
// inside the screen has v_uv 0..1.
const char* kVertex = R"GLSL(#version 330 core
out vec2 v_uv;
void main() {
    // One triangle covering the screen.
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    v_uv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)GLSL";

// Serves both draws, chosen by u_brightPass. The order matters, as each effect works on the result
// of the one before. With a threshold of 0.8 a channel of 0.9 glows at 0.1 / 0.2 = 0.5. A contrast
// of 0.5 doubles the distance from mid grey, so 0.75 becomes 1.0, while -0.5 leaves flat grey.
const char* kFragment = R"GLSL(#version 330 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform sampler2D u_glow;
uniform int u_brightPass;
uniform float u_glowLevel;
uniform int u_bloom;
uniform float u_bloomIntensity;
uniform float u_bloomThreshold;
uniform int u_vignette;
uniform float u_vignetteRadius;
uniform int u_colorize;
uniform vec4 u_colorizeColor;
uniform int u_brightnessContrast;
uniform float u_brightness;
uniform float u_contrast;
void main() {
    vec4 source = texture(u_source, v_uv);
    vec3 c = source.rgb;
    if (u_brightPass != 0) {
        // The parts brighter than the threshold, for the glow.
        o_color = vec4(max(c - vec3(u_bloomThreshold), vec3(0.0)) / max(1.0 - u_bloomThreshold, 1e-3), 1.0);
        return;
    }
    if (u_bloom != 0) {
        // The bright parts blurred (two small mip levels of them), added.
        vec3 glow = textureLod(u_glow, v_uv, u_glowLevel).rgb + textureLod(u_glow, v_uv, u_glowLevel + 1.0).rgb;
        c += glow * u_bloomIntensity * 0.5;
    }
    if (u_colorize != 0) {
        float luminance = dot(c, vec3(0.299, 0.587, 0.114));
        c = mix(c, luminance * u_colorizeColor.rgb, u_colorizeColor.a);
    }
    if (u_brightnessContrast != 0) {
        c = (c - 0.5) * (1.0 + u_contrast * 2.0) + 0.5 + u_brightness;
    }
    if (u_vignette != 0) {
        float d = length(v_uv - 0.5) * 2.0 / max(u_vignetteRadius, 1e-3);
        c *= clamp(1.0 - d * d, 0.0, 1.0);
    }
    o_color = vec4(clamp(c, 0.0, 1.0), source.a);
}
)GLSL";

struct Gpu {
    uint64_t generation = 0;
    GLuint program = 0, vao = 0, fbo = 0, texture = 0, glowFbo = 0, glowTexture = 0;
    int width = 0, height = 0;
    bool failed = false;
};

Gpu& G() {
    static Gpu g;
    return g;
}

bool EnsureGpu(int width, int height) {
    Gpu& g = G();
    const uint64_t generation = GraphicsDevice::currentGeneration();
    // Names from an earlier generation are forgotten, not deleted, as the same numbers could
    // belong to other objects in the new one. This also clears failed, so the shader gets another
    // try.
    if (g.generation != generation) {
        g = Gpu{};
        g.generation = generation;
    }
    if (g.failed) return false;
    if (!g.program) {
        std::string log;
        GLuint p = gl::BuildProgram(kVertex, kFragment, log, {});
        if (!p) {
            Log::Errorf("image effects shader does not build: {}", log);
            // Remembered so that a broken shader is built and logged once per generation, not on
            // each frame.
            g.failed = true;
            return false;
        }
        g.program = p;
        glGenVertexArrays(1, &g.vao);
    }
    if (!g.fbo || g.width != width || g.height != height) {
        // Both targets share the screen size, so a resize replaces them as a pair; on the first
        // call the names are 0 and nothing is deleted.
        for (GLuint* f : {&g.fbo, &g.glowFbo})
            if (*f) glDeleteFramebuffers(1, f);
        for (GLuint* t : {&g.texture, &g.glowTexture})
            if (*t) glDeleteTextures(1, t);
        auto make = [&](GLuint& tex, GLuint& fbo, bool mips) {
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Allocates the smaller levels; their contents are made anew after each bright pass.
            if (mips) glGenerateMipmap(GL_TEXTURE_2D);
            else glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        };
        make(g.texture, g.fbo, false);
        make(g.glowTexture, g.glowFbo, true);
        g.width = width;
        g.height = height;
    }
    return true;
}

// Sets a uniform of the program in use, so p must already be current through glUseProgram. GL
// ignores a name it cannot find (location -1).
void SetInt(GLuint p, const char* name, int v) { glUniform1i(glGetUniformLocation(p, name), v); }
void SetFloat(GLuint p, const char* name, float v) { glUniform1f(glGetUniformLocation(p, name), v); }

}  // namespace

std::shared_ptr<PostProcessSettings> PostProcessing::settings() { return Current(); }

void PostProcessing::SetSettings(std::shared_ptr<PostProcessSettings> settings) {
    Current() = settings ? std::move(settings) : std::make_shared<PostProcessSettings>();
}

// Called by the device after the cameras of a frame, before the overlay.
void ApplyPostProcessing(const RenderTarget& target) {
    const PostProcessSettings s = *Current();
    if (!s.anyEnabled() || target.width <= 0 || target.height <= 0) return;
    if (!EnsureGpu(target.width, target.height)) return;
    Gpu& g = G();
    // Copy the picture into the effect texture, then draw it back through the effects.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.fbo);
    // The scissor test also limits blits, so it has to be off before the copy.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, target.width, target.height, 0, 0, target.width, target.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glViewport(0, 0, target.width, target.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(g.program);
    glBindVertexArray(g.vao);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.glowTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.texture);
    SetInt(g.program, "u_source", 0);
    SetInt(g.program, "u_glow", 1);
    SetFloat(g.program, "u_bloomThreshold", std::clamp(s.bloomThreshold, 0.0f, 0.999f));
    if (s.bloom) {
        // The bright parts into the glow texture, blurred by its mip levels.
        glBindFramebuffer(GL_FRAMEBUFFER, g.glowFbo);
        SetInt(g.program, "u_brightPass", 1);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindTexture(GL_TEXTURE_2D, g.glowTexture);
        glGenerateMipmap(GL_TEXTURE_2D);
        // The mip call needed the glow texture on unit 0; the source must be back there before the
        // final draw samples it.
        glBindTexture(GL_TEXTURE_2D, g.texture);
    }
    SetInt(g.program, "u_brightPass", 0);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // The glow spreads over about a 16th of the picture's height whatever its size.
    SetFloat(g.program, "u_glowLevel", std::max(0.0f, std::log2(static_cast<float>(target.height) / 16.0f)));
    SetInt(g.program, "u_bloom", s.bloom ? 1 : 0);
    SetFloat(g.program, "u_bloomIntensity", s.bloomIntensity);
    SetInt(g.program, "u_vignette", s.vignette ? 1 : 0);
    SetFloat(g.program, "u_vignetteRadius", s.vignetteExpandRadius);
    SetInt(g.program, "u_colorize", s.colorize ? 1 : 0);
    const Color c = s.colorizeColor;
    glUniform4f(glGetUniformLocation(g.program, "u_colorizeColor"), c.r, c.g, c.b, c.a);
    SetInt(g.program, "u_brightnessContrast", s.brightnessContrast ? 1 : 0);
    SetFloat(g.program, "u_brightness", s.brightness);
    SetFloat(g.program, "u_contrast", s.contrast);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    // Depth clears obey this mask, so leaving it off would keep old depth values. Depth test,
    // blending, culling and scissor stay disabled on return.
    glDepthMask(GL_TRUE);
}

}  // namespace engine
