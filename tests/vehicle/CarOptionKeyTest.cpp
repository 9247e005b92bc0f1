// Per-car option keys: names, defaults, and the check of stored indices against the catalogue lists.
#include "vehicle/CatalogueTestSupport.h"

#include "vehicle/CarCustomization.h"
#include "vehicle/CarOptionKey.h"

using catalogue_test::FreshStore;
using catalogue_test::SampleCar;
using catalogue_test::SmallCatalogue;

namespace {

// One row ties an option to its stored name, its default and its own getter, so a single loop can
// check all three against each other.
struct KeyCase {
    CarOption option;
    const char* key;          // for car 12
    int freshValue;           // what a never-customised SampleCar reads
    // A plain function pointer is enough because the getters are static members that take the car
    // as an argument.
    int (*getter)(const CarData&);
};

// The nonzero defaults come from SampleCar: spoiler 1, roof 2, wheels 4, body colour 2. They
// differ from 0 so that a getter which ignores the car's factory option is caught.
const KeyCase kKeys[] = {
    {CarOption::BumperFront, "Car_12_BF", 0, &CarCustomization::GetBumperFrontIndex},
    {CarOption::BumperRear, "Car_12_BR", 0, &CarCustomization::GetBumperRearIndex},
    {CarOption::Sidebar, "Car_12_Sidebar", 0, &CarCustomization::GetSidebarIndex},
    {CarOption::Spoiler, "Car_12_Spoiler", 1, &CarCustomization::GetSpoilerIndex},
    {CarOption::Roof, "Car_12_Roof", 2, &CarCustomization::GetRoofAttachmentIndex},
    {CarOption::Cage, "Car_12_Cage", 0, &CarCustomization::GetCageIndex},
    {CarOption::Engine, "Car_12_Engine", 0, &CarCustomization::GetEngineIndexLocal},
    {CarOption::Camber, "Car_12_Camber", 0, &CarCustomization::GetCamberIndex},
    {CarOption::Suspension, "Car_12_Susp", 0, &CarCustomization::GetSuspensionIndex},
    {CarOption::Wheels, "Car_12_Wheels", 4, &CarCustomization::GetWheelIndex},
    {CarOption::Tyres, "Car_12_Tyres", 0, &CarCustomization::GetTyreIndex},
    {CarOption::Brakes, "Car_12_Brakes", 0, &CarCustomization::GetBrakeIndex},
    {CarOption::Decal, "Car_12_Decal", 0, &CarCustomization::GetDecalIndex},
    {CarOption::Decal2, "Car_12_Decal2", 0, &CarCustomization::GetDecal2Index},
    {CarOption::BodyColor, "Car_12_BodyColor", 2, &CarCustomization::GetBodyColorIndex},
    {CarOption::WindowColor, "Car_12_WindowColor", 0, &CarCustomization::GetWindowColorIndex},
    {CarOption::DecalColor, "Car_12_DecalColor", 0, &CarCustomization::GetDecalColorIndex},
    {CarOption::WheelColor, "Car_12_WheelColor", 0, &CarCustomization::GetWheelColorIndex},
    {CarOption::Popup, "Car_12_Popup", 0, &CarCustomization::GetPopupLightsState},
    {CarOption::DigitDecal, "Car_12_DigitDecal", 0, &CarCustomization::GetPlayerDigitsDecal},
    {CarOption::BaseTex, "Car_12_BaseTex", 0, &CarCustomization::GetBaseTextureIndex},
};

// The catalogue is a global instance, so it is installed before each test and reset after it;
// otherwise a list changed by one test would reach the next.
class CarOptionKeyTest : public ::testing::Test {
protected:
    void SetUp() override { CarCustomization::SetInstance(SmallCatalogue()); }
    void TearDown() override { CarCustomization::ResetInstance(); }
    // As a member it is constructed before SetUp and destroyed after TearDown, so the save store
    // is already redirected when the catalogue is installed and stays so until it is gone.
    FreshStore store;
};

TEST_F(CarOptionKeyTest, EveryOptionHasItsKeyAndFreshDefault) {
    // Stops the build when the number of suffixes and the number of rows differ, so a new option
    // cannot go untested unnoticed.
    static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == CarOptionKey::SuffixCount);
    auto carAsset = SampleCar(12);
    CarData& car = *carAsset;
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(CarOptionKey::Key(12, c.option), c.key);
        EXPECT_EQ(c.getter(car), c.freshValue);
        EXPECT_EQ(CarCustomization::GetIndex(car, c.option), c.freshValue);
    }
}

// The number is written as it is, without padding, and 0 is a valid ID. Changing this form would
// orphan values that players have already saved.
TEST_F(CarOptionKeyTest, KeysArePlainConcatenationOfTheSaveID) {
    EXPECT_EQ(CarOptionKey::Key(0, CarOption::BumperRear), "Car_0_BR");
    EXPECT_EQ(CarOptionKey::Key(123, CarOption::WheelColor), "Car_123_WheelColor");
}

// The second write must show up in the next read; a value cached at the first read would still
// give 5.
TEST_F(CarOptionKeyTest, AStoredValueIsReadBackWithoutCaching) {
    auto carAsset = SampleCar(12);
    CarData& car = *carAsset;
    Save::Write("Car_12_Wheels", 5);
    EXPECT_EQ(CarCustomization::GetWheelIndex(car), 5);
    Save::Write("Car_12_Wheels", 1);
    EXPECT_EQ(CarCustomization::GetWheelIndex(car), 1);
    // another car's key is another key
    EXPECT_EQ(CarCustomization::GetWheelIndex(*SampleCar(13)), 4);
}

