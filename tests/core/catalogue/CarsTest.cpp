// The car catalogue over the generated content: positions, names, lazy data, unlocks.
#include "vehicle/CatalogueTestSupport.h"

#include "core/Cars.h"
#include "platform/engine/Resources.h"

#include <filesystem>
#include <fstream>

using catalogue_test::FreshStore;

namespace {

// Each test starts and ends with the car and customisation singletons reset, so names, ids or
// vectors that a test edits in memory do not reach the next one. The tests read the generated
// content through Cars::I() and set unlock flags through Save. Two of them build a bare Cars on
// the stack for the empty case, and one points the resource root at files of its own.
class CarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cars::ResetInstance();
        CarCustomization::ResetInstance();
    }
    void TearDown() override {
        Cars::ResetInstance();
        CarCustomization::ResetInstance();
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so both resets run
    // while the store exists.
    FreshStore store;
};

TEST_F(CarsTest, InitNumbersCarsAndRacersByPosition) {
    Cars* cars = Cars::I();
    ASSERT_GT(cars->Count(), 0);
    // Overwrites the numbers with -1 so the checks below can pass only if InitializeFromDefault
    // assigns them again.
    for (auto& r : cars->aiRacers) r.id = -1;
    for (auto& c : cars->playerCars) c.index = -1;
    Cars::InitializeFromDefault();
    for (int i = 0; i < static_cast<int>(cars->aiRacers.size()); ++i) EXPECT_EQ(cars->aiRacers[i].id, i);
    for (int i = 0; i < cars->Count(); ++i) {
        EXPECT_EQ(cars->playerCars[i].index, i);
        // The paths follow from the index alone: position 4 reads Car4_Data, Car4_Stats and the
        // icon Car4.
        EXPECT_EQ(cars->playerCars[i].DataPath(), "Assets/ScriptableObjects/Cars/Car" + std::to_string(i) + "_Data");
        EXPECT_EQ(cars->playerCars[i].StatsPath(), "Assets/ScriptableObjects/Cars/Car" + std::to_string(i) + "_Stats");
        EXPECT_EQ(cars->playerCars[i].IconPath(), "Assets/Sprites/CarIcons/Car" + std::to_string(i));
    }
}

TEST_F(CarsTest, CarNameClampsTheIndex) {
    Cars* cars = Cars::I();
    const std::string first = cars->playerCars.front().Data()->carName;
    const std::string last = cars->playerCars.back().Data()->carName;
    // Three past the end clamps to the last car, and -3 on the next line clamps to position 0.
    EXPECT_EQ(cars->GetCarName(cars->Count() + 3), last);
    EXPECT_EQ(cars->GetCarName(-3), first);
    EXPECT_EQ(cars->GetCarName(1), cars->playerCars[1].Data()->carName);
    // With no cars there is no position to clamp to, so the name comes back empty.
    Cars empty;
    EXPECT_EQ(empty.GetCarName(0), "");
}

TEST_F(CarsTest, AFreshStoreOwnsExactlyTheFirstCar) {
    EXPECT_FALSE(Cars::CarLocked(0));
    EXPECT_TRUE(Cars::CarLocked(1));
    EXPECT_EQ(Cars::GetUnlockedCarsAmount(), 1);
    // Despite the name of the key, a non-zero value means the car is unlocked.
    Save::Write("CarLocked5", 1);
    Save::Write("CarLocked6", 0);
    Save::Write("CarLocked7", 3);  // any non-zero flag reads as set
    Save::Write("CarLocked" + std::to_string(Cars::I()->Count()), 1);  // no such position: not counted
    EXPECT_FALSE(Cars::CarLocked(5));
    EXPECT_TRUE(Cars::CarLocked(6));
    // Cars 0, 5 and 7 count. Car 6 holds zero, and the key numbered Count() belongs to no car.
    EXPECT_EQ(Cars::GetUnlockedCarsAmount(), 3);
}

TEST_F(CarsTest, ClearLoadsMakesTheDataLoadAgain) {
    Cars::PlayerCar* car = Cars::I()->GetPlayerCar(3);
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->DataLoaded());
    CarData* first = car->Data();
    EXPECT_EQ(car->Data(), first) << "loaded once and kept";
    // Marks the loaded object. If the old name were still there at the end, a kept object would
    // have been handed back instead of a new read.
    first->carName = "changed in memory";
    Cars::ClearLoads();
    engine::Resources::UnloadUnusedAssets();  // what the app root does after the catalogues let go
    EXPECT_FALSE(car->DataLoaded());
    EXPECT_FALSE(car->StatsLoaded());
    EXPECT_NE(car->Data()->carName, "changed in memory") << "read from the resources again";
}

