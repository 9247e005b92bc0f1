/*
 * Turns the rpm fraction and the simulated pedal into the volume and pitch of nine looping
 * sources. StepLayers stores x_ first, because every curve lookup after it reads that field, then
 * goes through the layers in a fixed order and calls Create, Set, Fade or SwitchOff for each as
 * needed. Create and SwitchOff belong to the subclass, so this code decides when a layer sounds,
 * not whether silence means a disabled or a destroyed source. BuildLayers is the shorter first
 * pass that only makes what is audible and missing.
 */
#include "audio/EngineLayers.h"

#include "platform/engine/GameObject.h"

// The order must match the Layer enum, since source() and AddLayerSource index the array by layer.
// The const_cast lets the const accessor hand out the same writable references that AddLayerSource
// and DestroyAllSources change.
std::array<engine::Ref<engine::AudioSource>*, EngineLayers::kLayerCount> EngineLayers::sources() const {
    auto* self = const_cast<EngineLayers*>(this);
    return {&self->engineIdle, &self->lowOff, &self->lowOn,   &self->medOff,   &self->medOn,
            &self->highOff,    &self->highOn, &self->maxRPM,  &self->reversing};
}

const engine::AudioClipPtr& EngineLayers::ClipOf(const EngineSound& s, Layer l) {
    switch (l) {
        case Idle: return s.clipIdle;
        case LowOff: return s.clipLowOff;
        case LowOn: return s.clipLowOn;
        case MedOff: return s.clipMedOff;
        case MedOn: return s.clipMedOn;
        case HighOff: return s.clipHighOff;
        case HighOn: return s.clipHighOn;
        case MaxRpm: return s.clipMax;
        default: return s.clipReverse;
    }
}

// The on and off recordings of a band share one curve, so testing either with Audible answers for
// both. Without a sound the result is 0.
float EngineLayers::CurveVolume(Layer l) const {
    if (!sound) return 0.0f;
    const EngineSound& s = *sound;
    float v = 0.0f;
    switch (l) {
        case Idle: v = s.idleVolCurve.Evaluate(x_); break;
        case LowOff: case LowOn: v = s.lowVolCurve.Evaluate(x_); break;
        case MedOff: case MedOn: v = s.medVolCurve.Evaluate(x_); break;
        case HighOff: case HighOn: v = s.highVolCurve.Evaluate(x_); break;
        case MaxRpm: v = s.maxVolCurve.Evaluate(x_); break;
        default: v = s.reverseVolCurve.Evaluate(x_); break;
    }
    return v * masterVolume;
}

// The pedal splits a band's volume between its two recordings: with v = 0.8 and g = 0.75 the on
// recording gets 0.6 and the off recording 0.2, together again 0.8.
float EngineLayers::TableVolume(Layer l, bool limiterRule) const {
    const float g = gasPedalValue;
    float v = CurveVolume(l);
    switch (l) {
        case LowOn: case MedOn: return g * v;
        case LowOff: case MedOff: case HighOff: return (1.0f - g) * v;
        case HighOn: {
            float on = g * v;
            engine::AudioSource* lim = maxRPM.get();
            // StepLayers handles the high band before the limiter, so this reads the limiter
            // volume set in the previous step. At 0.95 or more, an on volume of 0.66 drops to 0.2.
            if (limiterRule && lim && lim->volume >= 0.95f) on /= 3.3f;
            return on;
        }
        default: return v;
    }
}

float EngineLayers::TablePitch(Layer l) const {
    if (!sound) return pitchMultiplier;
    const EngineSound& s = *sound;
    float p = 1.0f;
    switch (l) {
        case Idle: p = s.idlePitchCurve.Evaluate(x_); break;
        case LowOff: case LowOn: p = s.lowPitchCurve.Evaluate(x_); break;
        case MedOff: case MedOn: p = s.medPitchCurve.Evaluate(x_); break;
        case HighOff: case HighOn: case MaxRpm: p = s.highPitchCurve.Evaluate(x_); break;
        default: p = s.reversePitchCurve.Evaluate(x_); break;
    }
    return p * pitchMultiplier;
}

// A disabled source counts as missing just like an absent one, so the step code takes the same
// Create path whether the subclass disables or destroys.
bool EngineLayers::Missing(Layer l) const {
    engine::AudioSource* s = source(l);
    return !s || !s->enabled();
}

void EngineLayers::Set(Layer l) {
    if (engine::AudioSource* s = source(l)) {
        s->volume = TableVolume(l);
        s->pitch = TablePitch(l);
    }
}

void EngineLayers::Fade(Layer l) {
    engine::AudioSource* s = source(l);
    if (!s) return;
    Set(l);
    if (s->volume < 0.1f) SwitchOff(l);
}

// The layer's reference is overwritten without destroying what it held, so a subclass must make
// sure the slot is empty before calling this. Starting playback is also left to the caller.
engine::AudioSource* EngineLayers::AddLayerSource(Layer l, const engine::AudioClipPtr& clip) {
    auto* s = gameObject()->AddComponent<engine::AudioSource>();
    s->playOnAwake = false;
    s->loop = true;
    s->clip = clip;
    s->volume = TableVolume(l, false);  // at creation the limiter rule does not apply
    s->pitch = TablePitch(l);
    *sources()[std::size_t(l)] = s;
    return s;
}

