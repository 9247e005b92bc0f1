// The layered engine sound driven by its hub, on the null back-end.
#include <gtest/gtest.h>

#include "audio/CarRig.h"
#include "core/boot/CoreFixture.h"

namespace {

using audiotest::CarRig;
using engine::AnimationCurve;
using L = EngineLayers;

// Runs the layered engine sound through a CarRig: a test writes revs, pedal and direction into the
// rig's state, steps frames and reads the layers' sources. Curves are read at revs divided by the
// rig's default maximum of 7000, so 0.3f * 7000 means x = 0.3. Most tests use PlainSound, whose
// curves give expected volumes by hand, while the last evaluates the curves of loaded sounds
// without a rig. SetUp must create the AudioManager, because the tests compare mixer groups with
// it.
class EngineSoundTest : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        engine::AudioSystem::Start(engine::AudioMode::Null);
        engine::Object::Instantiate(engine::Resources::Load<engine::Template>("Prefabs/Audio/AudioManager"));
        AudioManager::SetVolumeSound(1.0f);
    }
    // An engine with plain straight curves, so the table can be checked by hand.
    static std::shared_ptr<EngineSound> PlainSound() {
        // Neighbouring bands overlap so that one fades in as the other fades out: at x = 0.45 the
        // low band has fallen to 0.5 and the medium band has risen to 0.5.
        auto s = std::make_shared<EngineSound>();
        auto clip = [](const char* n) {
            // One second of a constant mono sample. The tests read source settings, not the
            // output, so the content does not matter.
            return engine::AudioClip::Create(n, std::vector<std::int16_t>(44100, 1000), 1, 44100);
        };
        s->clipIdle = clip("idle");
        s->clipLowOff = clip("lowOff");
        s->clipLowOn = clip("lowOn");
        s->clipMedOff = clip("medOff");
        s->clipMedOn = clip("medOn");
        s->clipHighOff = clip("highOff");
        s->clipHighOn = clip("highOn");
        s->clipMax = clip("max");
        s->clipReverse = clip("reverse");
        s->idleVolCurve = AnimationCurve::Linear(0.0f, 1.0f, 0.4f, 0.0f);
        s->idlePitchCurve = AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 3.0f);
        s->lowVolCurve = AnimationCurve({{0.0f, 0.0f}, {0.3f, 1.0f}, {0.6f, 0.0f}});
        s->lowPitchCurve = AnimationCurve::Linear(0.0f, 0.4f, 1.0f, 2.4f);
        s->medVolCurve = AnimationCurve({{0.3f, 0.0f}, {0.6f, 1.0f}, {0.9f, 0.0f}});
        s->medPitchCurve = AnimationCurve::Linear(0.0f, 0.3f, 1.0f, 1.8f);
        s->highVolCurve = AnimationCurve::Linear(0.6f, 0.0f, 0.9f, 1.0f);
        s->highPitchCurve = AnimationCurve::Linear(0.0f, 0.2f, 1.0f, 1.3f);
        // There is no pitch curve for the limiter; the layer table expects it to follow
        // highPitchCurve.
        s->maxVolCurve = AnimationCurve::Linear(0.95f, 0.0f, 1.0f, 1.0f);
        s->reverseVolCurve = AnimationCurve::Constant(0.0f, 1.0f, 0.6f);
        s->reversePitchCurve = AnimationCurve::Linear(0.0f, 0.8f, 1.0f, 1.6f);
        return s;
    }
    static float Evaluate(const AnimationCurve& c, float x) { return c.Evaluate(x); }
};

