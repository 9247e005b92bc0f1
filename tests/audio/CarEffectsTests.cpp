// Exhaust smoke and flames, the siren and the snow; crash particles.
#include <gtest/gtest.h>

#include <set>

#include "audio/CarEffects.h"
#include "audio/CarEffectsComponents.h"
#include "audio/ParticleBurst.h"
#include "damage/DamageHooks.h"
#include "platform/render/ParticleSystem.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Resources.h"
#include "platform/render/Light.h"
#include "core/boot/CoreFixture.h"
#include "platform/render/QualitySettings.h"

namespace {

using engine::QualitySettings;

// Builds each effect on bare objects and checks it on its own, without a driven car. The exhaust
// tests fill a CarState by hand, pass it to UpdateWith and read the emitters straight after the
// call. The siren, snow and crash tests step frames first and then look at the live particles and
// voices. Emitters made by these components register with the one ParticleManager, and the quality
// level is global too, so the tests that loop over cases destroy their objects and step a frame
// before the next round.
class CarEffectsTest : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // The effects branch on the quality level, so the tests start from High. A test that needs
        // another level sets it before it builds its objects.
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf("High"));
    }
    // The spawn points and the light are in place before the one stepped frame. After that frame
    // psE holds a smoke emitter and psF a flame emitter for each point, in the order of the
    // points.
    Kyvo_Exhaust* Exhaust(int points = 2) {
        auto* car = engine::GameObject::Create("Car");
        auto* ex = car->AddComponent<Kyvo_Exhaust>();
        for (int i = 0; i < points; ++i) {
            auto* p = engine::GameObject::Create("Pipe", car->transform());
            // The pipes stand 0.4 apart, so a check on emitter 1 cannot pass with the position of
            // point 0.
            p->transform()->SetLocalPosition({0.4f * float(i), 0.3f, -2.0f});
            // Turned half round, the pipe's forward is the car's backward, the way the exhaust is
            // blown.
            p->transform()->SetLocalRotation(engine::Quaternion::Euler(0, 180, 0));
            ex->exhaustParticleSpawns.push_back(p->transform());
        }
        ex->flameLight = engine::GameObject::Create("FlameLight", car->transform())->AddComponent<engine::Light>();
        StepFrames(1);
        return ex;
    }
};

TEST_F(CarEffectsTest, ExhaustSmokeFollowsThrottleAndRpmAndStopsWhenFastOrBoosting) {
    Kyvo_Exhaust* ex = Exhaust();
    ASSERT_EQ(ex->psE.size(), 2u);
    EXPECT_EQ(ex->psE[0]->psId, ParticleManager::IDEXHAUST);
    EXPECT_EQ(ex->psF[0]->psId, ParticleManager::IDEXHAUSTFLAME);
    EXPECT_FALSE(ex->psE[0]->enabled);
    EXPECT_EQ(ex->flameLight->intensity, 0.0f);
    Kyvo_Exhaust::CarState car;
    car.engineRunning = true;
    car.rpmMax = 7000;
    car.engineRPM = 900;
    ex->UpdateWith(car);  // idle, no throttle: on, but at rate 0
    EXPECT_TRUE(ex->psE[0]->enabled);
    EXPECT_EQ(ex->psE[0]->particlesPS, 0.0f);
    car.throttle = 1.0f;
    car.engineRPM = 3500;
    car.velocity = {0, 0, 10};
    ex->UpdateWith(car);
    // At full throttle 3500 of 7000 rpm gives 0.5, which scales rate, speed and size alike: 15
    // particles a second, speed 0.25, size 1.5 by 3.5.
    const float g = 0.5f;
    EXPECT_FLOAT_EQ(ex->psE[1]->particlesPS, 30 * g);
    EXPECT_FLOAT_EQ(ex->psE[1]->startSpeed, 0.5f * g);
    EXPECT_EQ(ex->psE[1]->startSize, engine::Vector2(3, 7) * g);
    EXPECT_EQ(ex->psE[1]->pos, ex->exhaustParticleSpawns[1]->position());
    // The smoke takes three quarters of the car's velocity besides its own. Here that is 0.25
    // backwards and 7.5 forwards, so it moves at about 7.25 along the car's z axis.
    engine::Vector3 expect = ex->exhaustParticleSpawns[1]->forward() * (0.5f * g) + car.velocity * 0.75f;
    EXPECT_NEAR((ex->psE[1]->vel - expect).magnitude(), 0.0f, 1e-5f);
    // Throttle and revs stay as they were, so the speed alone must switch the smoke off.
    car.speed = 100;
    ex->UpdateWith(car);
    EXPECT_FALSE(ex->psE[0]->enabled);
    // The speed comes down from 100 again, so that this step tests the boost and not the speed of
    // the step before.
    car.speed = 50;
    car.boosting = true;
    ex->UpdateWith(car);
    EXPECT_FALSE(ex->psE[0]->enabled);
    EXPECT_TRUE(ex->psF[0]->enabled);
    EXPECT_EQ(ex->psF[0]->startColor, ex->boostFlameColor);
    EXPECT_GE(ex->flameLight->intensity, 0.75f);
    // Boosting is still set: a stopped engine has to win over it and put out smoke, flame and
    // light together.
    car.engineRunning = false;
    ex->UpdateWith(car);
    EXPECT_FALSE(ex->psE[0]->enabled || ex->psF[0]->enabled);
    EXPECT_EQ(ex->flameLight->intensity, 0.0f);
}

