/*
 * Checks the mixer's decibel arithmetic, the way a group's gain builds up through its parents,
 * parameters set by their exposed names, and groups built from a JSON layout. The tests start from
 * the fixture's fresh mixer, where Car hangs under Sounds, and read results straight from the
 * groups, so no frame has to be stepped.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioFixture.h"

namespace engine::testing {
namespace {

class MixerTest : public AudioFixture {};

TEST_F(MixerTest, DecibelsMapToGainWithMinusEightySilent) {
    EXPECT_FLOAT_EQ(AudioMixer::DbToGain(0.0f), 1.0f);
    EXPECT_NEAR(AudioMixer::DbToGain(-20.0f), 0.1f, 1e-6f);
    EXPECT_NEAR(AudioMixer::DbToGain(-6.0206f), 0.5f, 1e-4f);
    EXPECT_EQ(AudioMixer::DbToGain(-80.0f), 0.0f);
    EXPECT_EQ(AudioMixer::DbToGain(-200.0f), 0.0f);
}

TEST_F(MixerTest, EffectiveGainMultipliesDownTheTree) {
    auto& m = AudioMixer::main();
    ASSERT_TRUE(m.SetFloat("VolSounds", -20.0f));
    // Sounds at -20 dB gives 0.1 and Car at -6.0206 dB gives 0.5, so Car ends at 0.05; the -20 dB
    // set on the master further down takes it to 0.005.
    car->volumeDb = -6.0206f;
    EXPECT_NEAR(car->EffectiveGain(), 0.05f, 1e-5f);
    EXPECT_NEAR(sounds->EffectiveGain(), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(music->EffectiveGain(), 1.0f);
    m.master()->volumeDb = -20.0f;
    EXPECT_NEAR(car->EffectiveGain(), 0.005f, 1e-6f);
    EXPECT_TRUE(car->IsUnder(*sounds));
    EXPECT_FALSE(music->IsUnder(*sounds));
}

TEST_F(MixerTest, ExposedParametersAreClampedAndUnknownNamesRefused) {
    auto& m = AudioMixer::main();
    float v = 1.0f;
    EXPECT_TRUE(m.SetFloat("VolMusic", -200.0f));
    ASSERT_TRUE(m.GetFloat("VolMusic", v));
    EXPECT_EQ(v, -80.0f);
    EXPECT_EQ(music->EffectiveGain(), 0.0f);
    // NaN is accepted because the name exists, yet the level reads -80 afterwards, as it did
    // before.
    EXPECT_TRUE(m.SetFloat("VolMusic", std::nanf("")));
    m.GetFloat("VolMusic", v);
    EXPECT_EQ(v, -80.0f);
    EXPECT_FALSE(m.SetFloat("VolNope", 0.0f));
    EXPECT_FALSE(m.GetFloat("VolNope", v));
}

TEST_F(MixerTest, LayoutDocumentBuildsGroupsAndSourcesNameThem) {
    WriteResource("Audio/Mixer.json", R"({"type": "AudioMixerLayout", "groups": [
        {"name": "Sfx", "exposed": "VolSfx"},
        {"name": "Engines", "parent": "Sfx", "volume": -6},
        {"name": "Orphan", "parent": "Missing"}]})");
    WriteResource("Templates/Horn.json", R"({"name": "Horn", "components": [
        {"type": "AudioSource", "outputAudioMixerGroup": "Engines", "volume": 0.5, "playOnAwake": false}]})");
    // The reset has to follow the layout file: the fixture's mixer was made before that file
    // existed.
    AudioMixer::ResetMain();
    auto& m = AudioMixer::main();
    auto engines = m.FindGroup("Engines");
    ASSERT_TRUE(engines);
    EXPECT_EQ(engines->parent()->name(), "Sfx");
    // A group whose parent is not found hangs under the master instead of being dropped.
    EXPECT_EQ(m.FindGroup("Orphan")->parent(), m.master().get());
    EXPECT_TRUE(m.SetFloat("VolSfx", -80.0f));
    EXPECT_EQ(engines->EffectiveGain(), 0.0f);

    auto* go = Object::Instantiate(Resources::Load<Template>("Templates/Horn"));
    ASSERT_NE(go, nullptr);
    auto* src = go->GetComponent<AudioSource>();
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->outputAudioMixerGroup, engines);
    EXPECT_FLOAT_EQ(src->volume, 0.5f);
}

}  // namespace
}  // namespace engine::testing
