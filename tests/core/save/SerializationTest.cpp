/*
 * Checks the typed layer over the save store: which key each setter writes, which default each
 * getter gives, and how out-of-range or malformed text is handled. Tests often write raw text
 * through Save or Preferences and read it through Serialization, or the other way round, so that
 * reading and writing are tested apart. The money event and the day of the month come in through
 * replaceable handlers, which the fixture removes after each test. The last part covers
 * UtilityData, a set of static fields outside the save store; its tests use no fixture and have to
 * put the start values back themselves.
 */
#include "SaveTestSupport.h"

#include "core/PlayerData.h"
#include "core/Serialization.h"
#include "core/UtilityData.h"

using engine::Preferences;

namespace {

// Registers a money handler that counts its calls and reads the balance from inside the call,
// which shows whether the new amount was already stored when the event fired.
class SerializationTest : public SaveTestBase {
protected:
    void SetUp() override {
        SaveTestBase::SetUp();
        Serialization::SetMoneyChangedHandler([this] {
            ++moneyEvents;
            moneySeenByEvent = Serialization::GetMoney();
        });
    }
    void TearDown() override {
        // The money handler captures this fixture, and a day source may capture a local of the
        // finished test, so both must go before a later test can call them.
        Serialization::SetMoneyChangedHandler(nullptr);
        Serialization::SetDayOfMonthSource(nullptr);
        SaveTestBase::TearDown();
    }
    // The marker default keeps a missing key apart from one stored as empty text. Passing it as
    // std::string selects the text form of Read, so a test sees the stored characters and not a
    // parsed number.
    static std::string Stored(const std::string& key) { return Save::Read(key, std::string("<absent>")); }

    int moneyEvents = 0;
    // -1 means that no event has come yet; SetMoney cannot store it, because amounts below 0
    // become 0.
    int moneySeenByEvent = -1;
};

}  // namespace

