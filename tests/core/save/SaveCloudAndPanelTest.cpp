#include "SaveTestSupport.h"

#include "core/Serialization.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/Widgets.h"

#include <filesystem>

using engine::Files;
using engine::Preferences;

namespace {

std::vector<std::uint8_t> Blob(const std::vector<std::pair<std::string, std::string>>& entries) {
    engine::StringDictionary d;
    for (const auto& [k, v] : entries) d.Set(k, v);
    return engine::Nrbf::WriteStringDictionary(d);
}

class SaveCloud : public SaveTestBase {
protected:
    void SetUp() override {
        SaveTestBase::SetUp();
        Serialization::SetMoneyChangedHandler([this] { ++moneyEvents; });
    }
    void TearDown() override {
        Serialization::SetMoneyChangedHandler(nullptr);
        Save::SetExportUnlockPass(nullptr);
        Save::SetCloudImportRefresh(nullptr);
        SaveTestBase::TearDown();
    }
    int moneyEvents = 0;
};

}  // namespace

TEST_F(SaveCloud, ImportMergesOverLocalKeysWritesTheFileAndFiresTheMoneyEvent) {
    for (bool dirtyBefore : {false, true}) {
        Restart();
        Preferences::DeleteAll();
        std::filesystem::remove(SaveFile());
        moneyEvents = 0;
        Save::Write("Money", 500);
        Save::Write("Y", "local");
        Save::Serialize();
        if (dirtyBefore) Save::Write("Z", "unsaved");

        int writes = 0;
        CountSaveFileWrites(writes);
        Save::LoadSaveFromCloud(Blob({{"Money", "123"}, {"X", "1"}, {"TS", "5"}}));
        Files::SetFaultHook(nullptr);  // the counter goes out of scope with this round

        EXPECT_EQ(Serialization::GetMoney(), 123);
        EXPECT_EQ(Save::Read("Y", ""), "local");
        EXPECT_EQ(Save::Read("X", ""), "1");
        EXPECT_EQ(moneyEvents, 1);
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(Save::currentStateSaved, !dirtyBefore);
        engine::StringDictionary file = ReadSaveFile();
        EXPECT_EQ(*file.Find("Money"), "123");
        EXPECT_NE(*file.Find("TS"), "5");  // stamped after the merge
        // Mirrored into the preferences too, so a lost file does not fall back to the old money.
        EXPECT_EQ(Preferences::GetString("Money"), "123");
        Restart();
        std::filesystem::remove(SaveFile());
        EXPECT_EQ(Serialization::GetMoney(), 123);
    }
}

TEST_F(SaveCloud, ImportLeavesThePreferenceOnlyKeysOfThisDeviceAlone) {
    Preferences::SetString("FreeMoney", "20000_1_2");
    Preferences::SetString("GPSLoggedIn", "0");
    Preferences::SetString("CloudTS", "77");
    Preferences::SetString("Wheel_0", "100_200");
    Preferences::SetString("TouchSteer_3_S", "2");
    Save::LoadSaveFromCloud(Blob({{"FreeMoney", "0_0_0"}, {"GPSLoggedIn", "1"}, {"CloudTS", "1"},
                                  {"Wheel_0", "5_5"}, {"TouchSteer_3_S", "9"}, {"Wheel_Colour", "red"}, {"X", "1"}}));
    EXPECT_EQ(Preferences::GetString("FreeMoney"), "20000_1_2");
    EXPECT_EQ(Preferences::GetString("GPSLoggedIn"), "0");
    EXPECT_EQ(Preferences::GetString("CloudTS"), "77");
    EXPECT_EQ(Preferences::GetString("Wheel_0"), "100_200");
    EXPECT_EQ(Preferences::GetString("TouchSteer_3_S"), "2");
    EXPECT_EQ(Save::dcString.Find("GPSLoggedIn"), nullptr);
    // Ordinary keys come in, also those that only look like a layout key.
    EXPECT_EQ(Save::Read("X", ""), "1");
    EXPECT_EQ(Save::Read("Wheel_Colour", ""), "red");
}

