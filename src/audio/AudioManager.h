#pragma once
// AudioManager: the sound service. This first version carries the two volume levels: the stored effects and
// music levels (percent) mapped through curveSound / curveMusic onto the mixer's exposed parameters "VolSounds"
// and "VolMusic" (attenuation in dB, -80 silent .. 0 full). Until the audio layer's mixer is in, the parameter
// values are kept here (MixerParameter) for the mixer to pick up; the one-shot sources and groups come with the
// sound issue.
#include "platform/engine/Component.h"
#include "platform/math/AnimationCurve.h"

#include <string>

class AudioManager : public engine::Behaviour {
public:
    engine::AnimationCurve curveMusic = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::AnimationCurve curveSound = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);

    // The instance in the scene (found on first use), or none.
    static AudioManager* I();

    // Applies the stored effects level ("EffectsLevel" / 100 through curveSound; linear without an instance).
    static void SetVolumeSound();
    // Applies the stored music level ("MusicLevel" / 100 through curveMusic).
    static void SetVolumeMusic();
    // "VolSounds" = lerp(-80, 0, level) dB with level clamped to 0..1; 0 mutes the sound effects.
    static void SetVolumeSound(float level);
    // "VolMusic" = lerp(-80, 0, level) dB with level clamped to 0..1.
    static void SetVolumeMusic(float level);

    // Current value of an exposed mixer parameter ("VolSounds", "VolMusic"); 0 dB before any was set.
    static float MixerParameter(const std::string& name);

    void OnCreate() override;
};
