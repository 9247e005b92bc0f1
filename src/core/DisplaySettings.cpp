/*
 * Passes the game's display requests to the engine and holds the single implementation in use.
 * EngineDisplaySettings keeps no state of its own: getters ask the engine's quality, screen or
 * loop layer, and setters forward to it. Current and Install share the pointer in Slot, so a
 * replacement takes effect from the next Current call.
 */
#include "core/DisplaySettings.h"

#include "platform/engine/Loop.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Screen.h"

namespace {

// The engine's display: quality levels and vertical sync of the render layer, the screen's resolution and
// sleep, the loop's frame pacing.
class EngineDisplaySettings final : public DisplaySettings {
public:
    std::vector<std::string> QualityLevelNames() const override { return engine::QualitySettings::names(); }
    int QualityLevel() const override { return engine::QualitySettings::GetQualityLevel(); }
    void SetQualityLevel(int index, bool expensive) override { engine::QualitySettings::SetQualityLevel(index, expensive); }
    int VSyncCount() const override { return engine::QualitySettings::vSyncCount(); }
    void SetVSyncCount(int count) override {
        // Both layers take the count, while VSyncCount reads back only this one; setting just one
        // would let them disagree.
        engine::QualitySettings::SetVSyncCount(count);
        engine::Screen::SetVSyncCount(count);
    }
    int TargetFrameRate() const override { return engine::Loop::targetFrameRate(); }
    void SetTargetFrameRate(int fps) override { engine::Loop::SetTargetFrameRate(fps); }
    ScreenResolution CurrentResolution() const override {
        engine::Resolution r = engine::Screen::currentResolution();
        return {r.width, r.height, r.refreshRate};
    }
    void SetResolution(int width, int height, bool fullScreen) override {
        engine::Screen::SetResolution(width, height, fullScreen);
    }
    bool FullScreen() const override { return engine::Screen::fullScreen(); }
    SleepMode Sleep() const override {
        // A timeout other than NeverSleep reads as SystemSetting.
        return engine::Screen::sleepTimeout() == engine::SleepTimeout::NeverSleep ? SleepMode::NeverSleep
                                                                                  : SleepMode::SystemSetting;
    }
    void SetSleep(SleepMode mode) override {
        engine::Screen::SetSleepTimeout(mode == SleepMode::NeverSleep ? engine::SleepTimeout::NeverSleep
                                                                      : engine::SleepTimeout::SystemSetting);
    }
};

std::shared_ptr<DisplaySettings>& Slot() {
    // Created on the first call, so Current also works during static initialisation of other
    // files.
    static std::shared_ptr<DisplaySettings> current = std::make_shared<EngineDisplaySettings>();
    return current;
}

}  // namespace

DisplaySettings& DisplaySettings::Current() { return *Slot(); }

// Replacing the pointer releases the slot's hold on the old object, so a reference obtained
// earlier from Current may dangle; call Current again after installing.
void DisplaySettings::Install(std::shared_ptr<DisplaySettings> settings) {
    Slot() = settings ? std::move(settings) : std::make_shared<EngineDisplaySettings>();
}
