// The self-driven engine sound.
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "audio/EngineSoundController.h"
#include "core/boot/CoreFixture.h"
#include "platform/audio/Audio.h"

namespace {

using L = EngineLayers;

// Feeds a hand-written car state to one engine sound controller and checks which layer sources
// exist, how the pedal is read and when settings take hold. SetUp starts audio first, then makes
// the AudioManager the tests read, then puts the controller on a bare object at 900 of 7000 rpm. A
// test changes the shared state or a setting, runs Frames, which calls Step before each engine
// frame, and reads the controller's public fields. The state is never reset in between, so a value
// lasts until the test changes it.
class EngineSoundControllerTest : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        engine::AudioSystem::Start(engine::AudioMode::Null);
        engine::Object::Instantiate(engine::Resources::Load<engine::Template>("Prefabs/Audio/AudioManager"));
        sound = engine::Resources::Load<EngineSound>("Assets/ScriptableObjects/EngineSounds/Engine3");
        ASSERT_TRUE(sound);
        ctl = engine::GameObject::Create("Car")->AddComponent<EngineSoundController>();
        ctl->sound = sound;
        car.rpmMax = 7000;
        car.engineRPM = 900;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ctl->Step(car);
            StepFrames(1);
        }
    }
    std::shared_ptr<EngineSound> sound;
    EngineSoundController* ctl = nullptr;
    EngineSoundController::CarState car;
};

TEST_F(EngineSoundControllerTest, LayersAreDestroyedNotDisabledAndGoThroughTheCarGroup) {
    car.gasInput = 1.0f;
    Frames(10);
    ASSERT_NE(ctl->engineIdle.get(), nullptr);
    EXPECT_EQ(ctl->engineIdle->spatialBlend, 0.8f);
    EXPECT_EQ(ctl->engineIdle->maxDistance, 100.0f);
    EXPECT_EQ(ctl->engineIdle->outputAudioMixerGroup, AudioManager::I()->audioGroupCarOpponent);
    car.engineRPM = 6000;  // idle inaudible now
    Frames(3);
    EXPECT_EQ(ctl->engineIdle.get(), nullptr);
    // Counts components on the object against layers that still point to a source. A source
    // dropped from its layer but left on the object would make the first number larger.
    int sources = int(ctl->GetComponents<engine::AudioSource>().size());
    int live = 0;
    for (int l = 0; l < L::kLayerCount; ++l) live += ctl->source(L::Layer(l)) != nullptr;
    EXPECT_EQ(sources, live) << "no switched-off sources are kept";
    // The pause mute reaches it.
    AudioManager::SetVolumeSound(0.0f);
    // No frame runs between the volume change and this read, so the mute must not wait for the
    // next Step.
    EXPECT_EQ(ctl->highOn->effectiveGain(), 0.0f);
    AudioManager::SetVolumeSound(1.0f);
}

TEST_F(EngineSoundControllerTest, ThrottleCountsAsReleasedWhileShifting) {
    car.gasInput = 1.0f;
    Frames(2);
    EXPECT_TRUE(ctl->gasPedalPressing);
    car.changingGear = true;
    Frames(1);
    EXPECT_FALSE(ctl->gasPedalPressing);
    // The gear change is still on here, so only the setting can turn the pedal back to pressed.
    ctl->releaseGasPedalAtShifting = EngineSoundController::ReleaseGasPedal::False;
    Frames(1);
    EXPECT_TRUE(ctl->gasPedalPressing);
    car.changingGear = false;
    car.direction = -1;
    // In reverse the input is negative, and it must still count as a pressed pedal.
    car.gasInput = -1.0f;
    Frames(1);
    EXPECT_TRUE(ctl->isReversing);
    EXPECT_TRUE(ctl->gasPedalPressing);
}

TEST_F(EngineSoundControllerTest, AMissingReverseClipTurnsReverseOffForGood) {
    auto copy = std::make_shared<EngineSound>();
    copy->clipIdle = sound->clipIdle;
    copy->idleVolCurve = sound->idleVolCurve;
    copy->idlePitchCurve = sound->idlePitchCurve;
    // The copy gets a reverse volume curve but no reverse clip, so the layer has a volume and
    // nothing to play.
    copy->reverseVolCurve = sound->reverseVolCurve;
    ctl->sound = copy;
    car.direction = -1;
    Frames(3);
    EXPECT_FALSE(ctl->enableReverseGear);
    EXPECT_FALSE(ctl->isReversing);
    // The car has been in reverse all along, so a complete sound would bring the layer back if the
    // switch were not permanent.
    ctl->sound = sound;
    Frames(3);
    EXPECT_FALSE(ctl->enableReverseGear);
    EXPECT_EQ(ctl->reversing.get(), nullptr);
}

TEST_F(EngineSoundControllerTest, RevLimiterSwitchAndReverbZoneApplyAfterTheFrame) {
    car.gasInput = 1.0f;
    car.engineRPM = 7000;
    Frames(5);
    ASSERT_NE(ctl->maxRPM.get(), nullptr);
    ctl->useRPMLimit = false;
    Frames(1);
    EXPECT_EQ(ctl->maxRPM.get(), nullptr);
    EXPECT_EQ(ctl->GetComponent<engine::AudioReverbZone>(), nullptr);
    ctl->reverbZoneSetting = EngineSoundController::ReverbZone::Hangar;
    Frames(1);
    auto* zone = ctl->GetComponent<engine::AudioReverbZone>();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->reverbPreset, engine::AudioReverbPreset::Hangar);
    ctl->reverbZoneSetting = EngineSoundController::ReverbZone::Cave;
    Frames(1);
    // The pointer from the Hangar step is read again: a new setting changes the existing zone
    // instead of adding another.
    EXPECT_EQ(zone->reverbPreset, engine::AudioReverbPreset::Cave);
    ctl->reverbZoneSetting = EngineSoundController::ReverbZone::Off;
    Frames(2);
    EXPECT_EQ(ctl->GetComponent<engine::AudioReverbZone>(), nullptr);
}

}  // namespace
