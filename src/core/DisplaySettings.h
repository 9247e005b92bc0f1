#pragma once
// DisplaySettings: what the game asks of the display: named quality levels, vertical sync, target frame rate,
// screen resolution and screen sleep. The game talks to it through DisplaySettings::Current(). The default goes
// to the engine (the render layer's QualitySettings and Screen, the loop's target frame rate; headless they only
// keep the values); tests install a RecordingDisplaySettings to watch what the game asks for.
#include <memory>
#include <string>
#include <vector>

struct ScreenResolution {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    bool operator==(const ScreenResolution&) const = default;
};

class DisplaySettings {
public:
    // Screen sleep: the system's own setting, or never sleep while a match scene runs.
    enum class SleepMode { SystemSetting, NeverSleep };

    virtual ~DisplaySettings() = default;

    virtual std::vector<std::string> QualityLevelNames() const = 0;
    virtual int QualityLevel() const = 0;
    virtual void SetQualityLevel(int index, bool applyExpensiveChanges) = 0;
    virtual int VSyncCount() const = 0;
    virtual void SetVSyncCount(int count) = 0;
    virtual int TargetFrameRate() const = 0;
    virtual void SetTargetFrameRate(int fps) = 0;
    virtual ScreenResolution CurrentResolution() const = 0;
    virtual void SetResolution(int width, int height, bool fullScreen) = 0;
    virtual bool FullScreen() const = 0;
    virtual SleepMode Sleep() const = 0;
    virtual void SetSleep(SleepMode mode) = 0;

    // The implementation in use (never none).
    static DisplaySettings& Current();
    // Installs an implementation (tests); none restores the engine's.
    static void Install(std::shared_ptr<DisplaySettings> settings);
};

// An implementation that only records: levels "Low", "Medium", "High", "UltraLow", a 1280x720 screen at 60 Hz.
class RecordingDisplaySettings : public DisplaySettings {
public:
    std::vector<std::string> levelNames{"Low", "Medium", "High", "UltraLow"};
    int qualityLevel = 1;
    int vSyncCount = 1;
    int targetFrameRate = -1;
    ScreenResolution resolution{1280, 720, 60};
    bool fullScreen = true;
    SleepMode sleep = SleepMode::SystemSetting;
    int qualityChanges = 0;     // number of SetQualityLevel calls
    int resolutionChanges = 0;  // number of SetResolution calls

    std::vector<std::string> QualityLevelNames() const override { return levelNames; }
    int QualityLevel() const override { return qualityLevel; }
    void SetQualityLevel(int index, bool) override { qualityLevel = index; ++qualityChanges; }
    int VSyncCount() const override { return vSyncCount; }
    void SetVSyncCount(int count) override { vSyncCount = count; }
    int TargetFrameRate() const override { return targetFrameRate; }
    void SetTargetFrameRate(int fps) override { targetFrameRate = fps; }
    ScreenResolution CurrentResolution() const override { return resolution; }
    void SetResolution(int width, int height, bool full) override {
        resolution.width = width;
        resolution.height = height;
        fullScreen = full;
        ++resolutionChanges;
    }
    bool FullScreen() const override { return fullScreen; }
    SleepMode Sleep() const override { return sleep; }
    void SetSleep(SleepMode mode) override { sleep = mode; }
};
