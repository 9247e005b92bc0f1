#pragma once
// Where the game keeps its files.
//
//   persistent data  $XDG_DATA_HOME/wrecklund/files   (default ~/.local/share/wrecklund/files)
//   configuration    $XDG_CONFIG_HOME/wrecklund       (default ~/.config/wrecklund)
//   assets           a search list of asset folders, each with streaming/ (bundles) and resources/ (data
//                    assets, templates, scenes). The compiled-in default of a build from the source tree is the
//                    build's generated assets (build/<x>/assets) followed by the source tree's assets/: a file
//                    is taken from the first folder that has it.
//
// Each root can be overridden, strongest first: SetOverrides() (tests), the command line
// (--data-dir, --config-dir, --assets-dir, as "--opt value" or "--opt=value"), the environment
// (WRECKLUND_DATA_DIR, WRECKLUND_CONFIG_DIR, WRECKLUND_ASSETS_DIR), then the default.
// An assets override is a list of folders separated by ':' (one folder is a list of one). The data and
// configuration folders are created when asked for; the assets folders are read-only and are never created.
// Paths are returned without a trailing separator.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Paths {
public:
    struct Overrides {
        std::optional<std::string> dataDir;    // replaces the persistent-data folder itself
        std::optional<std::string> configDir;  // replaces the configuration folder itself
        std::optional<std::string> assetsDir;  // replaces the assets search list ("a:b"; streaming/, resources/ below)
    };

    static std::string PersistentDataPath();
    static std::string ConfigPath();
    // The asset folders in search order, and their streaming/ and resources/ folders.
    static std::vector<std::string> AssetsSearchPath();
    static std::vector<std::string> StreamingAssetsSearchPath();
    static std::vector<std::string> ResourcesSearchPath();
    // The first folder of each list.
    static std::string AssetsPath();
    static std::string StreamingAssetsPath();
    static std::string ResourcesPath();
    // The file <folder>/<relative> of the first folder of the list that has it; the first folder's candidate when
    // none has it (so that an error names a path).
    static std::string FindIn(const std::vector<std::string>& folders, std::string_view relative);
    static std::string FindStreamingAsset(std::string_view relative) { return FindIn(StreamingAssetsSearchPath(), relative); }
    static std::string FindResource(std::string_view relative) { return FindIn(ResourcesSearchPath(), relative); }
    // Splits a ':'-separated list of folders; empty entries are dropped, trailing separators stripped.
    static std::vector<std::string> SplitList(std::string_view list);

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
