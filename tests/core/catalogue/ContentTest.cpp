// The generated catalogue content: what the rest of the game relies on being there.
#include "vehicle/CatalogueTestSupport.h"

#include "core/Cars.h"
#include "core/Tracks.h"

#include <set>

using catalogue_test::FreshStore;

namespace {

// Resets all three catalogues around each test so that the checks run on content loaded for that
// test, not on the small lists or edited records other tests install. The checks are mostly lower
// bounds and cross-references between lists, so content can grow without changing them, while an
// index into a list that is too short fails.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cars::ResetInstance();
        CarCustomization::ResetInstance();
        Tracks::ResetInstance();
    }
    // Both ends of a test need the same three resets, so this one reuses SetUp.
    void TearDown() override { SetUp(); }
    FreshStore store;
};

TEST_F(ContentTest, CarCatalogueHoldsEveryNamedCarAndEveryClass) {
    // Opened before the first Cars::I(), so that errors logged while the catalogue and each car's
    // files load are captured for the check at the end.
    engine::LogCapture log;
    Cars* cars = Cars::I();
    // The highest id used below is 91, which needs at least 92 cars.
    ASSERT_GE(cars->Count(), 92);
    for (int id : {17, 23, 66, 88, 91}) ASSERT_NE(cars->GetPlayerCar(id), nullptr) << id;
    std::set<int> types;
    std::set<std::string> names;
    const CarCustomization* cc = CarCustomization::I();
    for (int i = 0; i < cars->Count(); ++i) {
        SCOPED_TRACE(i);
        CarData* d = cars->playerCars[i].Data();
        CarStats* s = cars->playerCars[i].Stats();
        // Positions and save IDs have to agree, because unlock flags are keyed by position, as in
        // CarLocked5, while cars are also looked up by saveID.
        EXPECT_EQ(d->saveID, i) << "a car's saveID is its position";
        EXPECT_FALSE(d->carName.empty());
        names.insert(d->carName);
        types.insert(static_cast<int>(d->typeCar));
        EXPECT_GE(d->costUnlock, 0);
        EXPECT_FALSE(d->engineOptions.empty());
        for (const auto& e : d->engineOptions) {
            // engineIndex points into the shared engine list, so it must lie between 0 and the
            // size of that list minus 1.
            EXPECT_GE(e.engineIndex, 0);
            EXPECT_LT(e.engineIndex, static_cast<int>(cc->engines.size()));
        }
        // Getting the same value back means the car accepts its own default. A different result
        // would mean that the option had been replaced for this car.
        EXPECT_EQ(cc->ValidOption(CarOption::Wheels, d->defaultWheels, d), d->defaultWheels);
        EXPECT_EQ(cc->ValidOption(CarOption::BodyColor, d->defaultColor, d), d->defaultColor);
        EXPECT_EQ(cc->ValidOption(CarOption::Spoiler, d->defaultSpoiler, d), d->defaultSpoiler);
        EXPECT_EQ(cc->ValidOption(CarOption::Roof, d->defaultRoofAttachment, d), d->defaultRoofAttachment);
        // The offsets may outnumber the spoilers but not fall short, or the last options would
        // have no entry.
        EXPECT_GE(d->spoilerOffsets.size(), cc->spoilers.size()) << "a mount pose per spoiler option";
        EXPECT_GT(s->baseWeight, 500.0f);
        EXPECT_GT(s->baseMaxSpeed, 100.0f);
        EXPECT_GT(s->totalGears, 0);
    }
    EXPECT_EQ(cars->playerCars[0].Data()->costUnlock, 0);
    // The set keeps one entry per class, so a class without a car leaves fewer than 7.
    EXPECT_EQ(types.size(), 7u) << "cars of every class";
    // Two cars with the same name would share one set entry and make this count smaller than the
    // catalogue.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(cars->Count())) << "names are unique";
    // Missing or malformed files give default records instead of stopping the load, so the log is
    // checked too. Lines below error level are allowed.
    for (const auto& line : log.Lines())
        EXPECT_NE(line.level, engine::LogLevel::Error) << "asset missing or malformed: " << line.text;
}

