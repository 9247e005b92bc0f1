/*
 * Tries up to three EGL displays in turn and keeps the first that gives a current OpenGL 3.3 core
 * context. Each failed candidate adds its reason to a text and gives back what it had made before
 * the next one is tried; the caller sees that text when all of them fail. The resulting object
 * owns display, context and optional surface, and its destructor releases them.
 */
#include "platform/render/gl/EglContext.h"

#include <epoxy/egl.h>

#include <cstring>
#include <fmt/format.h>
#include <vector>

namespace engine::gl {
namespace {

// Matches whole words in a space-separated list, since a plain strstr would also find a name that
// is the start of a longer one. A null list, as EGL returns when client extensions are
// unsupported, counts as empty. The name must not be empty, because the search advances by its
// length.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

EGLDisplay PlatformDisplay(EGLenum platform, void* native) {
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // EGL_NO_DISPLAY makes the loop in Create note "no display" and move on.
    if (!getDisplay) return EGL_NO_DISPLAY;
    return getDisplay(platform, native, nullptr);
}

}  // namespace

std::unique_ptr<EglContext> EglContext::Create(std::string& error) {
    // Client extensions are queried without a display, as they tell which platforms a display can
    // be requested for.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    struct Candidate { EGLDisplay display; const char* name; };
    std::vector<Candidate> candidates;
    if (HasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
        candidates.push_back({PlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY), "surfaceless"});
    }
    if (HasExtension(clientExt, "EGL_EXT_platform_device")) {
        auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (queryDevices && queryDevices(8, devices, &count) && count > 0) {
            candidates.push_back({PlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[0]), "device"});
        }
    }
    // Added unconditionally, so there is at least one candidate to try.
    candidates.push_back({eglGetDisplay(EGL_DEFAULT_DISPLAY), "pbuffer"});

    std::string reasons;
    for (const Candidate& c : candidates) {
        if (c.display == EGL_NO_DISPLAY) {
            reasons += fmt::format("{}: no display; ", c.name);
            continue;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(c.display, &major, &minor)) {
            reasons += fmt::format("{}: eglInitialize failed (0x{:x}); ", c.name, eglGetError());
            continue;
        }
        // Without EGL_KHR_surfaceless_context a context can't be made current on its own, so a 1x1
        // pbuffer stands in as its surface.
        const bool needSurface = std::strcmp(c.name, "pbuffer") == 0 ||
                                 !HasExtension(eglQueryString(c.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
        // EGL's default API is OpenGL ES; desktop GL has to be bound before eglCreateContext.
        if (!eglBindAPI(EGL_OPENGL_API)) {
            reasons += fmt::format("{}: no desktop OpenGL API; ", c.name);
            eglTerminate(c.display);
            continue;
        }
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint numConfigs = 0;
        eglChooseConfig(c.display, configAttribs, &config, 1, &numConfigs);
        // The count stays 0 if eglChooseConfig fails. That is fatal just when a pbuffer is needed;
        // otherwise the context is created below with EGL_NO_CONFIG_KHR.
        if (numConfigs == 0 && needSurface) {
            reasons += fmt::format("{}: no pbuffer config; ", c.name);
            eglTerminate(c.display);
            continue;
        }
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
        EGLContext context = eglCreateContext(c.display, numConfigs ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                              contextAttribs);
        if (context == EGL_NO_CONTEXT) {
            reasons += fmt::format("{}: no OpenGL 3.3 core context (0x{:x}); ", c.name, eglGetError());
            eglTerminate(c.display);
            continue;
        }
        EGLSurface surface = EGL_NO_SURFACE;
        if (needSurface) {
            const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface = eglCreatePbufferSurface(c.display, config, pbufferAttribs);
            if (surface == EGL_NO_SURFACE) {
                reasons += fmt::format("{}: no pbuffer surface; ", c.name);
                eglDestroyContext(c.display, context);
                eglTerminate(c.display);
                continue;
            }
        }
        // From here the object owns the handles, so a failure needs no manual clean-up.
        std::unique_ptr<EglContext> result(new EglContext());
        result->display_ = c.display;
        result->context_ = context;
        result->surface_ = surface;
        result->platform_ = c.name;
        if (!result->MakeCurrent()) {
            // The error code is read before the destructor runs, because its EGL calls would
            // replace it.
            reasons += fmt::format("{}: eglMakeCurrent failed (0x{:x}); ", c.name, eglGetError());
            continue;  // the destructor releases what was made
        }
        return result;
    }
    error = "no EGL OpenGL 3.3 context: " + reasons;
    return nullptr;
}

bool EglContext::MakeCurrent() {
    return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

EglContext::~EglContext() {
    if (!display_) return;
    // Unbound first, since EGL puts off destroying a context or surface that is still current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display_, surface_);
    if (context_) eglDestroyContext(display_, context_);
    eglTerminate(display_);
    eglReleaseThread();
}

}  // namespace engine::gl
