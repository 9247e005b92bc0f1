// The input map file: the default map the game ships and the errors a bad file gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "InputTestSupport.h"
#include "platform/io/Log.h"
#include "platform/io/Paths.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

// Input maps are written as JSON into a temporary folder and loaded in two ways.
// InputMap::LoadFile throws an InputMapError that describes the fault, while loading through Input
// logs it and carries on. Scripted key presses followed by a frame then show which map is in
// force. Path overrides and the quiet flag are set outside the fixture, so a test that changes
// them puts them back itself.
class InputMapFile : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        // The process id keeps test processes running side by side out of each other's folder;
        // within one process, TearDown empties it between tests.
        dir_ = fs::temp_directory_path() / ("wrk_input_map_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        InputFixture::TearDown();
    }
    std::string Write(const std::string& text) {
        std::string path = (dir_ / "InputMap.json").string();
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the path is returned. Each call overwrites the previous file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    fs::path dir_;
};

TEST_F(InputMapFile, DefaultMapHasTheGamesInputs) {
    InputMap map = InputMap::LoadFile(DefaultMapPath());
    for (const char* name : {"Vertical", "Horizontal", "RT", "LT", "Boost", "Handbrake", "Start", "Y", "Cancel"})
        EXPECT_NE(map.Find(name), nullptr) << name;
    EXPECT_EQ(map.accelerometer.tiltAxis, "Horizontal");
}

TEST_F(InputMapFile, LoadedOnFirstUseFromTheResourcesFolder) {
    fs::create_directories(dir_ / "resources/Input");
    // A single input bound to G, so a reaction to G and a map of size 1 show that this file was
    // loaded and not the default map.
    std::ofstream((dir_ / "resources/Input/InputMap.json").string())
        << R"({"inputs":[{"name":"Start","positive":["G"]}]})";
    Paths::Overrides o;
    o.assetsDir = dir_.string();
    Paths::SetOverrides(o);
    Input::Reset();  // no map set: the first frame loads Input/InputMap.json under the resources folder
    script().PressKey(KeyCode::G);
    Frame();
    // Cleared only after the frame that loads the map; the checks below read what is already in
    // memory.
    Paths::ClearOverrides();
    EXPECT_TRUE(Input::GetButtonDown("Start"));
    EXPECT_EQ(Input::mapping().inputs.size(), 1u);
}

TEST_F(InputMapFile, BadDefaultFileIsReportedOnceAndLeavesNoMap) {
    fs::create_directories(dir_ / "resources/Input");
    // Valid JSON whose name is a number, so the error is about a field and not about parsing.
    std::ofstream((dir_ / "resources/Input/InputMap.json").string()) << R"({"inputs":[{"name":7}]})";
    Paths::Overrides o;
    o.assetsDir = dir_.string();
    Paths::SetOverrides(o);
    Input::Reset();
    LogCapture log;
    Log::SetQuiet(true);
    // No map is in place after any of these frames, so a retry on each would give three reports
    // instead of one.
    Frames(3);
    Log::SetQuiet(false);
    Paths::ClearOverrides();
    int reports = 0;
    for (const auto& l : log.Lines())
        if (l.text.find("InputMap.json: inputs[0]: field \"name\"") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1);
    // There is no fallback to another map: after the failed load the inputs are empty.
    EXPECT_TRUE(Input::mapping().inputs.empty());
}

struct BadCase {
    const char* label;
    const char* json;
    std::vector<const char*> fragments;  // all must appear in the message
};

