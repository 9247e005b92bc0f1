// The option setters: what they apply, what they store, and how they treat an index outside its list; the check
// of whole car vectors.
#include "vehicle/CatalogueTestSupport.h"

#include "platform/math/Random.h"
#include "vehicle/CarCustomization.h"

using catalogue_test::FakeCar;
using catalogue_test::FreshStore;
using catalogue_test::SampleCar;
using catalogue_test::SmallCatalogue;

namespace {

// Runs the static option functions against a small catalogue installed as the shared instance. A
// setter checks its index, passes the resulting option to the car and, when asked, writes the
// index under "Car_", the car's save id and a suffix. FakeCar records what reaches it as text in
// calls, so the tests can compare both ends: what was applied and what was stored. The catalogue
// is set before each test and reset after it, while the store member lives from before SetUp until
// after TearDown.
class CarCustomizationTest : public ::testing::Test {
protected:
    void SetUp() override { CarCustomization::SetInstance(SmallCatalogue()); }
    void TearDown() override { CarCustomization::ResetInstance(); }
    FreshStore store;
};

// One row of the setter table: the call to make, the text the fake car should record, and the key
// ending and number expected in the store.
struct SetterCase {
    const char* name;
    // The exact signature matters: SetTyres also has a form with a rim colour, and this pointer
    // type picks the one without it.
    void (*set)(CarOptionTarget&, int, bool);
    int index;
    const char* applied;
    const char* suffix;
    int stored;
};

TEST_F(CarCustomizationTest, SettersApplyAndStoreOnlyWhenAsked) {
    const SetterCase cases[] = {
        {"bumper front", &CarCustomization::SetBumperFront, 6, "bumperFront bf6", "_BF", 6},
        {"bumper rear", &CarCustomization::SetBumperRear, 2, "bumperRear br2", "_BR", 2},
        {"side bars", &CarCustomization::SetSidebars, 1, "sidebars bar1", "_Sidebar", 1},
        {"spoiler 0 shows the default spoiler", &CarCustomization::SetSpoiler, 0, "spoiler spoiler0 0 default",
         "_Spoiler", 0},
        {"spoiler", &CarCustomization::SetSpoiler, 3, "spoiler spoiler3 3", "_Spoiler", 3},
        {"roof", &CarCustomization::SetRoofAttachment, 1, "roof roof1 1", "_Roof", 1},
        {"cage", &CarCustomization::SetCage, 2, "cage 2", "_Cage", 2},
        {"camber", &CarCustomization::SetCamber, 5, "camber 5", "_Camber", 5},
        {"wheels", &CarCustomization::SetWheels, 5, "wheels Assets/Prefabs/Wheels/Wheel5", "_Wheels", 5},
        {"tyres take the saved rim colour", &CarCustomization::SetTyres, 2, "tyres tyre2 -1", "_Tyres", 2},
        {"brakes", &CarCustomization::SetBrakes, 1, "brakes brake1", "_Brakes", 1},
        {"decal", &CarCustomization::SetDecal, 3, "decal 3", "_Decal", 3},
        {"decal 2", &CarCustomization::SetDecal2, 2, "decal2 2", "_Decal2", 2},
        {"popup 1 is up", &CarCustomization::SetPopupLightsState, 1, "popup up", "_Popup", 1},
        {"popup 2 is down", &CarCustomization::SetPopupLightsState, 2, "popup down", "_Popup", 2},
        {"plate background", &CarCustomization::SetDigitsPlayerDecal, 2, "plate 2", "_DigitDecal", 2},
        {"base texture", &CarCustomization::SetBaseTexture, 1, "baseTexture 1", "_BaseTex", 1},
    };
    // Raised before each use, so the first row gets car 101 and the key "Car_101_BF". With an id
    // per row, no row can read what another has stored.
    int saveID = 100;
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCar car(SampleCar(++saveID));  // a car of its own per case
        const std::string key = "Car_" + std::to_string(saveID) + c.suffix;
        c.set(car, c.index, false);
        // Stops the test here if nothing was recorded, since the next line reads the first entry.
        ASSERT_EQ(car.calls.size(), 1u);
        EXPECT_EQ(car.calls[0], c.applied);
        // -99 is the fallback for a missing key and no row stores it, so getting it back means
        // that nothing was written.
        EXPECT_EQ(Save::Read(key, -99), -99) << "stored without being asked";
        c.set(car, c.index, true);
        EXPECT_EQ(Save::Read(key, -99), c.stored);
    }
}

