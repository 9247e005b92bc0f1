#pragma once
// AudioMixer: the tree of mixer groups every source plays through, with exposed parameters in dB.
//
// One mixer serves the whole process (AudioMixer::main()), so its parameter values persist across scene loads.
// Its layout comes from the resource "Audio/Mixer" (a document of type "AudioMixerLayout": groups with their
// parent, volume in dB and the name of the parameter that exposes that volume) the first time main() is used
// while resources are readable; without it the mixer has only "Master".
//
// A group's gain is 10^(dB / 20), and -80 dB or less counts as silence (gain 0). The effective gain of a group is
// the product of the gains from it up to "Master". A source without a group plays straight into "Master".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/TypeRegistry.h"

namespace engine {

class AudioMixerGroup {
public:
    AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent) : name_(std::move(name)), parent_(std::move(parent)) {}
    const std::string& name() const { return name_; }
    AudioMixerGroup* parent() const { return parent_.get(); }
    // Attenuation of this group alone, dB (0 full, -80 silent).
    float volumeDb = 0.0f;
    // Product of the linear gains of this group and every parent.
    float EffectiveGain() const;
    // True when this group is `other` or lies below it.
    bool IsUnder(const AudioMixerGroup& other) const;

private:
    std::string name_;
    std::shared_ptr<AudioMixerGroup> parent_;
};

using AudioMixerGroupPtr = std::shared_ptr<AudioMixerGroup>;

// One group of a layout document.
struct AudioMixerGroupDef {
    std::string name;
    std::string parent = "Master";
    float volume = 0.0f;       // dB
    std::string exposed;       // parameter name, or empty
};

class AudioMixerLayout final : public DataAsset {
public:
    std::vector<AudioMixerGroupDef> groups;
};

class AudioMixer {
public:
    // The process-wide mixer (its layout is read on first use).
    static AudioMixer& main();
    // Forgets the process-wide mixer (tests); groups still held keep working on their own.
    static void ResetMain();

    AudioMixer();
    // Applies a layout: groups in document order (a parent must come before its children); errors name the group.
    void Apply(const AudioMixerLayout& layout);
    // Adds a group under parent (Master when null); an existing name returns the existing group.
    AudioMixerGroupPtr AddGroup(const std::string& name, const AudioMixerGroupPtr& parent = nullptr,
                                const std::string& exposedParameter = "");
    AudioMixerGroupPtr FindGroup(std::string_view name) const;
    const AudioMixerGroupPtr& master() const { return groups_.front(); }
    const std::vector<AudioMixerGroupPtr>& groups() const { return groups_; }

    // Exposed parameters: the volume of the group that exposes the name, in dB (clamped to -80..20).
    // Returns false for an unknown name.
    bool SetFloat(std::string_view name, float valueDb);
    bool GetFloat(std::string_view name, float& valueDb) const;

    // The linear gain of a dB value (0 at -80 dB or less).
    static float DbToGain(float db);

private:
    struct Exposed {
        std::string name;
        AudioMixerGroupPtr group;
    };
    std::vector<AudioMixerGroupPtr> groups_;
    std::vector<Exposed> exposed_;
    bool layoutRead_ = false;
};

// Mixer groups in scene and template documents are named by group name: "outputAudioMixerGroup": "Car".
template <>
struct FieldCodec<AudioMixerGroupPtr, void> {
    static bool Read(const Json& j, AudioMixerGroupPtr& v, ReadContext& ctx);
    static void Copy(AudioMixerGroupPtr& d, const AudioMixerGroupPtr& s, CopyContext&) { d = s; }
};

}  // namespace engine