// Each reference is cleared at once, so Missing reports the layer as gone without waiting for the
// engine to finish the destruction.
void EngineLayers::DestroyAllSources() {
    for (auto* r : sources()) {
        if (engine::AudioSource* s = r->get()) engine::Object::Destroy(s);
        r->reset();
    }
}

void EngineLayers::StepLayers(float rpmFraction) {
    x_ = rpmFraction;
    clipsValue = rpmFraction;
    // Without a sound there are no clips or curves to go by, so existing sources are left exactly
    // as they are.
    if (!sound) return;
    const EngineSound& s = *sound;
    const bool pressing = gasPedalPressing;

    // Idle.
    if (s.clipIdle) {
        if (Audible(Idle)) {
            if (Missing(Idle)) Create(Idle);
            else Set(Idle);
        } else {
            SwitchOff(Idle);
        }
    }
    // Low band: creating the on recording ends the band for this frame.
    if (Audible(LowOn)) {
        if (pressing && s.clipLowOn) {
            if (Missing(LowOn)) {
                Create(LowOn);
            } else {
                Set(LowOn);
                Fade(LowOff);
            }
        } else if (!pressing && s.clipLowOff) {
            // While reversing, an off recording that already exists keeps its last volume and
            // pitch here; only a missing one is made.
            if (Missing(LowOff)) Create(LowOff);
            else if (!isReversing) Set(LowOff);
            Fade(LowOn);
        }
    } else {
        // The shared curve is below the threshold for both recordings, so both go, whatever the
        // pedal does.
        SwitchOff(LowOn);
        SwitchOff(LowOff);
    }
    // Medium band: the partner fades also in the frame that creates the on recording.
    if (Audible(MedOn)) {
        if (pressing && s.clipMedOn) {
            if (Missing(MedOn)) Create(MedOn);
            else Set(MedOn);
            Fade(MedOff);
        } else if (!pressing && s.clipMedOff) {
            if (Missing(MedOff)) Create(MedOff);
            else if (!isReversing) Set(MedOff);
            Fade(MedOn);
        }
    } else {
        SwitchOff(MedOn);
        SwitchOff(MedOff);
    }
    // High band: while reversing only missing recordings are made here; step 8 updates them.
    const bool highAudible = Audible(HighOn);
    // The result is kept because the reverse step below needs the same answer once more.
    if (highAudible) {
        if (pressing && s.clipHighOn) {
            if (Missing(HighOn)) Create(HighOn);
            else if (!isReversing) Set(HighOn);
            if (!isReversing) Fade(HighOff);
        } else if (!pressing && s.clipHighOff) {
            if (Missing(HighOff)) Create(HighOff);
            else if (!isReversing) Set(HighOff);
            if (!isReversing) Fade(HighOn);
        }
    } else {
        SwitchOff(HighOn);
        SwitchOff(HighOff);
    }
    // Rev limiter (no clip test: a layer without a clip is silent).
    if (limiterAllowed_) {
        // When the limiter is not allowed this step leaves its source alone; removing it is then
        // up to the subclass.
        if (Audible(MaxRpm)) {
            if (Missing(MaxRpm)) Create(MaxRpm);
            else Set(MaxRpm);
        } else {
            SwitchOff(MaxRpm);
        }
    }
    // Reverse.
    if (!reverseAllowed_) return;
    if (isReversing && Audible(Reverse)) {
        // A newly made reverse layer ends the step, so the high band gets its reversing update
        // from the next frame on.
        if (Missing(Reverse)) {
            Create(Reverse);
            return;
        }
        // At low rpm the high band was just switched off above. With reverseNeedsHighBand_ set it
        // stays off here instead of being created again in the same step.
        if (highAudible || !reverseNeedsHighBand_) {
            if (pressing) {
                if (Missing(HighOn)) Create(HighOn);
                else Set(HighOn);
                Fade(HighOff);
            } else {
                if (Missing(HighOff)) Create(HighOff);
                else Set(HighOff);
                Fade(HighOn);
            }
        }
        Set(Reverse);
    } else {
        SwitchOff(Reverse);
    }
}

// Existing sources keep their volume and pitch, since only missing layers are created. This makes
// a repeated call harmless when some layers are already there.
void EngineLayers::BuildLayers(float rpmFraction, bool withLimiter, bool withReverse) {
    x_ = rpmFraction;
    clipsValue = rpmFraction;
    if (!sound) return;
    const bool pressing = gasPedalPressing;
    if (Audible(Idle) && Missing(Idle)) Create(Idle);
    const std::pair<Layer, Layer> bands[] = {{LowOn, LowOff}, {MedOn, MedOff}, {HighOn, HighOff}};
    for (auto [on, off] : bands) {
        // One recording per band is enough to start with; StepLayers makes the partner when the
        // pedal changes. With the pedal released but gasPedalValue still at 1, the off recording
        // starts at (1 − 1) × v = 0 and rises as the pedal value falls.
        Layer l = pressing ? on : off;
        if (Audible(l) && Missing(l)) Create(l);
    }
    if (withLimiter && Audible(MaxRpm) && Missing(MaxRpm)) Create(MaxRpm);
    if (withReverse) {
        if (isReversing && Audible(Reverse)) {
            if (Missing(Reverse)) Create(Reverse);
        } else if (!isReversing) {
            SwitchOff(Reverse);
        }
    }
}
