#pragma once
// AudioSourceX: a thin component over one sound source (taken from its own object when not set), forwarding
// each call unchanged.
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"

class AudioSourceX : public engine::Behaviour {
public:
    engine::Ref<engine::AudioSource> audioSource;

    engine::AudioClipPtr clip() const;
    void SetClip(engine::AudioClipPtr c);
    float volume() const;
    float pitch() const;
    void SetPitch(float p);
    float minDistance() const;
    void SetMinDistance(float d);
    float maxDistance() const;
    void SetMaxDistance(float d);
    float dopplerLevel() const;
    void SetDopplerLevel(float d);
    float spatialBlend() const;
    void SetSpatialBlend(float b);
    bool loop() const;
    void SetLoop(bool l);
    bool playOnAwake() const;
    void SetPlayOnAwake(bool p);
    bool isPlaying() const;
    void Play();
    void Stop();
    void PlayOneShot(const engine::AudioClipPtr& c, float vol);

    void OnCreate() override;
};