TEST_F(SerializationTest, FreshStoreDefaults) {
    EXPECT_EQ(Serialization::GetMoney(), 50000);
    EXPECT_EQ(Serialization::GetSoundLevelMusic(), 100);
    EXPECT_EQ(Serialization::GetSoundLevelEffects(), 100);
    EXPECT_EQ(Serialization::GetTCS(), 2);
    EXPECT_EQ(Serialization::GetABS(), 0);
    EXPECT_EQ(Serialization::GetESP(), 0);
    EXPECT_EQ(Serialization::GetCarDigits(), (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(PlayerData::PlayerName(), "Player");
    EXPECT_EQ(PlayerData::SelectedCar(), 0);
    // The argument is the fallback used when no camera is stored, so a fresh store gives back 0
    // for 0 and 3 for 3.
    EXPECT_EQ(Serialization::GetSelectedCamera(0), 0);
    EXPECT_EQ(Serialization::GetSelectedCamera(3), 3);
    EXPECT_EQ(Serialization::GetPlayerLevel(), 1);
    EXPECT_EQ(Serialization::GetPlayerLevelCurLvlXP(), 0);
    EXPECT_EQ(Serialization::GetPlayerLevelProgress(), 0.0f);
    EXPECT_EQ(Serialization::GetCurrentDailyRewardStreak(), 0);
    EXPECT_EQ(Serialization::GetLastDayDailyRewardStreak(), 0);
    EXPECT_FALSE(Serialization::DidUseFreeMoneyShare());
    EXPECT_TRUE(Save::dcString.empty());  // reading writes nothing
}

// Each row runs one setter and compares the raw text under the expected key, both in the store and
// in its mirror in the preferences. Renaming a key would orphan the values players have already
// saved, so these names are fixed. The rows use different keys, so no reset is needed between
// them.
TEST_F(SerializationTest, ValueKeysAreStoredUnderTheirNames) {
    struct Case {
        const char* key;
        std::function<void()> write;
        const char* stored;
    };
    const Case cases[] = {
        {"SelCam", [] { Serialization::SetSelectedCamera(2); }, "2"},
        {"DailyRewardStreak", [] { Serialization::SetCurrentDailyRewardStreak(4); }, "4"},
        {"DailyRewardStreakLastDay", [] { Serialization::SetLastDayDailyRewardStreak(31); }, "31"},
        {"FreeMoneyShare", [] { Serialization::UsedFreeMoneyShare(); }, "1"},
        {"TCS", [] { Serialization::SetTCS(1); }, "1"},
        {"ABS", [] { Serialization::SetABS(1); }, "1"},
        {"ESP", [] { Serialization::SetESP(1); }, "1"},
        {"Player_Digits", [] { Serialization::SetCarDigits("3_4_5"); }, "3_4_5"},
        {"MusicLevel", [] { Serialization::SetSoundLevelMusic(40); }, "40"},
        {"EffectsLevel", [] { Serialization::SetSoundLevelEffects(-3); }, "0"},
        {"S_CAR", [] { PlayerData::SetSelectedCar(5); }, "5"},
        {"S_NAME", [] { PlayerData::SetPlayerName("Zo\xC3\xAB"); }, "Zo\xC3\xAB"},
    };
    for (const auto& c : cases) {
        c.write();
        EXPECT_EQ(Stored(c.key), c.stored) << c.key;
        EXPECT_EQ(Preferences::GetString(c.key), c.stored) << c.key;  // mirrored
    }
    // The fallback is 0 but the stored camera is 2, so the stored value wins.
    EXPECT_EQ(Serialization::GetSelectedCamera(0), 2);
    EXPECT_TRUE(Serialization::DidUseFreeMoneyShare());
    EXPECT_EQ(Serialization::GetCarDigits(), (std::array<int, 3>{3, 4, 5}));
    EXPECT_EQ(PlayerData::SelectedCar(), 5);
    EXPECT_EQ(PlayerData::PlayerName(), "Zo\xC3\xAB");
}

// The first half writes raw numbers past the setters, so the getters must do the clamping: 150
// reads as 100 and -20 as 0. The second half looks at the stored text, so the setters must clamp
// too: -3 is stored as "0" and 101 as "100".
TEST_F(SerializationTest, VolumeLevelsAreClampedOnReadAndWrite) {
    Save::Write("MusicLevel", 150);
    EXPECT_EQ(Serialization::GetSoundLevelMusic(), 100);
    Save::Write("EffectsLevel", -20);
    EXPECT_EQ(Serialization::GetSoundLevelEffects(), 0);
    Serialization::SetSoundLevelMusic(-3);
    EXPECT_EQ(Stored("MusicLevel"), "0");
    Serialization::SetSoundLevelEffects(101);
    EXPECT_EQ(Stored("EffectsLevel"), "100");
}

// Each position falls back on its own to the matching digit of 1, 0, 0. In "x_8_9" only the first
// part is bad, giving 1, 8, 9; "7" lacks the last two, giving 7, 0, 0; and the fourth part of
// "2_3_4_5" is ignored.
TEST_F(SerializationTest, MalformedDigitsFallBackPerPosition) {
    const std::pair<const char*, std::array<int, 3>> cases[] = {
        {"7", {7, 0, 0}}, {"7_8", {7, 8, 0}}, {"x_8_9", {1, 8, 9}}, {"", {1, 0, 0}}, {"2_3_4_5", {2, 3, 4}}};
    for (const auto& [text, digits] : cases) {
        Serialization::SetCarDigits(text);
        EXPECT_EQ(Serialization::GetCarDigits(), digits) << text;
    }
}

TEST_F(SerializationTest, LevelProgressGuardsALevelThatNeedsNoExperience) {
    Save::Write("PlayerLevel", 3);
    Save::Write("PlayerLevelCurLvlXP", 200);
    EXPECT_FLOAT_EQ(Serialization::GetPlayerLevelProgress(), 0.5f);  // 200 / (3 x 100 + 100)
    // For level -1 the needed experience is -1 x 100 + 100 = 0. Dividing the 200 points by it
    // would give infinity, so the getter has to return 0 instead.
    Save::Write("PlayerLevel", -1);
    EXPECT_EQ(Serialization::GetPlayerLevelProgress(), 0.0f);
}

// Runs the same sequence over each kind of unlock: locked at first, open after the unlock, then
// judged by raw values written to its key. The flag's name says "Locked", yet a stored 1 means
// unlocked.
TEST_F(SerializationTest, UnlockFamilies) {
    struct Family {
        const char* key;  // the key its unlock writes
        std::function<bool()> locked;
        std::function<void()> unlock;
        std::function<bool()> lockedAtZero;  // index 0 on a fresh store
        // True where index 0 is open without any stored flag. Nitro has no free index 0, and
        // levels go by name, so "0" is just another locked level.
        bool zeroFree;
    };
    // The two-number families use 12 and 2 so that swapped arguments would produce a different
    // key. A level's name is appended to "Level" as it stands, so "_desert" gives "Level_desert",
    // and its row negates LevelUnlocked to fit the locked form of the others.
    const Family families[] = {
        {"CarLocked3", [] { return Serialization::CarLocked(3); }, [] { Serialization::CarUnlock(3); },
         [] { return Serialization::CarLocked(0); }, true},
        {"ColorLocked3", [] { return Serialization::ColorLocked(3); }, [] { Serialization::ColorUnlock(3); },
         [] { return Serialization::ColorLocked(0); }, true},
        {"WheelLocked3", [] { return Serialization::WheelLocked(3); }, [] { Serialization::WheelUnlock(3); },
         [] { return Serialization::WheelLocked(0); }, true},
        {"DecalLocked3", [] { return Serialization::DecalLocked(3); }, [] { Serialization::DecalUnlock(3); },
         [] { return Serialization::DecalLocked(0); }, true},
        {"Decal2Locked3", [] { return Serialization::Decal2Locked(3); }, [] { Serialization::Decal2Unlock(3); },
         [] { return Serialization::Decal2Locked(0); }, true},
        {"SpoilerLocked3", [] { return Serialization::SpoilerLocked(3); }, [] { Serialization::SpoilerUnlock(3); },
         [] { return Serialization::SpoilerLocked(0); }, true},
        {"SidebarsLocked3", [] { return Serialization::SidebarsLocked(3); }, [] { Serialization::SidebarsUnlock(3); },
         [] { return Serialization::SidebarsLocked(0); }, true},
        {"BumperFrontLocked3", [] { return Serialization::BumperFrontLocked(3); },
         [] { Serialization::BumperFrontUnlock(3); }, [] { return Serialization::BumperFrontLocked(0); }, true},
        {"BumperRearLocked3", [] { return Serialization::BumperRearLocked(3); },
         [] { Serialization::BumperRearUnlock(3); }, [] { return Serialization::BumperRearLocked(0); }, true},
        {"RoofALocked3", [] { return Serialization::RoofAttachmentLocked(3); },
         [] { Serialization::RoofAttachmentUnlock(3); }, [] { return Serialization::RoofAttachmentLocked(0); }, true},
        {"NitroLocked3", [] { return Serialization::NitroLocked(3); }, [] { Serialization::NitroUnlock(3); },
         [] { return Serialization::NitroLocked(0); }, false},
        {"TyreLocked12_2", [] { return Serialization::TyresLocked(12, 2); }, [] { Serialization::TyresUnlock(12, 2); },
         [] { return Serialization::TyresLocked(12, 0); }, true},
        {"BrakesLocked12_2", [] { return Serialization::BrakesLocked(12, 2); },
         [] { Serialization::BrakesUnlock(12, 2); }, [] { return Serialization::BrakesLocked(12, 0); }, true},
        {"CageLocked12_2", [] { return Serialization::CageLocked(12, 2); }, [] { Serialization::CageUnlock(12, 2); },
         [] { return Serialization::CageLocked(12, 0); }, true},
        {"EngineLocked12_2", [] { return Serialization::EngineLocalLocked(12, 2); },
         [] { Serialization::EngineLocalUnlock(12, 2); }, [] { return Serialization::EngineLocalLocked(12, 0); }, true},
        {"Level_desert", [] { return !Serialization::LevelUnlocked("_desert"); },
         [] { Serialization::LevelUnlock("_desert"); }, [] { return !Serialization::LevelUnlocked("0"); }, false},
    };
    for (const auto& f : families) {
        // This has to come before the unlock, while nothing is stored for the family.
        EXPECT_EQ(f.lockedAtZero(), !f.zeroFree) << f.key;
        EXPECT_TRUE(f.locked()) << f.key;
        f.unlock();
        EXPECT_EQ(Stored(f.key), "1") << f.key;
        EXPECT_FALSE(f.locked()) << f.key;
        Save::Write(f.key, 2);  // any value other than 0 reads as set
        EXPECT_FALSE(f.locked()) << f.key;
        Save::Write(f.key, 0);
        EXPECT_TRUE(f.locked()) << f.key;
        Save::Write(f.key, "yes");  // not a number: the default 0
        EXPECT_TRUE(f.locked()) << f.key;
    }
    Save::Write("ColorLocked0", 0);  // index 0 stays free whatever is stored
    EXPECT_FALSE(Serialization::ColorLocked(0));
}

// The first call moves the balance from the default 50000 to 0, which counts as a change and fires
// the event once.
TEST_F(SerializationTest, MoneyIsClampedAndTheEventFiresOnlyOnAChange) {
    Serialization::SetMoney(-5);
    EXPECT_EQ(Stored("Money"), "0");
    EXPECT_EQ(moneyEvents, 1);
    EXPECT_EQ(moneySeenByEvent, 0);  // the event comes after the write
    // Flushing first makes the store clean, so the unsaved state seen after SetMoney(0) proves
    // that an equal amount is still written although no event fires.
    Save::Serialize();
    Serialization::SetMoney(0);
    EXPECT_EQ(moneyEvents, 1);
    EXPECT_FALSE(Save::currentStateSaved);  // still written
    Serialization::SetMoney(2147483647);
    EXPECT_EQ(Serialization::GetMoney(), 2147483647);
    EXPECT_EQ(moneyEvents, 2);
    Save::Write("Money", "lots");
    // Text that is not a number gives the starting 50000, not 0.
    EXPECT_EQ(Serialization::GetMoney(), 50000);
}

// The record is text of the form day_flag_count: two uses on day 14 give "14_0_2". It is kept out
// of the dictionary, so flushing the store does not put it in the save file.
TEST_F(SerializationTest, DailyFreeMoneyRecordLivesInThePreferencesOnly) {
    int today = 14;
    // The source captures today by reference, so assigning to the variable below moves the clock.
    Serialization::SetDayOfMonthSource([&] { return today; });
    EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 0);
    Serialization::UsedAdMoneyToday();
    Serialization::UsedAdMoneyToday();
    EXPECT_EQ(Preferences::GetString("FreeMoney"), "14_0_2");
    EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 2);
    EXPECT_FALSE(Save::dcString.Contains("FreeMoney"));

    Preferences::SetString("FreeMoney", "14_1_2");  // a stored flag is kept on the same day
    Serialization::UsedAdMoneyToday();
    EXPECT_EQ(Preferences::GetString("FreeMoney"), "14_1_3");

    // A record from another day counts as no uses. The next use then starts a new one, so "14_1_3"
    // becomes "15_0_1", with both the flag and the count starting over.
    today = 15;
    EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 0);
    Serialization::UsedAdMoneyToday();
    EXPECT_EQ(Preferences::GetString("FreeMoney"), "15_0_1");

    // A record with a missing or non-numeric part is dropped as a whole: "15_x_4" has today's day
    // and a readable count, yet it reads as 0 uses and the next use writes a new record.
    for (const char* malformed : {"garbage", "15_x_4", "15_0", ""}) {
        Preferences::SetString("FreeMoney", malformed);
        EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 0) << malformed;
        Serialization::UsedAdMoneyToday();
        EXPECT_EQ(Preferences::GetString("FreeMoney"), "15_0_1") << malformed;
    }
}

