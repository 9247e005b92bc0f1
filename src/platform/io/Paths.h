#pragma once
// Where the game keeps its files.
//
//   persistent data  $XDG_DATA_HOME/wrecklund/files   (default ~/.local/share/wrecklund/files)
//   configuration    $XDG_CONFIG_HOME/wrecklund       (default ~/.config/wrecklund)
//   assets           the project's assets/ folder (compiled-in default), with
//                    streaming/ (bundles) and resources/ (data assets, templates, scenes)
//
// Each root can be overridden, strongest first: SetOverrides() (tests), the command line
// (--data-dir, --config-dir, --assets-dir, as "--opt value" or "--opt=value"), the environment
// (WRECKLUND_DATA_DIR, WRECKLUND_CONFIG_DIR, WRECKLUND_ASSETS_DIR), then the default.
// The data and configuration folders are created when asked for; the assets folders are read-only
// and are never created. Paths are returned without a trailing separator.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Paths {
public:
    struct Overrides {
        std::optional<std::string> dataDir;    // replaces the persistent-data folder itself
        std::optional<std::string> configDir;  // replaces the configuration folder itself
        std::optional<std::string> assetsDir;  // replaces the assets/ folder (streaming/ and resources/ below it)
    };

    static std::string PersistentDataPath();
    static std::string ConfigPath();
    static std::string AssetsPath();
    static std::string StreamingAssetsPath();
    static std::string ResourcesPath();

    // Joins with one '/' between the parts (no doubled separator); an absolute b replaces a.
    static std::string Join(std::string_view a, std::string_view b);

    // Reads --data-dir, --config-dir and --assets-dir; other arguments are left alone. argv is not changed.
    static void ApplyCommandLine(int argc, const char* const* argv);
    // Programmatic overrides (tests): fields that are set replace the command line and the environment.
    static void SetOverrides(const Overrides& overrides);
    static void ClearOverrides();  // also forgets what ApplyCommandLine read

    // Creates the folder and its parents when missing; true when it exists afterwards.
    static bool EnsureDirectory(const std::string& path);
};

}  // namespace engine
