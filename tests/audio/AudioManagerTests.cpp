// The sound service and the music over the game's own mixer, templates and generated clips, on the null
// back-end.
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "audio/BackgroundMusic.h"
#include "core/boot/CoreFixture.h"
#include "platform/audio/Audio.h"
#include "platform/math/Random.h"

namespace {

using engine::AudioMixer;
using engine::AudioSource;

// Starts the null audio back-end after the core set-up and supplies what the tests measure on: a
// manager made from the game's template, and looping sources routed to a chosen mixer group.
class SoundServiceTest : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        engine::AudioSystem::Start(engine::AudioMode::Null);
    }
    // Null when the template gives no object or no manager, so callers assert on it first.
    AudioManager* Manager() {
        auto* go = engine::Object::Instantiate(engine::Resources::Load<engine::Template>("Prefabs/Audio/AudioManager"));
        return go ? go->GetComponent<AudioManager>() : nullptr;
    }
    static AudioSource* LoopOn(const engine::AudioMixerGroupPtr& group) {
        auto* s = engine::GameObject::Create("Loop")->AddComponent<AudioSource>();
        // Leaves Play below as the one start, made once clip and group are set.
        s->playOnAwake = false;
        // Looping keeps the voice alive however many frames a test steps.
        s->loop = true;
        s->clip = engine::Resources::Load<engine::AudioClip>("Sounds/Wheels/RollAsphalt");
        s->outputAudioMixerGroup = group;
        s->Play();
        return s;
    }
};

// Stores a level, applies it and reads the mixer back. The curve value c becomes -80 + 80 * c
// decibels, so 1 gives 0 dB and 0 gives -80 dB.
TEST_F(SoundServiceTest, StoredLevelsReachTheMixerThroughTheCurves) {
    AudioManager* a = Manager();
    ASSERT_NE(a, nullptr);
    struct Case { int level; float curveValue; float db; };
    // The shipped curves lift low levels so that half volume is not inaudible; 0 and 100 stay at the ends.
    const Case cases[] = {{100, 1.0f, 0.0f}, {0, 0.0f, -80.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Save::Write("EffectsLevel", c.level);
        Save::Write("MusicLevel", c.level);
        AudioManager::SetVolumeSound();
        AudioManager::SetVolumeMusic();
        EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), c.db);
        EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolMusic"), c.db);
    }
    // The loop's last case stored level 0, which still applies here.
    EXPECT_EQ(a->audioGroupCar->EffectiveGain(), 0.0f);  // level 0 is silence, not -80 dB of sound
    Save::Write("EffectsLevel", 50);
    AudioManager::SetVolumeSound();
    EXPECT_NEAR(AudioManager::MixerParameter("VolSounds"), -80.0f + 80.0f * a->curveSound.Evaluate(0.5f), 1e-4f);
    // Needs a curve value above 0.8125 at half level; a straight line would give only -40 dB.
    EXPECT_GT(AudioManager::MixerParameter("VolSounds"), -15.0f);
    // Curve values outside 0..1 clamp to the ends; stored levels outside 0..100 clamp too.
    a->curveSound = engine::AnimationCurve::Constant(0.0f, 1.0f, 1.3f);
    // Unclamped, 1.3 would come out at +24 dB.
    AudioManager::SetVolumeSound();
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), 0.0f);
    a->curveSound = engine::AnimationCurve::Constant(0.0f, 1.0f, -0.2f);
    // Unclamped, -0.2 would come out at -96 dB.
    AudioManager::SetVolumeSound();
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), -80.0f);
    // On a straight line level 250 has to count as 100, whose curve value 1 gives 0 dB.
    a->curveSound = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    Save::Write("EffectsLevel", 250);
    AudioManager::SetVolumeSound();
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), 0.0f);
}

