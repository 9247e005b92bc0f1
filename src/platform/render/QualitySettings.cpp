/*
 * Keeps four quality presets and a working copy of the chosen one. Getters read the copy and the
 * single setters change only the copy, so SetQualityLevel discards earlier single changes. The
 * VSync count is also passed to the screen backend when there is one. The version number rises on
 * a change of level or anisotropic filtering, so a reader can notice either by comparing numbers.
 */
#include "platform/render/QualitySettings.h"

#include <algorithm>

#include "platform/engine/Runtime.h"
#include "platform/render/Screen.h"

namespace engine {
namespace {

struct State {
    std::vector<QualityLevel> levels;
    int index = 2;
    int version = 0;
    QualityLevel live;
    State() {
        // The values are positional and must follow the member order of QualityLevel. Index 2,
        // Medium, is the starting level.
        QualityLevel ultraLow{"UltraLow", AnisotropicFiltering::Disable, ShadowQuality::Disable, 0.0f, 0, 0, 0, 1,
                              0, false, false, false};
        QualityLevel low{"Low", AnisotropicFiltering::Disable, ShadowQuality::Disable, 0.0f, 1, 0, 0, 0, 0, false, true, false};
        QualityLevel medium{"Medium", AnisotropicFiltering::Enable, ShadowQuality::HardOnly, 40.0f, 2, 0, 0, 0,
                            1024, true, true, true};
        QualityLevel high{"High", AnisotropicFiltering::ForceEnable, ShadowQuality::All, 80.0f, 4, 0, 4, 0,
                          2048, true, true, true};
        levels = {ultraLow, low, medium, high};
        live = levels[static_cast<size_t>(index)];
    }
};

// Owned by the running runtime: each run starts from the defaults.
State& S() { return Runtime::Owned<State>(); }

}  // namespace

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> out;
    for (const auto& l : S().levels) out.push_back(l.name);
    return out;
}
int QualitySettings::count() { return static_cast<int>(S().levels.size()); }
int QualitySettings::GetQualityLevel() { return S().index; }
void QualitySettings::SetQualityLevel(int index, bool) {
    State& s = S();
    // An index of -3 becomes 0 and 10 becomes 3. The unnamed bool has no effect.
    s.index = std::clamp(index, 0, static_cast<int>(s.levels.size()) - 1);
    s.live = s.levels[static_cast<size_t>(s.index)];
    ++s.version;
    if (ScreenBackend* b = Screen::backend()) b->SetVSync(s.live.vSyncCount);
}
int QualitySettings::IndexOf(const std::string& name) {
    const auto& levels = S().levels;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].name == name) return static_cast<int>(i);
    // Test for -1 before passing the result on: SetQualityLevel would clamp it to 0 and choose
    // UltraLow.
    return -1;
}
// The reference is to the working copy, so later setter calls show through it.
const QualityLevel& QualitySettings::current() { return S().live; }

AnisotropicFiltering QualitySettings::anisotropicFiltering() { return S().live.anisotropicFiltering; }
void QualitySettings::SetAnisotropicFiltering(AnisotropicFiltering m) {
    S().live.anisotropicFiltering = m;
    ++S().version;
}
int QualitySettings::version() { return S().version; }
ShadowQuality QualitySettings::shadows() { return S().live.shadows; }
// Leaves version alone, as do the setters below, so code that compares versions does not learn of
// these changes.
void QualitySettings::SetShadows(ShadowQuality q) { S().live.shadows = q; }
float QualitySettings::shadowDistance() { return S().live.shadowDistance; }
void QualitySettings::SetShadowDistance(float d) { S().live.shadowDistance = std::max(0.0f, d); }
int QualitySettings::pixelLightCount() { return S().live.pixelLightCount; }
void QualitySettings::SetPixelLightCount(int c) { S().live.pixelLightCount = std::max(0, c); }
int QualitySettings::vSyncCount() { return S().live.vSyncCount; }
void QualitySettings::SetVSyncCount(int c) {
    S().live.vSyncCount = std::clamp(c, 0, 4);
    if (ScreenBackend* b = Screen::backend()) b->SetVSync(S().live.vSyncCount);
}
bool QualitySettings::normalMaps() { return S().live.normalMaps; }
void QualitySettings::SetNormalMaps(bool on) { S().live.normalMaps = on; }
bool QualitySettings::sky() { return S().live.sky; }
void QualitySettings::SetSky(bool on) { S().live.sky = on; }
bool QualitySettings::softParticles() { return S().live.softParticles; }
void QualitySettings::SetSoftParticles(bool on) { S().live.softParticles = on; }
int QualitySettings::shadowResolution() {
    const int r = S().live.shadowResolution;
    // The presets with shadows disabled store 0, which reads as 1024; 100 would become 256 and
    // 8192 would become 4096.
    return r > 0 ? std::clamp(r, 256, 4096) : 1024;
}

}  // namespace engine