TEST_F(CarCustomizationTest, SuspensionIsEasedWhenSavedAndImmediateOtherwise) {
    FakeCar car(SampleCar(12));
    CarCustomization::SetSuspension(car, 3, false);
    // The last flag does two things here: it stores the value and it chooses the eased movement.
    // Negative values are legal, so -2 passes unchanged.
    CarCustomization::SetSuspension(car, -2, true);
    EXPECT_EQ(car.calls, (std::vector<std::string>{"suspension 3 at once", "suspension -2 eased"}));
    EXPECT_EQ(Save::Read("Car_12_Susp", 0), -2);
}

TEST_F(CarCustomizationTest, SetterIndexOutsideItsListIsReplacedByTheDefault) {
    FakeCar car(SampleCar(12));  // defaults: wheels 4, colour 2, spoiler 1, roof 2
    engine::LogCapture log;
    // Wheels end at index 5, so 6 is the first one outside. The car's own default 4 is then both
    // applied and stored in place of the 6.
    CarCustomization::SetWheels(car, 6, true);
    CarCustomization::SetSpoiler(car, -1, true);
    // The sample car names no default for bumpers, so 7 falls back to 0, unlike the wheels,
    // spoiler and colour.
    CarCustomization::SetBumperFront(car, 7, true);
    CarCustomization::SetBodyColor(car, 5, true);
    EXPECT_EQ(car.calls[0], "wheels Assets/Prefabs/Wheels/Wheel4");
    EXPECT_EQ(car.calls[1], "spoiler spoiler1 1");
    EXPECT_EQ(car.calls[2], "bumperFront bf0");
    EXPECT_EQ(Save::Read("Car_12_Wheels", -1), 4);
    EXPECT_EQ(Save::Read("Car_12_Spoiler", -1), 1);
    EXPECT_EQ(Save::Read("Car_12_BF", -1), 0);
    EXPECT_EQ(Save::Read("Car_12_BodyColor", -1), 2);
    EXPECT_TRUE(log.Contains("not in the catalogue"));
}

TEST_F(CarCustomizationTest, EngineSetterStoresTheLocalOptionOfTheGlobalEngine) {
    FakeCar car(SampleCar(12));  // engines 2 and 3
    // The argument is a catalogue-wide engine index, while the car and the store work with the
    // position in the car's own list. Engine 3 is second among 2 and 3, so 1 is stored.
    CarCustomization::SetEngineGlobal(car, 3, true);
    EXPECT_EQ(car.calls.back(), "engine 1");
    EXPECT_EQ(Save::Read("Car_12_Engine", -1), 1);
    // an engine the car does not offer: its first engine option, stored as 0
    CarCustomization::SetEngineGlobal(car, 0, true);
    EXPECT_EQ(car.calls.back(), "engine 0");
    EXPECT_EQ(Save::Read("Car_12_Engine", -1), 0);
}

TEST_F(CarCustomizationTest, AStoredEngineOutsideTheListClampsInBothGetters) {
    auto car = SampleCar(12);  // engines 2 and 3
    // The stored number is a position in the car's list, not an engine index. With two engines, 7
    // and 2 clamp to position 1, -3 clamps to 0, and 1 stays.
    for (auto [stored, local] : {std::pair{7, 1}, std::pair{2, 1}, std::pair{-3, 0}, std::pair{1, 1}}) {
        SCOPED_TRACE(stored);
        Save::Write("Car_12_Engine", stored);
        EXPECT_EQ(CarCustomization::GetEngineIndexLocal(*car), local);
        // The global getter must go through the same clamped position: position 1 gives engine 3
        // and position 0 gives engine 2.
        EXPECT_EQ(CarCustomization::GetEngineIndexGlobal(*car),
                  car->engineOptions[static_cast<std::size_t>(local)].engineIndex);
    }
}