// ---- the match hand-off record -------------------------------------------------------------------------------

namespace {

// Every field of the hand-off record against its value at application start; lists the fields that differ.
std::vector<std::string> FieldsAwayFromStart() {
    using U = UtilityData;
    // Each comparison is reduced to a bool so that fields of different types fit in one table, and
    // the names make a failed check say which fields differ. A new field is only covered once it
    // has a row here, which also changes the count expected in the test below.
    const std::pair<const char*, bool> atStart[] = {
        {"raceTrack", U::raceTrack == 0},
        {"demoTrack", U::demoTrack == 0},
        {"difficultyRace", U::difficultyRace == 1},
        {"difficultyDemo", U::difficultyDemo == 1},
        {"laps", U::laps == 2},
        {"raceType", U::raceType == 0},
        {"freeDriveCar", U::freeDriveCar == 0},
        {"raceTrackName", U::raceTrackName.empty()},
        {"raceTrackNameScene", U::raceTrackNameScene.empty()},
        {"demoTrackName", U::demoTrackName.empty()},
        {"demoTrackNameScene", U::demoTrackNameScene.empty()},
        {"sceneMode", U::sceneMode == U::SceneMode::FreeDrive},
        {"freeDriveSceneTransition", !U::freeDriveSceneTransition},
        {"playerTransform", U::playerTransform.get() == nullptr},
        {"playedMultiplayer", !U::playedMultiplayer},
        {"matchType", U::matchType == U::MatchType::Default},
        {"campaignTournament", U::campaignTournament == 0},
        {"campaignSeries", U::campaignSeries == 0},
        {"campaignEvent", U::campaignEvent == 0},
        {"campaignCar", U::campaignCar == 0},
    };
    std::vector<std::string> away;
    for (const auto& [name, same] : atStart)
        if (!same) away.emplace_back(name);
    return away;
}

}  // namespace

