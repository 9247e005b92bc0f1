/*
 * Keeps text settings in one process-wide Store that mirrors a JSON file. Most public methods
 * reach it through S(), which loads the file on first access; Save and Unload use Raw() and so
 * trigger no load. Each real change goes through Changed, which rewrites the whole file at once or
 * leaves that to the end of the outermost Batch. The number methods only convert to and from the
 * stored text. Nothing here locks the store, so callers on several threads have to serialize their
 * calls.
 */
#include "platform/io/Preferences.h"

#include "platform/io/Files.h"
#include "platform/io/JsonDocument.h"
#include "platform/io/Log.h"
#include "platform/io/Paths.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>

namespace engine {
namespace {

struct Store {
    bool loaded = false;
    bool dirty = false;
    int batchDepth = 0;
    std::string path;
    std::map<std::string, std::string, std::less<>> values;

    ~Store() {
        // Process exit: keep what was changed but not yet written.
        if (loaded && dirty) Write();
    }

    void Load() {
        if (loaded) return;
        // Set before reading, so that a missing or bad file counts as loaded and is not tried
        // again at every access.
        loaded = true;
        dirty = false;
        values.clear();
        // The path is fixed here: a later change of the configuration folder takes effect only
        // after Unload and the next load.
        path = Preferences::FilePath();
        std::string text;
        FileResult r = Files::ReadAllText(path, text);
        if (!r) {
            if (r.error != ENOENT) KeepAside(r.message);
            return;
        }
        std::string why;
        auto doc = JsonDocument::Parse(text, why);
        if (doc.is_discarded() || !doc.is_object()) {
            KeepAside(path + " is not a JSON object of strings" + (why.empty() ? "" : " (" + why + ")"));
            return;
        }
        // An entry skipped here also disappears from the file at the next write, because Write
        // builds it from values alone.
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (it.value().is_string()) values[it.key()] = it.value().get<std::string>();
            else Log::Warningf("Preferences: {}: the value of \"{}\" is not text; ignored", path, it.key());
        }
    }

    // The file exists but cannot be read: the next write would replace it with only the values set from now on,
    // so it is kept beside under one name (a later unreadable file replaces the kept one).
    void KeepAside(const std::string& why) {
        const std::string kept = path + ".unreadable";
        std::error_code ec;
        std::filesystem::rename(path, kept, ec);
        if (ec)
            Log::Warningf("Preferences: {}; starting empty (the file could not be kept aside: {})", why, ec.message());
        else
            Log::Warningf("Preferences: {}; starting empty, the file is kept as {}", why, kept);
    }

    bool Write() {
        nlohmann::json doc = nlohmann::json::object();
        for (const auto& [k, v] : values) doc[k] = v;
        // The replace handler turns invalid UTF-8 into U+FFFD; the library's default handler would
        // throw instead.
        std::string text = doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
        text.push_back('\n');
        Paths::EnsureDirectory(Files::FolderOf(path));
        FileResult r = Files::WriteAtomic(path, text);
        if (!r) {
            Log::Warningf("Preferences: {}", r.message);
            return false;
        }
        // Cleared only after a successful write, so a failed one is tried again by the next
        // unbatched change, Save or the exit.
        dirty = false;
        return true;
    }

    void Changed() {
        dirty = true;
        if (batchDepth == 0) Write();
    }
};

Store& Raw() {
    static Store store;
    return store;
}

Store& S() {
    Store& s = Raw();
    s.Load();
    return s;
}

}  // namespace

std::string Preferences::FilePath() { return Paths::Join(Paths::ConfigPath(), "preferences.json"); }

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
    Store& s = S();
    auto it = s.values.find(key);
    return it == s.values.end() ? defaultValue : it->second;
}

void Preferences::SetString(const std::string& key, const std::string& value) {
    Store& s = S();
    auto [it, inserted] = s.values.try_emplace(key, value);
    if (!inserted) {
        if (it->second == value) return;
        it->second = value;
    }
    s.Changed();
}

bool Preferences::HasKey(const std::string& key) { return S().values.count(key) != 0; }

void Preferences::DeleteKey(const std::string& key) {
    Store& s = S();
    if (s.values.erase(key) != 0) s.Changed();
}

void Preferences::DeleteAll() {
    Store& s = S();
    if (s.values.empty()) return;
    s.values.clear();
    s.Changed();
}

int Preferences::GetInt(const std::string& key, int defaultValue) {
    Store& s = S();
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    const std::string& t = it->second;
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text has to be consumed: "12px" stops early and "2147483648" overflows int, so
    // both give the default.
    if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return defaultValue;
    return value;
}

void Preferences::SetInt(const std::string& key, int value) { SetString(key, std::to_string(value)); }

float Preferences::GetFloat(const std::string& key, float defaultValue) {
    Store& s = S();
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    const std::string& t = it->second;
    float value = 0.0f;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars accepts "inf" and "nan", so the finite test is what sends them to the default.
    if (ec != std::errc() || end != t.data() + t.size() || t.empty() || !std::isfinite(value)) return defaultValue;
    return value;
}

void Preferences::SetFloat(const std::string& key, float value) { SetString(key, fmt::format("{}", value)); }

bool Preferences::Save() {
    Store& s = Raw();  // a store that was never loaded has nothing to write
    return s.loaded && s.dirty ? s.Write() : true;
}

bool Preferences::IsDirty() { return S().dirty; }

// batchDepth stays as it is, so a Batch that is alive across this call still counts down to zero.
void Preferences::Unload() {
    Store& s = Raw();
    s.loaded = false;
    s.dirty = false;
    s.values.clear();
}

Preferences::Batch::Batch() { ++S().batchDepth; }

// With two nested batches the inner end takes the depth from 2 to 1 and writes nothing; the outer
// one reaches 0 and writes once if dirty.
Preferences::Batch::~Batch() {
    Store& s = S();
    if (--s.batchDepth == 0 && s.dirty) s.Write();
}

}  // namespace engine
