#pragma once
// A car's sound objects without a vehicle controller: a root with CarAudio, child objects for the engine, the
// shift and the turbo, and a "Sounds" parent holding the brake, skid and rolling sources, as the car templates
// lay them out. Frames are driven by writing a CarAudio::CarState.
#include "audio/CarAudio.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

namespace audiotest {

struct CarRig {
    engine::GameObject* root = nullptr;
    CarAudio* hub = nullptr;
    CarSoundControllerEngine* engine = nullptr;
    CarAudio::CarState state;

    static CarRig Make(bool player, std::shared_ptr<EngineSound> sound, float rpmMax = 7000.0f,
                       const engine::Vector3& at = {}) {
        CarRig r;
        r.root = engine::GameObject::Create(player ? "PlayerCar" : "Car");
        r.root->transform()->SetPosition(at);
        r.hub = r.root->AddComponent<CarAudio>();
        auto* eo = engine::GameObject::Create("EngineSound", r.root->transform());
        r.engine = eo->AddComponent<CarSoundControllerEngine>();
        r.engine->sound = std::move(sound);
        r.hub->engine = r.engine;
        r.hub->shift = engine::GameObject::Create("Shift", r.root->transform())->AddComponent<CarSoundControllerShifting>();
        auto* sounds = engine::GameObject::Create("Sounds", r.root->transform());
        auto source = [&](const char* name, bool loop) {
            auto* s = engine::GameObject::Create(name, sounds->transform())->AddComponent<engine::AudioSource>();
            s->playOnAwake = false;
            s->loop = loop;
            s->spatialBlend = 1.0f;
            return s;
        };
        r.hub->srcBrake = source("Brake", true);
        r.hub->srcSkid = source("Skid", true);
        r.hub->srcWheel = source("Wheel", true);
        r.hub->Setup(player, rpmMax, 180.0f);
        for (auto& w : r.state.wheels) w.present = true;
        return r;
    }
    // One frame: the hub's update with the state, then the engine's frame.
    void Frame(float dt = 1.0f / 60.0f) {
        hub->UpdateWith(state);
        engine::Loop::Step(dt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
};

}  // namespace audiotest
