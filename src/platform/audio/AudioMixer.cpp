/*
 * Turns a tree of named groups with dB volumes into linear gains, and lets callers move a group's
 * volume through a parameter name. The mixer is built on first use with only its root group, and
 * the layout is applied by a later or the same call to main(), once the runtime is up. Volumes are
 * read afresh at each gain request, so SetFloat and direct writes to volumeDb need no refresh
 * step.
 */
#include "platform/audio/AudioMixer.h"

#include <cmath>

#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/io/Files.h"
#include "platform/io/Log.h"

namespace engine {

namespace {
std::unique_ptr<AudioMixer>& Main() {
    static std::unique_ptr<AudioMixer> m;
    return m;
}
constexpr float kSilentDb = -80.0f;
}  // namespace

float AudioMixer::DbToGain(float db) {
    // The negated test also sends NaN to silence. Above the floor, -20 dB gives 0.1 and 0 dB gives
    // 1.
    if (!(db > kSilentDb)) return 0.0f;
    return std::pow(10.0f, db / 20.0f);
}

float AudioMixerGroup::EffectiveGain() const {
    // A group at -20 dB under a root at -20 dB gives 0.1 * 0.1 = 0.01. One silent parent makes the
    // whole product 0.
    float g = 1.0f;
    for (const AudioMixerGroup* p = this; p; p = p->parent()) g *= AudioMixer::DbToGain(p->volumeDb);
    return g;
}

bool AudioMixerGroup::IsUnder(const AudioMixerGroup& other) const {
    for (const AudioMixerGroup* p = this; p; p = p->parent())
        if (p == &other) return true;
    return false;
}

// The root must stay the first entry, because master() returns the front of the list.
AudioMixer::AudioMixer() { groups_.push_back(std::make_shared<AudioMixerGroup>("Master", nullptr)); }

AudioMixer& AudioMixer::main() {
    auto& m = Main();
    if (!m) m = std::make_unique<AudioMixer>();
    // The layout is read once resources are readable (a mixer used before the engine started gets it later).
    if (!m->layoutRead_ && Runtime::initialized()) {
        // Set before loading, so a missing or unreadable layout is not tried again on each call.
        m->layoutRead_ = true;
        if (Files::Exists(Resources::FilePath("Audio/Mixer", ".json")))
            if (auto layout = Resources::Load<AudioMixerLayout>("Audio/Mixer")) m->Apply(*layout);
    }
    return *m;
}

void AudioMixer::ResetMain() { Main().reset(); }

void AudioMixer::Apply(const AudioMixerLayout& layout) {
    for (const auto& d : layout.groups) {
        if (d.name.empty()) {
            Log::Error("AudioMixer: a group without a name is skipped");
            continue;
        }
        AudioMixerGroupPtr parent = FindGroup(d.parent.empty() ? "Master" : d.parent);
        if (!parent) {
            Log::Errorf("AudioMixer: group '{}': parent '{}' is not defined before it; placed under Master", d.name, d.parent);
            parent = master();
        }
        // For a name that already exists, AddGroup keeps the old parent and only the volume below
        // changes. An entry named "Master" therefore sets the root's volume.
        auto g = AddGroup(d.name, parent, d.exposed);
        g->volumeDb = d.volume;
    }
}

AudioMixerGroupPtr AudioMixer::AddGroup(const std::string& name, const AudioMixerGroupPtr& parent,
                                        const std::string& exposedParameter) {
    AudioMixerGroupPtr g = FindGroup(name);
    if (!g) {
        g = std::make_shared<AudioMixerGroup>(name, parent ? parent : master());
        groups_.push_back(g);
    }
    // A parameter name maps to one group: exposing it again moves it to the latest group.
    if (!exposedParameter.empty()) {
        bool known = false;
        for (auto& e : exposed_)
            if (e.name == exposedParameter) { e.group = g; known = true; }
        if (!known) exposed_.push_back({exposedParameter, g});
    }
    return g;
}

AudioMixerGroupPtr AudioMixer::FindGroup(std::string_view name) const {
    for (const auto& g : groups_)
        if (g->name() == name) return g;
    return nullptr;
}

bool AudioMixer::SetFloat(std::string_view name, float valueDb) {
    for (auto& e : exposed_) {
        if (e.name != name) continue;
        // NaN would fail both comparisons below and be stored, so it becomes silence first. Then
        // -100 is stored as -80 and 30 as 20.
        if (!(valueDb == valueDb)) valueDb = kSilentDb;
        e.group->volumeDb = valueDb < kSilentDb ? kSilentDb : (valueDb > 20.0f ? 20.0f : valueDb);
        return true;
    }
    return false;
}

bool AudioMixer::GetFloat(std::string_view name, float& valueDb) const {
    for (const auto& e : exposed_) {
        if (e.name != name) continue;
        valueDb = e.group->volumeDb;
        return true;
    }
    return false;
}

// The name is resolved while the document is read, so the group must exist by then. JSON null
// means no group, while an unknown name is an error.
bool FieldCodec<AudioMixerGroupPtr, void>::Read(const Json& j, AudioMixerGroupPtr& v, ReadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return true;
    }
    if (!j.is_string()) return ctx.Fail(std::string("expected a mixer group name, got ") + detail::JsonTypeName(j));
    v = AudioMixer::main().FindGroup(j.get<std::string>());
    if (!v) return ctx.Fail("no mixer group named '" + j.get<std::string>() + "'");
    return true;
}

WRK_TYPE(AudioMixerGroupDef) {
    t.Field("name", &AudioMixerGroupDef::name)
        .Field("parent", &AudioMixerGroupDef::parent)
        .Field("volume", &AudioMixerGroupDef::volume)
        .Field("exposed", &AudioMixerGroupDef::exposed);
}
WRK_TYPE(AudioMixerLayout) { t.Field("groups", &AudioMixerLayout::groups); }

}  // namespace engine
