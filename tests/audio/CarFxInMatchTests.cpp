// A generated car on a free-drive map, driven from the keyboard through the game's own road (scene loader,
// manager, local driver): the engine is heard by its revs, braking and sliding are heard, the exhaust smokes, a
// burnout throws the tyre smoke of the ground under the wheels, and the wreck smokes and burns. A few seconds of
// the match's mix are recorded through OpenAL (kept in the build folder as test output) and checked.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "CarFxFixture.h"
#include "audio/CarAudio.h"
#include "audio/CarEffects.h"
#include "audio/CarEffectsComponents.h"
#include "audio/ParticleBurst.h"
#include "audio/ParticleManager.h"
#include "core/GamePrefabs.h"
#include "core/Tracks.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/GameManagerBase.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Resources.h"
#include "platform/input/ScriptedInput.h"
#include "platform/math/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Light.h"
#include "platform/render/QualitySettings.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/Kyvo_WheelCollider.h"

using namespace engine;

namespace {

// Presses scripted keys in a loaded level, steps frames of 1/60 s and reads the outcome at two
// ends: the voices of the null audio device, and the live particles of the ParticleManager's
// systems. Most of the drives begin with Drive(), while the demolition and snow tests load their
// own level and wait for it. Loudest, GainOf and Live do the reading, so a test asks which clip
// leads or how far a count has grown. The mix test records real samples instead and measures their
// level.
class CarFxInMatchTest : public audiotest::CarFxFixture {
protected:
    void SetUp() override {
        CarFxFixture::SetUp();
        // Loudest and GainOf read the voices of this null device.
        AudioSystem::Start(AudioMode::Null);
    }