// The values the process starts with (nothing in this test binary changes the record before this test), and
// the same values after a simulated restart.
TEST(UtilityDataTest, EveryFieldStartsAtItsStartValue) {
    // This must run before any reset, because it looks at the values the static fields were
    // initialized with.
    EXPECT_EQ(FieldsAwayFromStart(), std::vector<std::string>{});
    using U = UtilityData;
    // 7 differs from each of the start values 0, 1 and 2, so no assigned field can pass as
    // untouched.
    U::raceTrack = U::demoTrack = U::difficultyRace = U::difficultyDemo = U::laps = U::raceType = 7;
    U::freeDriveCar = U::campaignTournament = U::campaignSeries = U::campaignEvent = U::campaignCar = 7;
    U::raceTrackName = U::raceTrackNameScene = U::demoTrackName = U::demoTrackNameScene = "x";
    U::sceneMode = U::SceneMode::Racing;
    U::freeDriveSceneTransition = U::playedMultiplayer = true;
    U::matchType = U::MatchType::Campaign;
    // The table has 20 rows and one is left alone. Reaching 19 shows that the helper notices each
    // changed field, so the empty list after the reset means something.
    EXPECT_EQ(FieldsAwayFromStart().size(), 19u);  // all but playerTransform, which needs a live object
    U::ResetToStartValues();
    EXPECT_EQ(FieldsAwayFromStart(), std::vector<std::string>{});
}

