#pragma once
// MobileControls: the on-screen driving controls. This first version holds the refresh that layout and quality
// changes call; the controls themselves come with the input issue.
#include "platform/engine/Component.h"

class MobileControls : public engine::Behaviour {
public:
    static MobileControls* I();
    // Makes every control recompute its rectangle on the next frame; nothing when there is no instance.
    static void RefreshControls();
    int refreshCount = 0;  // refreshes asked for (tests)
};
