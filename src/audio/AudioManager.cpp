#include "audio/AudioManager.h"

#include "core/AppEvents.h"
#include "core/Save.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"

#include <map>

namespace {
engine::Ref<AudioManager>& Known() {
    static engine::Ref<AudioManager> known;
    return known;
}
std::map<std::string, float>& Mixer() {
    static std::map<std::string, float> params{{"VolSounds", 0.0f}, {"VolMusic", 0.0f}};
    return params;
}
float StoredLevel(const char* key) {
    return static_cast<float>(engine::Mathf::Clamp(Save::Read(key, 100), 0, 100)) / 100.0f;
}
}  // namespace

AudioManager* AudioManager::I() {
    if (!Known().get()) Known() = engine::Object::FindFirstObjectOfType<AudioManager>();
    return Known().get();
}

void AudioManager::SetVolumeSound() {
    float f = StoredLevel("EffectsLevel");
    if (AudioManager* a = I()) f = a->curveSound.Evaluate(f);
    SetVolumeSound(f);
}

void AudioManager::SetVolumeMusic() {
    float f = StoredLevel("MusicLevel");
    if (AudioManager* a = I()) f = a->curveMusic.Evaluate(f);
    SetVolumeMusic(f);
}

void AudioManager::SetVolumeSound(float level) { Mixer()["VolSounds"] = engine::Mathf::Lerp(-80.0f, 0.0f, level); }

void AudioManager::SetVolumeMusic(float level) { Mixer()["VolMusic"] = engine::Mathf::Lerp(-80.0f, 0.0f, level); }

float AudioManager::MixerParameter(const std::string& name) {
    auto it = Mixer().find(name);
    return it == Mixer().end() ? 0.0f : it->second;
}

void AudioManager::OnCreate() {
    SetVolumeSound();
    SetVolumeMusic();
}

WRK_TYPE(AudioManager) {
    t.Field("curveMusic", &AudioManager::curveMusic).Field("curveSound", &AudioManager::curveSound);
}

// Sound effects are silent while a scene change runs behind the loading screen.
namespace {
[[maybe_unused]] const bool kAppEvents = [] {
    AppEvents::sceneChangeStarted().Add([] { AudioManager::SetVolumeSound(0.0f); });
    AppEvents::loadingScreenLeft().Add([] { AudioManager::SetVolumeSound(); });
    return true;
}();
}  // namespace