// Plays one loop in each of three groups, so that a change to the effects or the music shows in
// exactly the sources it should reach.
TEST_F(SoundServiceTest, EffectsMuteLeavesMusicAndGainsMultiplyDownTheTree) {
    AudioManager* a = Manager();
    ASSERT_NE(a, nullptr);
    auto music = AudioMixer::main().FindGroup("MusicBus");
    ASSERT_TRUE(music);
    AudioSource* player = LoopOn(a->audioGroupCar);
    AudioSource* rival = LoopOn(a->audioGroupCarOpponent);
    AudioSource* song = LoopOn(music);
    // With both parents at 0 dB only the groups' own levels remain: none for the player, -3 dB for
    // the rival, -5 dB for the music.
    AudioManager::SetVolumeSound(1.0f);
    AudioManager::SetVolumeMusic(1.0f);
    EXPECT_FLOAT_EQ(player->effectiveGain(), 1.0f);
    EXPECT_NEAR(rival->effectiveGain(), AudioMixer::DbToGain(-3.0f), 1e-5f);
    EXPECT_NEAR(song->effectiveGain(), AudioMixer::DbToGain(-5.0f), 1e-5f);
    AudioManager::SetVolumeMusic(0.5f);  // -40 dB on the music parent multiplies into its child
    // Multiplying gains adds decibels: -40 and -5 make -45.
    EXPECT_NEAR(song->effectiveGain(), AudioMixer::DbToGain(-45.0f), 1e-6f);
    AudioManager::SetVolumeMusic(1.0f);

    // What a paused single-player match does: effects silent, music as it was.
    AudioManager::SetVolumeSound(0.0f);
    StepFrames(1);
    EXPECT_EQ(player->effectiveGain(), 0.0f);
    EXPECT_EQ(rival->effectiveGain(), 0.0f);
    EXPECT_NEAR(song->effectiveGain(), AudioMixer::DbToGain(-5.0f), 1e-5f);
    int silent = 0;
    // Each comparison adds 0 or 1. Exactly 2 means both effect loops reached the back-end silent
    // and the song did not.
    for (const auto& v : engine::NullAudio::voices()) silent += v.params.gain == 0.0f;
    EXPECT_EQ(silent, 2);
    // Without an argument the stored level applies again, here full volume.
    AudioManager::SetVolumeSound();  // resume
    EXPECT_FLOAT_EQ(player->effectiveGain(), 1.0f);
}

// Follows the effects level through a whole scene change: muted at the load call, still muted when
// the new manager exists, back once the hand-over ends. The music must not move at any point.
TEST_F(SoundServiceTest, SceneChangeMutesEffectsUntilTheLoadingScreenGoes) {
    Save::Write("EffectsLevel", 100);
    // A level between the ends, so a music volume wrongly reset to full or to silence would show.
    Save::Write("MusicLevel", 80);
    engine::SceneManager::LoadScene("Logo");
    // Waits for the hand-over as well as the scene, since the effects may still be muted until it
    // ends.
    ASSERT_TRUE(StepUntil([] { return ActiveScene() == "MainMenu" && !Utility::I()->handOverRunning(); }, 20.0));
    ASSERT_NE(AudioManager::I(), nullptr);
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), 0.0f);
    const float music = AudioManager::MixerParameter("VolMusic");
    EXPECT_LT(music, 0.0f);

    Utility::LoadLevel("MainMenu", UtilityData::MatchType::Default, false);
    // Checked before any frame is stepped: the mute belongs to the LoadLevel call itself.
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), -80.0f);
    // The new scene's manager is created behind the loading screen and must not lift the mute.
    bool sawNewManager = false;
    // Used only for comparing addresses, as the old manager may be gone by then.
    AudioManager* old = AudioManager::I();
    // The step limit turns a load that never hands over into a failed assertion instead of an
    // endless loop.
    for (int i = 0; i < 600 && !(Utility::I()->handOverRunning()); ++i) {
        Step();
    }
    ASSERT_TRUE(Utility::I()->handOverRunning());
    sawNewManager = AudioManager::I() != nullptr && AudioManager::I() != old;
    EXPECT_TRUE(sawNewManager);
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), -80.0f);
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolMusic"), music);
    ASSERT_TRUE(StepUntil([] { return !Utility::I()->handOverRunning(); }, 3.0));
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolSounds"), 0.0f);
    EXPECT_FLOAT_EQ(AudioManager::MixerParameter("VolMusic"), music);
}

