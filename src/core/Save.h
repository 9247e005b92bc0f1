#pragma once
// Save: the key-value store of the player's progress (money, unlocks, customisation, campaign, settings).
//
// One process-wide dictionary of text keys to text values (keys compared exactly), read once from the save
// file, changed in memory by every write, copied value by value into the preferences (which answer reads of
// keys missing from the file), and written back to the file at the flush points: after every scene load, when
// the application loses focus, is paused or quits, when the component is destroyed, and on request
// (Utility::SerializeSaveFile). Integers are stored as decimal text.
//
// The file is the persistent-data path, one backslash and "strings", joined as plain text: on Linux it lies
// beside the data folder (".../wrecklund/files\strings"), where existing installations keep it. Its content is
// one serialised dictionary (platform/io/Nrbf.h), rewritten whole and atomically (temporary file, flush,
// rename) at each flush. "TS" holds the flush time: UTC Unix seconds truncated to a signed 32-bit integer.
// The same serialisation travels to and from the cloud save.
#include "platform/engine/Component.h"
#include "platform/io/StringDictionary.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The outcome of a failed save-file operation: the errno, the result code the game's error rules use, and
// the system's text.
struct SaveError {
    int errnoValue = 0;
    std::uint32_t resultCode = 0;
    std::string message;
};

class Save : public engine::Behaviour {
public:
    static constexpr std::uint32_t kResultDiskFull = 0x80070070;        // the disk is full
    static constexpr std::uint32_t kResultHandleDiskFull = 0x80070027;  // the quota is exhausted
    static constexpr std::uint32_t kResultIoError = 0x80131620;         // any other file error

    // ---- process-wide state -------------------------------------------------------------------------------
    static engine::StringDictionary dcString;
    static bool initialized;
    static bool currentStateSaved;  // nothing was written since the last flush

    // Opens the store once: reads the file, or starts empty when it is missing or unreadable (the reason is
    // logged, and an unreadable file is kept beside as SaveFilePath() + kUnreadableSuffix, replacing an earlier
    // kept one). Later calls do nothing.
    static void Init();
    static void InitManual() { Init(); }

    static void Write(const std::string& key, int value);
    // Sets the key in memory and in the preferences, and marks the store dirty. Nothing goes to the file. A key or
    // value longer than the reader takes (Nrbf::kMaxStringBytes) is refused with a logged error.
    static void Write(const std::string& key, const std::string& value);
    // The stored text parsed as a decimal integer; text that is not a decimal int32 reads as the default.
    static int Read(const std::string& key, int defaultValue);
    // The dictionary's value; else the preference of that key; else the default. A value found only in the
    // preferences is not copied into the dictionary.
    static std::string Read(const std::string& key, const std::string& defaultValue);
    static std::string Read(const std::string& key, const char* defaultValue) { return Read(key, std::string(defaultValue)); }

    // The flush: when something changed, stamps "TS", writes the file and marks the store clean. A failed write
    // is shown on the save-error panel with its reason and leaves the store dirty, so the next flush tries again
    // (the preferences keep the data meanwhile).
    static void Serialize();
    static void OnLevelLoaded() { Serialize(); }
    // Writes the file at once (no stamp, no dirty test), then calls the callback. Any failure sets the
    // save-error panel's message, so a retry never reads as a success when it failed.
    static void WriteSaveFile(const std::function<void()>& callback);
    // "TS", or empty text when absent.
    static std::string GetTimestamp();

    static bool IsDiskFull(const SaveError& error) { return IsDiskFull(error.resultCode); }
    static bool IsDiskFull(std::uint32_t resultCode) {
        return resultCode == kResultDiskFull || resultCode == kResultHandleDiskFull;
    }
    static std::uint32_t ResultCodeFromErrno(int errnoValue);

    // Cloud export: stamps "TS", runs the registered unlock pass (which writes explicit unlock flags through
    // Write, leaving the store dirty for the next flush), and returns the serialised dictionary. The file is
    // not written here.
    static std::vector<std::uint8_t> GetSaveFileBlob();
    // Cloud import: the blob's entries are set over the local ones (cloud values win, local-only keys stay)
    // and mirrored into the preferences; "TS" is stamped and the file written at once; the screens are
    // refreshed. Bytes that are not such a dictionary change nothing. The dirty flag is not changed.
    static void LoadSaveFromCloud(std::span<const std::uint8_t> bytes);

    // Step 2 of the cloud export (the catalogues own it: cars, maps, options, tracks).
    static void SetExportUnlockPass(std::function<void()> pass);
    // Step 4 of the cloud import: reload the garage cars, fire the money event, reload the car catalogue
    // and free-drive screens. Without one registered the import fires only the money event.
    static void SetCloudImportRefresh(std::function<void()> refresh);

    // Keys that live only in this device's preferences; a cloud import skips them.
    static bool IsPreferenceOnlyKey(const std::string& key);
    static constexpr const char* kUnreadableSuffix = ".unreadable";

    // The save file's path: persistent-data path + "\\" + "strings", as plain text.
    static std::string SaveFilePath();
    // UTC Unix seconds truncated to a signed 32-bit integer.
    static std::int32_t CurrentStamp();

    // Tests: forget the process-wide state (a restart of the process; files and preferences stay).
    static void ResetForTests();

    // ---- component hooks (the flush points of the app root) -----------------------------------------------
    void OnCreate() override { Init(); }
    void OnAppFocus(bool focused) override {
        if (!focused) Serialize();
    }
    void OnAppPause(bool paused) override {
        if (paused) Serialize();
    }
    void OnAppQuit() override { Serialize(); }
    void OnDestroyed() override { Serialize(); }

private:
    static bool SaveFile(SaveError* failure);
    static void Stamp();
};
