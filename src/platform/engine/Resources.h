#pragma once
// Resources: assets loaded by path from the resources folders (the path has no extension and is relative to those
// folders, e.g. "ScriptableObjects/Cars"; each folder is searched in turn, generated resources before hand-written
// ones). Loaded assets are cached by path; a second Load returns the same
// object. Load returns nullptr with one error line when the asset is missing, malformed or of another type.
//
// JSON documents (<path>.json): a data asset when the document's "type" names a registered DataAsset type,
// otherwise a template. Other kinds (images, sounds, ...) are served by loaders that other layers register.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/Template.h"

namespace engine {

class Resources {
public:
    using Loader = std::function<std::shared_ptr<Asset>(const std::string& file, const std::string& path)>;

    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        static_assert(std::is_base_of_v<Asset, T>, "Resources::Load loads assets");
        auto a = LoadAs(path, typeid(T), [](Asset* x) { return dynamic_cast<T*>(x) != nullptr; });
        return std::static_pointer_cast<T>(a);
    }
    // Drops cached assets that nothing else holds any more.
    static void UnloadUnusedAssets();
    // Drops the whole cache (held assets stay alive with their holders).
    static void UnloadAll();
    // True when the asset at path is in the cache.
    static bool IsCached(std::string_view path);

    // Registers a loader for an asset kind: Load<T> of a path looks for <path><ext> for each extension in turn.
    // A path "File#Part" names a part of a file that holds several assets ("Models/Cars/Car3#Hood"): the file
    // is looked for by "File", and the loader receives the whole path and picks the part.
    template <class T>
    static void RegisterKind(std::vector<std::string> extensions, Loader loader) {
        RegisterKindFor(typeid(T), std::move(extensions), std::move(loader));
    }
    // The folders resource paths are relative to, in search order (Paths::ResourcesSearchPath() unless set), and
    // the first of them.
    static std::vector<std::string> roots();
    static std::string root();
    // One folder, or several in search order; empty: back to Paths::ResourcesSearchPath().
    static void SetRoot(std::string folder);
    static void SetRoots(std::vector<std::string> folders);
    // Full file path of a resource path with an extension: in the first folder that has it, else in the first.
    static std::string FilePath(std::string_view path, std::string_view extension);

private:
    static std::shared_ptr<Asset> LoadAs(std::string_view path, const std::type_info& type,
                                         bool (*isA)(Asset*));
    static void RegisterKindFor(const std::type_info& type, std::vector<std::string> extensions, Loader loader);
};

}  // namespace engine
