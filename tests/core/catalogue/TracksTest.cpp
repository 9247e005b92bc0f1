// Track catalogue: unlock rules, length texts and the rewards that depend on a race track's length.
#include "vehicle/CatalogueTestSupport.h"

#include "core/Tracks.h"
#include "core/Utility.h"

using catalogue_test::FreshStore;

namespace {

// Builds one free and one priced track per mode, the smallest set that shows each unlock rule in
// both. Init then numbers the tracks, which the model paths depend on.
std::unique_ptr<Tracks> SmallTracks() {
    auto t = std::make_unique<Tracks>();
    Tracks::TrackContainerDemo d0, d1;
    d0.name = "Yard";
    d0.costUnlock = 0;
    d1.name = "Bowl";
    d1.costUnlock = 5000;
    t->tracksDemo = {d0, d1};
    Tracks::TrackContainerRace r0, r1;
    r0.name = "Loop";
    r0.costUnlock = 0;
    r1.name = "Bowl";  // same name as a demolition track
    r1.costUnlock = 8000;
    t->tracksRace = {r0, r1};
    t->Init();
    return t;
}

// Installs the small catalogue for each test and removes it afterwards. The track length source is
// also shared between tests, so TearDown clears it, or a lambda set by one test would supply
// lengths to the next.
class TracksTest : public ::testing::Test {
protected:
    void SetUp() override { Tracks::SetInstance(SmallTracks()); }
    void TearDown() override {
        Tracks::SetTrackLengthSource(nullptr);
        Tracks::ResetInstance();
    }
    FreshStore store;
};

TEST_F(TracksTest, FreeTracksAreUnlockedAndPricedOnesWaitForTheirFlag) {
    // lockedFresh is the state before any flag is written, and key is the mode and the track name
    // joined by an underscore.
    struct Case { int mode; int index; bool lockedFresh; const char* key; };
    const Case cases[] = {
        {0, 0, false, "0_Yard"}, {0, 1, true, "0_Bowl"}, {1, 0, false, "1_Loop"}, {1, 1, true, "1_Bowl"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Tracks::TrackLocked(c.mode, c.index), c.lockedFresh);
        EXPECT_EQ(Tracks::TrackUnlockKey(c.mode, *Tracks::I()->GetTrack(c.mode, c.index)), c.key);
    }
    // Stores 1 under 0_Bowl, the same key the table above expects.
    Tracks::TrackUnlock(0, 1);
    EXPECT_EQ(Save::Read("0_Bowl", 0), 1);
    EXPECT_FALSE(Tracks::TrackLocked(0, 1));
    EXPECT_TRUE(Tracks::TrackLocked(1, 1)) << "the race track of the same name keeps its own flag";
    Save::Write("1_Bowl", 7);  // any non-zero flag reads as set
    EXPECT_FALSE(Tracks::TrackLocked(1, 1));
    // Demolition has no track 5, and mode 2 gives no track either. Both read as locked.
    EXPECT_TRUE(Tracks::TrackLocked(0, 5));
    EXPECT_TRUE(Tracks::TrackLocked(2, 0));
}

TEST_F(TracksTest, TrackModelsAreNumberedByTheirPosition) {
    const Tracks* t = Tracks::I();
    // Demolition and race tracks are numbered separately, each from 0, and take their models from
    // different folders.
    EXPECT_EQ(t->tracksDemo[1].track.Path(), "Assets/Prefabs/Tracks_Demo/TrackDemo1");
    EXPECT_EQ(t->tracksRace[0].track.Path(), "Assets/Prefabs/Tracks_Race/TrackRace0");
    EXPECT_EQ(t->tracksRace[1].track.Path(), "Assets/Prefabs/Tracks_Race/TrackRace1");
}

TEST_F(TracksTest, LengthTextsAndRewardFactors) {
    struct Case { float metres; int laps; const char* text; float factor; };
    const Case cases[] = {
        {2340.0f, 3, "7km", 2.3f},     // round(70.2) / 10
        {4100.0f, 3, "12.3km", 4.1f},  // 12.3 km of race
        {2350.0f, 1, "2.4km", 2.4f},   // round(23.5) halves to even: 24
        {2250.0f, 1, "2.2km", 2.2f},   // round(22.5): 22
        {0.0f, 5, "0km", 0.0f},
    };
    // The text covers the whole race and the factor a single lap. For 2340 m and 3 laps the race
    // is 7020 m, 70.2 hundreds, rounded to 70 and shown as "7km" without a decimal. One lap is
    // 23.4 hundreds, rounded to 23, which gives 2.3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tracks::KilometresText(c.metres, c.laps), c.text);
        EXPECT_FLOAT_EQ(Tracks::RewardFactorFromMetres(c.metres), c.factor);
    }
    // Gives 1000 m for any index but 1, so the zero expected for track 2 below cannot come from
    // the source. It shows that an index outside the catalogue yields no length.
    Tracks::SetTrackLengthSource([](int i) { return i == 1 ? 2340.0f : 1000.0f; });
    EXPECT_EQ(Tracks::GetTrackLenghtInKilometres(1, 3), "7km");
    EXPECT_FLOAT_EQ(Tracks::GetTrackRewardFactor(1), 2.3f);
    EXPECT_FLOAT_EQ(Tracks::GetTrackLenghtInMetres(0), 1000.0f);
    EXPECT_FLOAT_EQ(Tracks::GetTrackLenghtInMetres(2), 0.0f) << "no race track 2";
}