TEST_F(EngineSoundTest, LayerTableAcrossTheRevRangeForThreePedalPositions) {
    auto sound = PlainSound();
    for (float gas : {0.0f, 0.5f, 1.0f}) {
        for (float x : {0.1f, 0.25f, 0.45f, 0.6f, 0.75f, 0.92f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "gas " << gas << " x " << x);
            // A new rig for each of the 21 combinations, so no source or fade is carried over from
            // the one before.
            CarRig car = CarRig::Make(false, sound);
            // Pins the pedal weight to the value set below. A simulated pedal moves 5.5 per
            // second, at most about 0.37 in the four frames run here, and the expected volumes
            // could be off.
            car.engine->gasPedalValueSetting = L::GasPedalValue::NotSimulated;
            car.engine->gasPedalValue = gas;
            car.engine->masterVolume = 0.5f;
            car.state.gasInput = gas;
            car.state.rawEngineRPM = x * 7000.0f;
            car.Frames(4);
            const float m = 0.5f, g = gas;
            struct Row { L::Layer layer; float volume; float pitch; };
            // Volume is pedal weight times curve times master; on layers weigh g, off layers 1 -
            // g, and idle and limiter ignore the pedal. With gas 0.5 and x = 0.45, LowOn and
            // LowOff are both 0.5 * 0.5 * 0.5 = 0.125.
            const Row rows[] = {
                {L::Idle, Evaluate(sound->idleVolCurve, x) * m, Evaluate(sound->idlePitchCurve, x)},
                {L::LowOn, g * Evaluate(sound->lowVolCurve, x) * m, Evaluate(sound->lowPitchCurve, x)},
                {L::LowOff, (1 - g) * Evaluate(sound->lowVolCurve, x) * m, Evaluate(sound->lowPitchCurve, x)},
                {L::MedOn, g * Evaluate(sound->medVolCurve, x) * m, Evaluate(sound->medPitchCurve, x)},
                {L::MedOff, (1 - g) * Evaluate(sound->medVolCurve, x) * m, Evaluate(sound->medPitchCurve, x)},
                {L::HighOn, g * Evaluate(sound->highVolCurve, x) * m, Evaluate(sound->highPitchCurve, x)},
                {L::HighOff, (1 - g) * Evaluate(sound->highVolCurve, x) * m, Evaluate(sound->highPitchCurve, x)},
                {L::MaxRpm, Evaluate(sound->maxVolCurve, x) * m, Evaluate(sound->highPitchCurve, x)},
            };
            // Half gas counts as pressed, so there the on layers must play and the off layers are
            // only fading partners.
            const bool pressing = gas >= 0.01f;
            for (const auto& row : rows) {
                SCOPED_TRACE(int(row.layer));
                engine::AudioSource* s = car.engine->source(row.layer);
                const bool isOn = row.layer == L::LowOn || row.layer == L::MedOn || row.layer == L::HighOn;
                const bool isOff = row.layer == L::LowOff || row.layer == L::MedOff || row.layer == L::HighOff;
                // The curve volume before the pedal weight decides whether the layer is heard at all.
                const float curve = car.engine->CurveVolume(row.layer);
                // Idle and limiter belong to either pedal state; an on layer belongs to a pressed
                // pedal and an off layer to a released one.
                const bool forPedal = !(isOn || isOff) || (isOn == pressing);
                if (curve > 0.01f && forPedal) {
                    ASSERT_NE(s, nullptr);
                    EXPECT_TRUE(s->enabled() && s->isPlaying());
                }
                // A missing source passes too, since a layer that was never audible need not have
                // been created.
                if (curve <= 0.01f && s) { EXPECT_FALSE(s->enabled()) << "inaudible layers are switched off"; }
                if (s && s->enabled()) {
                    EXPECT_NEAR(s->volume, row.volume, 1e-4f);
                    EXPECT_NEAR(s->pitch, row.pitch, 1e-4f);
                    EXPECT_EQ(s->spatialBlend, 1.0f);
                    EXPECT_EQ(s->outputAudioMixerGroup, AudioManager::I()->audioGroupCarOpponent);
                    // At full gas an off layer weighs 0 and must be off, while the 0.125 of LowOff
                    // at half gas and x = 0.45 is still allowed to sound.
                    if (!forPedal) { EXPECT_GE(s->volume, 0.1f) << "a fading partner below 0.1 is switched off"; }
                }
            }
            // The frame after Destroy lets the rig go before the next one is made.
            engine::Object::Destroy(car.root);
            engine::Loop::Step(1.0f / 60.0f);
        }
    }
}