TEST_F(CarCustomizationTest, RimColourUsesTheWheelOverride) {
    FakeCar car(SampleCar(12));
    const auto& colours = CarCustomization::I()->colors;
    // Entry 3 has a colour of its own for rims, entry 1 has none and uses its normal colour. The
    // body takes the normal colour even for entry 3.
    CarCustomization::SetWheelColor(car, 3, false);  // overrideForWheels
    EXPECT_EQ(car.color, colours[3].overrideColorWheel);
    // Makes sure the two colours of entry 3 differ; otherwise the check above could pass with the
    // wrong one.
    EXPECT_NE(car.color, colours[3].color);
    CarCustomization::SetWheelColor(car, 1, false);
    EXPECT_EQ(car.color, colours[1].color);
    CarCustomization::SetBodyColor(car, 3, false);
    EXPECT_EQ(car.color, colours[3].color);
}

TEST_F(CarCustomizationTest, TyresWithAGivenRimColourCheckThatColour) {
    FakeCar car(SampleCar(12));
    CarCustomization::SetTyres(car, 1, 4, false);
    // A given rim colour outside the list becomes 0, not the car's default colour 2, and the tyre
    // choice itself is kept.
    CarCustomization::SetTyres(car, 1, 50, false);
    EXPECT_EQ(car.calls, (std::vector<std::string>{"tyres tyre1 4", "tyres tyre1 0"}));
}

TEST_F(CarCustomizationTest, PlayerNumberIgnoresPositionsAndDigitsOutsideThePlate) {
    FakeCar car(SampleCar(12));
    Save::Write("Car_12_DigitDecal", 2);
    // Position 1 takes the digit 7, and the plate is redrawn with the background saved for this
    // car, here 2.
    CarCustomization::ApplyPlayerNumber(1, 7, &car);
    EXPECT_EQ(CarCustomization::I()->currentTexDigits[1], 7);
    EXPECT_EQ(car.calls, (std::vector<std::string>{"plate 2"}));
    // A copy, so it keeps the digits as they are now for the comparison after the three refused
    // calls.
    auto before = CarCustomization::I()->currentTexDigits;
    // The plate has positions 0 to 2 and digits 0 to 9. Each of these calls is one step outside:
    // position 3, digit 10 and position -1.
    CarCustomization::ApplyPlayerNumber(3, 1, &car);
    CarCustomization::ApplyPlayerNumber(0, 10, &car);
    CarCustomization::ApplyPlayerNumber(-1, 1, &car);
    EXPECT_EQ(CarCustomization::I()->currentTexDigits, before);
}

TEST_F(CarCustomizationTest, ANewPlayerPlateTextureReloadsTheDigitsAndRedraws) {
    FakeCar car(SampleCar(12));
    Save::Write("Car_12_DigitDecal", 1);
    Save::Write(std::string("Player_Digits"), std::string("7_3_5"));
    CarCustomization::I()->sponsorTexturePlayer = "plateA";
    CarCustomization::SetTexturePlayer("plateA", &car);  // already the plate: nothing happens
    EXPECT_TRUE(car.calls.empty());
    // The digits are still the catalogue's starting ones although the store holds 7_3_5, so the
    // unchanged name ended the call before anything was loaded.
    EXPECT_EQ(CarCustomization::I()->currentTexDigits, (std::array<int, 3>{1, 0, 0}));
    CarCustomization::SetTexturePlayer("plateB", &car);
    EXPECT_EQ(CarCustomization::I()->sponsorTexturePlayer, "plateB");
    EXPECT_EQ(CarCustomization::I()->currentTexDigits, (std::array<int, 3>{7, 3, 5}));
    EXPECT_EQ(car.calls, (std::vector<std::string>{"plate 1"}));
}

TEST_F(CarCustomizationTest, StoredPlateDigitsOutsideZeroToNineAreNotTaken) {
    // Each part is judged by itself: 12 is too large and x is no number, so the first two places
    // keep 1 and 0, and only the 4 is taken.
    Save::Write(std::string("Player_Digits"), std::string("12_x_4"));
    CarCustomization::InitializeFromDefault();
    EXPECT_EQ(CarCustomization::I()->currentTexDigits, (std::array<int, 3>{1, 0, 4}));
}

