#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/AudioFixture.h"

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
