/*
 * Sends the static screen calls to the installed back-end, or to one shared fallback that just
 * stores values when none is installed. The back-end is looked up on every call, so a swap takes
 * effect at the next call and carries no size or mode across. The sleep timeout is also stored
 * here and read back from here, while the vertical sync count lives in QualitySettings.
 */
#include "platform/render/Screen.h"

#include <algorithm>

#include "platform/render/GraphicsDevice.h"
#include "platform/render/QualitySettings.h"

namespace engine {
namespace {

// Keeps what was asked; its size is the one the off-screen renderer draws at.
class KeptScreen final : public ScreenBackend {
public:
    int width() const override { return w; }
    int height() const override { return h; }
    Resolution currentResolution() const override { return {w, h, 60}; }
    void SetResolution(int width, int height, bool fullScreen) override {
        // At least 1 x 1 is kept, so a request for 0 x -5 becomes 1 x 1 before the device sees it.
        w = std::max(1, width);
        h = std::max(1, height);
        full = fullScreen;
        if (GraphicsDevice* d = GraphicsDevice::active()) d->SetScreenSize(w, h);
    }
    bool fullScreen() const override { return full; }
    void SetFullScreen(bool f) override { full = f; }
    void SetSleepTimeout(int) override {}
    void SetVSync(int) override {}
    int w = 1280, h = 720;
    bool full = false;
};

// Built on first use, so calls made during static initialisation find it ready.
KeptScreen& Kept() {
    static KeptScreen s;
    return s;
}
ScreenBackend* g_backend = nullptr;
int g_sleep = SleepTimeout::SystemSetting;

ScreenBackend& B() { return g_backend ? *g_backend : Kept(); }

}  // namespace

int Screen::width() { return B().width(); }
int Screen::height() { return B().height(); }
Resolution Screen::currentResolution() { return B().currentResolution(); }
void Screen::SetResolution(int width, int height, bool fullScreen) { B().SetResolution(width, height, fullScreen); }
bool Screen::fullScreen() { return B().fullScreen(); }
void Screen::SetFullScreen(bool f) { B().SetFullScreen(f); }
int Screen::sleepTimeout() { return g_sleep; }
void Screen::SetSleepTimeout(int timeout) {
    g_sleep = timeout;
    B().SetSleepTimeout(timeout);
}
int Screen::vSyncCount() { return QualitySettings::vSyncCount(); }
void Screen::SetVSyncCount(int count) { QualitySettings::SetVSyncCount(count); }
void Screen::SetBackend(ScreenBackend* backend) { g_backend = backend; }
ScreenBackend* Screen::backend() { return g_backend; }

}  // namespace engine
