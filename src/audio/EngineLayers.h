#pragma once
// EngineLayers: the layered engine sound shared by the hub-driven CarSoundControllerEngine and the self-driven
// EngineSoundController. Nine looping layers (idle; low, medium and high bands on and off the throttle; the rev
// limiter; reverse) follow the curves of an EngineSound over the rpm fraction x, the on and off recordings of a
// band cross-faded by a simulated throttle pedal g:
//
//   idle        idle V × m            idle P × k
//   band on     g × band V × m        band P × k      (high on ÷ 3.3 while the rev limiter sounds at ≥ 0.95)
//   band off    (1 − g) × band V × m  band P × k
//   rev limiter max V × m             high P × k
//   reverse     reverse V × m         reverse P × k
//
// A layer is audible while its curve volume × m exceeds optimisationLevel; inaudible layers and cross-fade
// partners below 0.1 are switched off (how is up to the subclass: disabled for reuse, or destroyed). The sources
// live on this component's object.
#include <array>

#include "audio/EngineSound.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"

class EngineLayers : public engine::Behaviour {
public:
    enum Layer { Idle, LowOff, LowOn, MedOff, MedOn, HighOff, HighOn, MaxRpm, Reverse, kLayerCount };
    enum class GasPedalValue { Simulated = 0, NotSimulated = 1 };

    float masterVolume = 0.5f;
    float engineCurrentRPM = 0.0f;  // input
    bool gasPedalPressing = false;  // input
    float gasPedalValue = 1.0f;     // simulated pedal 0..1
    GasPedalValue gasPedalValueSetting = GasPedalValue::Simulated;
    float gasPedalSimSpeed = 5.5f;  // per second
    float pitchMultiplier = 1.0f;
    float optimisationLevel = 0.01f;
    bool isReversing = false;  // input
    float clipsValue = 0.0f;   // the rpm fraction x of the last step
    std::shared_ptr<EngineSound> sound;

    engine::Ref<engine::AudioSource> engineIdle, lowOff, lowOn, medOff, medOn, highOff, highOn, maxRPM, reversing;

    engine::AudioSource* source(Layer l) const { return sources()[std::size_t(l)]->get(); }
    // The layer's volume and pitch by the table above at the current x.
    float TableVolume(Layer l, bool limiterRule = true) const;
    float TablePitch(Layer l) const;
    // The layer's curve volume × m (before the pedal weight), and whether it is audible.
    float CurveVolume(Layer l) const;
    bool Audible(Layer l) const { return CurveVolume(l) > optimisationLevel; }

protected:
    // One frame: x from the rpm, then the layer steps (the pedal is moved by the subclass).
    void StepLayers(float rpmFraction);
    // The initial build: every audible layer (idle, each band's recording for the pedal state, the rev limiter
    // when allowed), then reverse when reversing and audible, or it switched off when not reversing.
    void BuildLayers(float rpmFraction, bool withLimiter, bool withReverse);
    // Creates the layer's source or re-enables a switched-off one; false when nothing was made.
    virtual bool Create(Layer l) = 0;
    // Switches a layer off.
    virtual void SwitchOff(Layer l) = 0;
    // True when the layer's source is missing or switched off (needs a Create to sound).
    bool Missing(Layer l) const;
    // Sets volume and pitch from the table.
    void Set(Layer l);
    // Sets the cross-fade partner and switches it off below 0.1.
    void Fade(Layer l);
    // Adds a looping source to this object for the layer with the table's values (no play yet).
    engine::AudioSource* AddLayerSource(Layer l, const engine::AudioClipPtr& clip);
    void DestroyAllSources();
    static const engine::AudioClipPtr& ClipOf(const EngineSound& s, Layer l);
    // Whether the step-8 updates of the high band while reversing need the band to be audible. The sound rule
    // keeps a high layer from being re-made every frame at a stale volume while reversing at low rpm.
    bool reverseNeedsHighBand_ = true;
    bool limiterAllowed_ = true;
    bool reverseAllowed_ = true;

private:
    std::array<engine::Ref<engine::AudioSource>*, kLayerCount> sources() const;
    float x_ = 0.0f;
};
