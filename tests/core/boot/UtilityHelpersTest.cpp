// The app root's general helpers: time text, rank text, index cycling, strict rectangle test.
#include "core/Utility.h"

#include <gtest/gtest.h>

namespace {

// Checks static Utility functions that turn plain values into text, an index or a yes or no. They
// are called directly from tables of inputs and results, without a fixture or a root object.
struct TimeCase {
    float seconds;
    const char* text;
};

TEST(UtilityFormatTime, MinutesSecondsHundredths) {
    // 75.25 seconds is 1 minute, 15 seconds and 25 hundredths. Minutes do not roll over into
    // hours, so 6000 seconds widens the first field to 100, and 59.99 must not be rounded up into
    // the next minute.
    const TimeCase cases[] = {
        {0.0f, "00:00:00"},     {9.5f, "00:09:50"},   {75.25f, "01:15:25"},
        {59.99f, "00:59:99"},   {60.0f, "01:00:00"},  {600.5f, "10:00:50"},
        {5999.0f, "99:59:00"},  {6000.0f, "100:00:00"}, {0.05f, "00:00:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utility::FormatTime(c.seconds), c.text) << "seconds " << c.seconds;
}

TEST(UtilityRankToString, OnlyOneTwoThreeHaveTheirOwnSuffix) {
    const std::pair<int, const char*> cases[] = {
        {1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"},
        {21, "21th"}, {22, "22th"}, {0, "0th"}, {-1, "-1th"},
    };
    for (const auto& [rank, text] : cases) EXPECT_EQ(Utility::RankToString(rank), text) << "rank " << rank;
}

TEST(UtilityIndexLoop, WrapsIntoZeroToMax) {
    struct Case { int current, change, max, next; };
    // max is the last valid index, so max 4 means five values: 4 + 3 = 7 wraps to 7 - 5 = 2, and 0
    // - 2 = -2 wraps to -2 + 5 = 3.
    const Case cases[] = {
        {0, -1, 4, 4},   // below zero wraps to the top
        {4, 1, 4, 0},    // above max wraps to zero
        {2, 1, -1, 3},   // max -1: no upper wrap
        {1, -1, 4, 0},
        {3, 1, 4, 4},
        {2, 0, 4, 2},
        {4, 3, 4, 2},    // modulo (max + 1)
        {0, -2, 4, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utility::IndexLoop(c.current, c.change, c.max), c.next)
            << "IndexLoop(" << c.current << ", " << c.change << ", " << c.max << ")";
}

TEST(UtilityContains, StrictlyInsideOnly) {
    const engine::Rect r{10.0f, 20.0f, 100.0f, 50.0f};  // left 10, bottom 20, right 110, top 70
    struct Case { float x, y; bool inside; };
    // All four edges count as outside: x of 10 or 110 and y of 20 or 70 fail, while points just
    // within them pass.
    const Case cases[] = {
        {50, 40, true},  {10.01f, 20.01f, true}, {109.9f, 69.9f, true},
        {10, 40, false}, {110, 40, false},        {50, 20, false},      {50, 70, false},
        {10, 20, false}, {0, 0, false},           {200, 40, false},     {50, 71, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utility::Contains(engine::Vector2{c.x, c.y}, r), c.inside) << "point " << c.x << ", " << c.y;
}

}  // namespace