TEST(UtilityDataTest, StartValuesSceneLoadAndCampaignSeed) {
    // The fields are static and outlive a test, so this one sets its own starting point instead of
    // relying on the order of the tests.
    UtilityData::ResetToStartValues();
    EXPECT_EQ(UtilityData::laps, 2);
    EXPECT_EQ(UtilityData::difficultyRace, 1);
    EXPECT_EQ(UtilityData::difficultyDemo, 1);
    EXPECT_EQ(UtilityData::raceTrack, 0);
    EXPECT_EQ(UtilityData::sceneMode, UtilityData::SceneMode::FreeDrive);
    EXPECT_EQ(UtilityData::matchType, UtilityData::MatchType::Default);
    EXPECT_FALSE(UtilityData::playedMultiplayer);
    EXPECT_EQ(UtilityData::playerTransform.get(), nullptr);
    // Pins the numeric values of the enumerators, so inserting or reordering entries ahead of them
    // fails here.
    EXPECT_EQ(static_cast<int>(UtilityData::SceneMode::Racing), 2);
    EXPECT_EQ(static_cast<int>(UtilityData::MatchType::CampaignNoRewards), 2);

    UtilityData::freeDriveSceneTransition = true;
    UtilityData::laps = 5;
    // Loading a level clears the transition flag but keeps the chosen laps.
    UtilityData::OnLevelLoaded();
    EXPECT_FALSE(UtilityData::freeDriveSceneTransition);
    EXPECT_EQ(UtilityData::laps, 5);  // choices persist from one match to the next

    UtilityData::campaignTournament = 1;
    UtilityData::campaignSeries = 2;
    UtilityData::campaignEvent = 3;
    // Tournament 1, series 2 and event 3 supply the digits of 123 in that order, so the same event
    // gives the same seed each time.
    EXPECT_EQ(UtilityData::CampaignSpawnSeed(), 123);
    // Whether a match belongs to the campaign depends on matchType, and the variant without
    // rewards counts as well. Going back to Default ends campaign play but leaves the chosen
    // tournament at 1.
    UtilityData::matchType = UtilityData::MatchType::CampaignNoRewards;
    EXPECT_TRUE(UtilityData::IsCampaignMatch());
    UtilityData::matchType = UtilityData::MatchType::Default;  // an ordinary scene change ends campaign play
    EXPECT_FALSE(UtilityData::IsCampaignMatch());
    EXPECT_EQ(UtilityData::campaignTournament, 1);
    // Puts the shared fields back so that later tests in the same process find the start values.
    UtilityData::ResetToStartValues();
}
