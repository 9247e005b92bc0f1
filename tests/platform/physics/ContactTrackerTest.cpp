// The pair tracker on its own: sequences of touching sets and the events they raise.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/physics/detail/ContactTracker.h"

namespace {

using engine::physics_detail::ContactTracker;
using engine::physics_detail::PairEvent;
using engine::physics_detail::PairKey;

using Tracker = ContactTracker<std::string>;

struct Touch {
    int a, b;
    bool trigger = false;
};

// Feeds one step's touches (any order, as ids) and returns the events as "B 1-2", "E 1-3", "X 1-3" in order.
std::vector<std::string> StepWith(Tracker& t, std::vector<Touch> touches, int* began = nullptr) {
    std::vector<Tracker::Pair> now;
    for (const Touch& x : touches)
        now.push_back({PairKey(x.a, x.b), x.trigger, std::to_string(std::min(x.a, x.b)) + "-" +
                                                         std::to_string(std::max(x.a, x.b))});
    std::sort(now.begin(), now.end(), [](const auto& p, const auto& q) { return p.key < q.key; });
    std::vector<std::string> events;
    t.Update(now, [&](PairEvent e, Tracker::Pair& p, std::size_t index) {
        const char* tag = e == PairEvent::Begin ? "B " : (e == PairEvent::Enter ? "E " : "X ");
        events.push_back(tag + p.payload);
        if (e == PairEvent::Exit) EXPECT_EQ(index, Tracker::kNone);
        else EXPECT_NE(index, Tracker::kNone);
        if (e == PairEvent::Begin && began) ++*began;
        if (e != PairEvent::Exit) p.payload += "*";  // completed payloads are kept while the pair touches
    });
    EXPECT_TRUE(now.empty());
    return events;
}

using V = std::vector<std::string>;

TEST(ContactTrackerTest, PairKeysAreUnorderedAndSortByTheSmallerId) {
    EXPECT_EQ(PairKey(3, 9), PairKey(9, 3));
    EXPECT_LT(PairKey(2, 100), PairKey(3, 4));
    EXPECT_LT(PairKey(3, 4), PairKey(3, 5));
    EXPECT_NE(PairKey(1, 2), PairKey(2, 3));
}

TEST(ContactTrackerTest, SolidPairsBeginOnceAndAgainAfterTheySeparate) {
    Tracker t;
    EXPECT_EQ(StepWith(t, {{1, 2}}), V({"B 1-2"}));
    EXPECT_EQ(StepWith(t, {{2, 1}}), V{});  // goes on touching
    EXPECT_EQ(t.pairs().size(), 1u);
    EXPECT_EQ(t.pairs()[0].payload, "1-2*");  // the payload it began with
    EXPECT_EQ(StepWith(t, {}), V{});          // separated: solid pairs raise nothing
    EXPECT_TRUE(t.pairs().empty());
    EXPECT_EQ(StepWith(t, {{1, 2}}), V({"B 1-2"}));
}

TEST(ContactTrackerTest, TriggerPairsEnterAndExit) {
    Tracker t;
    EXPECT_EQ(StepWith(t, {{5, 7, true}}), V({"E 5-7"}));
    EXPECT_EQ(StepWith(t, {{5, 7, true}}), V{});
    EXPECT_EQ(StepWith(t, {}), V({"X 5-7*"}));
    EXPECT_EQ(StepWith(t, {}), V{});
}

TEST(ContactTrackerTest, EventsOfAStepComeInKeyOrderWithLostPairsInterleaved) {
    Tracker t;
    StepWith(t, {{1, 9, true}, {3, 4, true}, {6, 7}, {8, 9, true}});
    // Lost: 1-9, 8-9 (triggers) and 6-7 (solid, silent). New: 2-5, 3-8 (trigger). Kept: 3-4.
    EXPECT_EQ(StepWith(t, {{5, 2}, {3, 4, true}, {8, 3, true}}),
              V({"X 1-9*", "B 2-5", "E 3-8", "X 8-9*"}));
    ASSERT_EQ(t.pairs().size(), 3u);
    EXPECT_EQ(t.pairs()[0].payload, "2-5*");
    EXPECT_EQ(t.pairs()[1].payload, "3-4*");
    EXPECT_EQ(t.pairs()[2].payload, "3-8*");
}

TEST(ContactTrackerTest, ManyPairsChurnWithoutLosingTrack) {
    Tracker t;
    int began = 0, total = 0;
    // Step s touches the pairs (i, i + 1) for i in [s, s + 50): each step one pair ends and one begins.
    for (int s = 0; s < 100; ++s) {
        std::vector<Touch> touches;
        for (int i = s + 49; i >= s; --i) touches.push_back({i, i + 1});
        auto events = StepWith(t, touches, &began);
        total += int(events.size());
        EXPECT_EQ(t.pairs().size(), 50u);
    }
    EXPECT_EQ(began, 50 + 99);
    EXPECT_EQ(total, began);
}

TEST(ContactTrackerTest, ClearForgetsEverything) {
    Tracker t;
    StepWith(t, {{1, 2, true}});
    t.Clear();
    EXPECT_EQ(StepWith(t, {}), V{});
    EXPECT_EQ(StepWith(t, {{1, 2, true}}), V({"E 1-2"}));
}

}  // namespace