TEST_F(CarsTest, UnknownSaveIDFallsBackToTheFirstCarWithTheError) {
    engine::LogCapture log;
    EXPECT_EQ(Cars::I()->GetCarIndexBySaveID(7), 7);
    // A known ID must not log, so the count of 1 below can come only from the failed lookup.
    EXPECT_EQ(log.Count("Couldn't find AI Car"), 0);
    EXPECT_EQ(Cars::I()->GetCarIndexBySaveID(100000), 0);
    EXPECT_EQ(log.Count("Couldn't find AI Car"), 1);
}

TEST_F(CarsTest, AIRacerIsACopy) {
    Cars* cars = Cars::I();
    ASSERT_FALSE(cars->aiRacers.empty());
    Cars::AIRacer r = cars->GetAIRacer(0);
    // Stops the test here on a short vector, because entry 7 is written next.
    ASSERT_EQ(r.carSettings.size(), 29u);
    r.carSettings[7] = 999;
    r.name = "changed";
    EXPECT_NE(cars->aiRacers[0].carSettings[7], 999);
    EXPECT_NE(cars->aiRacers[0].name, "changed");
    // An index past the end gives the first racer, while the empty catalogue below gives one
    // without settings.
    EXPECT_EQ(cars->GetAIRacer(100000).name, cars->aiRacers[0].name);
    Cars empty;
    EXPECT_TRUE(empty.GetAIRacer(0).carSettings.empty());
}

TEST_F(CarsTest, MissingCarDataGivesADefaultWithTheCarsSaveID) {
    Cars cars;
    cars.playerCars.resize(1);
    cars.Init();
    Cars::PlayerCar& car = cars.playerCars[0];
    // Set after Init, so that numbering by position cannot put 0 back in its place.
    car.index = 100000;  // no asset at this path
    engine::LogCapture log;
    EXPECT_EQ(car.Data()->saveID, 100000);
    EXPECT_EQ(car.Stats()->baseWeight, 1500.0f);
    EXPECT_TRUE(log.Contains("Car100000_Data"));
}

// Creates the parent folders first, since ofstream does not make them. The temporary stream closes
// at the end of its statement, so the file is complete on return.
void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// The three empty car entries cover three cases: car 0 has a good file, car 1 has text where
// costUnlock needs a number, and car 2 has no file.
TEST_F(CarsTest, MalformedOrMissingCarDataGivesTheDefaultRecord) {
    const std::filesystem::path res = store.dir() + "/resources";
    WriteFile(res / "ScriptableObjects/Cars.json", R"({"type": "Cars", "playerCars": [{}, {}, {}]})");
    WriteFile(res / "Assets/ScriptableObjects/Cars/Car0_Data.json",
              R"({"type": "CarData", "saveID": 0, "carName": "Zero", "costUnlock": 100})");
    WriteFile(res / "Assets/ScriptableObjects/Cars/Car1_Data.json",
              R"({"type": "CarData", "saveID": 1, "costUnlock": "cheap"})");
    // A destructor restores the root even when a failed ASSERT leaves the test early. Otherwise
    // later tests would read from this test's folder.
    struct RootGuard {
        ~RootGuard() { engine::Resources::SetRoot(""); }  // back to the assets of the build
    } guard;
    engine::Resources::SetRoot(res.string());
    engine::LogCapture log;
    // The first I() after the reset in SetUp has to follow SetRoot, so that the catalogue comes
    // from the three-car file above.
    Cars* cars = Cars::I();
    ASSERT_EQ(cars->Count(), 3);
    EXPECT_EQ(cars->GetPlayerCar(0)->Data()->carName, "Zero");
    EXPECT_EQ(cars->GetPlayerCar(0)->Data()->costUnlock, 100);
    // The malformed record still gives a usable object: saveID is the car's position, 1, and the
    // cost is the default 0.
    CarData* bad = cars->GetPlayerCar(1)->Data();
    EXPECT_EQ(bad->saveID, 1);
    EXPECT_EQ(bad->costUnlock, 0);
    EXPECT_TRUE(log.Contains("Car1_Data.json")) << "the error names the file";
    EXPECT_TRUE(log.Contains("costUnlock")) << "and the field";
    EXPECT_EQ(cars->GetPlayerCar(2)->Data()->saveID, 2);
    // Without data the name is made from the position.
    EXPECT_EQ(cars->GetCarName(2), "Car 2");
}

TEST_F(CarsTest, BehaviourSettingAppliesThePreset) {
    CarHandling h;
    // The preset also has to reach the wheels, so the handling needs some before it is applied.
    h.allWheelColliders.resize(2);
    Cars::ApplyCarBehaviourSetting(h, GameSettings::BehaviorType::SemiArcade);
    EXPECT_EQ(h.behaviour, GameSettings::BehaviorType::SemiArcade);
    EXPECT_FLOAT_EQ(h.steerHelperAngularVelStrength, 0.35f);
    EXPECT_TRUE(h.allWheelColliders[0].curvesPending);
}

}  // namespace