TEST_F(ContentTest, AIRacersCarryValidCarVectors) {
    Cars* cars = Cars::I();
    ASSERT_GE(cars->aiRacers.size(), 8u);
    for (const Cars::AIRacer& r : cars->aiRacers) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(r.name.empty());
        // An ASSERT, because the next line indexes the vector and a short one must stop the test
        // first.
        ASSERT_EQ(r.carSettings.size(), static_cast<std::size_t>(CarSettings::CustomizationSettingsCount));
        Cars::PlayerCar* car = cars->GetPlayerCar(r.carSettings[CarSettings::IndexCar]);
        ASSERT_NE(car, nullptr);
        // Sanitising may rewrite entries, so it gets a copy and the racer in the catalogue keeps
        // its values.
        CarSettingsVector s = r.carSettings;
        EXPECT_EQ(CarCustomization::I()->SanitizeCarSettings(s, car->Data()), 0) << "every entry in its list";
    }
}

TEST_F(ContentTest, CustomisationCatalogueHasEveryList) {
    const CarCustomization* cc = CarCustomization::I();
    EXPECT_FALSE(cc->cages.empty());
    EXPECT_FALSE(cc->spoilers.empty());
    EXPECT_FALSE(cc->roofAttachments.empty());
    EXPECT_FALSE(cc->sidebars.empty());
    // Options are numbered from 0, so bumper 6 needs seven entries. The tyre and background
    // minimums follow the same rule.
    EXPECT_GE(cc->bumpersFront.size(), 7u) << "front bumper 6 exists for the cars that take it";
    EXPECT_GE(cc->bumpersRear.size(), 4u);
    EXPECT_GE(cc->tyres.size(), 3u) << "test drive fits tyre option 2";
    EXPECT_FALSE(cc->brakes.empty());
    EXPECT_FALSE(cc->colors.empty());
    EXPECT_FALSE(cc->decals.empty());
    EXPECT_FALSE(cc->decals2.empty());
    EXPECT_FALSE(cc->wheels.empty());
    EXPECT_FALSE(cc->engines.empty());
    EXPECT_EQ(cc->digits.size(), 10u);
    EXPECT_GE(cc->backgrounds.size(), 2u) << "background 1 is the plate without digits";
    EXPECT_FALSE(cc->baseTexs.empty());
    EXPECT_EQ(cc->digitTexWidth, 28);
    EXPECT_EQ(cc->digitTexHeight, 50);
    bool wheelOverride = false;
    // One colour with the override is enough, so the flag is ORed over the whole list.
    for (const auto& c : cc->colors) wheelOverride = wheelOverride || c.overrideForWheels;
    EXPECT_TRUE(wheelOverride);
    // option 0 of every priced list is free
    EXPECT_EQ(cc->cages[0].unlockPrice, 0);
    EXPECT_EQ(cc->spoilers[0].unlockPrice, 0);
    EXPECT_EQ(cc->colors[0].unlockPrice, 0);
    EXPECT_EQ(cc->wheels[0].unlockPrice, 0);
}

TEST_F(ContentTest, TrackCatalogueHasTracksOfEveryKind) {
    const Tracks* t = Tracks::I();
    ASSERT_GE(t->tracksDemo.size(), 3u);
    ASSERT_GE(t->tracksRace.size(), 3u);
    ASSERT_GE(t->mapsFreedrive.size(), 2u);
    // No flag has been written in the fresh store, so the first track of each mode is open only if
    // it is free.
    EXPECT_FALSE(Tracks::TrackLocked(Tracks::ModeDemolition, 0));
    EXPECT_FALSE(Tracks::TrackLocked(Tracks::ModeRace, 0));
    std::set<std::string> saveIDs;
    for (const auto& m : t->mapsFreedrive) {
        EXPECT_FALSE(m.saveID.empty());
        EXPECT_FALSE(m.sceneName.empty());
        saveIDs.insert(m.saveID);
    }
    // Equal sizes mean that no saveID occurs twice. The unlock key of a map is built from it, as
    // in LevelWinterWorld, so two maps with one saveID would share a flag.
    EXPECT_EQ(saveIDs.size(), t->mapsFreedrive.size());
    for (const auto& d : t->tracksDemo) EXPECT_FALSE(d.sceneName.empty());
    for (const auto& r : t->tracksRace) EXPECT_FALSE(r.sceneName.empty());
}

}  // namespace
