// The unlock pass of the cloud export: explicit flags for what reads as unlocked, in the catalogue order.
#include "vehicle/CatalogueTestSupport.h"

#include "core/Cars.h"
#include "core/CarsCloudExport.h"
#include "core/Tracks.h"
#include "platform/io/Nrbf.h"

#include <algorithm>

using catalogue_test::FreshStore;
using catalogue_test::SmallCatalogue;

namespace {

// Builds a catalogue small enough for the expected keys to be written out in full. A track whose
// costUnlock is left alone counts as free. "Lot" is free but stands after the priced "Bowl", so an
// export that stopped at the first locked track would miss it. "Bowl" is in both lists, which only
// the mode prefix tells apart: 0_Bowl and 1_Bowl.
std::unique_ptr<Tracks> ExportTracks() {
    auto t = std::make_unique<Tracks>();
    Tracks::TrackContainerDemo d0, d1, d2;
    d0.name = "Yard";
    d1.name = "Bowl";
    d1.costUnlock = 100;
    d2.name = "Lot";  // a second free one
    t->tracksDemo = {d0, d1, d2};
    Tracks::TrackContainerRace r0, r1;
    r0.name = "Loop";
    r1.name = "Bowl";
    r1.costUnlock = 100;
    t->tracksRace = {r0, r1};
    Tracks::MapFreedrive m0, m1;
    m0.saveID = "Delmare";
    m1.saveID = "WinterWorld";
    t->mapsFreedrive = {m0, m1};
    // Init runs once the lists are filled and before the catalogue is installed as the shared
    // instance.
    t->Init();
    return t;
}

// Puts small customisation and track catalogues in place of the generated ones and registers the
// export. The tests then reach the unlock pass only through Save::GetSaveFileBlob and look at what
// it left in Save::dcString or in the blob itself.
class CloudExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cars::ResetInstance();
        CarCustomization::SetInstance(SmallCatalogue());
        Tracks::SetInstance(ExportTracks());
        CarsCloudExport::Register();
        Save::Init();
    }
    void TearDown() override {
        // All three singletons are dropped, so the small catalogues do not reach tests that expect
        // the generated content.
        Cars::ResetInstance();
        CarCustomization::ResetInstance();
        Tracks::ResetInstance();
    }
    // The keys of the store in the order they were first written.
    static std::vector<std::string> Keys() {
        std::vector<std::string> keys;
        for (const auto& e : Save::dcString.entries()) keys.push_back(e.first);
        return keys;
    }
    FreshStore store;
};

TEST_F(CloudExportTest, AFreshStoreExportsPositionZeroOfEveryListAndEveryFreeTrack) {
    std::vector<std::uint8_t> blob = Save::GetSaveFileBlob();
    ASSERT_FALSE(blob.empty());
    const std::vector<std::string> expected = {"CarLocked0",     "ColorLocked0",      "WheelLocked0",
                                               "DecalLocked0",   "SpoilerLocked0",    "SidebarsLocked0",
                                               "BumperFrontLocked0", "BumperRearLocked0", "0_Yard",
                                               "0_Lot",          "1_Loop"};
    std::vector<std::string> keys = Keys();
    // TS is part of the save but is no unlock flag, so it is taken out before comparing. The erase
    // keeps the order of the other keys, which is part of what is tested.
    keys.erase(std::remove(keys.begin(), keys.end(), "TS"), keys.end());
    EXPECT_EQ(keys, expected);
    // The flags are stored as text, so they are compared with "1" and not with a number.
    for (const std::string& k : expected) EXPECT_EQ(Save::Read(k, std::string()), "1") << k;
    // not rewritten: second decals, roof attachments, nitro, maps that were never unlocked
    for (const char* k : {"Decal2Locked0", "RoofALocked0", "NitroLocked0", "LevelDelmare", "0_Bowl", "1_Bowl"})
        EXPECT_FALSE(Save::dcString.Contains(k)) << k;
    EXPECT_FALSE(Save::currentStateSaved) << "the flags leave the store dirty for the next flush";
}

TEST_F(CloudExportTest, WhatThePlayerUnlockedIsWrittenAgainInCatalogueOrder) {
    // These writes are deliberately not in catalogue order, wheel before car and map before
    // colour, so the expected list can only come from the order of the export.
    Save::Write("WheelLocked3", 1);
    Save::Write("CarLocked4", 1);
    Save::Write("LevelWinterWorld", 1);
    Save::Write("1_Bowl", 1);
    Save::Write("ColorLocked2", 5);  // any non-zero flag reads as set: exported as 1
    Save::Write("ColorLocked3", 0);  // locked: left as it is
    Save::Write("SpoilerLocked9", 1);  // beyond the list: left as it is
    // Emptying the dictionary removes the order of the writes above. Keys that show up in it
    // afterwards were put there by the export.
    Save::dcString = engine::StringDictionary();  // only the preferences remember them now
    Save::GetSaveFileBlob();
    EXPECT_EQ(Save::Read("ColorLocked2", std::string()), "1");
    // The key is no longer in the dictionary, yet the read still finds "0", because the
    // preferences kept it.
    EXPECT_EQ(Save::Read("ColorLocked3", std::string()), "0");
    std::vector<std::string> keys = Keys();
    keys.erase(std::remove(keys.begin(), keys.end(), "TS"), keys.end());
    // The order is cars, freedrive maps, customisation lists, then demolition and race tracks.
    // 1_Bowl is present because its flag was set, while 0_Bowl was never unlocked. ColorLocked3
    // and SpoilerLocked9 are absent because the pass did not write them.
    const std::vector<std::string> expected = {
        "CarLocked0",      "CarLocked4",        "LevelWinterWorld",  "ColorLocked0",  "ColorLocked2",
        "WheelLocked0",    "WheelLocked3",      "DecalLocked0",      "SpoilerLocked0", "SidebarsLocked0",
        "BumperFrontLocked0", "BumperRearLocked0", "0_Yard",         "0_Lot",         "1_Loop",
        "1_Bowl"};
    EXPECT_EQ(keys, expected);
}

TEST_F(CloudExportTest, TheBlobCarriesTheFlags) {
    std::vector<std::uint8_t> blob = Save::GetSaveFileBlob();
    // Decodes the bytes instead of asking Save, so the check covers what is really in the blob and
    // not the state in memory.
    engine::NrbfReadResult r = engine::Nrbf::ReadStringDictionary(blob);
    ASSERT_TRUE(r.ok) << r.error;
    for (const char* k : {"CarLocked0", "BumperRearLocked0", "0_Yard", "1_Loop"}) {
        const std::string* v = r.dictionary.Find(k);
        // Ends the test on a missing key, because the pointer is dereferenced on the next line.
        ASSERT_NE(v, nullptr) << k;
        EXPECT_EQ(*v, "1");
    }
    EXPECT_NE(r.dictionary.Find("TS"), nullptr);
}

}  // namespace