// The state is held constant for all 70 frames, so the pause in the flame must come from the
// exhaust's own timer. The sample is taken between UpdateWith and the frame step, and 70 of them
// hold one whole burn, the gap and the start of the next burn.
TEST_F(CarEffectsTest, BackfireBurnsHalfASecondThenPausesAFrame) {
    Kyvo_Exhaust* ex = Exhaust(1);
    Kyvo_Exhaust::CarState car;
    car.engineRunning = true;
    car.engineRPM = 5200;
    car.throttle = 0.2f;
    std::vector<bool> on;
    for (int i = 0; i < 70; ++i) {
        ex->UpdateWith(car);
        on.push_back(ex->psF[0]->enabled);
        StepFrames(1);
    }
    // 0.5 s at 60 frames per second is 31 burning frames (flameTime <= 0.5 after 30 increments), then one off.
    int firstOff = int(std::find(on.begin(), on.end(), false) - on.begin());
    // One frame of play on either side of 31 allows for rounding when the frame times are added
    // up.
    EXPECT_GE(firstOff, 30);
    EXPECT_LE(firstOff, 32);
    EXPECT_TRUE(on[std::size_t(firstOff) + 1]) << "and again";
    // A backfire uses the plain flame colour; the boost colour belongs to boosting.
    EXPECT_EQ(ex->psF[0]->startColor, ex->flameColor);
}

// Both points already have emitters, because the second pipe is switched off only after Exhaust()
// has stepped its frame. UpdateWith must therefore look at the pipe's active state at each call
// and keep the hidden one's smoke and flame disabled.
TEST_F(CarEffectsTest, OnlyThePointsOfTheFittedPipesSmoke) {
    Kyvo_Exhaust* ex = Exhaust();
    ex->exhaustParticleSpawns[1]->gameObject()->SetActive(false);  // the other exhaust option's pipe
    Kyvo_Exhaust::CarState car;
    car.engineRunning = true;
    car.throttle = 1.0f;
    car.engineRPM = 5200;  // in the backfire window too: no flame either
    ex->UpdateWith(car);
    EXPECT_TRUE(ex->psE[0]->enabled);
    EXPECT_FALSE(ex->psE[1]->enabled);
    EXPECT_FALSE(ex->psF[1]->enabled);
    car.boosting = true;
    ex->UpdateWith(car);
    EXPECT_TRUE(ex->psF[0]->enabled);
    EXPECT_FALSE(ex->psF[1]->enabled);
}

