#pragma once
// An OpenGL 3.3 core context without a window, through EGL: the Mesa surfaceless platform first, then the first
// EGL device, then the default display with a 1x1 pbuffer. Everything is drawn into framebuffer objects.
#include <memory>
#include <string>

namespace engine::gl {

class EglContext {
public:
    // Returns null and fills `error` with the reason when no context can be made.
    static std::unique_ptr<EglContext> Create(std::string& error);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool MakeCurrent();
    // "surfaceless", "device" or "pbuffer".
    const std::string& platform() const { return platform_; }

private:
    EglContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    std::string platform_;
};

}  // namespace engine::gl