TEST_F(EngineSoundTest, AllCurvesZeroSwitchesEveryLayerOff) {
    auto sound = PlainSound();
    CarRig car = CarRig::Make(false, sound);
    car.state.rawEngineRPM = 0.5f * 7000.0f;
    car.state.gasInput = 1.0f;
    car.Frames(20);
    // Counts playing sources, not existing ones, because a silent layer may keep a source that is
    // switched off.
    auto sounding = [&] {
        int n = 0;
        for (int l = 0; l < L::kLayerCount; ++l)
            if (auto* s = car.engine->source(L::Layer(l)); s && s->isPlaying()) ++n;
        return n;
    };
    // Without this the test would also pass for a car that never made a sound.
    EXPECT_GT(sounding(), 0);
    // The curves are changed inside the sound object the engine already holds, so this also
    // requires that volumes are read from it again while running. Every volume curve is listed;
    // one left out could keep its layer alive.
    for (auto* c : {&sound->idleVolCurve, &sound->lowVolCurve, &sound->medVolCurve, &sound->highVolCurve,
                    &sound->maxVolCurve, &sound->reverseVolCurve})
        *c = AnimationCurve::Constant(0.0f, 1.0f, 0.0f);
    car.Frames(2);
    EXPECT_EQ(sounding(), 0);
}

TEST_F(EngineSoundTest, PedalCrossFadesInAboutAFifthOfASecond) {
    CarRig car = CarRig::Make(false, PlainSound());
    car.state.rawEngineRPM = 0.3f * 7000.0f;  // the low band at its peak
    car.state.gasInput = 1.0f;
    // Thirty frames are well over the eleven a full pedal swing takes, so the fade below starts
    // from exactly 1.
    car.Frames(30);
    EXPECT_FLOAT_EQ(car.engine->gasPedalValue, 1.0f);
    car.state.gasInput = 0.0f;
    int frames = 0;
    // The cap of 60 turns a pedal that never reaches zero into a failed count instead of an
    // endless loop.
    while (car.engine->gasPedalValue > 0.0f && frames < 60) {
        car.Frame();
        ++frames;
    }
    // Each frame takes off about 0.092: ten frames leave 0.083, and the eleventh ends at zero.
    EXPECT_EQ(frames, 11);  // 5.5 per second at 60 frames per second
    ASSERT_NE(car.engine->lowOff.get(), nullptr);
    // The curve is 1 at x = 0.3 and the released weight is 1, so what remains is the master
    // volume, which this test leaves as the rig has it.
    EXPECT_NEAR(car.engine->lowOff->volume, 0.5f, 1e-4f);
    EXPECT_FALSE(car.engine->lowOn->enabled()) << "the faded on recording is switched off";
}

TEST_F(EngineSoundTest, LimiterDropsTheHighOnRecording) {
    auto sound = PlainSound();
    CarRig car = CarRig::Make(false, sound);
    // Full master volume lets the limiter layer reach 1 at top revs. With 0.5 the layer table
    // expects the high on recording undivided at the same revs.
    car.engine->masterVolume = 1.0f;
    car.state.gasInput = 1.0f;
    car.state.rawEngineRPM = 7000.0f;
    car.Frames(20);
    ASSERT_NE(car.engine->maxRPM.get(), nullptr);
    EXPECT_GE(car.engine->maxRPM->volume, 0.95f);
    // Curve and pedal are both 1 here, so the volume would be 1 without the limiter; with it, it
    // is divided by 3.3 to about 0.303.
    EXPECT_NEAR(car.engine->highOn->volume, 1.0f / 3.3f, 1e-4f);
}

TEST_F(EngineSoundTest, PlayersEngineHasNoDopplerOthersKeepTheDefault) {
    CarRig player = CarRig::Make(true, PlainSound());
    CarRig other = CarRig::Make(false, PlainSound());
    for (CarRig* c : {&player, &other}) {
        c->state.rawEngineRPM = 2000.0f;
        c->state.gasInput = 1.0f;
    }
    // Both hubs are updated before one shared engine step. Calling Frame on each rig would advance
    // the engine twice per round.
    for (int i = 0; i < 10; ++i) {
        player.hub->UpdateWith(player.state);
        other.hub->UpdateWith(other.state);
        engine::Loop::Step(1.0f / 60.0f);
    }
    int checked = 0;
    for (int l = 0; l < L::kLayerCount; ++l) {
        if (auto* s = player.engine->source(L::Layer(l))) { EXPECT_EQ(s->dopplerLevel, 0.0f); ++checked; }
        if (auto* s = other.engine->source(L::Layer(l))) { EXPECT_EQ(s->dopplerLevel, 1.0f); ++checked; }
    }
    // Layers without a source are skipped above, so this keeps the test from passing with next to
    // nothing compared.
    EXPECT_GE(checked, 4);
    EXPECT_EQ(player.engine->engineIdle->outputAudioMixerGroup, AudioManager::I()->audioGroupCar);
}

