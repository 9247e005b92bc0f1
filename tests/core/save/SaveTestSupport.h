#pragma once
// A save store in a temporary folder, with restarts that keep the files and the preferences.
#include "core/Save.h"
#include "core/UIPanelSaveFileError.h"
#include "platform/io/Files.h"
#include "platform/io/Log.h"
#include "platform/io/Nrbf.h"
#include "platform/io/Paths.h"
#include "platform/io/Preferences.h"
#include "platform/io/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

class SaveTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Paths::SetOverrides({.dataDir = dir_ / "data/files", .configDir = dir_ / "config", .assetsDir = std::nullopt});
        engine::Files::SetFaultHook(nullptr);
        Restart();
        engine::Log::SetQuiet(true);
    }
    void TearDown() override {
        engine::Log::SetQuiet(false);
        engine::Files::SetFaultHook(nullptr);
        Save::ResetForTests();
        engine::Preferences::Unload();
        engine::Paths::ClearOverrides();
    }

    // A new process: the store and the preferences are read again.
    void Restart() {
        Save::ResetForTests();
        engine::Preferences::Unload();
    }

    // The save file lies beside the data folder: ".../data/files\strings".
    std::string SaveFile() const { return dir_ / "data/files\\strings"; }

    engine::StringDictionary ReadSaveFile() const {
        auto r = engine::Nrbf::ReadStringDictionaryFile(SaveFile());
        EXPECT_TRUE(r.ok) << r.error;
        return r.dictionary;
    }

    // Fails the given step of writes to the save file only (the preferences still write).
    void FailSaveFileWrites(int error, engine::Files::Step step = engine::Files::Step::Write) {
        std::string path = SaveFile();
        engine::Files::SetFaultHook([=](engine::Files::Step s, const std::string& target) {
            return target == path && s == step ? error : 0;
        });
    }

    // Counts completed renames onto the save file.
    void CountSaveFileWrites(int& count) {
        std::string path = SaveFile();
        engine::Files::SetFaultHook([&count, path](engine::Files::Step s, const std::string& target) {
            if (target == path && s == engine::Files::Step::Rename) ++count;
            return 0;
        });
    }

    wrk::test::TempDir dir_;
};
