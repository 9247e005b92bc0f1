#include "platform/render/ScreenCapture.h"

#include <algorithm>

#include "platform/io/Log.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Screen.h"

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
    RenderTarget big = d->ScratchTarget(s.width * multiplier, s.height * multiplier);
    if (!big.framebuffer) return {};
    d->RenderFrame(big);
    return d->ReadFramebuffer(big.framebuffer, 0, 0, big.width, big.height, 3);
}

bool ScreenCapture::CaptureScreenshot(const std::string& path, int multiplier) {
    Image image = CaptureScreenshotAsImage(multiplier);
    if (image.empty()) return false;
    return image.SavePng(path);
}

}  // namespace engine