TEST_F(InputMapFile, BadEntryNamesFileEntryAndField) {
    // Each row holds one fault. The expected fragments locate it by entry index, name and field: a
    // bad key in the second entry reads inputs[1] ("Boost"). An entry without a name can be given
    // by index only. Limits are tested at their edge, so a dead zone of 1 and a sensitivity of 0
    // are both refused.
    const BadCase cases[] = {
        {"unknown key", R"({"inputs":[{"name":"Vertical"},{"name":"Boost","positive":["LShift"]}]})",
         {"inputs[1] (\"Boost\")", "field \"positive\"", "unknown key \"LShift\""}},
        {"misspelt field", R"({"inputs":[{"name":"Vertical","sensitivty":3}]})",
         {"inputs[0] (\"Vertical\")", "field \"sensitivty\"", "unknown field"}},
        {"dead zone of 1", R"({"inputs":[{"name":"RT","padAxis":"RightTrigger","deadZone":1}]})",
         {"inputs[0] (\"RT\")", "field \"deadZone\"", "out of range"}},
        {"negative gravity", R"({"inputs":[{"name":"X","gravity":-1}]})", {"field \"gravity\"", "out of range"}},
        {"zero sensitivity", R"({"inputs":[{"name":"X","sensitivity":0}]})", {"field \"sensitivity\""}},
        {"text for a number", R"({"inputs":[{"name":"X","gravity":"fast"}]})",
         {"field \"gravity\"", "expected a number"}},
        {"unknown pad axis", R"({"inputs":[{"name":"LT","padAxis":"LeftTrig"}]})",
         {"field \"padAxis\"", "unknown pad axis \"LeftTrig\""}},
        {"unknown pad button", R"({"inputs":[{"name":"Y","padPositive":["Triangle"]}]})",
         {"field \"padPositive\"", "unknown pad button \"Triangle\""}},
        {"key list is not a list", R"({"inputs":[{"name":"Y","positive":"C"}]})",
         {"field \"positive\"", "expected an array"}},
        {"missing name", R"({"inputs":[{"positive":["C"]}]})", {"inputs[0]", "field \"name\"", "missing"}},
        {"duplicate name", R"({"inputs":[{"name":"Y"},{"name":"Y"}]})",
         {"inputs[1] (\"Y\")", "field \"name\"", "same name"}},
        {"tilt axis not in the map", R"({"inputs":[{"name":"Y"}],"accelerometer":{"tiltAxis":"Steer"}})",
         {"accelerometer", "field \"tiltAxis\"", "\"Steer\""}},
        {"no inputs", R"({"accelerometer":{}})", {"field \"inputs\"", "missing"}},
        {"not JSON", R"({"inputs":[)", {"not valid JSON"}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = Write(c.json);
        try {
            InputMap::LoadFile(path);
            // Reached only if LoadFile accepts the bad text. The failure is recorded under the
            // row's label and the loop goes on to the next row.
            ADD_FAILURE() << "no error";
        } catch (const InputMapError& e) {
            std::string msg = e.what();
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(msg.rfind(path + ": ", 0), 0u) << msg;  // starts with the file
            for (const char* f : c.fragments) EXPECT_NE(msg.find(f), std::string::npos) << f << " in " << msg;
        }
    }
}

// The file is never created, and the message must still carry the full path, so that a wrong
// location can be recognised from the error alone.
TEST_F(InputMapFile, MissingFileIsAnError) {
    std::string path = (dir_ / "nothing.json").string();
    try {
        InputMap::LoadFile(path);
        ADD_FAILURE() << "no error";
    } catch (const InputMapError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
}

TEST_F(InputMapFile, BadFileIsLoggedAndTheCurrentMapStays) {
    // The entry reuses the name Vertical with an unknown key, so a map taken over in part would
    // lose the S binding checked below.
    std::string path = Write(R"({"inputs":[{"name":"Vertical","negative":["Down"]}]})");
    LogCapture log;
    Log::SetQuiet(true);
    // Unlike LoadFile, this call reports failure by its return value and the log, so no exception
    // handling is needed here.
    EXPECT_FALSE(Input::LoadMapping(path));
    Log::SetQuiet(false);
    EXPECT_TRUE(log.Contains(path));
    EXPECT_TRUE(log.Contains("\"negative\""));
    script().PressKey(KeyCode::S);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), -1.0f);  // the default map still answers
}

TEST_F(InputMapFile, CustomMapReplacesTheDefault) {
    std::string path = Write(R"({"inputs":[
        {"name":"Vertical","positive":["I"],"negative":["K"],"sensitivity":10,"gravity":1},
        {"name":"Fire","positive":["F"]}]})");
    ASSERT_TRUE(Input::LoadMapping(path));
    script().PressKey(KeyCode::I);
    script().PressKey(KeyCode::F);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);  // sensitivity 10: full in one frame of 0.1 s
    EXPECT_TRUE(Input::GetButtonDown("Fire"));
    // With the key up the value falls by gravity times frame time: 1.0 - 1 * 0.1 = 0.9.
    script().ReleaseKey(KeyCode::I);
    Frame();
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.9f, 1e-5f);  // gravity 1
    // Without a tilt axis of that name in the map the accelerometer rests.
    EXPECT_EQ(Input::acceleration(), Vector3(0, -1, 0));
}

}  // namespace
}  // namespace engine::testing
