// End to end through OpenAL Soft, recorded on its loopback device frame by frame: a car revving from idle to the
// limiter, then a crash. The mix (kept in the build folder as test output) must show a rising engine fundamental
// and a transient at the crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "audio/CarRig.h"
#include "core/boot/CoreFixture.h"

namespace {

using audiotest::CarRig;

struct Wave {
    int rate = 0, channels = 0;
    std::vector<float> mono;
};

Wave ReadWave(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wave w;
    auto clip = engine::AudioClip::FromWav(b, file);
    if (!clip) return w;
    w.rate = clip->frequency();
    w.channels = clip->channels();
    const auto& s = clip->samples();
    for (std::size_t i = 0; i + std::size_t(w.channels) <= s.size(); i += std::size_t(w.channels)) {
        float v = 0;
        for (int c = 0; c < w.channels; ++c) v += s[i + std::size_t(c)] / 32768.0f;
        w.mono.push_back(v / float(w.channels));
    }
    return w;
}

// The strongest frequency between lo and hi Hz in a window (Goertzel over a 1 Hz grid).
float Dominant(const std::vector<float>& x, std::size_t start, std::size_t n, int rate, float lo, float hi) {
    float best = lo, bestPower = -1;
    for (float f = lo; f <= hi; f += 1.0f) {
        double w = 2 * M_PI * f / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
            double s0 = x[start + i] * hann + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        double p = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (p > bestPower) { bestPower = float(p); best = f; }
    }
    return best;
}

class WaveWriterTest : public coretest::CoreFixture {};

TEST_F(WaveWriterTest, RevvingRaisesTheFundamentalAndACrashIsATransient) {
    const std::string dir = std::string(WRK_TEST_OUTPUT_DIR);
    const std::string wav = dir + "/rev-and-crash.wav";
    std::filesystem::create_directories(dir);
    std::filesystem::remove(wav);
    std::string error;
    if (!engine::AudioSystem::StartRecording(44100, &error)) GTEST_SKIP() << "no OpenAL loopback device: " << error;
    ASSERT_STREQ(engine::AudioSystem::backendName(), "openal");

    engine::Object::Instantiate(engine::Resources::Load<engine::Template>("Prefabs/Audio/AudioManager"));
    AudioManager::SetVolumeSound(1.0f);
    engine::GameObject::Create("Listener")->AddComponent<engine::AudioListener>();
    // Engine 3: a four-cylinder, 850..7000 rpm.
    auto sound = engine::Resources::Load<EngineSound>("Assets/ScriptableObjects/EngineSounds/Engine3");
    ASSERT_TRUE(sound);
    CarRig car = CarRig::Make(true, sound, 7000.0f, {0, 0, 3});
    car.engine->masterVolume = 0.5f;
    car.state.gasInput = 1.0f;

    // Each frame renders exactly its 1/60 s of the mix.
    auto frame = [&](float rpm) {
        car.state.rawEngineRPM = rpm;
        car.Frame();
    };
    const int revFrames = 150;  // 2.5 s from idle to the limiter
    for (int i = 0; i < 30; ++i) frame(900.0f);
    for (int i = 0; i < revFrames; ++i) frame(900.0f + (6950.0f - 900.0f) * float(i) / float(revFrames - 1));
    for (int i = 0; i < 20; ++i) frame(6950.0f);
    car.engine->gameObject()->SetActive(false);  // engine off, then the crash in the quiet
    for (int i = 0; i < 20; ++i) frame(0.0f);
    auto crash = engine::Resources::Load<engine::AudioClip>("Sounds/Crash/Crash2");
    AudioManager::CreateOneShotSound({0, 0, 4}, 5, 25, 1.0f, crash);
    for (int i = 0; i < 60; ++i) frame(0.0f);
    engine::Object::Destroy(car.root);
    engine::Loop::Step(1.0f / 60.0f);
    ASSERT_TRUE(engine::AudioSystem::SaveRecording(wav));
    EXPECT_EQ(engine::AudioSystem::recordedSamples().size(), std::size_t(2 * 735 * (30 + 150 + 20 + 20 + 60 + 1)))
        << "every frame records exactly its time";
    engine::AudioSystem::Stop();

    Wave w = ReadWave(wav);
    ASSERT_EQ(w.rate, 44100);
    ASSERT_GT(w.mono.size(), std::size_t(44100 * 4));
    // Where the engine starts: the first loud block.
    std::size_t start = 0;
    while (start + 441 < w.mono.size()) {
        double e = 0;
        for (std::size_t i = 0; i < 441; ++i) e += w.mono[start + i] * w.mono[start + i];
        if (e / 441 > 1e-5) break;
        start += 441;
    }
    const std::size_t win = 4096;
    // The firing frequency of a four-cylinder is rpm / 30: about 30 Hz at idle, 230 Hz at the top.
    float idle = Dominant(w.mono, start + 44100 / 4, win, w.rate, 20, 400);
    float top = Dominant(w.mono, start + std::size_t(44100 * 2.8), win, w.rate, 20, 400);
    std::vector<float> track;
    for (double t = 0.6; t < 2.9; t += 0.25) track.push_back(Dominant(w.mono, start + std::size_t(44100 * t), win, w.rate, 20, 400));
    RecordProperty("fundamental_idle_hz", std::to_string(idle));
    RecordProperty("fundamental_top_hz", std::to_string(top));
    EXPECT_LT(idle, 70.0f);
    EXPECT_GT(top, 150.0f);
    int rises = 0;
    for (std::size_t i = 1; i < track.size(); ++i) rises += track[i] > track[i - 1];
    EXPECT_GE(rises, int(track.size()) - 3) << "the fundamental climbs with the revs";

    // The crash: the loudest 10 ms block after the quiet gap stands far above the gap.
    const std::size_t block = 441;
    auto blockRms = [&](std::size_t at) {
        double e = 0;
        for (std::size_t i = 0; i < block && at + i < w.mono.size(); ++i) e += w.mono[at + i] * w.mono[at + i];
        return std::sqrt(e / block);
    };
    const std::size_t quiet = start + std::size_t(44100 * 3.6);
    double gap = blockRms(quiet), loudest = 0;
    for (std::size_t at = quiet; at + block < w.mono.size(); at += block) loudest = std::max(loudest, blockRms(at));
    EXPECT_GT(loudest, 0.05);
    EXPECT_GT(loudest, 10.0 * gap + 1e-4);
}

}  // namespace