TEST_F(CarEffectsTest, PoliceRoofTemplatesFlashAndWailWhileTheirSirenIsOn) {
    engine::AudioSystem::Start(engine::AudioMode::Null);
    const auto wail = engine::Resources::Load<engine::AudioClip>("Sounds/Car/Siren");
    ASSERT_TRUE(wail);
    // Only a gain above zero counts, so a siren voice that is held at zero gain passes as silent.
    auto wailing = [&] {
        for (const auto& v : engine::NullAudio::voices())
            if (v.clip == wail && v.params.gain > 0.0f) return true;
        return false;
    };
    for (int option : {2, 5}) {
        SCOPED_TRACE(option);
        auto* car = engine::GameObject::Create("Car");
        engine::GameObject* roof = engine::Object::Instantiate(
            engine::Resources::Load<engine::Template>("Assets/Prefabs/RoofAttachments/Roof" + std::to_string(option)),
            car->transform());
        ASSERT_NE(roof, nullptr);
        auto* siren = roof->GetComponent<PoliceSiren>();
        ASSERT_NE(siren, nullptr);
        ASSERT_EQ(siren->ps.size(), 2u);
        ParticleManager* m = ParticleManager::I();
        ASSERT_NE(m, nullptr);
        engine::ParticleSystem* flashes = m->particleSystemsManual.at(0).get();
        // What is seen of the lamps: the alpha of each flash particle near the roof.
        auto lampAlphas = [&] {
            // Alpha is read through CurrentColor, as the lamp's brightness lies in the particle's
            // present colour. The distance of 1.5 keeps out flashes that belong elsewhere.
            std::vector<float> a;
            for (const engine::Particle& p : flashes->particles())
                if (engine::Vector3::Distance(p.position, roof->transform()->position()) < 1.5f)
                    a.push_back(flashes->CurrentColor(p).a);
            return a;
        };
        auto lit = [&] {
            int n = 0;
            for (float a : lampAlphas()) n += a > 0.5f;
            return n;
        };
        StepFrames(60);
        EXPECT_FALSE(wailing());
        EXPECT_EQ(lit(), 0);
        siren->Toggle();
        StepFrames(60);
        EXPECT_TRUE(wailing()) << "the siren sounds while on";
        // The lamps take turns: half a cycle apart, one is lit while the other is dark, and each is lit in turn.
        int litFrames[2] = {0, 0};
        // One second of frames. At most one lamp may be lit in a frame, and each must be lit for
        // more than a quarter of the time, so a lamp that is stuck on or off fails.
        for (int f = 0; f < 60; ++f) {
            StepFrames(1);
            const std::vector<float> a = lampAlphas();
            ASSERT_EQ(a.size(), 2u);
            EXPECT_LE(lit(), 1) << "frame " << f;
            for (int k = 0; k < 2; ++k) litFrames[k] += a[std::size_t(k)] > 0.5f;
        }
        EXPECT_GT(litFrames[0], 15);
        EXPECT_GT(litFrames[1], 15);
        siren->Toggle();
        StepFrames(30);
        EXPECT_FALSE(wailing());
        EXPECT_EQ(lit(), 0) << "no lamp is lit once the siren is off";
        // The next roof is built at the same place, so flashes left from this one would be counted
        // as its lamps.
        engine::Object::Destroy(car);
        StepFrames(1);
    }
}

TEST_F(CarEffectsTest, TheFlameLightGoesAtLowQualityOnly) {
    QualitySettings::SetQualityLevel(QualitySettings::IndexOf("Low"));
    EXPECT_EQ(Exhaust()->flameLight.get(), nullptr);
    // UltraLow keeps the light: its removal is tied to the Low level itself, not to Low and
    // everything below.
    QualitySettings::SetQualityLevel(QualitySettings::IndexOf("UltraLow"));
    EXPECT_NE(Exhaust()->flameLight.get(), nullptr);
}

TEST_F(CarEffectsTest, WreckedExhaustLeavesTheService) {
    Kyvo_Exhaust* ex = Exhaust();
    ParticleManager* m = ParticleManager::ExistingInstance();
    ASSERT_NE(m, nullptr);
    // Two pipes with a smoke and a flame emitter each make four. All of them must be unregistered
    // once the exhaust is destroyed and a frame has passed.
    EXPECT_EQ(m->customParticleSystems.size(), 4u);
    ex->Destroy();
    StepFrames(1);
    EXPECT_TRUE(m->customParticleSystems.empty());
}

TEST_F(CarEffectsTest, SirenButtonTogglesTheLightBar) {
    auto* roof = engine::GameObject::Create("Roof");
    auto* siren = roof->AddComponent<PoliceSiren>();
    siren->sirenGo = engine::GameObject::Create("Lights", roof->transform());
    auto* button = engine::GameObject::Create("Button")->AddComponent<UISirenToggle>();
    button->siren = siren;
    // The starting state is read rather than assumed; the test needs only that one press flips it
    // and a second one brings it back.
    const bool first = siren->sirenGo->activeSelf();
    button->ToggleSiren();
    EXPECT_NE(siren->sirenGo->activeSelf(), first);
    button->ToggleSiren();
    EXPECT_EQ(siren->sirenGo->activeSelf(), first);
}

