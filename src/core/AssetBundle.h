#pragma once
// AssetBundle: one opened bundle file of the streaming-assets folder. A bundle is a zip archive; every file
// entry is one named asset. The asset's name is the entry's path without its extension ("Car_12.json" holds the
// asset "Car_12"); directory entries are not assets. Assets are read on demand while the bundle stays open.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;

class AssetBundle {
public:
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // Opens the bundle file; none (with the reason in *error) when the file is missing or not a zip archive.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
    // Every bundle opened and not yet unloaded, in opening order.
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    // Unloads every open bundle (the objects loaded from them are the loader's to drop).
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    const std::string& path() const { return path_; }
    bool loaded() const { return archive_ != nullptr; }
    // Asset names in archive order.
    const std::vector<std::string>& GetAllAssetNames() const { return names_; }
    bool Contains(const std::string& name) const;
    // The asset's bytes, or none when the bundle does not hold it (or the entry cannot be read).
    std::optional<std::string> LoadAssetBytes(const std::string& name) const;
    // The file name of the asset's entry (with its extension), or empty when absent.
    std::string EntryName(const std::string& name) const;
    // Closes the archive; later reads yield none.
    void Unload(bool unloadAllLoadedObjects);

private:
    AssetBundle() = default;
    std::string path_;
    zip* archive_ = nullptr;
    std::vector<std::string> names_;
    std::vector<std::string> entries_;
    std::vector<std::uint64_t> indices_;
};