// Counts voices per source for the 2D and UI sounds, then follows a positional sound from its
// creation until its object is gone.
TEST_F(SoundServiceTest, OneShotsPlayOnTheirSourcesAndPositionalOnesCleanUp) {
    AudioManager* a = Manager();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->countdownAudioBeep && a->countdownAudioStart && a->coinPickup);
    a->PlayOneShotSound2D(a->countdownAudioBeep, 0.7f);
    a->PlayOneShotSound2D(a->countdownAudioBeep, 0.7f);
    a->PlayOneShotUI(a->coinPickup, 1.0f);
    // A null clip must add no voice, so the count below stays at the two overlapping beeps.
    a->PlayOneShotSound2D(nullptr, 1.0f);
    EXPECT_EQ(a->audioSounds2D->audioSource->voiceCount(), 2);
    EXPECT_EQ(a->audioUI->audioSource->voiceCount(), 1);
    EXPECT_EQ(a->audioSounds2D->audioSource->outputAudioMixerGroup->name(), "Game");

    auto crash = engine::Resources::Load<engine::AudioClip>("Sounds/Crash/Crash1");
    ASSERT_TRUE(crash);
    // Without a clip no object is returned. The numbers after the position are the minimum and
    // maximum distance and the volume.
    EXPECT_EQ(AudioManager::CreateOneShotSound({1, 2, 3}, 5, 25, 0.8f, nullptr), nullptr);
    engine::GameObject* go = AudioManager::CreateOneShotSound({1, 2, 3}, 5, 25, 0.8f, crash);
    ASSERT_NE(go, nullptr);
    // Turns null when the object is destroyed, whereas the plain pointer would dangle.
    engine::Ref<engine::GameObject> ref(go);
    auto* src = go->GetComponent<AudioSource>();
    EXPECT_EQ(go->transform()->position(), engine::Vector3(1, 2, 3));
    EXPECT_EQ(src->outputAudioMixerGroup, a->audioGroupSound);
    EXPECT_EQ(src->spatialBlend, 1.0f);
    EXPECT_EQ(src->minDistance, 5.0f);
    EXPECT_EQ(src->maxDistance, 25.0f);
    EXPECT_TRUE(src->isPlaying());
    // The clip's length in frames at 60 per second, cut to a whole number, plus 3 to spare: 0.5 s
    // would give 33.
    StepFrames(int(crash->length() * 60.0f) + 3);
    EXPECT_EQ(ref.get(), nullptr);
}

// Covers the choice of the next clip with three entries, with one and with none.
TEST_F(SoundServiceTest, MusicNeverRepeatsAClipUnlessItIsTheOnlyOne) {
    auto* go = engine::Object::Instantiate(engine::Resources::Load<engine::Template>("Prefabs/Audio/BackgroundMusic"));
    ASSERT_NE(go, nullptr);
    auto* m = go->GetComponent<BackgroundMusic>();
    ASSERT_EQ(m->audioClips.size(), 3u);
    for (auto& c : m->audioClips) ASSERT_TRUE(c);
    StepFrames(1);  // the first frame starts a clip
    ASSERT_TRUE(m->audioSrc->isPlaying());
    EXPECT_GT(m->audioLength, 100.0f);
    for (int seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        // Fixed seeds make a failing draw repeatable.
        engine::Random::InitState(seed);
        auto before = m->audioSrc->clip;
        m->NextClip();
        EXPECT_NE(m->audioSrc->clip, before);
    }
    // The last entry playing and drawn again: the wrap lands on entry 0.
    bool wrapped = false;
    // Looks for a seed whose draw is 2, the entry already playing. Seeding again after the peek
    // makes NextClip draw the same number, and the step past the last entry must then land on 0.
    for (int seed = 0; seed < 200 && !wrapped; ++seed) {
        m->audioSrc->clip = m->audioClips[2];
        engine::Random::InitState(seed);
        int draw = engine::Random::Range(0, 3);
        engine::Random::InitState(seed);
        m->NextClip();
        if (draw == 2) {
            EXPECT_EQ(m->audioSrc->clip, m->audioClips[0]);
            wrapped = true;
        }
    }
    // Guards against passing without one seed having reached the case.
    EXPECT_TRUE(wrapped);
    // With a single entry left, repeating it is the only choice.
    m->audioClips.resize(1);
    m->NextClip();
    EXPECT_EQ(m->audioSrc->clip, m->audioClips[0]);
    m->audioClips.clear();
    m->NextClip();  // nothing to play: no fault
}

// Steps frames with time stopped and then running, to show that the wait for the next clip counts
// scaled time.
TEST_F(SoundServiceTest, NextClipWaitsForGameTime) {
    auto* go = engine::GameObject::Create("Music");
    auto* src = go->AddComponent<AudioSource>();
    src->playOnAwake = false;
    auto* m = go->AddComponent<BackgroundMusic>();
    auto a = engine::AudioClip::Create("a", std::vector<std::int16_t>(22050), 1, 44100);  // 0.5 s
    auto b = engine::AudioClip::Create("b", std::vector<std::int16_t>(22050), 1, 44100);
    m->audioClips = {a, b};
    StepFrames(1);
    auto first = src->clip;
    ASSERT_TRUE(first);
    engine::Time::SetTimeScale(0.0f);
    // A full second at 60 frames per second, twice the clip's length.
    StepFrames(60);
    EXPECT_EQ(src->clip, first);  // paused: no new clip, however long the real time
    engine::Time::SetTimeScale(1.0f);
    // 31 frames are about 0.517 s, just past the 0.5 s clip. With two entries the next one has to
    // differ.
    StepFrames(31);
    EXPECT_NE(src->clip, first);
    EXPECT_TRUE(src->isPlaying());
}

}  // namespace