TEST_F(CarEffectsTest, SnowFallsOverItsZonesAndQualitySwitchesFogAndSnow) {
    struct Case { const char* quality; bool fog, snow; };
    for (const Case& c : {Case{"High", true, true}, Case{"Low", false, true}, Case{"UltraLow", false, false}}) {
        SCOPED_TRACE(c.quality);
        QualitySettings::SetQualityLevel(QualitySettings::IndexOf(c.quality));
        auto* root = engine::GameObject::Create("Snow");
        auto* mgr = root->AddComponent<SnowManager>();
        // The flakes' system hangs on the root and not on the SnowFx object, so the zone still
        // emits at UltraLow, where SnowFx is switched off.
        auto* sys = engine::GameObject::Create("Flakes", root->transform())->AddComponent<engine::ParticleSystem>();
        sys->rateOverTime = 50;
        sys->startLifetime = 4;
        sys->shapeScale = {20, 1, 10};
        mgr->particleSystems = {sys};
        mgr->snow = engine::GameObject::Create("SnowFx", root->transform());
        mgr->fog = engine::GameObject::Create("Fog", root->transform());
        mgr->fog->AddComponent<SnowFog>();
        auto* zone = engine::GameObject::Create("Zone")->AddComponent<SnowZone>();
        zone->transform()->SetPosition({100, 20, 0});
        zone->particleRateMultiplier = 2;
        StepFrames(30);
        EXPECT_EQ(mgr->fog->activeSelf(), c.fog);
        EXPECT_EQ(engine::RenderSettings::fog, c.fog) << "the fog object draws the fog";
        EXPECT_EQ(mgr->snow->activeSelf(), c.snow);
        ASSERT_TRUE(zone->psS);
        // The system's rate of 50 times the zone's multiplier of 2.
        EXPECT_FLOAT_EQ(zone->psS->particlesPS, 100.0f);
        ASSERT_GT(sys->particleCount(), 10);
        for (const auto& p : sys->particles()) {
            // The 20 by 10 box is centred on the zone at x 100, z 0, so flakes lie between x 90
            // and 110 and between z -5 and 5.
            EXPECT_LE(std::abs(p.position.x - 100.0f), 10.0f);
            EXPECT_LE(std::abs(p.position.z), 5.0f);
            EXPECT_FLOAT_EQ(p.position.y, 20.0f);
        }
        engine::Object::Destroy(root);
        // The zone is not a child of the root and has to be destroyed separately, or it would live
        // on into the next quality level.
        engine::Object::Destroy(zone->gameObject());
        StepFrames(1);
    }
}

// Crash particles show at the crash as a new effect would (there, unturned, a full burst), are gone once the
// burst has died out, and their objects serve later crashes instead of being made for each one.
TEST_F(CarEffectsTest, CrashParticlesShowAtTheCrashAndTheirObjectsServeLaterCrashes) {
    ASSERT_TRUE(CrashEffects::IsInstalled());
    const std::size_t kinds = CarEffects::I()->crashParticles.size();
    ASSERT_GT(kinds, 0u);
    // Returns the one burst that shows, or null after a failed check. No frame is stepped between
    // the crash and this call, so the full particle count must already be there when
    // CrashParticles returns.
    auto shownAt = [](const engine::Vector3& at) {
        std::vector<ParticleBurst*> shown = engine::Object::FindObjectsOfType<ParticleBurst>();
        EXPECT_EQ(shown.size(), 1u);
        if (shown.size() != 1) return static_cast<ParticleBurst*>(nullptr);
        ParticleBurst* b = shown[0];
        EXPECT_EQ(b->transform()->position(), at);
        EXPECT_EQ(b->transform()->rotation(), engine::Quaternion::identity());
        auto* ps = b->GetComponent<engine::ParticleSystem>();
        EXPECT_TRUE(ps && ps->particleCount() == b->count) << "a full burst, nothing left of an earlier one";
        return b;
    };
    std::set<engine::GameObject*> objects;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Each crash lies 3 units from the last, so a reused object that kept its old position is
        // caught.
        const engine::Vector3 at(3.0f * float(i), 1.0f, -2.0f);
        CrashEffects::Get().CrashParticles(at);
        ParticleBurst* b = shownAt(at);
        ASSERT_NE(b, nullptr);
        // The set keeps distinct objects: twelve crashes may add no more entries than there are
        // kinds of effect.
        objects.insert(b->gameObject());
        StepFrames(5);
        EXPECT_EQ(engine::Object::FindObjectsOfType<ParticleBurst>().size(), 1u) << "still showing";
        StepFrames(120);  // 2 s: longer than any burst lives
        EXPECT_TRUE(engine::Object::FindObjectsOfType<ParticleBurst>().empty()) << "gone when the burst is over";
    }
    EXPECT_LE(objects.size(), kinds) << "one object for each kind of effect";
}

}  // namespace
