#pragma once
// EngineSound: the sound of one engine (data asset, "Assets/ScriptableObjects/EngineSounds/Engine<i>", named by
// the engine's `sound` path): the layer clips and their volume and pitch curves over the rpm fraction
// x = rpm / the engine's maximum rpm.
#include "platform/audio/AudioClip.h"
#include "platform/engine/Asset.h"
#include "platform/math/AnimationCurve.h"

class EngineSound : public engine::DataAsset {
public:
    float dopplerAmount = 0.8f;  // spatial blend of the turbo loops
    float distanceMin = 4.0f;    // m, every layer source
    float distanceMax = 150.0f;  // m
    engine::AudioClipPtr startup;  // held
    engine::AudioClipPtr clipIdle;
    engine::AnimationCurve idleVolCurve, idlePitchCurve;
    engine::AudioClipPtr clipLowOff, clipLowOn;
    engine::AnimationCurve lowVolCurve, lowPitchCurve;
    engine::AudioClipPtr clipMedOff, clipMedOn;
    engine::AnimationCurve medVolCurve, medPitchCurve;
    engine::AudioClipPtr clipHighOff, clipHighOn;
    engine::AnimationCurve highVolCurve, highPitchCurve;  // the rev limiter's pitch too
    engine::AudioClipPtr clipMax;
    engine::AnimationCurve maxVolCurve;
    engine::AudioClipPtr clipReverse;
    engine::AnimationCurve reverseVolCurve, reversePitchCurve;
};
