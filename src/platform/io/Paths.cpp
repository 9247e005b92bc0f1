/*
 * Works out where files live afresh on each call: Overridden looks through the stored and
 * environment overrides, and the XDG or compiled-in default fills in when it yields nothing. The
 * stored overrides sit in one process-wide State behind a mutex. Results are not cached, so
 * ApplyCommandLine or SetOverrides affects the next lookup but not paths already handed out. The
 * data and configuration getters create their folder, while asset lists pass through SplitList and
 * Below, and FindIn probes them in order.
 */
#include "platform/io/Paths.h"

#include "platform/io/Log.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#ifndef WRK_DEFAULT_ASSETS_DIR
#define WRK_DEFAULT_ASSETS_DIR "assets"
#endif

namespace engine {
namespace {

// The two layers are kept apart so that replacing one leaves the other in force. Environment
// values are not held here; they are read again at lookup.
struct State {
    std::mutex mutex;
    Paths::Overrides programmatic;
    Paths::Overrides commandLine;
};

State& GetState() {
    static State state;
    return state;
}

// The size test keeps the root folder: "/data//" becomes "/data", but "/" stays "/".
std::string StripTrailingSeparators(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
}

std::string HomeDir() {
    if (auto home = Env("HOME")) return *home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/tmp";
}

// XDG base folders must be absolute; a relative value is ignored, as the XDG rules say.
std::string XdgBase(const char* var, const char* fallbackBelowHome) {
    if (auto v = Env(var); v && !v->empty() && (*v)[0] == '/') return StripTrailingSeparators(*v);
    return Paths::Join(HomeDir(), fallbackBelowHome);
}

enum class Root { Data, Config, Assets };

std::optional<std::string> Overridden(Root root) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // The returned reference points into the shared State, so the lock has to stay held until the
    // chosen text is copied.
    auto pick = [root](const Paths::Overrides& o) -> const std::optional<std::string>& {
        return root == Root::Data ? o.dataDir : root == Root::Config ? o.configDir : o.assetsDir;
    };
    if (const auto& v = pick(s.programmatic)) return StripTrailingSeparators(*v);
    if (const auto& v = pick(s.commandLine)) return StripTrailingSeparators(*v);
    const char* var = root == Root::Data ? "WRECKLUND_DATA_DIR"
                      : root == Root::Config ? "WRECKLUND_CONFIG_DIR"
                                             : "WRECKLUND_ASSETS_DIR";
    if (auto v = Env(var)) return StripTrailingSeparators(*v);
    return std::nullopt;
}

}  // namespace

bool Paths::EnsureDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // create_directories also returns false for a folder that was already there, so success is
    // judged by what stands at the path now; a plain file of that name fails.
    if (std::filesystem::is_directory(path, ec)) return true;
    Log::Warningf("Paths: cannot create the folder {}", path);
    return false;
}

std::string Paths::PersistentDataPath() {
    std::string p = Overridden(Root::Data).value_or(Join(XdgBase("XDG_DATA_HOME", ".local/share"), "wrecklund/files"));
    EnsureDirectory(p);
    return p;
}

std::string Paths::ConfigPath() {
    std::string p = Overridden(Root::Config).value_or(Join(XdgBase("XDG_CONFIG_HOME", ".config"), "wrecklund"));
    EnsureDirectory(p);
    return p;
}

std::vector<std::string> Paths::SplitList(std::string_view list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // With "a:b" start goes 0, 2, 4 and the loop ends past size 3. With "a:" the last pass has
    // start and end both 2, and the empty piece is dropped.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string_view::npos) end = list.size();
        if (end > start) out.push_back(StripTrailingSeparators(std::string(list.substr(start, end - start))));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> Paths::AssetsSearchPath() {
    std::vector<std::string> dirs = SplitList(Overridden(Root::Assets).value_or(WRK_DEFAULT_ASSETS_DIR));
    // A list such as ":" splits into nothing; this entry keeps the result non-empty, which
    // AssetsPath relies on when it takes the front.
    if (dirs.empty()) dirs.push_back("assets");
    return dirs;
}

namespace {
std::vector<std::string> Below(std::vector<std::string> dirs, const char* sub) {
    for (std::string& d : dirs) d = Paths::Join(d, sub);
    return dirs;
}
}  // namespace

std::vector<std::string> Paths::StreamingAssetsSearchPath() { return Below(AssetsSearchPath(), "streaming"); }

std::vector<std::string> Paths::ResourcesSearchPath() { return Below(AssetsSearchPath(), "resources"); }

std::string Paths::AssetsPath() { return AssetsSearchPath().front(); }

std::string Paths::StreamingAssetsPath() { return Join(AssetsPath(), "streaming"); }

std::string Paths::ResourcesPath() { return Join(AssetsPath(), "resources"); }

std::string Paths::FindIn(const std::vector<std::string>& folders, std::string_view relative) {
    for (const std::string& folder : folders) {
        std::string candidate = Join(folder, relative);
        std::error_code ec;
        // The error_code form does not throw: a folder that cannot be examined counts as lacking
        // the file and the search goes on.
        if (std::filesystem::exists(candidate, ec)) return candidate;
    }
    return folders.empty() ? std::string(relative) : Join(folders.front(), relative);
}

std::string Paths::Join(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    if (b.front() == '/') return std::string(b);
    std::string out(a);
    if (out.back() != '/') out.push_back('/');
    out.append(b);
    return out;
}

void Paths::ApplyCommandLine(int argc, const char* const* argv) {
    Overrides found;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        std::string_view arg = argv[i];
        for (auto [name, field] : {std::pair{std::string_view("--data-dir"), &Overrides::dataDir},
                                   std::pair{std::string_view("--config-dir"), &Overrides::configDir},
                                   std::pair{std::string_view("--assets-dir"), &Overrides::assetsDir}}) {
            // Advancing i consumes the value, so it is not scanned as an option itself. A bare
            // option at the end has no value and is ignored; a repeated option keeps its last
            // value.
            if (arg == name && i + 1 < argc && argv[i + 1] != nullptr) {
                found.*field = std::string(argv[++i]);
            } else if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
                found.*field = std::string(arg.substr(name.size() + 1));
            }
        }
    }
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    if (found.dataDir) s.commandLine.dataDir = found.dataDir;
    if (found.configDir) s.commandLine.configDir = found.configDir;
    if (found.assetsDir) s.commandLine.assetsDir = found.assetsDir;
}

// Replaces the whole layer: a field left unset here clears the one set before, and the command
// line shows through again.
void Paths::SetOverrides(const Overrides& overrides) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.programmatic = overrides;
}

void Paths::ClearOverrides() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.programmatic = {};
    s.commandLine = {};
}

}  // namespace engine
