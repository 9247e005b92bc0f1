// The tuning asset's rules: base rewards, car groups, ground-type lookup, trailer mode, speed unit, and the
// shipped asset's content.
#include "CoreFixture.h"

#include "core/Cars.h"
#include "core/Save.h"
#include "core/Tracks.h"
#include "core/UtilityData.h"
#include "online/MP_App.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Checks the rules of the tuning data on a small hand-made GameSettings, and at the end the
// content of the shipped asset. The methods under test combine that object with global state, so a
// test first sets a difficulty, match type, track length or stored value and then asks for the
// result. The online tests add an MP_App controller to the scene, because its presence decides
// whether the game counts as multiplayer. SetUp and TearDown put the shared state back, since it
// would otherwise carry over into the next test.
class GameSettingsTest : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        UtilityData::ResetToStartValues();
        settings = std::make_shared<GameSettings>();
        // The row index is the difficulty, and the three rewards belong to places 1, 2 and 3. Row
        // 2 has fractions so that truncation and rounding give different results.
        settings->difficulties = {
            {3, {500.0f, 300.0f, 150.0f}},
            {5, {1000.0f, 600.0f, 300.0f}},
            {7, {999.9f, 600.5f, 0.7f}},
        };
    }
    void TearDown() override {
        // The source is a process-wide function that some tests replace, so it is taken out before
        // the engine shuts down.
        Tracks::SetTrackLengthSource(nullptr);
        UtilityData::ResetToStartValues();
        CoreFixture::TearDown();
    }
    std::shared_ptr<GameSettings> settings;
};

// Place p reads column p - 1 of the difficulty's row, and any place outside 1 to 3 earns nothing.
// The fraction is cut off, not rounded: 999.9 gives 999, 600.5 gives 600 and 0.7 gives 0.
TEST_F(GameSettingsTest, DemolitionRewardIsThePlaceColumnTruncated) {
    UtilityData::difficultyDemo = 1;
    const std::pair<int, int> row1[] = {{1, 1000}, {2, 600}, {3, 300}, {4, 0}, {0, 0}, {-1, 0}};
    for (auto [place, reward] : row1) EXPECT_EQ(settings->GetRewardDemo(place), reward) << "place " << place;
    UtilityData::difficultyDemo = 2;
    EXPECT_EQ(settings->GetRewardDemo(1), 999);
    EXPECT_EQ(settings->GetRewardDemo(2), 600);
    EXPECT_EQ(settings->GetRewardDemo(3), 0);
}

