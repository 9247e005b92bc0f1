#include "core/DisplaySettings.h"

namespace {
std::shared_ptr<DisplaySettings>& Slot() {
    static std::shared_ptr<DisplaySettings> current = std::make_shared<RecordingDisplaySettings>();
    return current;
}
}  // namespace

DisplaySettings& DisplaySettings::Current() { return *Slot(); }

void DisplaySettings::Install(std::shared_ptr<DisplaySettings> settings) {
    Slot() = settings ? std::move(settings) : std::make_shared<RecordingDisplaySettings>();
}
