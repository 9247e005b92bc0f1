#pragma once
// CarEffects: the data asset of effects shared by all cars ("ScriptableObjects/CarEffects"): the particle
// service template, wreck and glass effects, the crash volume range and clips, crash particles, gear-shift and
// brake clips.
#include "platform/audio/AudioClip.h"
#include "platform/engine/Asset.h"
#include "platform/engine/SharedDataAsset.h"
#include "platform/engine/Template.h"
#include "platform/math/Vector2.h"

#include <memory>
#include <string>
#include <vector>

class CarEffects : public engine::DataAsset, public engine::SharedDataAsset<CarEffects> {
public:
    static constexpr const char* kResourcePath = "ScriptableObjects/CarEffects";
    static constexpr const char* kWhenMissing = "no shared effects";

    engine::TemplatePtr particleManagerPrefab;
    std::vector<engine::TemplatePtr> particlesDeath;
    engine::TemplatePtr glassShatterPrefab;
    engine::Vector2 crashVolume{0.5f, 1.0f};  // x minimum, y maximum
    std::vector<engine::AudioClipPtr> crashAudio;
    std::vector<engine::TemplatePtr> crashParticles;
    std::vector<engine::AudioClipPtr> gearShiftingClips;
    engine::AudioClipPtr brakeClip;

    // I(): the asset, loaded on first use (a default instance and a logged error when it is missing).
    // Loads the asset at application start.
    static void InitializeFromDefault();
};
