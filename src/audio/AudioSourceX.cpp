/*
 * Passes getters, setters and playback calls on to one audio source. Each access tests the
 * reference first: without a source, setters and playback calls do nothing and getters return
 * fixed fallbacks. No value is cached here, so a getter also sees changes made directly on the
 * source, and a value set before the source is known is lost.
 */
#include "audio/AudioSourceX.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"

void AudioSourceX::OnCreate() {
    // An assigned source wins over the one on the object. If the lookup finds none, the reference
    // stays empty and the fallbacks apply.
    if (!audioSource) audioSource = GetComponent<engine::AudioSource>();
}

engine::AudioClipPtr AudioSourceX::clip() const { return audioSource ? audioSource->clip : nullptr; }
void AudioSourceX::SetClip(engine::AudioClipPtr c) {
    if (audioSource) audioSource->clip = std::move(c);
}
float AudioSourceX::volume() const { return audioSource ? audioSource->volume : 0.0f; }
// The fallback is 1, normal speed, where volume falls back to 0, silence.
float AudioSourceX::pitch() const { return audioSource ? audioSource->pitch : 1.0f; }
void AudioSourceX::SetPitch(float p) {
    if (audioSource) audioSource->pitch = p;
}
float AudioSourceX::minDistance() const { return audioSource ? audioSource->minDistance : 1.0f; }
void AudioSourceX::SetMinDistance(float d) {
    if (audioSource) audioSource->minDistance = d;
}
float AudioSourceX::maxDistance() const { return audioSource ? audioSource->maxDistance : 500.0f; }
void AudioSourceX::SetMaxDistance(float d) {
    if (audioSource) audioSource->maxDistance = d;
}
float AudioSourceX::dopplerLevel() const { return audioSource ? audioSource->dopplerLevel : 1.0f; }
void AudioSourceX::SetDopplerLevel(float d) {
    if (audioSource) audioSource->dopplerLevel = d;
}
float AudioSourceX::spatialBlend() const { return audioSource ? audioSource->spatialBlend : 0.0f; }
void AudioSourceX::SetSpatialBlend(float b) {
    if (audioSource) audioSource->spatialBlend = b;
}
bool AudioSourceX::loop() const { return audioSource && audioSource->loop; }
void AudioSourceX::SetLoop(bool l) {
    if (audioSource) audioSource->loop = l;
}
bool AudioSourceX::playOnAwake() const { return audioSource && audioSource->playOnAwake; }
void AudioSourceX::SetPlayOnAwake(bool p) {
    if (audioSource) audioSource->playOnAwake = p;
}
// Without a source this reports false, so a caller that waits for the sound to end does not wait
// forever.
bool AudioSourceX::isPlaying() const { return audioSource && audioSource->isPlaying(); }
void AudioSourceX::Play() {
    if (audioSource) audioSource->Play();
}
void AudioSourceX::Stop() {
    if (audioSource) audioSource->Stop();
}
void AudioSourceX::PlayOneShot(const engine::AudioClipPtr& c, float vol) {
    if (audioSource) audioSource->PlayOneShot(c, vol);
}

WRK_TYPE(AudioSourceX) { t.Field("audioSource", &AudioSourceX::audioSource); }