// Stored indices come from the save file, a cloud save or another device: one outside its list must fall back to
// the option's default (or 0 when the default is not in the list either) instead of indexing past the list.
struct BadIndexCase {
    CarOption option;
    int stored;
    int expected;
};

TEST_F(CarOptionKeyTest, StoredIndexOutsideItsListFallsBackToTheDefault) {
    // A list of n entries accepts 0 to n - 1. With 7 front bumpers a stored 6 is kept and 7 falls
    // back to 0; with 6 rims 5 is kept, and 6 and -1 fall back to the default 4. The engine is
    // checked against the car's own two options and not the catalogue's four engines, so 2 is
    // already outside.
    const BadIndexCase cases[] = {
        {CarOption::Wheels, 6, 4},        {CarOption::Wheels, -1, 4},       {CarOption::Wheels, 5, 5},
        {CarOption::BodyColor, 5, 2},     {CarOption::BodyColor, 1000000, 2},
        {CarOption::Spoiler, 4, 1},       {CarOption::Roof, 3, 2},          {CarOption::BumperFront, 7, 0},
        {CarOption::BumperFront, 6, 6},   {CarOption::BumperRear, -5, 0},   {CarOption::Sidebar, 3, 0},
        {CarOption::Cage, 99, 0},         {CarOption::Tyres, 3, 0},         {CarOption::Brakes, 3, 0},
        {CarOption::Decal, 4, 0},         {CarOption::Decal2, 3, 0},        {CarOption::WindowColor, 5, 0},
        {CarOption::DecalColor, -2, 0},   {CarOption::WheelColor, 9, 0},    {CarOption::DigitDecal, 3, 0},
        {CarOption::BaseTex, 2, 0},       {CarOption::Engine, 2, 0},        {CarOption::Engine, 1, 1},
        // not list indices: kept as stored
        {CarOption::Camber, 5, 5},        {CarOption::Suspension, -5, -5},  {CarOption::Popup, 1, 1},
    };
    auto carAsset = SampleCar(12);
    CarData& car = *carAsset;
    for (const BadIndexCase& c : cases) {
        SCOPED_TRACE(std::string(CarOptionKey::Suffix(c.option)) + " stored " + std::to_string(c.stored));
        // Rows for the same option write the same key, so each one replaces the previous value and
        // no clearing is needed in between.
        Save::Write(CarOptionKey::Key(12, c.option), c.stored);
        EXPECT_EQ(CarCustomization::GetIndex(car, c.option), c.expected);
    }
}

// The fallback has two stages and each is checked against the list. With nothing stored the
// default 40 is rejected; with 77 stored both are rejected, and 0 is what remains.
TEST_F(CarOptionKeyTest, ADefaultOutsideTheListFallsBackToZero) {
    auto carAsset = SampleCar(12);
    CarData& car = *carAsset;
    car.defaultWheels = 40;  // catalogue has 6 rims
    EXPECT_EQ(CarCustomization::GetWheelIndex(car), 0);
    Save::Write("Car_12_Wheels", 77);
    EXPECT_EQ(CarCustomization::GetWheelIndex(car), 0);
}

// Neither the stored 3 nor the default 4 can be valid in an empty list. The 0 returned does not
// mean that entry 0 exists, so code that indexes the list must check its size first.
TEST_F(CarOptionKeyTest, AnEmptyListAlwaysReadsZero) {
    auto cc = SmallCatalogue();
    cc->wheels.clear();
    // Replaces the instance from SetUp. The list is cleared beforehand because the pointer is
    // given away here.
    CarCustomization::SetInstance(std::move(cc));
    auto carAsset = SampleCar(12);
    CarData& car = *carAsset;
    Save::Write("Car_12_Wheels", 3);
    EXPECT_EQ(CarCustomization::GetWheelIndex(car), 0);
}

// The saved value is a position in the car's engineOptions, and the result is the catalogue index
// found there. Values outside are clamped to the nearest end: 9 becomes position 1 and gives
// engine 3, -4 becomes 0 and gives engine 2. GetIndex treats the same case differently and returns
// the default.
TEST_F(CarOptionKeyTest, GlobalEngineIndexClampsTheSavedLocalOption) {
    auto carAsset = SampleCar(12);
    CarData& car = *carAsset;  // local 0 -> engine 2, local 1 -> engine 3
    EXPECT_EQ(CarCustomization::GetEngineIndexGlobal(car), 2);
    Save::Write("Car_12_Engine", 1);
    EXPECT_EQ(CarCustomization::GetEngineIndexGlobal(car), 3);
    Save::Write("Car_12_Engine", 9);
    EXPECT_EQ(CarCustomization::GetEngineIndexGlobal(car), 3);
    Save::Write("Car_12_Engine", -4);
    EXPECT_EQ(CarCustomization::GetEngineIndexGlobal(car), 2);
    auto noneAsset = SampleCar(12);
    CarData& none = *noneAsset;
    // With no options there is no position to clamp to, and the result is 0.
    none.engineOptions.clear();
    EXPECT_EQ(CarCustomization::GetEngineIndexGlobal(none), 0);
}

// The reverse lookup searches for the catalogue index: 3 is at position 1. An engine the car does
// not offer gives -1, which must be checked before it is used as an index.
TEST_F(CarOptionKeyTest, GlobalToLocalEngineReportsAnEngineTheCarLacks) {
    auto carAsset = SampleCar(12);
    CarData& car = *carAsset;
    EXPECT_EQ(CarCustomization::EngineIndexGlobalToLocal(car, 3), 1);
    // Created after the successful lookup, so the single counted message belongs to the failing
    // one.
    engine::LogCapture log;
    EXPECT_EQ(CarCustomization::EngineIndexGlobalToLocal(car, 0), -1);
    EXPECT_EQ(log.Count("fug"), 1);
}

}  // namespace