TEST_F(TracksTest, CampaignRewards) {
    struct Case { int place; int laps; float factor; int reward; };
    const Case cases[] = {
        {1, 1, 2.3f, 2875}, {1, 6, 2.3f, 8625}, {2, 1, 2.3f, 2300}, {3, 6, 1.0f, 2250},
        {2, 11, 1.5f, 7500}, {4, 3, 2.3f, 0},   {0, 3, 2.3f, 0},
    };
    // The expected sums are 1250, 1000 and 750 for places 1 to 3, times 1, 3 or 5 for 1, 6 or 11
    // laps, times the length factor. Place 1 over 6 laps at 2.3 gives 1250 * 3 * 2.3 = 8625.
    // Places 0 and 4 pay nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "place " << c.place << " laps " << c.laps);
        EXPECT_EQ(Tracks::CampaignRewardRace(c.place, c.laps, c.factor), c.reward);
    }
    Tracks::SetTrackLengthSource([](int) { return 2340.0f; });
    // Goes the whole way from the length: 2340 m gives the factor 2.3, and so the same 8625 as in
    // the table.
    EXPECT_EQ(Tracks::GetCampaignGetRewardRace(1, 6, 0), 8625);
    const int demo[] = {0, 2500, 2000, 1500, 0, 0};
    // The place is the index into the table. Only places 1 to 3 pay, and the negative place below
    // gives 0 as well.
    for (int place = 0; place <= 5; ++place) EXPECT_EQ(Tracks::GetCampaignGetRewardDemo(place), demo[place]);
    EXPECT_EQ(Tracks::GetCampaignGetRewardDemo(-1), 0);
}

TEST_F(TracksTest, SceneDisplayNames) {
    // The names are shared state, so they are cleared first and the result does not depend on what
    // ran before.
    Utility::mapNames.clear();
    const std::pair<const char*, const char*> names[] = {
        {"Salvage", "Salvage Yard"},         {"Delmare", "Downtown Delmare"},
        {"NightDerbySpeedway", "Speedway"},  {"ConcreteJungle", "Concrete Jungle"},
        {"WinterWorld", "Winter World"},     {"VKT_Track", "Mountains Track"},
        {"WestsideSpeedway", "Westside Speedway"}, {"MegaSpeedwayNight", "Mega Speedway"},
        {"NoSuchScene", "NoSuchScene"},      {"", ""},
    };
    // A scene without a display name comes back unchanged, and so does the empty string.
    for (const auto& [scene, shown] : names) EXPECT_EQ(Tracks::GetMapName(scene), shown) << scene;
    Tracks::TrackContainer t;
    t.sceneName = "WinterWorld";
    // The track's own formatter must give the same text as GetMapName does for that scene.
    EXPECT_EQ(t.SceneNameFormatted(), "Winter World");
}

}  // namespace
