/*
 * Drives audio sources through the null back-end and reads back the voices it holds, with their
 * gain, pan, pitch and reverb send. A test places sources around the fixture's listener, starts
 * them, steps frames and compares the voice parameters with values worked out by hand. Changes to
 * position, blend or mixer level are followed by a step before the voices are read. The later
 * tests rely on voices being listed in the order they were started.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioFixture.h"
#include "platform/render/Camera.h"

namespace engine::testing {
namespace {

class SourceTest : public AudioFixture {};

// The world is heard from the listener enabled first; when it goes (destroyed, or its object switched off) the
// next one takes over at once, and with none left the main camera.
TEST_F(SourceTest, TheListenerFollowsListenersComingAndGoing) {
    auto* s = SourceAt({0, 0, 10});
    s->loop = true;
    s->Play();
    // Steps a frame before reading, so a change to the listeners has one frame to take effect.
    auto heardFrom = [&] {
        StepFrames(1);
        return AudioSystem::listenerPosition();
    };
    EXPECT_EQ(heardFrom(), Vector3(0, 0, 0));
    GameObject* second = GameObject::Create("Second listener");
    second->transform()->SetPosition({50, 0, 0});
    second->AddComponent<AudioListener>();
    EXPECT_EQ(heardFrom(), Vector3(0, 0, 0)) << "the first listener stays";

    Object::Destroy(listener);
    EXPECT_EQ(heardFrom(), Vector3(50, 0, 0)) << "a destroyed listener is not heard from";
    GameObject* camera = GameObject::Create("Camera");
    camera->transform()->SetPosition({0, 5, 0});
    camera->AddComponent<Camera>()->isMainCamera = true;
    second->SetActive(false);
    EXPECT_EQ(heardFrom(), Vector3(0, 5, 0)) << "no listener: the main camera";
    second->SetActive(true);
    EXPECT_EQ(heardFrom(), Vector3(50, 0, 0));
    GameObject* third = GameObject::Create("Third listener");
    third->transform()->SetPosition({0, 0, -20});
    auto* l3 = third->AddComponent<AudioListener>();
    // The second listener is switched off as a component while its object stays active; this must
    // hand over to the third just as deactivating the object handed over to the camera.
    second->GetComponent<AudioListener>()->SetEnabled(false);
    EXPECT_EQ(heardFrom(), Vector3(0, 0, -20)) << "a listener made after the first went";
    l3->SetEnabled(false);
    second->GetComponent<AudioListener>()->SetEnabled(true);
    EXPECT_EQ(heardFrom(), Vector3(50, 0, 0));
}

TEST_F(SourceTest, PlayStopAndTheEndOfAClip) {
    auto* s = SourceAt({0, 0, 0}, Tone(0.5f));
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    ASSERT_EQ(NullAudio::voices().size(), 1u);
    StepFrames(15);  // 0.25 s
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.25f, 0.02f);
    StepFrames(18);  // past 0.5 s
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(NullAudio::voices().empty());

    s->loop = true;
    s->Play();
    // 60 frames are 1 s, twice the clip's length, so without looping it would have ended.
    StepFrames(60);
    EXPECT_TRUE(s->isPlaying());
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(NullAudio::voices().empty());
    EXPECT_TRUE(AudioSystem::soundingSources().empty());
}

TEST_F(SourceTest, OneShotsOverlapWithoutTouchingTheClipOrIsPlaying) {
    auto* s = SourceAt({0, 0, 0}, Tone(2.0f));
    auto bang = Tone(0.2f, "bang");
    s->volume = 0.5f;
    s->PlayOneShot(bang, 0.5f);
    s->PlayOneShot(bang, 1.0f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->voiceCount(), 2);
    s->Play();
    EXPECT_EQ(s->voiceCount(), 3);
    EXPECT_EQ(s->clip->name(), "tone");
    auto voices = NullAudio::voices();
    ASSERT_EQ(voices.size(), 3u);
    // Voices come in the order they were started. The source's volume multiplies the one-shot's
    // own scale: 0.5 * 0.5 = 0.25, then 0.5 * 1 = 0.5, and the clip itself has the plain 0.5.
    EXPECT_FLOAT_EQ(voices[0].params.gain, 0.25f);
    EXPECT_FLOAT_EQ(voices[1].params.gain, 0.5f);
    EXPECT_FLOAT_EQ(voices[2].params.gain, 0.5f);
    // Play again restarts the clip and keeps the one-shots.
    s->Play();
    // The restarted clip replaces its own voice, so the count stays at 3 rather than rising to 4.
    EXPECT_EQ(s->voiceCount(), 3);
    // 20 frames are 0.33 s, past the 0.2 s of the one-shots and well inside the 2 s clip.
    StepFrames(20);  // the one-shots end
    EXPECT_EQ(s->voiceCount(), 1);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(SourceTest, InactiveSourcesStaySilentAndDeactivationStopsThem) {
    auto* s = SourceAt({0, 0, 0});
    s->loop = true;
    s->gameObject()->SetActive(false);
    s->Play();
    s->PlayOneShot(Tone(0.2f));
    EXPECT_EQ(s->voiceCount(), 0);
    s->gameObject()->SetActive(true);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    s->gameObject()->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(NullAudio::voices().empty());

    // A source disabled on an active object must refuse to play too, so both switches are covered.
    s->gameObject()->SetActive(true);
    s->SetEnabled(false);
    s->Play();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(SourceTest, PlayOnAwakeStartsOnEveryActivation) {
    auto* go = GameObject::Create("Awake");
    // The object is switched off before the component is added, so clip and loop can be set before
    // the first activation starts playback. playOnAwake is left at its default, unlike in
    // SourceAt, which clears it.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = Tone(1.0f);
    s->loop = true;
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    // One voice after two activations shows that the deactivation ended the first instead of
    // leaving it beside the second.
    EXPECT_EQ(NullAudio::voices().size(), 1u);
}

TEST_F(SourceTest, DestroyingTheObjectFreesItsVoices) {
    auto* s = SourceAt({0, 0, 0});
    s->loop = true;
    s->Play();
    s->PlayOneShot(Tone(1.0f));
    // One voice is the looping clip and the other the one-shot; both belong to the source and must
    // go with its object.
    EXPECT_EQ(NullAudio::voices().size(), 2u);
    Object::Destroy(s->gameObject());
    StepFrames(1);
    EXPECT_TRUE(NullAudio::voices().empty());
    EXPECT_TRUE(AudioSystem::soundingSources().empty());
}

TEST_F(SourceTest, GainFallsWithDistanceBetweenMinAndMax) {
    auto* s = SourceAt({0, 0, 0});
    s->spatialBlend = 1.0f;
    s->minDistance = 5.0f;
    s->maxDistance = 25.0f;
    s->loop = true;
    s->Play();
    // Starts above the highest possible gain of 1, so the first comparison holds.
    float last = 2.0f;
    for (float d : {1.0f, 5.0f, 10.0f, 20.0f, 25.0f, 60.0f}) {
        SCOPED_TRACE(d);
        s->transform()->SetPosition({0, 0, d});
        StepFrames(1);
        float g = NullAudio::voices().at(0).params.gain;
        // Full gain up to 5 m, then 5 / d: 0.5 at 10 m and 0.25 at 20 m. Beyond 25 m the distance
        // is held there, so 60 m still gives 0.2.
        EXPECT_NEAR(g, d <= 5.0f ? 1.0f : 5.0f / std::min(d, 25.0f), 1e-4f);
        EXPECT_LE(g, last);
        last = g;
    }
}

TEST_F(SourceTest, BlendZeroIgnoresPositionAndBlendBetweenMixes) {
    auto* s = SourceAt({40, 0, 30});  // 50 m away to the right
    s->minDistance = 5.0f;
    s->maxDistance = 100.0f;
    s->volume = 0.8f;
    s->spatialBlend = 0.0f;
    s->loop = true;
    s->Play();
    StepFrames(1);
    // This is a copy of the voice, so it has to be fetched again after later steps.
    auto v = NullAudio::voices().at(0);
    EXPECT_FLOAT_EQ(v.params.gain, 0.8f);
    EXPECT_EQ(v.params.pan, Vector3(0, 0, 0));
    s->spatialBlend = 0.5f;
    StepFrames(1);
    v = NullAudio::voices().at(0);
    // At 50 m the distance gain is 5 / 50 = 0.1. Half blend averages it with 1 to 0.55, and the
    // volume of 0.8 makes that 0.44.
    EXPECT_NEAR(v.params.gain, 0.8f * (0.5f + 0.5f * 0.1f), 1e-5f);
    EXPECT_GT(v.params.pan.x, 0.0f);  // pulled toward the right, not fully
    EXPECT_GT(v.params.pan.z, 0.6f);
    s->spatialBlend = 1.0f;
    StepFrames(1);
    v = NullAudio::voices().at(0);
    // The full direction is the offset divided by its length: 40 / 50 = 0.8 and 30 / 50 = 0.6.
    EXPECT_NEAR(v.params.pan.x, 0.8f, 1e-4f);
    EXPECT_NEAR(v.params.pan.z, 0.6f, 1e-4f);
    // The listener turned to face the source hears it straight ahead.
    listener->transform()->LookAt(Vector3(40, 0, 30));
    StepFrames(1);
    v = NullAudio::voices().at(0);
    EXPECT_NEAR(v.params.pan.z, 1.0f, 1e-4f);
}

TEST_F(SourceTest, MixerGroupsScaleWhatIsHeard) {
    auto* s = SourceAt({0, 0, 0});
    s->outputAudioMixerGroup = car;
    s->loop = true;
    s->Play();
    auto* m = SourceAt({0, 0, 0});
    m->outputAudioMixerGroup = music;
    m->loop = true;
    m->Play();
    AudioMixer::main().SetFloat("VolSounds", -80.0f);
    StepFrames(1);
    auto v = NullAudio::voices();
    ASSERT_EQ(v.size(), 2u);
    // The source plays into Car, yet muting its parent Sounds silences it; the one in Music keeps
    // its full gain.
    EXPECT_EQ(v[0].params.gain, 0.0f);
    EXPECT_EQ(v[1].params.gain, 1.0f);
    EXPECT_EQ(s->effectiveGain(), 0.0f);
    AudioMixer::main().SetFloat("VolSounds", 0.0f);
    // No frame is stepped after the change, so effectiveGain must work from the mixer's present
    // levels and not from the voice's last parameters.
    EXPECT_EQ(s->effectiveGain(), 1.0f);
}

TEST_F(SourceTest, DopplerFollowsMotionScaledByTheLevel) {
    // Both sources follow the same path and differ in dopplerLevel, so a difference in pitch can
    // come from nothing else.
    auto* near = SourceAt({0, 0, 200});
    near->spatialBlend = 1.0f;
    near->maxDistance = 1000.0f;
    near->loop = true;
    near->Play();
    auto* still = SourceAt({0, 0, 200});
    still->spatialBlend = 1.0f;
    still->dopplerLevel = 0.0f;
    still->maxDistance = 1000.0f;
    still->loop = true;
    still->Play();
    for (int i = 0; i < 5; ++i) {  // both approach at 30 m/s
        // No velocity is set, so the speed has to be found from the movement between frames: 30
        // m/s at 60 frames a second is 0.5 m a frame.
        float z = 200.0f - 30.0f * kFrame * float(i + 1);
        near->transform()->SetPosition({0, 0, z});
        still->transform()->SetPosition({0, 0, z});
        StepFrames(1);
    }
    auto v = NullAudio::voices();
    ASSERT_EQ(v.size(), 2u);
    // 343.3 / 313.3 is about 1.096, the pitch of a source nearing a still listener.
    EXPECT_NEAR(v[0].params.pitch, 343.3f / (343.3f - 30.0f), 1e-3f);
    EXPECT_FLOAT_EQ(v[1].params.pitch, 1.0f);
}

TEST_F(SourceTest, ReverbZoneAroundTheListenerIsApplied) {
    auto* s = SourceAt({0, 0, 5});
    s->spatialBlend = 1.0f;
    s->loop = true;
    s->Play();
    auto* zoneGo = GameObject::Create("Hall");
    zoneGo->transform()->SetPosition({0, 0, 30});
    auto* zone = zoneGo->AddComponent<AudioReverbZone>();
    zone->reverbPreset = AudioReverbPreset::Hangar;
    StepFrames(1);
    // Preset 0 stands for no reverb here: the listener is 30 m from the zone, outside its default
    // reach.
    EXPECT_EQ(NullAudio::reverbPreset(), 0);
    zoneGo->transform()->SetPosition({0, 0, 12.5f});
    StepFrames(1);
    EXPECT_EQ(NullAudio::reverbPreset(), int(AudioReverbPreset::Hangar));
    // Pins the number handed to the back-end, so reordering the enum is noticed.
    EXPECT_EQ(NullAudio::reverbPreset(), 11);
    // 12.5 m lies halfway through the zone's default fade, which gives half the mix.
    EXPECT_FLOAT_EQ(NullAudio::reverbMix(), 0.5f);
    EXPECT_EQ(NullAudio::voices().at(0).params.reverbSend, 1.0f);
    Object::Destroy(zoneGo);
    StepFrames(2);
    EXPECT_EQ(NullAudio::reverbPreset(), 0);
}

}  // namespace
}  // namespace engine::testing