TEST_F(EngineSoundTest, DisablingTheObjectDropsTheSourcesAndTheyComeBackAfterAnEnable) {
    CarRig car = CarRig::Make(false, PlainSound());
    car.state.rawEngineRPM = 1000.0f;
    car.Frames(5);
    ASSERT_NE(car.engine->engineIdle.get(), nullptr);
    // Only the engine's child object goes inactive; the hub on the root keeps updating it during
    // the next frames and must not bring the sources back.
    car.engine->gameObject()->SetActive(false);
    car.Frames(2);
    EXPECT_EQ(car.engine->engineIdle.get(), nullptr);
    // The components must be gone from the object, not just the layer's reference to them.
    EXPECT_TRUE(car.engine->GetComponents<engine::AudioSource>().empty());
    car.engine->gameObject()->SetActive(true);
    car.Frames(3);  // before 0.15 s the per-frame step already re-creates missing layers
    ASSERT_NE(car.engine->engineIdle.get(), nullptr);
    EXPECT_TRUE(car.engine->engineIdle->isPlaying());
}

TEST_F(EngineSoundTest, ReversingAtLowRpmDoesNotRestartTheHighLayersEveryFrame) {
    CarRig car = CarRig::Make(false, PlainSound());
    car.state.direction = -1;
    car.state.gasInput = 1.0f;
    car.state.rawEngineRPM = 0.95f * 7000.0f;  // high band audible: its layers exist
    car.Frames(10);
    ASSERT_NE(car.engine->highOn.get(), nullptr);
    car.state.rawEngineRPM = 0.2f * 7000.0f;   // high band inaudible
    car.Frames(3);
    // The high source still exists but must stay off. A layer restarted in each reversing frame
    // would show up as enabled or playing here.
    EXPECT_FALSE(car.engine->highOn->enabled());
    EXPECT_FALSE(car.engine->highOn->isPlaying());
    ASSERT_NE(car.engine->reversing.get(), nullptr);
    EXPECT_TRUE(car.engine->reversing->isPlaying());
    // The reverse curve is a constant 0.6, so the volume does not depend on the revs.
    EXPECT_NEAR(car.engine->reversing->volume, 0.6f * car.engine->masterVolume, 1e-5f);
}

TEST_F(EngineSoundTest, GeneratedEngineSoundsCoverTheRevRangeWithoutGaps) {
    for (int i : {0, 3, 7, 11}) {
        SCOPED_TRACE(i);
        auto sound = engine::Resources::Load<EngineSound>("Assets/ScriptableObjects/EngineSounds/Engine" + std::to_string(i));
        ASSERT_TRUE(sound);
        ASSERT_TRUE(sound->clipIdle && sound->clipLowOn && sound->clipHighOff && sound->clipMax && sound->clipReverse);
        for (float x = 0.1f; x <= 1.0f; x += 0.05f) {
            // Some band is always clearly heard, and the pitch of the loudest band stays within a natural range.
            float bands[] = {sound->idleVolCurve.Evaluate(x), sound->lowVolCurve.Evaluate(x), sound->medVolCurve.Evaluate(x),
                             sound->highVolCurve.Evaluate(x)};
            // The order must match that of bands, because the index of the loudest band picks its
            // pitch curve.
            const AnimationCurve* pitches[] = {&sound->idlePitchCurve, &sound->lowPitchCurve, &sound->medPitchCurve,
                                               &sound->highPitchCurve};
            int loud = int(std::max_element(std::begin(bands), std::end(bands)) - std::begin(bands));
            // The raw curves are compared, before pedal and master volume, and the limiter is left
            // out, so the four main bands must cover the range by themselves.
            EXPECT_GT(bands[loud], 0.6f) << "x " << x;
            float p = pitches[loud]->Evaluate(x);
            EXPECT_GT(p, 0.55f) << "x " << x;
            EXPECT_LT(p, 1.8f) << "x " << x;
        }
    }
}

}  // namespace
