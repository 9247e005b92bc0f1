/*
 * Turns the stored effects and music levels into decibel values on the shared mixer and starts
 * one-shot sounds. The overloads without an argument read the stored level, shape it with the
 * scene instance's curve and pass it to the overload that writes the mixer. A flag, set and
 * cleared by two app events, ties the mute of a scene change to OnCreate, which may run in between
 * and must not undo it. The handlers are registered during static initialisation and call static
 * methods, so they need no instance.
 */
#include "audio/AudioManager.h"

#include "core/AppEvents.h"
#include "core/Save.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"

namespace {
// Clamping comes before the division, so a stored value outside the range cannot leave 0..1: 150
// gives 1.0 and -5 gives 0.0. Dividing by a float keeps the fraction, so 50 gives 0.5.
float StoredLevel(const char* key) {
    return static_cast<float>(engine::Mathf::Clamp(Save::Read(key, 100), 0, 100)) / 100.0f;
}
constexpr float kSilentDb = -80.0f;

// True while a scene change runs: from Utility.LoadLevel until the hand-over hides the loading screen.
bool& SceneChanging() {
    static bool changing = false;
    return changing;
}
}  // namespace

engine::AudioMixer& AudioManager::mixer() { return engine::AudioMixer::main(); }

AudioManager* AudioManager::I() {
    return engine::SceneInstance<AudioManager>::Get();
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

void AudioManager::SetVolumeSound(float level) {
    // Linear in decibels, not in amplitude: level 0.5 gives -40 dB and 0.75 gives -20 dB.
    mixer().SetFloat("VolSounds", engine::Mathf::Lerp(kSilentDb, 0.0f, level));
}

void AudioManager::SetVolumeMusic(float level) {
    mixer().SetFloat("VolMusic", engine::Mathf::Lerp(kSilentDb, 0.0f, level));
}

float AudioManager::MixerParameter(const std::string& name) {
    float v = 0.0f;
    return mixer().GetFloat(name, v) ? v : 0.0f;
}

void AudioManager::PlayOneShotSound2D(const engine::AudioClipPtr& clip, float volume) {
    if (AudioSourceX* s = audioSounds2D.get(); s && clip) s->PlayOneShot(clip, volume);
}

void AudioManager::PlayOneShotUI(const engine::AudioClipPtr& clip, float volume) {
    if (AudioSourceX* s = audioUI.get(); s && clip) s->PlayOneShot(clip, volume);
}

engine::GameObject* AudioManager::CreateOneShotSound(const engine::Vector3& point, float distanceMin,
                                                     float distanceMax, float volume,
                                                     const engine::AudioClipPtr& audioClip) {
    if (!audioClip) return nullptr;
    auto* go = engine::GameObject::Create("One shot audio");
    go->transform()->SetPosition(point);
    auto* src = go->AddComponent<engine::AudioSource>();
    // Without a manager the source keeps its default routing and still plays.
    if (AudioManager* a = I()) src->outputAudioMixerGroup = a->audioGroupSound;
    src->playOnAwake = false;
    src->minDistance = distanceMin;
    src->maxDistance = distanceMax;
    src->spatialBlend = 1.0f;
    src->volume = volume;
    src->clip = audioClip;
    src->Play();
    // The delay is the clip's length, so a caller that keeps the returned pointer must expect the
    // object to be gone after that time.
    engine::Object::Destroy(go, audioClip->length());
    return go;
}

void AudioManager::OnCreate() {
    engine::SceneInstance<AudioManager>::SetIfNone(this);
    // The mute of a scene change holds until the loading screen is hidden, also for this scene's manager.
    if (!SceneChanging()) SetVolumeSound();
    // Needs no test of the flag, as the scene-change mute writes only "VolSounds".
    SetVolumeMusic();
}

WRK_TYPE(AudioManager) {
    t.Field("audioGroupSound", &AudioManager::audioGroupSound)
        .Field("audioGroupCar", &AudioManager::audioGroupCar)
        .Field("audioGroupCarOpponent", &AudioManager::audioGroupCarOpponent)
        .Field("audioSounds2D", &AudioManager::audioSounds2D)
        .Field("audioUI", &AudioManager::audioUI)
        .Field("audioMusic", &AudioManager::audioMusic)
        .Field("countdownAudioBeep", &AudioManager::countdownAudioBeep)
        .Field("countdownAudioStart", &AudioManager::countdownAudioStart)
        .Field("coinPickup", &AudioManager::coinPickup)
        .Field("curveMusic", &AudioManager::curveMusic)
        .Field("curveSound", &AudioManager::curveSound);
}

// Sound effects are silent while a scene change runs behind the loading screen.
namespace {
// The lambda runs once, for its side effect of adding the handlers; the bool only gives it
// something to initialise.
[[maybe_unused]] const bool kAppEvents = [] {
    AppEvents::sceneChangeStarted().Add([] {
        SceneChanging() = true;
        AudioManager::SetVolumeSound(0.0f);
    });
    AppEvents::loadingScreenLeft().Add([] {
        SceneChanging() = false;
        // Applies the level that OnCreate skipped during the change. The setting is read anew, so
        // a value stored in the meantime counts.
        AudioManager::SetVolumeSound();
    });
    return true;
}();
}  // namespace
