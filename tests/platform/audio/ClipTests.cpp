#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/AudioFixture.h"
#include "sounds/Dsp.h"

namespace engine::testing {
namespace {

std::string Wav(int channels, int rate, int bits, const std::vector<std::int16_t>& samples, int format = 1) {
    std::string data;
    for (auto s : samples) {
        if (bits == 16) {
            data.push_back(char(s & 0xff));
            data.push_back(char((s >> 8) & 0xff));
        } else if (bits == 8) {
            data.push_back(char((s >> 8) + 128));
        } else if (bits == 32 && format == 3) {
            float f = float(s) / 32767.0f;
            char b[4];
            std::memcpy(b, &f, 4);
            data.append(b, 4);
        }
    }
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string fmt = u16(std::uint16_t(format)) + u16(std::uint16_t(channels)) + u32(std::uint32_t(rate)) +
                      u32(std::uint32_t(rate * channels * bits / 8)) + u16(std::uint16_t(channels * bits / 8)) +
                      u16(std::uint16_t(bits));
    std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "LIST" + u32(3) + "abc" + std::string(1, '\0') +
                       "data" + u32(std::uint32_t(data.size())) + data;
    return "RIFF" + u32(std::uint32_t(body.size())) + body;
}

// An Ogg Vorbis stream of the samples as the content tool writes music: stereo at 44.1 kHz, the samples in both
// channels.
std::string Ogg(const std::vector<std::int16_t>& samples) {
    snd::Stereo st(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) st.l[i] = st.r[i] = float(samples[i]) / 32768.0f;
    return snd::OggVorbis(st, 0.5f, 7);
}

class ClipTest : public AudioFixture {};

TEST_F(ClipTest, WavFormatsDecodeToTheSameSamples) {
    std::vector<std::int16_t> s{0, 16384, -16384, 32767, -32768, 256};
    auto a = AudioClip::FromWav(Wav(2, 22050, 16, s), "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->channels(), 2);
    EXPECT_EQ(a->frames(), 3u);
    EXPECT_EQ(a->samples(), s);
    EXPECT_FLOAT_EQ(a->length(), 3.0f / 22050.0f);
    auto b = AudioClip::FromWav(Wav(1, 44100, 8, s), "b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->samples()[1], 16384);
    auto c = AudioClip::FromWav(Wav(1, 44100, 32, s, 3), "c");
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->samples()[2], -16384, 1);
}

TEST_F(ClipTest, MalformedWavIsRefusedWithoutReadingPastTheEnd) {
    std::vector<std::int16_t> s(100, 1000);
    std::string good = Wav(1, 44100, 16, s);
    EXPECT_FALSE(AudioClip::FromWav("", "empty"));
    EXPECT_FALSE(AudioClip::FromWav("RIFF\0\0\0\0WAVX", "tag"));
    EXPECT_FALSE(AudioClip::FromWav(good.substr(0, 30), "cut in fmt"));
    EXPECT_FALSE(AudioClip::FromWav(Wav(3, 44100, 16, s), "three channels"));
    EXPECT_FALSE(AudioClip::FromWav(Wav(1, 1000, 16, s), "rate"));
    // A file cut inside its data keeps the whole frames it has.
    auto cut = AudioClip::FromWav(good.substr(0, good.size() - 51), "cut in data");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->frames(), 74u);
    // A chunk size pointing far past the end does not read beyond the buffer.
    std::string huge = good;
    huge[43] = char(0x7f);  // top byte of the LIST chunk's size
    EXPECT_FALSE(AudioClip::FromWav(huge, "huge chunk"));
}

TEST_F(ClipTest, ClipsLoadByResourcePath) {
    std::vector<std::int16_t> s(4410, 500);
    WriteResource("Audio/Beep.wav", Wav(1, 44100, 16, s));
    auto c = Resources::Load<AudioClip>("Audio/Beep");
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->length(), 0.1f, 1e-6f);
    EXPECT_EQ(c, Resources::Load<AudioClip>("Audio/Beep"));
    WriteResource("Audio/Broken.ogg", "OggS but not really");
    EXPECT_FALSE(Resources::Load<AudioClip>("Audio/Broken"));
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// Music is Ogg Vorbis: its length comes from the stream's headers, and it is decoded only when a sound device
// plays it, so a run without one (the null back-end) never holds its samples.
TEST_F(ClipTest, AnOggClipKnowsItsLengthAndDecodesOnlyWhenItsSamplesAreNeeded) {
    const std::vector<std::int16_t> tone = Tone(0.75f)->samples();
    const std::string bytes = Ogg(tone);
    auto clip = AudioClip::FromOggVorbis(bytes, "tune");
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->decoded());
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), snd::kRate);
    EXPECT_EQ(clip->frames(), tone.size());

    AudioSource* src = SourceAt({0, 0, 2}, clip);
    src->Play();
    StepFrames(10);
    ASSERT_EQ(NullAudio::voices().size(), 1u);
    EXPECT_GT(NullAudio::voices()[0].position, 0.1f) << "the clip plays for its length";
    EXPECT_FALSE(clip->decoded()) << "the null back-end needs no samples";

    const auto& s = clip->samples();
    EXPECT_TRUE(clip->decoded());
    ASSERT_EQ(s.size(), 2 * tone.size()) << "interleaved stereo";
    EXPECT_EQ(clip->frames(), tone.size());
    // Lossy, but the same tone: each decoded channel follows the original closely.
    for (std::size_t c = 0; c < 2; ++c) {
        double dot = 0, aa = 0, bb = 0;
        for (std::size_t i = 0; i < tone.size(); ++i) {
            const double v = s[2 * i + c];
            dot += v * tone[i];
            aa += v * v;
            bb += double(tone[i]) * tone[i];
        }
        EXPECT_GT(dot / std::sqrt(aa * bb), 0.98) << "channel " << c;
    }
    EXPECT_EQ(&clip->samples(), &s) << "decoded once";

    EXPECT_FALSE(AudioClip::FromOggVorbis(bytes.substr(0, 20), "cut in the headers"));
}

// With a device running (the recording back-end here) a clip is decoded as it loads, so its first play does not
// stall a frame; a clip loaded before the device started is decoded when the device first plays it.
TEST_F(ClipTest, AnOggClipPlayedByADeviceIsDecodedAndHeard) {
    const std::string bytes = Ogg(Tone(0.5f)->samples());
    auto early = AudioClip::FromOggVorbis(bytes, "loaded silently");
    ASSERT_TRUE(early);
    std::string error;
    if (!AudioSystem::StartRecording(44100, &error)) GTEST_SKIP() << "no OpenAL loopback device: " << error;
    auto clip = AudioClip::FromOggVorbis(bytes, "tune");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->decoded()) << "decoded while loading";
    EXPECT_FALSE(early->decoded());
    SourceAt({0, 0, 5}, early)->Play();
    EXPECT_TRUE(early->decoded()) << "decoded by its first play";
    AudioSource* src = SourceAt({0, 0, 0}, clip);
    src->spatialBlend = 0.0f;
    src->Play();
    StepFrames(20);
    const auto& mix = AudioSystem::recordedSamples();
    ASSERT_GT(mix.size(), 44100u / 2);
    int peak = 0;
    for (std::int16_t v : mix) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 2000) << "the tone is heard";
    AudioSystem::Stop();
}

}  // namespace
}  // namespace engine::testing
