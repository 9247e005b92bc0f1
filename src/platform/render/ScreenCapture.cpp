/*
 * Reads finished pixels back from the active graphics device, either straight from its screen
 * target or from a larger scratch target that the frame is drawn into again. Saving to a file
 * builds on the enlarged capture, and an empty image is the failure signal passed between the
 * steps.
 */
#include "platform/render/ScreenCapture.h"

#include <algorithm>
#include <cstdint>

#include "platform/io/Log.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GL.h"

namespace engine {

Image ScreenCapture::ReadScreen() {
    GraphicsDevice* d = GraphicsDevice::active();
    if (!d) {
        Log::Warning("ScreenCapture::ReadScreen: no graphics device (headless); the image is empty");
        return {};
    }
    RenderTarget s = d->screen();
    return d->ReadFramebuffer(s.framebuffer, 0, 0, s.width, s.height, 3);
}

Image ScreenCapture::CaptureScreenshotAsImage(int multiplier) {
    GraphicsDevice* d = GraphicsDevice::active();
    if (!d) {
        Log::Warning("ScreenCapture: no graphics device (headless); nothing captured");
        return {};
    }
    multiplier = std::max(1, multiplier);
    RenderTarget s = d->screen();
    // The enlarged frame must fit one texture and one depth buffer; the product is formed wide so a big
    // multiplier cannot overflow.
    GLint maxTexture = 0, maxRenderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    const int64_t limit = std::min(maxTexture, maxRenderbuffer);
    const int64_t bigWidth = static_cast<int64_t>(s.width) * multiplier;
    const int64_t bigHeight = static_cast<int64_t>(s.height) * multiplier;
    // Either side alone can refuse the capture: 1920 x 1080 at multiplier 10 needs 19200 x 10800,
    // too wide for a limit of 16384.
    if (bigWidth > limit || bigHeight > limit) {
        Log::Errorf("ScreenCapture: {}x{} at multiplier {} exceeds the largest frame ({}); nothing captured", s.width,
                    s.height, multiplier, limit);
        return {};
    }
    RenderTarget big = d->ScratchTarget(static_cast<int>(bigWidth), static_cast<int>(bigHeight));
    if (!big.framebuffer) return {};
    // The scratch target must be drawn before it is read, or the image would not show this frame.
    d->RenderFrame(big);
    return d->ReadFramebuffer(big.framebuffer, 0, 0, big.width, big.height, 3);
}

bool ScreenCapture::CaptureScreenshot(const std::string& path, int multiplier) {
    Image image = CaptureScreenshotAsImage(multiplier);
    // Empty covers a missing device, a frame over the limit and a scratch target that could not be
    // made.
    if (image.empty()) return false;
    return image.SavePng(path);
}

}  // namespace engine
