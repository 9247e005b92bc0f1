// The car's sound hub and the crash effects on a real car: the controller finds its CarAudio, drives it every
// frame, and the engine voices follow the engine; a crash reported through the damage seam plays a one-shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "VehicleRig.h"
#include "audio/AudioManager.h"
#include "audio/CarAudio.h"
#include "audio/CarEffects.h"
#include "audio/CarEffectsHooks.h"
#include "core/boot/CoreFixture.h"
#include "damage/DamageHooks.h"
#include "platform/audio/Audio.h"
#include "platform/physics/Physics.h"

namespace {

const char* kEngineSound = "Assets/ScriptableObjects/EngineSounds/Engine3";

class CarAudioOnCarTest : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        engine::AudioSystem::Start(engine::AudioMode::Null);
        engine::Time::SetFixedDeltaTime(0.02f);
        engine::Physics::Install();
        engine::Physics::SetGravity(engine::Vector3(0.0f, -9.81f, 0.0f));
        VehicleHooks::ResetForTests();
        InstallCarEffectsHooks();
        engine::Random::InitState(1234);
        engine::Object::Instantiate(engine::Resources::Load<engine::Template>("Prefabs/Audio/AudioManager"));
    }
    void TearDown() override {
        VehicleHooks::ResetForTests();
        CoreFixture::TearDown();
    }
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) engine::Loop::Step(0.02f);
    }
    // The voices playing the engine sound's clips, with their pitches.
    std::vector<float> EnginePitches() const {
        std::set<const engine::AudioClip*> clips;
        for (const auto* c : {&sound->clipIdle, &sound->clipLowOff, &sound->clipLowOn, &sound->clipMedOff, &sound->clipMedOn,
                              &sound->clipHighOff, &sound->clipHighOn, &sound->clipMax})
            if (*c) clips.insert(c->get());
        std::vector<float> pitches;
        for (const auto& v : engine::NullAudio::voices())
            if (v.playing && clips.count(v.clip.get())) pitches.push_back(v.params.pitch);
        return pitches;
    }
    std::shared_ptr<EngineSound> sound;
};

// A hub laid out as the car templates do: CarAudio on the root, the engine sound on a child.
void DressWithSound(engine::GameObject& root) {
    auto* hub = root.AddComponent<CarAudio>();
    auto* eo = engine::GameObject::Create("EngineSound", root.transform());
    hub->engine = eo->AddComponent<CarSoundControllerEngine>();
    hub->shift = engine::GameObject::Create("Shift", root.transform())->AddComponent<CarSoundControllerShifting>();
}

TEST_F(CarAudioOnCarTest, RevvingCarGivesEngineVoicesOfRisingPitch) {
    sound = engine::Resources::Load<EngineSound>(kEngineSound);
    ASSERT_TRUE(sound);
    vehicle_test::MakeGround();
    vehicle_test::CarBuild b = vehicle_test::ReferenceCar();
    b.dress = DressWithSound;
    vehicle_test::Rig r = vehicle_test::BuildCar(b);
    auto* hub = r.root->GetComponent<CarAudio>();
    ASSERT_TRUE(hub);
    ASSERT_EQ(r.car->audioCar.get(), static_cast<CarAudioBase*>(hub));  // the controller found its hub
    hub->SetEngineSound(kEngineSound);
    ASSERT_EQ(hub->engine->sound, sound);

    Steps(75);  // settle; the engine starts after 1 s
    ASSERT_TRUE(r.car->engineRunning);
    const std::vector<float> idle = EnginePitches();
    ASSERT_FALSE(idle.empty()) << "an idling car is heard";
    const float idleRpm = r.car->engineRPM;

    r.driver->gas = 1.0f;
    Steps(60);
    const std::vector<float> revved = EnginePitches();
    ASSERT_FALSE(revved.empty());
    EXPECT_GT(r.car->engineRPM, idleRpm + 1000.0f);
    EXPECT_GT(*std::max_element(revved.begin(), revved.end()), *std::max_element(idle.begin(), idle.end()) + 0.1f);

    // The wreck takes the sound down: no engine voice afterwards.
    r.car->Destroy();
    Steps(3);
    EXPECT_TRUE(EnginePitches().empty());
}

TEST_F(CarAudioOnCarTest, CrashThroughTheDamageSeamPlaysACrashClip) {
    const auto& clips = CarEffects::I()->crashAudio;
    ASSERT_FALSE(clips.empty());
    ASSERT_TRUE(CrashEffects::IsInstalled());
    const engine::Vector3 at(3.0f, 1.0f, -2.0f);
    CrashEffects::Get().CrashSound(at, 5.0f, 25.0f);
    engine::Loop::Step(0.02f);
    int crashVoices = 0;
    for (const auto& v : engine::NullAudio::voices()) {
        if (!v.playing) continue;
        if (std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.get() == v.clip.get(); }) != clips.end())
            ++crashVoices;
    }
    EXPECT_EQ(crashVoices, 1);
}

}  // namespace
