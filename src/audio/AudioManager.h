#pragma once
// AudioManager: the game's sound service, one per scene that has sound.
//
// - The two stored levels ("EffectsLevel", "MusicLevel", 0..100) reach the mixer's exposed parameters
//   "VolSounds" and "VolMusic" as -80 + 80 × clamp(curve(level / 100), 0, 1) dB. "VolSounds" governs every
//   sound but music (the one-shot, 2D, interface and car groups lie below it), "VolMusic" the music.
// - Sound effects are muted (SetVolumeSound(0)) from the start of every scene change until the loading screen is
//   hidden, and while a single-player match is paused; the music level is never touched by loads or pauses. The
//   mixer is shared by every scene, so a mute set in the old scene holds in the new one: a manager created while a
//   scene change is still in progress leaves the effects level alone (the hand-over applies it).
// - Non-positional one-shots play on audioSounds2D (game sounds) and audioUI (interface); CreateOneShotSound
//   places a short-lived positional sound in the world (crashes).
#include <string>

#include "audio/AudioSourceX.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/engine/Component.h"
#include "platform/math/AnimationCurve.h"
#include "platform/math/Vector3.h"

class AudioManager : public engine::Behaviour {
public:
    engine::AudioMixerGroupPtr audioGroupSound;        // positional one-shots
    engine::AudioMixerGroupPtr audioGroupCar;          // the player's car
    engine::AudioMixerGroupPtr audioGroupCarOpponent;  // every other car
    engine::Ref<AudioSourceX> audioSounds2D;
    engine::Ref<AudioSourceX> audioUI;
    engine::Ref<AudioSourceX> audioMusic;  // held; no operation drives it
    engine::AudioClipPtr countdownAudioBeep;
    engine::AudioClipPtr countdownAudioStart;
    engine::AudioClipPtr coinPickup;
    engine::AnimationCurve curveMusic = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::AnimationCurve curveSound = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);

    // The mixer every scene shares.
    static engine::AudioMixer& mixer();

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

    // Current value of an exposed mixer parameter ("VolSounds", "VolMusic"), dB; 0 when the mixer has no such
    // parameter.
    static float MixerParameter(const std::string& name);

    // Plays the clip once at that volume on audioSounds2D / audioUI (nothing for a missing clip or source).
    void PlayOneShotSound2D(const engine::AudioClipPtr& clip, float volume);
    void PlayOneShotUI(const engine::AudioClipPtr& clip, float volume);

    // A new object at point with a fully positional source on audioGroupSound, the given distances, volume and
    // clip, playing, and destroyed after the clip's length. None (and nothing heard) without a clip.
    static engine::GameObject* CreateOneShotSound(const engine::Vector3& point, float distanceMin, float distanceMax,
                                                  float volume, const engine::AudioClipPtr& audioClip);

    void OnCreate() override;
};
