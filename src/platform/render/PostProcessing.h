#pragma once
// Image effects over the whole screen picture, applied after the cameras and before the screen overlay (the UI
// stays untouched): bloom, vignette, colourise and brightness-contrast, each switchable. The active settings
// object is shared: the photo mode edits it and resets it. Without a graphics device nothing is applied.
#include <memory>

#include "platform/math/Color32.h"

namespace engine {

struct PostProcessSettings {
    bool bloom = false;
    float bloomIntensity = 1.0f;  // 0.5..4: strength of the glow around bright parts
    float bloomThreshold = 0.8f;  // brightness above which a pixel glows
    bool vignette = false;
    float vignetteExpandRadius = 1.5f;  // 0.8..3: larger keeps more of the picture bright
    bool colorize = false;
    Color32 colorizeColor = Color32(255, 255, 255, 128);  // the tint; its alpha is the strength (0..255)
    bool brightnessContrast = false;
    float brightness = 0.0f;  // -0.5..0.5, added
    float contrast = 0.0f;    // -0.5..0.5: 0 unchanged, negative flattens, positive steepens

    // Back to the defaults above.
    void Reset() { *this = PostProcessSettings(); }
    bool anyEnabled() const { return bloom || vignette || colorize || brightnessContrast; }
};

class PostProcessing {
public:
    // The settings in use (never null; one default object until another is set).
    static std::shared_ptr<PostProcessSettings> settings();
    static void SetSettings(std::shared_ptr<PostProcessSettings> settings);
};

}  // namespace engine
