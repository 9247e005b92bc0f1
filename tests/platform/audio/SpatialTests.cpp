/*
 * Checks the formulas behind 3D sound as plain function calls, with no engine or fixture: gain
 * over distance, its blend with unattenuated sound, Doppler pitch and the fade of a reverb zone.
 */
#include <gtest/gtest.h>

#include "platform/audio/detail/Spatial.h"

namespace engine::detail {
namespace {

TEST(Spatial, DistanceGainIsInverseBetweenMinAndMaxAndHeldOutside) {
    struct Case { float d, min, max, gain; };
    // Between the limits the gain is min / d, so 5 / 10 = 0.5; beyond max it stays at 5 / 25 =
    // 0.2. With min raised to 0.01, 50 m gives 0.0002.
    const Case cases[] = {
        {0.0f, 5.0f, 25.0f, 1.0f},   {5.0f, 5.0f, 25.0f, 1.0f},  {10.0f, 5.0f, 25.0f, 0.5f},
        {25.0f, 5.0f, 25.0f, 0.2f},  {90.0f, 5.0f, 25.0f, 0.2f}, {3.0f, 5.0f, 2.0f, 1.0f},   // max below min
        {50.0f, 0.0f, 100.0f, 0.0002f},                                                      // min counts as 1 cm
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "d=" << c.d << " min=" << c.min << " max=" << c.max);
        EXPECT_NEAR(DistanceGain(c.d, c.min, c.max), c.gain, 1e-5f);
    }
}

TEST(Spatial, BlendMixesNoAttenuationWithTheDistanceGain) {
    EXPECT_FLOAT_EQ(BlendedDistanceGain(0.2f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(BlendedDistanceGain(0.2f, 1.0f), 0.2f);
    // The result is 1 - blend * (1 - gain): 1 - 0.5 * 0.8 = 0.6, and a blend of 0.8 gives 0.36.
    // Blends outside 0 to 1 are clamped.
    EXPECT_FLOAT_EQ(BlendedDistanceGain(0.2f, 0.5f), 0.6f);
    EXPECT_FLOAT_EQ(BlendedDistanceGain(0.2f, 0.8f), 0.36f);
    EXPECT_FLOAT_EQ(BlendedDistanceGain(0.2f, 3.0f), 0.2f);
    EXPECT_FLOAT_EQ(BlendedDistanceGain(0.2f, -1.0f), 1.0f);
}

TEST(Spatial, DopplerRaisesApproachingAndLowersReceding) {
    Vector3 src{0, 0, 100}, lis{0, 0, 0};
    // The source sits at z = 100 with the listener at the origin, so a negative z velocity
    // approaches.
    float toward = DopplerFactor(src, {0, 0, -30}, lis, {}, 1.0f);
    float away = DopplerFactor(src, {0, 0, 30}, lis, {}, 1.0f);
    EXPECT_NEAR(toward, kSpeedOfSound / (kSpeedOfSound - 30.0f), 1e-4f);
    EXPECT_NEAR(away, kSpeedOfSound / (kSpeedOfSound + 30.0f), 1e-4f);
    // The listener moving toward the source raises the pitch too.
    EXPECT_GT(DopplerFactor(src, {}, lis, {0, 0, 30}, 1.0f), 1.0f);
    // Level 0 and equal velocities give no shift; crossing motion gives none either.
    EXPECT_FLOAT_EQ(DopplerFactor(src, {0, 0, -30}, lis, {}, 0.0f), 1.0f);
    EXPECT_NEAR(DopplerFactor(src, {0, 0, -30}, lis, {0, 0, -30}, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(DopplerFactor(src, {30, 0, 0}, lis, {}, 1.0f), 1.0f, 1e-6f);
    // Supersonic speeds stay finite.
    float f = DopplerFactor(src, {0, 0, -1000}, lis, {}, 1.0f);
    // At 1000 m/s the plain formula would divide by a negative number; the factor has to stay
    // finite and at most 4.
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_LE(f, 4.0f);
}

TEST(Spatial, ReverbZoneMixFadesFromMinToMax) {
    EXPECT_FLOAT_EQ(ReverbZoneMix(3.0f, 10.0f, 15.0f), 1.0f);
    EXPECT_FLOAT_EQ(ReverbZoneMix(12.5f, 10.0f, 15.0f), 0.5f);
    EXPECT_FLOAT_EQ(ReverbZoneMix(15.0f, 10.0f, 15.0f), 0.0f);
    // Equal distances leave no fade range to divide by, so a point beyond them gets 0.
    EXPECT_FLOAT_EQ(ReverbZoneMix(12.0f, 10.0f, 10.0f), 0.0f);
}

}  // namespace
}  // namespace engine::detail
