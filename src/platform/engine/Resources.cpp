/*
 * Turns a resource path into a shared asset, going through a per-run cache first, then the loader
 * registered for the requested type, then a JSON document. LoadAs wraps the quiet loader and logs
 * its error text, so the inner function can report failure without logging it itself. The cache,
 * the search folders and the set of paths in progress live in one store owned by the runtime,
 * while registered loaders stay for the whole process. Paths are normalised before they serve as
 * keys.
 */
#include "platform/engine/Resources.h"

#include <typeindex>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "platform/engine/Runtime.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/detail/World.h"
#include "platform/io/Files.h"
#include "platform/io/JsonDocument.h"
#include "platform/io/Log.h"
#include "platform/io/Paths.h"

namespace engine {

namespace {
struct KindLoader {
    std::vector<std::string> extensions;
    Resources::Loader loader;
};
// The loaders of asset kinds: registered by static initialisers of other layers, kept for the process.
std::unordered_map<std::type_index, KindLoader>& Kinds() {
    static std::unordered_map<std::type_index, KindLoader> kinds;
    return kinds;
}
// What one run has loaded: owned by the runtime, so each run starts with an empty cache.
struct Store {
    std::vector<std::string> roots;
    std::unordered_map<std::string, std::shared_ptr<Asset>> cache;
    std::unordered_set<std::string> loading;  // paths being loaded (cycle guard)
};
Store& S() { return Runtime::Owned<Store>(); }

// Strips leading slashes only, so "//Cars/Car3" and "Cars/Car3" share one cache key. Case, inner
// slashes and trailing slashes are kept as given.
std::string Normalise(std::string_view path) {
    std::string p(path);
    while (!p.empty() && p.front() == '/') p.erase(p.begin());
    return p;
}

}  // namespace

std::vector<std::string> Resources::roots() {
    auto& s = S();
    // An empty list stands for the default search path and is filled on first use. That is why
    // SetRoot with an empty folder only has to clear it. Changing the roots leaves the cache
    // alone, so paths already loaded keep their old assets.
    if (s.roots.empty()) s.roots = Paths::ResourcesSearchPath();
    return s.roots;
}
std::string Resources::root() { return roots().front(); }
void Resources::SetRoot(std::string folder) {
    if (folder.empty())
        S().roots.clear();
    else
        S().roots = {std::move(folder)};
}
void Resources::SetRoots(std::vector<std::string> folders) { S().roots = std::move(folders); }

std::string Resources::FilePath(std::string_view path, std::string_view extension) {
    return Paths::FindIn(roots(), Normalise(path) + std::string(extension));
}

bool Resources::IsCached(std::string_view path) { return S().cache.count(Normalise(path)) != 0; }

void Resources::RegisterKindFor(const std::type_info& type, std::vector<std::string> extensions, Loader loader) {
    // Registering the same type again replaces its earlier extensions and loader.
    Kinds()[std::type_index(type)] = KindLoader{std::move(extensions), std::move(loader)};
}

// Returns the asset or null with the reason in error, and logs nothing itself. The isA test runs
// on cached and fresh assets alike, which is what makes the static cast in Load valid.
std::shared_ptr<Asset> Internal::LoadQuiet(std::string_view pathIn, const std::type_info& type, bool (*isA)(Asset*),
                                           std::string& error) {
    auto& s = S();
    std::string path = Normalise(pathIn);
    if (path.empty()) {
        error = "Resources: empty path";
        return nullptr;
    }
    if (auto it = s.cache.find(path); it != s.cache.end()) {
        if (isA(it->second.get())) return it->second;
        error = fmt::format("Resources: '{}' is not of the requested type", path);
        return nullptr;
    }
    if (s.loading.count(path)) {
        error = fmt::format("Resources: '{}' refers to itself", path);
        return nullptr;
    }
    // Takes the path out of the loading set on every way out, including the early error returns. A
    // path left behind would make later attempts fail as if it referred to itself.
    struct Guard {
        Store& s;
        std::string p;
        ~Guard() { s.loading.erase(p); }
    } guard{s, path};
    // Must come before any loader or builder runs, since those may load further assets. If A needs
    // B and B needs A, the second request for A finds no cache entry but finds A here, and fails
    // instead of recursing forever.
    s.loading.insert(path);

    std::shared_ptr<Asset> asset;
    // A kind registered by another layer (images, sounds...).
    if (auto k = Kinds().find(std::type_index(type)); k != Kinds().end()) {
        // "File#Name" names a part of a file that holds several assets (a mesh of a model): the file is
        // found by the part before '#', and the loader gets the whole path.
        const std::string filePart = path.substr(0, path.find('#'));
        // The first extension whose file exists decides: if its loader fails, the load ends there
        // and later extensions are not tried.
        for (const auto& ext : k->second.extensions) {
            std::string file = Resources::FilePath(filePart, ext);
            if (!Files::Exists(file)) continue;
            // The loaders stream the file: a FIFO or a device would block them.
            if (!Files::IsRegularFile(file)) {
                error = fmt::format("{}: not a regular file", file);
                return nullptr;
            }
            asset = k->second.loader(file, path);
            if (!asset) {
                error = fmt::format("{}: could not be loaded", file);
                return nullptr;
            }
            break;
        }
    }
    // Reached when the type has no registered kind, or when none of its extensions had a file. The
    // lookup uses the whole path here, including any '#' part.
    if (!asset) {
        std::string file = Resources::FilePath(path, ".json");
        if (!Files::Exists(file)) {
            error = fmt::format("Resources: no asset at '{}'", path);
            return nullptr;
        }
        std::string text;
        FileResult r = Files::ReadAllText(file, text);
        if (!r) {
            error = fmt::format("{}: {}", file, r.message);
            return nullptr;
        }
        std::string why;
        nlohmann::json doc = JsonDocument::Parse(text, why);
        if (doc.is_discarded()) {
            error = fmt::format("{}: {}", file, why);
            return nullptr;
        }
        if (!doc.is_object()) {
            error = fmt::format("{}: expected a JSON object", file);
            return nullptr;
        }
        // The mere presence of "type" selects a data asset. A failure to build one ends the load
        // rather than falling back to a template.
        auto t = doc.find("type");
        if (t != doc.end()) {
            if (!t->is_string()) {
                error = fmt::format("{}: field 'type': expected a type name", file);
                return nullptr;
            }
            asset = BuildDataAsset(doc, file, path, error);
            if (!asset) return nullptr;
        } else {
            auto tpl = Template::FromJson(doc, file);
            tpl->SetPath(path);
            // Build it once to find errors now, not at the first Instantiate.
            detail::BuiltTree trial;
            if (!BuildFromJson(tpl->document(), false, file, trial, error)) return nullptr;
            asset = tpl;
        }
    }
    // A path already set by a loader is kept.
    if (asset->path().empty()) asset->SetPath(path);
    // Cached before the type test, so a load with the wrong type fails yet leaves the asset ready
    // for a later load with the right one.
    s.cache[path] = asset;
    if (!isA(asset.get())) {
        error = fmt::format("Resources: '{}' is not of the requested type", path);
        return nullptr;
    }
    return asset;
}

std::shared_ptr<Asset> Resources::LoadAs(std::string_view path, const std::type_info& type, bool (*isA)(Asset*)) {
    std::string error;
    auto a = Internal::LoadQuiet(path, type, isA, error);
    if (!a) Log::Error(error);
    return a;
}

void Resources::UnloadUnusedAssets() {
    auto& c = S().cache;
    // Assets may hold other assets: sweep until nothing more goes.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto it = c.begin(); it != c.end();) {
            // A count of 1 means the cache is the only holder. If A holds B and B is visited
            // first, B has count 2 and stays; erasing A then drops B to 1, and the next sweep
            // removes it.
            if (it->second.use_count() == 1) {
                it = c.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
    }
}

void Resources::UnloadAll() { S().cache.clear(); }

}  // namespace engine