// The first lap pays half of the row's reward, each further lap a fifth of it, and the sum is
// multiplied by the track factor. Row 1, place 1 and six laps: 500 + 5 x 200 = 1500, times 1.5 is
// 2250.
TEST_F(GameSettingsTest, RaceRewardGrowsWithLapsAndTrackLength) {
    UtilityData::difficultyRace = 1;
    UtilityData::raceTrack = 0;
    Tracks::SetTrackLengthSource([](int) { return 1500.0f; });  // factor 1.5
    ASSERT_FLOAT_EQ(Tracks::GetTrackRewardFactor(0), 1.5f);
    struct Case { int place, laps, reward; };
    const Case cases[] = {
        {1, 6, 2250},  // round((500 + 1000) x 1.5)
        {1, 1, 750},   // round(500 x 1.5)
        {2, 2, 630},   // round((300 + 120) x 1.5)
        {3, 3, 405},   // round((150 + 120) x 1.5)
        {4, 6, 0},
        {0, 6, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings->GetRewardRace(c.place, c.laps), c.reward) << "place " << c.place << " laps " << c.laps;
}

TEST_F(GameSettingsTest, RaceRewardRoundsHalvesToEven) {
    UtilityData::difficultyRace = 0;
    // One lap pays half the row's value, so 5, 7 and 1 land exactly on 2.5, 3.5 and 0.5. Rounding
    // halves upwards would give 3, 4 and 1 instead.
    settings->difficulties[0].rewards = {5.0f, 7.0f, 1.0f};
    Tracks::SetTrackLengthSource([](int) { return 1000.0f; });  // factor 1
    EXPECT_EQ(settings->GetRewardRace(1, 1), 2);  // 2.5 -> 2
    EXPECT_EQ(settings->GetRewardRace(2, 1), 4);  // 3.5 -> 4
    EXPECT_EQ(settings->GetRewardRace(3, 1), 0);  // 0.5 -> 0
}

TEST_F(GameSettingsTest, RewardOfAMissingDifficultyRowIsZero) {
    engine::LogCapture log;
    // There are three rows, 0 to 2, so 9 lies past the end and -1 before the start. Both must give
    // zero and a log line instead of reading outside the list.
    UtilityData::difficultyDemo = 9;
    UtilityData::difficultyRace = -1;
    EXPECT_EQ(settings->GetRewardDemo(1), 0);
    EXPECT_EQ(settings->GetRewardRace(1, 3), 0);
    EXPECT_TRUE(log.Contains("difficulty row"));
}

TEST_F(GameSettingsTest, CarGroupIsTheFirstGroupHoldingTheCar) {
    // Car 4 is in groups 1 and 2, and the earlier one wins. Cars 77 and -1 are in no group and get
    // 0, which a caller cannot tell from real membership of group 0.
    settings->racingCarGroups = {{{0, 1, 2}}, {{3, 4}}, {{5, 4}}};
    const std::pair<int, int> cases[] = {{0, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {77, 0}, {-1, 0}};
    for (auto [car, group] : cases) EXPECT_EQ(settings->GetCarGroup(car), group) << "car " << car;
}

TEST_F(GameSettingsTest, UnlistedMaterialFallsBackToGroundTypeZero) {
    settings->groundTypes.resize(3);
    settings->groundTypes[0].physicsMaterial = "PhysicMaterials/Asphalt";
    settings->groundTypes[0].slip = 0.1f;
    settings->groundTypes[1].physicsMaterial = "PhysicMaterials/Grass";
    settings->groundTypes[1].slip = 0.5f;
    settings->groundTypes[2].physicsMaterial = "PhysicMaterials/Grass";  // repeated: the first one counts
    settings->groundTypes[2].slip = 0.9f;
    // Addresses are compared because the method returns a reference into groundTypes. Such a
    // reference is only good until the list is resized.
    EXPECT_EQ(&settings->GetGroundType("PhysicMaterials/Grass"), &settings->groundTypes[1]);
    EXPECT_EQ(&settings->GetGroundType("PhysicMaterials/Asphalt"), &settings->groundTypes[0]);
    EXPECT_EQ(&settings->GetGroundType("PhysicMaterials/Ice"), &settings->groundTypes[0]);
    EXPECT_EQ(&settings->GetGroundType(std::string()), &settings->groundTypes[0]);
    // The cast selects the overload that takes an asset; a collider without a material ends up at
    // type 0 as well.
    EXPECT_EQ(&settings->GetGroundType(static_cast<const engine::Asset*>(nullptr)), &settings->groundTypes[0]);
}

TEST_F(GameSettingsTest, NoGroundTypesGivesABuiltInGround) {
    // SetUp leaves groundTypes empty, so there is no element 0 to fall back on and neutral
    // stiffness values of 1 come back.
    const auto& g = settings->GetGroundType("PhysicMaterials/Asphalt");
    EXPECT_FLOAT_EQ(g.forwardStiffness, 1.0f);
    EXPECT_FLOAT_EQ(g.sidewaysStiffness, 1.0f);
}

TEST_F(GameSettingsTest, TrailerModeOnlyInOrdinarySinglePlayerMatches) {
    // The stored flag is only a permission: TrailerMode() also requires the Default match type and
    // no online session, and each is taken away in turn below.
    settings->trailerMode = true;
    UtilityData::matchType = UtilityData::MatchType::Default;
    EXPECT_TRUE(settings->TrailerMode());
    UtilityData::matchType = UtilityData::MatchType::Campaign;
    EXPECT_FALSE(settings->TrailerMode());
    UtilityData::matchType = UtilityData::MatchType::CampaignNoRewards;
    EXPECT_FALSE(settings->TrailerMode());

    UtilityData::matchType = UtilityData::MatchType::Default;
    engine::GameObject* session = engine::GameObject::Create("Session");
    session->AddComponent<MP_App>();
    EXPECT_FALSE(settings->TrailerMode()) << "online";
    MP_App::DisconnectAndDestroy();
    Step();
    EXPECT_TRUE(settings->TrailerMode()) << "after leaving the session";

    settings->trailerMode = false;
    EXPECT_FALSE(settings->TrailerMode());
}

// The online switch is asked on every wheel hit: it follows the controller without searching the scene.
TEST_F(GameSettingsTest, TheOnlineSwitchFollowsTheControllerComingAndGoing) {
    // Asking before a controller exists matters: a remembered "none" must not hide the one that is
    // added next.
    EXPECT_FALSE(MP_App::IsMP());
    engine::GameObject* session = engine::GameObject::Create("Session");
    session->AddComponent<MP_App>();
    EXPECT_TRUE(MP_App::IsMP()) << "a controller made after a miss";
    MP_App::DisconnectAndDestroy();
    EXPECT_FALSE(MP_App::IsMP()) << "gone at once, before the end of the frame";
    Step();
    engine::GameObject* later = engine::GameObject::Create("Later session");
    // The object is switched off before the component is added, so the controller is inactive from
    // its very beginning and must not count until SetActive(true).
    later->SetActive(false);
    later->AddComponent<MP_App>();
    EXPECT_FALSE(MP_App::IsMP()) << "an inactive controller is not online";
    later->SetActive(true);
    EXPECT_TRUE(MP_App::IsMP());
    MP_App::DisconnectAndDestroy();
    Step();
    EXPECT_FALSE(MP_App::IsMP());
}

TEST_F(GameSettingsTest, SpeedUnitFollowsTheStoredSetting) {
    Save::Write("SpeedUnit", 1);
    // Writing the setting does not change the static speedUnit by itself; this call reads it over.
    // Both units are tried, so the starting value alone cannot satisfy the test.
    GameSettings::UpdateSpeedUnit();
    EXPECT_EQ(GameSettings::speedUnit, GameSettings::UnitsSpeed::MPH);
    Save::Write("SpeedUnit", 0);
    GameSettings::UpdateSpeedUnit();
    EXPECT_EQ(GameSettings::speedUnit, GameSettings::UnitsSpeed::KMH);
}

TEST_F(GameSettingsTest, RandomTrailerPathsStayInTheirFolders) {
    // The choice is random, so repeated draws make a path outside the allowed set likely to show
    // up. Trucks have two trailers in folder 1, the default type three in folder 0.
    for (int i = 0; i < 50; ++i) {
        std::string truck = GameSettings::GetRandomTrailerPath(GameSettings::TrailerType::Truck);
        EXPECT_TRUE(truck == "Assets/Prefabs/Trailers/1/0" || truck == "Assets/Prefabs/Trailers/1/1") << truck;
        std::string other = GameSettings::GetRandomTrailerPath(GameSettings::TrailerType::Default);
        EXPECT_TRUE(other == "Assets/Prefabs/Trailers/0/0" || other == "Assets/Prefabs/Trailers/0/1" ||
                    other == "Assets/Prefabs/Trailers/0/2")
            << other;
    }
    for (auto type : {GameSettings::TrailerType::Default, GameSettings::TrailerType::Truck})
        for (int i = 0; i < 10; ++i) EXPECT_NE(GameSettings::GetRandomTrailer(type), nullptr);
}

// The shipped asset: everything the game reads is there and consistent with the car catalogue.
TEST_F(GameSettingsTest, ShippedAssetHasTheContentTheGameReads) {
    // Drops any instance already held, so that I() loads the shipped asset afresh.
    GameSettings::ResetInstance();
    GameSettings* gs = GameSettings::I();
    ASSERT_NE(gs, nullptr);
    ASSERT_FALSE(gs->difficulties.empty());
    for (const auto& d : gs->difficulties) {
        EXPECT_GT(d.opponents, 0);
        // Rewards must fall strictly from first to third place and stay above zero.
        EXPECT_GT(d.rewards.x, d.rewards.y);
        EXPECT_GT(d.rewards.y, d.rewards.z);
        EXPECT_GT(d.rewards.z, 0.0f);
    }
    EXPECT_GE(static_cast<int>(gs->difficulties.size()), 2) << "the first match uses difficulty row 1";
    EXPECT_EQ(gs->lapsMin, 1);
    EXPECT_EQ(gs->lapsMax, 10);
    ASSERT_FALSE(gs->groundTypes.empty());
    for (const auto& g : gs->groundTypes) {
        EXPECT_FALSE(g.physicsMaterial.empty());
        // A material counts as present when it is already cached or has a JSON file on disk, since
        // either way it can be found.
        EXPECT_TRUE(engine::Resources::IsCached(g.physicsMaterial) ||
                    std::filesystem::exists(engine::Resources::FilePath(g.physicsMaterial, ".json")))
            << g.physicsMaterial;
    }
    EXPECT_TRUE(gs->groundLayers.Contains(0));
    // Cars must stay out of the ground mask, or another car could be taken for ground.
    EXPECT_FALSE(gs->groundLayers.Contains(GameSettings::layerCar));
    ASSERT_FALSE(gs->racingCarGroups.empty());
    const int carCount = static_cast<int>(Cars::I()->playerCars.size());
    ASSERT_GT(carCount, 0);
    for (const auto& group : gs->racingCarGroups) {
        EXPECT_FALSE(group.cars.empty());
        for (int id : group.cars) {
            // Group entries are positions in playerCars, so with n cars the valid ids run from 0
            // to n - 1.
            EXPECT_GE(id, 0);
            EXPECT_LT(id, carCount) << "car " << id << " is not in the catalogue";
        }
    }
    GameSettings::ResetInstance();
}

}  // namespace
