#pragma once
// Durable key-value preferences: text values under text keys, kept in <ConfigPath>/preferences.json.
//
// The file is loaded at first use. Every change marks the store dirty; by default a change is written at
// once (atomically), so a crash loses nothing already set. Inside a Preferences::Batch the writes are
// held back and written once when the outermost batch ends. Save() writes a dirty store now; the store is
// also saved at process exit. The file is a flat JSON object of strings; keys are sorted.
#include <string>
#include <string_view>

namespace engine {

class Preferences {
public:
    static std::string GetString(const std::string& key, const std::string& defaultValue = {});
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Integers are stored as decimal text; a value that is not decimal text (or out of range) reads as
    // the default.
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    // Floats are stored as the shortest text that reads back to the same value.
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetFloat(const std::string& key, float value);

    // Writes the file when something changed since the last write; true when the file is up to date.
    static bool Save();
    static bool IsDirty();

    // Forgets the values in memory without writing them; the next use loads the file again (a restart of
    // the process, or a change of the configuration folder in tests).
    static void Unload();

    static std::string FilePath();

    // Holds back the per-change writes while it lives; the outermost batch saves on exit.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
};

}  // namespace engine