    // The clip of the loudest sounding voice among the clips (null when none sounds) and its gain.
    struct Heard {
        const AudioClip* clip = nullptr;
        float gain = 0.0f;
    };
    // The first matching voice is taken whatever its gain, so a playing voice at gain 0 still
    // gives a clip. A null clip therefore means that no such voice plays at all, and a test for
    // audible sound has to check the gain as well. On equal gains the earlier voice stays.
    static Heard Loudest(const std::set<const AudioClip*>& clips) {
        Heard best;
        for (const auto& v : NullAudio::voices())
            if (v.playing && clips.count(v.clip.get()) && (!best.clip || v.params.gain > best.gain))
                best = {v.clip.get(), v.params.gain};
        return best;
    }
    // Gives 0 both for a clip that is not playing and for one playing at zero gain; with several
    // voices of the clip the loudest counts.
    static float GainOf(const AudioClip* clip) {
        float g = 0.0f;
        for (const auto& v : NullAudio::voices())
            if (v.playing && v.clip.get() == clip) g = std::max(g, v.params.gain);
        return g;
    }
    // A missing manager or system counts as no particles, so a count can be taken before the first
    // smoke has appeared.
    static int Live(int emitterId) {
        ParticleSystem* s = ParticleManager::ExistingInstance() ? ParticleManager::ExistingInstance()->SystemFor(emitterId) : nullptr;
        return s ? s->particleCount() : 0;
    }

};

TEST_F(CarFxInMatchTest, TheEngineIsHeardByItsRevsAndTheExhaustSmokesBehindTheCar) {
    Kyvo_CarControllerV3* car = Drive();
    ASSERT_NE(car, nullptr);
    auto* hub = car->GetComponent<CarAudio>();
    ASSERT_NE(hub, nullptr) << "the car template carries its sound hub";
    ASSERT_EQ(car->audioCar.get(), static_cast<CarAudioBase*>(hub));
    ASSERT_TRUE(hub->engine && hub->engine->sound) << "the engine sound of the fitted engine";
    ASSERT_NE(car->exhaust.get(), nullptr) << "the car template carries its exhaust";
    const EngineSound& s = *hub->engine->sound;
    // The eight layers are split in two groups. The test asks only which group leads, so the
    // crossfade within a group is free to change.
    const std::set<const AudioClip*> low = {s.clipIdle.get(), s.clipLowOn.get(), s.clipLowOff.get()};
    const std::set<const AudioClip*> high = {s.clipMedOn.get(), s.clipMedOff.get(), s.clipHighOn.get(),
                                             s.clipHighOff.get(), s.clipMax.get()};
    std::set<const AudioClip*> all = low;
    all.insert(high.begin(), high.end());
    const float rpmMax = float(car->engine.rpmMax);

    // Idling: the low layers lead, and the exhaust has nothing to blow (no throttle).
    StepFrames(30);
    const Heard idle = Loudest(all);
    ASSERT_NE(idle.clip, nullptr) << "an idling car is heard";
    EXPECT_TRUE(low.count(idle.clip)) << "idle at " << car->engineRPM << " rpm";
    EXPECT_GT(idle.gain, 0.05f);

    // Full throttle: the revs climb through the gears; high in the range the high layers lead. The exhaust smokes
    // from the pipe tips, behind the car.
    input_->PressKey(KeyCode::W);
    int highSamples = 0, highLed = 0, smokeBehind = 0, smokeSamples = 0;
    for (int frame = 0; frame < 360; ++frame) {
        Step();
        // With a top of 7000 rpm, for example, sampling starts above 4900. Lower revs on the way
        // through the gears are left out, since low layers may lead there.
        if (car->engineRPM > 0.7f * rpmMax) {
            ++highSamples;
            if (high.count(Loudest(all).clip)) ++highLed;
        }
        // Two samples a second, on frames 29, 59 and so on. The exhaust stops smoking at high
        // speed, so samples at 90 or more are left out.
        if (frame % 30 == 29 && car->speed < 90.0f) {
            ParticleSystem* smoke = ParticleManager::ExistingInstance()->SystemFor(ParticleManager::IDEXHAUST);
            ASSERT_NE(smoke, nullptr);
            for (const Particle& p : smoke->particles()) {
                ++smokeSamples;
                // The dot product is the distance along the car's own axis: a particle 2 units
                // behind the car's origin gives -2, whichever way the car is heading.
                if (Vector3::Dot(p.position - car->transform()->position(), car->transform()->forward()) < -1.0f) ++smokeBehind;
            }
        }
    }
    EXPECT_GT(highSamples, 20) << "the revs reach the top of the range";
    // The division is on whole numbers: of 100 samples more than 90 must be led by a high layer.
    EXPECT_GT(highLed, highSamples * 9 / 10) << "high revs are heard as high revs";
    EXPECT_GT(smokeSamples, 0) << "the exhaust smokes under throttle";
    EXPECT_GT(smokeBehind, smokeSamples * 9 / 10) << "the smoke leaves the tail pipes";
}

TEST_F(CarFxInMatchTest, BrakingSquealsAndAHandbrakeSlideSkidsWithItsGroundsSoundAndSmoke) {
    Kyvo_CarControllerV3* car = Drive();
    ASSERT_NE(car, nullptr);
    auto* hub = car->GetComponent<CarAudio>();
    ASSERT_NE(hub, nullptr);
    input_->PressKey(KeyCode::W);
    ASSERT_TRUE(StepUntil([car] { return car->speed > 50.0f; }, 10.0)) << car->speed;
    input_->ReleaseKey(KeyCode::W);

    // Braking at speed: the squeal of the brake clip rises from silence.
    EXPECT_FLOAT_EQ(GainOf(CarEffects::I()->brakeClip.get()), 0.0f);
    input_->PressKey(KeyCode::S);
    // Ten frames, a sixth of a second, give the gain time to rise while the car is still moving
    // fast.
    StepFrames(10);
    EXPECT_GT(GainOf(CarEffects::I()->brakeClip.get()), 0.01f);
    input_->ReleaseKey(KeyCode::S);

    // A handbrake turn: the most slipping wheel's ground is heard and its tyre smoke is thrown.
    input_->PressKey(KeyCode::W);
    // Braking has cost speed, so the car is brought above 50 again before the slide.
    ASSERT_TRUE(StepUntil([car] { return car->speed > 50.0f; }, 10.0));
    input_->PressKey(KeyCode::Space);
    // Throttle, handbrake and steering are all held through the 90 frames, which keeps the wheels
    // slipping.
    input_->PressKey(KeyCode::A);
    float skidGain = 0.0f;
    std::string skidClip;
    int smokeBefore = -1, smokeMax = 0;
    int skidSystem = -1;
    for (int frame = 0; frame < 90; ++frame) {
        Step();
        // The state is read from the controller through the hub's own functions, so the test picks
        // the slipping wheel by CarAudio's rule and not by a copy of it. A negative result means
        // that no wheel slips in this frame.
        const int w = CarAudio::MostSlippingWheel([&] {
            CarAudio::CarState st;
            CarAudio::ReadController(*hub, st);
            return st;
        }());
        if (w < 0) continue;
        const Kyvo_WheelCollider* wheels[4] = {car->FrontLeftWheelCollider.get(), car->FrontRightWheelCollider.get(),
                                               car->RearLeftWheelCollider.get(), car->RearRightWheelCollider.get()};
        const GameSettings::GroundType& g = wheels[w]->gT;
        // The first slipping frame fixes the smoke system to watch and its starting count. The car
        // may slide on to other ground later, and counts of two different systems could not be
        // compared.
        if (skidSystem < 0) {
            skidSystem = g.skidParticlesIndex;
            smokeBefore = Live(skidSystem);
        }
        const auto clip = Resources::Load<AudioClip>(g.skidSound);
        // Looked up anew in each frame, because the slipping wheel and the ground under it can
        // change; the loudest skid clip of the slide is kept.
        if (clip && GainOf(clip.get()) > skidGain) {
            skidGain = GainOf(clip.get());
            skidClip = g.skidSound;
        }
        if (g.skidParticlesIndex == skidSystem) smokeMax = std::max(smokeMax, Live(skidSystem));
    }
    ASSERT_GE(skidSystem, 0);
    EXPECT_GT(skidGain, 0.05f) << "the slide is heard";
    EXPECT_FALSE(skidClip.empty());
    // The growth is measured from the first slipping frame, so smoke that was already in the air
    // does not count.
    EXPECT_GT(smokeMax, smokeBefore + 10) << "tyre smoke of system " << skidSystem;
}

TEST_F(CarFxInMatchTest, ABurnoutThrowsTheTyreSmokeOfTheGroundUnderTheSpinningWheels) {
    Kyvo_CarControllerV3* car = Drive();
    ASSERT_NE(car, nullptr);
    Transform* t = car->transform();
    const Kyvo_WheelCollider* wheels[4] = {car->FrontLeftWheelCollider.get(), car->FrontRightWheelCollider.get(),
                                           car->RearLeftWheelCollider.get(), car->RearRightWheelCollider.get()};
    // On the street at the start, then on the grass beside it: full throttle from a standstill spins the driven
    // wheels, and each spot smokes with its own ground's system, at the spinning wheels.
    const Vector3 road = t->position();
    std::set<int> systems;
    for (const Vector3& spot : {road, road + t->right() * 14.0f}) {
        SCOPED_TRACE(spot.x);
        // W is still held from the first spot when the second round begins; without the release
        // the car would not stand still before its launch.
        input_->ReleaseKey(KeyCode::W);
        GameManagerBase::ResetCarToGround(t, spot, 5.0f);
        StepFrames(90);  // settle, standing
        int spinning = -1;
        int before = 0, most = 0;
        input_->PressKey(KeyCode::W);
        for (int f = 0; f < 60; ++f) {
            Step();
            for (int w = 0; w < 4; ++w)
                if (spinning < 0 && wheels[w]->totalSlip > 0.3f) {
                    spinning = w;
                    before = Live(wheels[w]->gT.skidParticlesIndex);
                }
            // The ground is read again in each frame, as the wheel may roll on to another one
            // during the launch.
            if (spinning >= 0) most = std::max(most, Live(wheels[spinning]->gT.skidParticlesIndex));
        }
        ASSERT_GE(spinning, 0) << "the driven wheels spin at the launch";
        const int system = wheels[spinning]->gT.skidParticlesIndex;
        systems.insert(system);
        EXPECT_GT(most, before + 3) << "tyre smoke of system " << system;
        // The smoke rises where the wheels are, not elsewhere.
        int nearWheels = 0, total = 0;
        for (const Particle& p : ParticleManager::ExistingInstance()->SystemFor(system)->particles()) {
            ++total;
            // The radius of 12 leaves room for smoke that stays behind while the car pulls away;
            // more than half of it must lie within.
            nearWheels += Vector3::Distance(p.position, wheels[spinning]->transform()->position()) < 12.0f;
        }
        EXPECT_GT(nearWheels, total / 2);
    }
    // A set drops duplicates, so two entries mean that street and grass used different systems.
    EXPECT_EQ(systems.size(), 2u) << "the grass throws other smoke than the street";
}

TEST_F(CarFxInMatchTest, AWreckedCarFallsSilentAndSmokesAndBurns) {
    Kyvo_CarControllerV3* car = Drive();
    ASSERT_NE(car, nullptr);
    input_->PressKey(KeyCode::W);
    // A second of full throttle first, so that there are engine voices for the wreck to silence.
    StepFrames(60);
    auto* hub = car->GetComponent<CarAudio>();
    ASSERT_NE(hub, nullptr);
    const EngineSound& s = *hub->engine->sound;
    const std::set<const AudioClip*> engineClips = {s.clipIdle.get(), s.clipLowOn.get(), s.clipLowOff.get(),
                                                    s.clipMedOn.get(), s.clipMedOff.get(), s.clipHighOn.get(),
                                                    s.clipHighOff.get(), s.clipMax.get()};
    ASSERT_NE(Loudest(engineClips).clip, nullptr);

    // This destroys the car as a vehicle; its object stays in the scene as the wreck and is still
    // used below.
    car->Destroy();
    StepFrames(120);
    EXPECT_EQ(Loudest(engineClips).clip, nullptr) << "a wreck makes no engine sound";
    EXPECT_EQ(car->GetComponentInChildren<Kyvo_Exhaust>(true), nullptr) << "the exhaust goes with the wreck";
    // Read after the two seconds, since the wreck may have moved on from where it was destroyed.
    const Vector3 at = car->transform()->position();
    for (int id : {ParticleManager::IDSMOKE, ParticleManager::IDFIRE}) {
        ParticleSystem* sys = ParticleManager::ExistingInstance()->SystemFor(id);
        ASSERT_NE(sys, nullptr);
        // Only particles within 8 units count, so smoke or fire elsewhere on the map cannot pass
        // for the wreck's.
        int near = 0;
        for (const Particle& p : sys->particles())
            if (Vector3::Distance(p.position, at) < 8.0f) ++near;
        EXPECT_GT(near, 5) << "emitter " << id << " over the wreck";
    }
}

TEST_F(CarFxInMatchTest, ACarHittingAnotherInADemolitionIsHeardAndThrowsSparks) {
    UtilityData::sceneMode = UtilityData::SceneMode::Demolition;
    UtilityData::demoTrack = 0;
    // The computer drivers decide on the global generator: seeded, the opponents drive the same way every run.
    Random::InitState(5);
    Utility::LoadLevel(Tracks::I()->GetTrack(Tracks::ModeDemolition, 0)->sceneName, UtilityData::MatchType::Default, false);
    ASSERT_TRUE(StepUntil([] { return GameManagerBase::state == GameManagerBase::State::Playing; }, 15.0));
    GameManagerBase* gm = GameManagerBase::Instance();
    ASSERT_TRUE(gm && gm->playerCarTransform());
    Transform* me = gm->playerCarTransform();
    Transform* other = nullptr;
    // Finds the nearest active car other than the player's own.
    for (auto& c : gm->activeCars)
        if (c.get() != me && (!other || Vector3::Distance(c->position(), me->position()) < Vector3::Distance(other->position(), me->position())))
            other = c.get();
    ASSERT_NE(other, nullptr);
    const auto& crashClips = CarEffects::I()->crashAudio;
    std::set<const AudioClip*> crash;
    for (const auto& c : crashClips) crash.insert(c.get());
    // Sent at 20 m/s straight at the nearest opponent (the arena's starts lie up to 40 m apart).
    auto* body = me->gameObject()->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    bool heard = false;
    int bursts = 0;
    // Runs for up to five seconds and ends early once a crash has been heard and sparks are
    // showing. The sound is remembered from earlier frames, while the bursts are counted afresh in
    // each one.
    for (int f = 0; f < 300 && !(heard && bursts > 0); ++f) {
        Vector3 to = other->position() - me->position();
        // The height difference is dropped so that the push is level and does not lift the car or
        // drive it into the ground.
        to.y = 0;
        // Aimed again in each frame, since the opponent drives on. Four seconds at 20 m/s cover 80
        // m, twice the largest gap between starts; in the last second the car rolls free.
        if (f < 240) body->SetVelocity(to.normalized() * 20.0f);
        Step();
        heard = heard || Loudest(crash).clip != nullptr;
        bursts = 0;
        for (ParticleBurst* b : Object::FindObjectsOfType<ParticleBurst>())
            bursts += Vector3::Distance(b->transform()->position(), other->position()) < 6.0f;
    }
    EXPECT_TRUE(heard) << "the crash is heard";
    EXPECT_GT(bursts, 0) << "crash particles at the contact";
}

TEST_F(CarFxInMatchTest, SnowFallsOnTheSnowyMapAndItsFogFollowsTheQuality) {
    struct Case { const char* quality; bool fog, snow; };
    for (const Case& c : {Case{"High", true, true}, Case{"Low", false, true}}) {
        SCOPED_TRACE(c.quality);
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf(c.quality));
        UtilityData::sceneMode = UtilityData::SceneMode::FreeDrive;
        const auto& maps = Tracks::I()->mapsFreedrive;
        auto winter = std::find_if(maps.begin(), maps.end(), [](const auto& m) { return m.sceneName == "WinterWorld"; });
        ASSERT_NE(winter, maps.end());
        // In the second round the manager of the first map is still known here. The wait below
        // asks for a different one, or it could end at once on the old map's car.
        GameManagerBase* old = GameManagerBase::Instance();
        Utility::LoadLevel(winter->sceneName, UtilityData::MatchType::Default, false);
        ASSERT_TRUE(StepUntil([old] {
            GameManagerBase* gm = GameManagerBase::Instance();
            return gm && gm != old && gm->playerCarTransform();
        }));
        SnowManager* snow = SnowManager::I();
        ASSERT_NE(snow, nullptr);
        EXPECT_GE(snow->customParticleSystems.size(), 9u) << "zones over the map";
        StepFrames(120);
        EXPECT_EQ(RenderSettings::fog, c.fog);
        ASSERT_EQ(snow->particleSystems.size(), 1u);
        ParticleSystem* flakes = snow->particleSystems[0].get();
        ASSERT_NE(flakes, nullptr);
        // Twenty flakes for each zone: nine zones ask for more than 180.
        EXPECT_GT(flakes->particleCount(), 200 * int(snow->customParticleSystems.size()) / 10) << "snow falls";
        // Flakes fall: after two seconds they are below where they were made.
        int falling = 0;
        for (const Particle& p : flakes->particles()) falling += p.velocity.y < -0.2f;
        EXPECT_GT(falling, flakes->particleCount() / 2);
    }
    // The quality level is global and would otherwise stay at Low after this test.
    QualitySettings::SetQualityLevel(QualitySettings::IndexOf("High"));
}