TEST_F(CarCustomizationTest, InitializeTakesThePlateDigitsFromTheStore) {
    Save::Write(std::string("Player_Digits"), std::string("4_2_9"));
    CarCustomization::InitializeFromDefault();
    EXPECT_EQ(CarCustomization::I()->currentTexDigits, (std::array<int, 3>{4, 2, 9}));
    // The number in each path equals its list index, so a stored index leads straight to its
    // asset.
    EXPECT_EQ(CarCustomization::I()->wheels[5].Path(), "Assets/Prefabs/Wheels/Wheel5");
    EXPECT_EQ(CarCustomization::I()->decals[2].Path(), "Assets/Textures/Decals/2");
    EXPECT_EQ(CarCustomization::I()->decals2[1].Path(), "Assets/Textures/Decals2/1");
}

TEST_F(CarCustomizationTest, RandomColourIsAnEntryOfTheList) {
    // A fixed seed makes the fifty draws the same on each run, so a failure can be repeated.
    engine::Random::InitState(5);
    const auto& colours = CarCustomization::I()->colors;
    for (int k = 0; k < 50; ++k) {
        engine::Color c = CarCustomization::GetRandomColor();
        bool found = false;
        // Compares with the normal colour only; a rim override does not count as a match.
        for (const auto& o : colours) found = found || o.color == c;
        EXPECT_TRUE(found);
    }
}

TEST_F(CarCustomizationTest, SanitizeReplacesOnlyEntriesOutsideTheirLists) {
    auto carAsset = SampleCar(12);
    CarData& car = *carAsset;
    CarSettingsVector good(29, 0);
    good[CarSettings::IndexWheel] = 5;
    // The vector holds the global engine index, unlike the store. It must be set here because this
    // car offers only engines 2 and 3, and the 0 from the fill would be replaced.
    good[CarSettings::IndexEngine] = 3;
    good[CarSettings::IndexBumperFront] = 6;
    good[CarSettings::IndexCamberFront] = 40;  // camber is not an index
    // The check edits the vector in place, so a copy is passed and good stays as the reference.
    CarSettingsVector s = good;
    EXPECT_EQ(CarCustomization::I()->SanitizeCarSettings(s, &car), 0);
    EXPECT_EQ(s, good);

    CarSettingsVector bad = good;
    bad[CarSettings::IndexWheel] = 6;
    bad[CarSettings::IndexEngine] = 4;
    bad[CarSettings::IndexColorBody] = -1;
    bad[CarSettings::IndexSpoiler] = 1 << 30;
    bad[CarSettings::IndexPlayerDigits2] = 10;
    bad[CarSettings::IndexBaseTexture] = 2;
    // The return value counts the replaced entries: six were spoiled above, and the wheel, engine,
    // body colour, spoiler, digit and base texture are each put right once.
    EXPECT_EQ(CarCustomization::I()->SanitizeCarSettings(bad, &car), 6);
    EXPECT_EQ(bad[CarSettings::IndexWheel], 4);
    // The replacement is again a global index, so it is 2 and not list position 0.
    EXPECT_EQ(bad[CarSettings::IndexEngine], 2);  // the car's first engine
    EXPECT_EQ(bad[CarSettings::IndexColorBody], 2);
    EXPECT_EQ(bad[CarSettings::IndexSpoiler], 1);
    EXPECT_EQ(bad[CarSettings::IndexPlayerDigits2], 0);
    EXPECT_EQ(bad[CarSettings::IndexBaseTexture], 0);
    EXPECT_EQ(bad[CarSettings::IndexCamberFront], 40);

    // Ten entries instead of 29: the call reports no replacement although each value is 99, so a
    // result of 0 does not by itself prove that a vector is complete.
    CarSettingsVector shortVector(10, 99);
    EXPECT_EQ(CarCustomization::I()->SanitizeCarSettings(shortVector, &car), 0);
}

}  // namespace
