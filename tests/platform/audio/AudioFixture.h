#pragma once
// An engine with the null audio back-end, a fresh mixer (Master / Sounds / Car, Master / Music) and a listener at
// the origin looking along +z.
#include <cmath>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineFixture.h"

namespace engine::testing {

class AudioFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        AudioMixer::ResetMain();
        AudioSystem::Start(AudioMode::Null);
        auto& m = AudioMixer::main();
        sounds = m.AddGroup("Sounds", nullptr, "VolSounds");
        car = m.AddGroup("Car", sounds);
        music = m.AddGroup("Music", nullptr, "VolMusic");
        listener = GameObject::Create("Listener");
        listener->AddComponent<AudioListener>();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        AudioMixer::ResetMain();
    }

    // A mono clip of `seconds` of a 440 Hz tone at 44.1 kHz.
    static AudioClipPtr Tone(float seconds, const char* name = "tone") {
        std::vector<std::int16_t> s(std::size_t(seconds * 44100.0f));
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::int16_t(8000.0 * std::sin(i * 2.0 * M_PI * 440.0 / 44100.0));
        return AudioClip::Create(name, std::move(s), 1, 44100);
    }

    AudioSource* SourceAt(const Vector3& p, AudioClipPtr clip = Tone(1.0f)) {
        auto* go = GameObject::Create("Source");
        go->transform()->SetPosition(p);
        auto* s = go->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = std::move(clip);
        return s;
    }

    AudioMixerGroupPtr sounds, car, music;
    GameObject* listener = nullptr;
};

}  // namespace engine::testing
