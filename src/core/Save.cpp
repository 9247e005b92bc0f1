#include "core/Save.h"

#include "core/Serialization.h"
#include "core/UIPanelSaveFileError.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Files.h"
#include "platform/io/Log.h"
#include "platform/io/Nrbf.h"
#include "platform/io/Paths.h"
#include "platform/io/Preferences.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <string_view>

engine::StringDictionary Save::dcString;
bool Save::initialized = false;
bool Save::currentStateSaved = true;

namespace {

std::function<void()>& ExportUnlockPass() {
    static std::function<void()> pass;
    return pass;
}

std::function<void()>& CloudImportRefresh() {
    static std::function<void()> refresh;
    return refresh;
}

// Decimal int32 text: an optional minus sign and digits, nothing else.
bool ParseDecimal(const std::string& text, int& out) {
    if (text.empty() || text[0] == '+') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

constexpr const char* kStampKey = "TS";

// A touch-control layout key: a layout group (one per steering method), "_", the control's index, and "_S" for
// its scale.
bool IsTouchLayoutKey(const std::string& key) {
    for (std::string_view group : {"TouchSteer_", "TiltToSteer_", "Wheel_"}) {
        if (key.compare(0, group.size(), group) != 0) continue;
        std::string_view rest = std::string_view(key).substr(group.size());
        if (rest.size() > 2 && rest.substr(rest.size() - 2) == "_S") rest.remove_suffix(2);
        return !rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos;
    }
    return false;
}

}  // namespace

std::string Save::SaveFilePath() { return engine::Paths::PersistentDataPath() + "\\strings"; }

std::int32_t Save::CurrentStamp() {
    const auto seconds = static_cast<std::int64_t>(std::time(nullptr));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

std::uint32_t Save::ResultCodeFromErrno(int errnoValue) {
    if (errnoValue == 0) return 0;
    if (errnoValue == ENOSPC) return kResultDiskFull;
    if (errnoValue == EDQUOT) return kResultHandleDiskFull;
    return kResultIoError;
}

void Save::Init() {
    if (initialized) return;
    initialized = true;
    const std::string path = SaveFilePath();
    engine::NrbfReadResult read = engine::Nrbf::ReadStringDictionaryFile(path);
    if (read.ok) {
        dcString = std::move(read.dictionary);
        return;
    }
    dcString = {};
    const std::string line = "SaveLoad.LoadFile(): Failed to deserialize a file " + path + " (Reason: " + read.error + ")";
    if (!engine::Files::Exists(path)) {
        engine::Log::Info(line);  // a first start
        return;
    }
    // The next flush would replace the file with only what is written from now on: keep it beside, under one
    // name (a later unreadable file replaces the kept one, so starts do not pile up copies).
    const std::string kept = path + kUnreadableSuffix;
    std::error_code ec;
    std::filesystem::rename(path, kept, ec);
    if (ec)
        engine::Log::Warning(line + "; the file could not be kept aside (" + ec.message() + ")");
    else
        engine::Log::Warning(line + "; the unreadable file is kept as " + kept);
}

void Save::Write(const std::string& key, int value) { Write(key, std::to_string(value)); }

void Save::Write(const std::string& key, const std::string& value) {
    // The file must read back: a text longer than the reader takes is refused here, not at the next start.
    if (key.size() > engine::Nrbf::kMaxStringBytes || value.size() > engine::Nrbf::kMaxStringBytes) {
        engine::Log::Errorf("Save.Write(\"{:.40}\"): {} bytes are more than a saved text may hold ({}); not saved",
                            key, std::max(key.size(), value.size()), engine::Nrbf::kMaxStringBytes);
        return;
    }
    Init();
    dcString.Set(key, value);
    engine::Preferences::SetString(key, value);
    currentStateSaved = false;
}

int Save::Read(const std::string& key, int defaultValue) {
    int value = 0;
    return ParseDecimal(Read(key, std::to_string(defaultValue)), value) ? value : defaultValue;
}

std::string Save::Read(const std::string& key, const std::string& defaultValue) {
    Init();
    if (const std::string* v = dcString.Find(key)) return *v;
    if (engine::Preferences::HasKey(key)) return engine::Preferences::GetString(key);
    return defaultValue;
}

void Save::Stamp() { dcString.Set(kStampKey, std::to_string(CurrentStamp())); }

bool Save::SaveFile(SaveError* failure) {
    const std::string path = SaveFilePath();
    engine::FileResult r = engine::Files::WriteAtomic(path, engine::Nrbf::WriteStringDictionary(dcString));
    if (r.ok()) return true;
    SaveError error{r.error, ResultCodeFromErrno(r.error), r.message};
    // Every failed write is shown on the save-error panel with its reason.
    UIPanelSaveFileError::msgError =
        IsDiskFull(error) ? std::string(UIPanelSaveFileError::kDiskFullText) : "IOException: " + error.message;
    engine::Log::Warning("Save.SaveFile(): Failed to serialize object to a file " + path + " (Reason: " + r.message + ")");
    if (failure) *failure = std::move(error);
    return false;
}

void Save::Serialize() {
    if (currentStateSaved) return;
    Init();
    Stamp();
    // A failed write leaves the store unsaved, so the next flush point tries again.
    currentStateSaved = SaveFile(nullptr);
}

void Save::WriteSaveFile(const std::function<void()>& callback) {
    Init();
    SaveFile(nullptr);  // a failure is on the panel
    if (callback) callback();
}

std::string Save::GetTimestamp() {
    Init();
    const std::string* ts = dcString.Find(kStampKey);
    return ts ? *ts : std::string();
}

std::vector<std::uint8_t> Save::GetSaveFileBlob() {
    Init();
    {
        engine::Preferences::Batch batch;  // the unlock pass writes many flags: one preference write
        Stamp();
        if (auto& pass = ExportUnlockPass()) pass();
    }
    return engine::Nrbf::WriteStringDictionary(dcString);
}

void Save::LoadSaveFromCloud(std::span<const std::uint8_t> bytes) {
    Init();
    engine::NrbfReadResult cloud = engine::Nrbf::ReadStringDictionary(bytes);
    if (!cloud.ok) {
        engine::Log::Warning("Save.LoadSaveFromCloud(): the cloud save is not a saved dictionary (Reason: " + cloud.error + ")");
        return;
    }
    {
        // Imported values are mirrored into the preferences as well, so that a later loss of the file does
        // not fall back to the values from before the import.
        engine::Preferences::Batch batch;
        for (const auto& [key, value] : cloud.dictionary.entries()) {
            // Keys that live only in the preferences of this device (the daily free money, the sign-in flag,
            // the upload time, the touch layout) are not the cloud's to set.
            if (IsPreferenceOnlyKey(key)) continue;
            dcString.Set(key, value);
            if (key != kStampKey) engine::Preferences::SetString(key, value);
        }
    }
    Stamp();
    SaveFile(nullptr);
    if (auto& refresh = CloudImportRefresh()) refresh();
    else Serialization::NotifyMoneyChanged();
}

bool Save::IsPreferenceOnlyKey(const std::string& key) {
    return key == "FreeMoney" || key == "CloudTS" || key == "GPSLoggedIn" || IsTouchLayoutKey(key);
}

void Save::SetExportUnlockPass(std::function<void()> pass) { ExportUnlockPass() = std::move(pass); }

void Save::SetCloudImportRefresh(std::function<void()> refresh) { CloudImportRefresh() = std::move(refresh); }

void Save::ResetForTests() {
    dcString = {};
    initialized = false;
    currentStateSaved = true;
    UIPanelSaveFileError::msgError.clear();
}

WRK_TYPE(Save) {}