TEST_F(SaveCloud, ImportRunsTheRegisteredScreenRefresh) {
    int refreshes = 0;
    Save::SetCloudImportRefresh([&] {
        ++refreshes;
        EXPECT_EQ(Save::Read("X", ""), "1");  // after the merge
    });
    Save::LoadSaveFromCloud(Blob({{"X", "1"}}));
    EXPECT_EQ(refreshes, 1);
}

TEST_F(SaveCloud, BytesThatAreNotADictionaryChangeNothing) {
    Save::Write("Money", 500);
    Save::Serialize();
    int writes = 0;
    CountSaveFileWrites(writes);
    std::vector<std::uint8_t> truncated = Blob({{"Money", "1"}});
    truncated.pop_back();
    for (const auto& bytes : {truncated, std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::uint8_t>{}}) {
        engine::LogCapture log;
        Save::LoadSaveFromCloud(bytes);
        EXPECT_TRUE(log.Contains("Save.LoadSaveFromCloud()"));
    }
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(Serialization::GetMoney(), 500);
    EXPECT_EQ(moneyEvents, 0);
    EXPECT_TRUE(Save::currentStateSaved);
}

TEST_F(SaveCloud, ExportStampsRunsTheUnlockPassAndLeavesTheFileToTheNextFlush) {
    std::vector<std::string> order;
    Save::SetExportUnlockPass([&] {
        order.push_back(Save::GetTimestamp().empty() ? "no stamp yet" : "stamped");
        Save::Write("CarLocked0", 1);
        Save::Write("ColorLocked0", 1);
    });
    std::vector<std::uint8_t> blob = Save::GetSaveFileBlob();
    EXPECT_EQ(order, std::vector<std::string>{"stamped"});

    auto decoded = engine::Nrbf::ReadStringDictionary(blob);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    std::vector<std::string> keys;
    for (const auto& [k, v] : decoded.dictionary.entries()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"TS", "CarLocked0", "ColorLocked0"}));
    EXPECT_EQ(*decoded.dictionary.Find("CarLocked0"), "1");

    EXPECT_FALSE(Files::Exists(SaveFile()));
    EXPECT_FALSE(Save::currentStateSaved);
    Save::Serialize();
    EXPECT_EQ(*ReadSaveFile().Find("CarLocked0"), "1");
    // The blob is what the store holds: importing it elsewhere gives the same entries.
    Restart();
    Preferences::DeleteAll();
    std::filesystem::remove(SaveFile());
    Save::LoadSaveFromCloud(blob);
    EXPECT_EQ(Save::Read("ColorLocked0", 0), 1);
}

// The export's unlock pass rewrites hundreds of flags; each write still reaches the preferences, but the
// preference file is written (and flushed to the disk) once for the whole pass, not once per flag. The cloud
// import's mirror is written once as well.
TEST_F(SaveCloud, ExportAndImportWriteThePreferencesOnceForTheirWholeBurst) {
    Save::Write("Before", 1);
    const std::string prefsPath = Preferences::FilePath();
    int prefsWrites = 0;
    auto countPrefsWrites = [&] {
        prefsWrites = 0;
        Files::SetFaultHook([&](Files::Step step, const std::string& target) {
            if (target == prefsPath && step == Files::Step::Rename) ++prefsWrites;
            return 0;
        });
    };
    countPrefsWrites();
    constexpr int kFlags = 300;
    Save::SetExportUnlockPass([] {
        for (int i = 0; i < kFlags; ++i) Save::Write("ColorLocked" + std::to_string(i), 1);
    });
    std::vector<std::uint8_t> blob = Save::GetSaveFileBlob();
    EXPECT_EQ(prefsWrites, 1);

    countPrefsWrites();
    std::vector<std::pair<std::string, std::string>> cloud;
    for (int i = 0; i < kFlags; ++i) cloud.emplace_back("WheelLocked" + std::to_string(i), "1");
    Save::LoadSaveFromCloud(Blob(cloud));
    EXPECT_EQ(prefsWrites, 1);
    Files::SetFaultHook(nullptr);

    // Same outcome as unbatched writes: every flag is in the preference file and in the blob.
    Preferences::Unload();
    for (int i = 0; i < kFlags; i += 37) {
        EXPECT_EQ(Preferences::GetString("ColorLocked" + std::to_string(i)), "1") << i;
        EXPECT_EQ(Preferences::GetString("WheelLocked" + std::to_string(i)), "1") << i;
    }
    auto decoded = engine::Nrbf::ReadStringDictionary(blob);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.dictionary.size(), static_cast<std::size_t>(kFlags + 2));  // "Before", "TS" and the flags
    // An ordinary write outside a burst is still written through at once.
    countPrefsWrites();
    Save::Write("After", 1);
    Files::SetFaultHook(nullptr);
    EXPECT_EQ(prefsWrites, 1);
}