TEST_F(CarFxInMatchTest, TheMixOfADriveIsHeardThroughoutAndDoesNotClip) {
    std::string error;
    // Recording needs a loopback device, which a machine may lack; the test is then skipped, not
    // failed.
    if (!AudioSystem::StartRecording(44100, &error)) GTEST_SKIP() << "no OpenAL loopback device: " << error;
    Kyvo_CarControllerV3* car = Drive();
    ASSERT_NE(car, nullptr);
    // Recorded from here: a second at idle, four of full throttle, one braking.
    const std::size_t from = AudioSystem::recordedSamples().size();
    StepFrames(60);
    input_->PressKey(KeyCode::W);
    StepFrames(240);
    input_->ReleaseKey(KeyCode::W);
    input_->PressKey(KeyCode::S);
    StepFrames(60);
    const std::string dir = std::string(WRK_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(AudioSystem::SaveRecording(dir + "/free-drive-mix.wav"));
    const auto& all = AudioSystem::recordedSamples();
    // At 44100 Hz a frame of 1/60 s is 735 samples for each of two channels, and 60 + 240 + 60
    // frames make 360: 529200 values in all.
    ASSERT_EQ(all.size() - from, std::size_t(2 * 735 * 360)) << "each frame records its own 1/60 s";
    // The samples are copied out before the audio system is stopped, so the checks below do not
    // depend on its buffer.
    const std::vector<std::int16_t> mix(all.begin() + std::ptrdiff_t(from), all.end());
    AudioSystem::Stop();

    // Every half second is heard (engine, tyres, music), and the mix stays clear of full scale.
    const std::size_t half = 2 * 22050;
    double quietest = 1.0;
    for (std::size_t at = 0; at + half <= mix.size(); at += half) {
        double e = 0;
        for (std::size_t i = at; i < at + half; ++i) e += double(mix[i]) * mix[i];
        // The root mean square of the window, scaled so that full scale is 1; the quietest window
        // is kept.
        quietest = std::min(quietest, std::sqrt(e / double(half)) / 32768.0);
    }
    std::size_t clipped = 0;
    int peak = 0;
    for (std::int16_t v : mix) {
        peak = std::max(peak, std::abs(int(v)));
        // Positive samples end at 32767 and negative ones at -32768, so both ends of the range
        // count as clipped.
        clipped += std::abs(int(v)) >= 32767;
    }
    // The floor of 1e-9 keeps the logarithm finite for pure silence, which is then reported as
    // -180.
    RecordProperty("quietest_half_second_dbfs", std::to_string(20 * std::log10(std::max(quietest, 1e-9))));
    RecordProperty("peak_dbfs", std::to_string(20 * std::log10(std::max(peak, 1) / 32768.0)));
    EXPECT_GT(quietest, 0.003) << "no half second falls silent (-50 dBFS)";
    // One value in ten thousand may touch full scale, which for this length means fewer than 52.
    EXPECT_LT(clipped, mix.size() / 10000) << "the mix clips";
}

}  // namespace