// ---- the save-error panel ------------------------------------------------------------------------------------

namespace {

class SaveErrorPanel : public SaveTestBase {
protected:
    void SetUp() override {
        SaveTestBase::SetUp();
        engine::RuntimeOptions options;
        options.loadBuildSettings = false;
        engine::Runtime::Init(options);
    }
    void TearDown() override {
        engine::Runtime::Shutdown();
        SaveTestBase::TearDown();
    }

    // The panel as the menu scene holds it: panel object with an error text and a retry button.
    UIPanelSaveFileError* MakePanel() {
        panelObject = engine::GameObject::Create("pnlSaveFileError");
        text = engine::GameObject::Create("txtError", panelObject->transform())->AddComponent<engine::ui::Text>();
        button = engine::GameObject::Create("btnTrySaveAgain", panelObject->transform())->AddComponent<engine::ui::Button>();
        engine::GameObject* host = engine::GameObject::Create("UIPanelSaveFileError");
        host->SetActive(false);  // fields are bound before the creation hook runs
        auto* panel = host->AddComponent<UIPanelSaveFileError>();
        panel->pnl = panelObject;
        panel->txtError = text;
        panel->btnTrySaveAgain = button;
        host->SetActive(true);
        return panel;
    }
    bool ButtonShown() const { return button->gameObject()->activeSelf(); }

    engine::GameObject* panelObject = nullptr;
    engine::ui::Text* text = nullptr;
    engine::ui::Button* button = nullptr;
};

}  // namespace

TEST_F(SaveErrorPanel, HiddenWithoutAnError) {
    MakePanel();
    EXPECT_FALSE(panelObject->activeSelf());
}

TEST_F(SaveErrorPanel, DiskFullShowsTheErrorAndARetryThatReportsItsOutcome) {
    Save::Write("Money", 10);
    FailSaveFileWrites(ENOSPC);
    Save::Serialize();
    UIPanelSaveFileError* panel = MakePanel();
    EXPECT_TRUE(panelObject->activeSelf());
    EXPECT_EQ(text->text, "IOException: Disk full");
    EXPECT_EQ(text->color, engine::Color::red());
    EXPECT_TRUE(ButtonShown());

    // Still full: the error comes back.
    panel->TryAgain();
    EXPECT_EQ(text->text, "IOException: Disk full");
    EXPECT_EQ(text->color, engine::Color::red());
    EXPECT_TRUE(ButtonShown());

    // Another failure is not reported as a success either.
    FailSaveFileWrites(EACCES);
    panel->TryAgain();
    EXPECT_NE(text->text, "Success");
    EXPECT_EQ(text->text.rfind("IOException: ", 0), 0u) << text->text;
    EXPECT_EQ(text->color, engine::Color::red());
    EXPECT_TRUE(ButtonShown());

    // Room again: success, and the file holds the data.
    Files::SetFaultHook(nullptr);
    panel->TryAgain();
    EXPECT_EQ(text->text, "Success");
    EXPECT_EQ(text->color, engine::Color::green());
    EXPECT_FALSE(ButtonShown());
    EXPECT_EQ(*ReadSaveFile().Find("Money"), "10");

    panel->Close();
    EXPECT_FALSE(panelObject->activeSelf());
    EXPECT_TRUE(UIPanelSaveFileError::msgError.empty());
}
