/*
 * Opens zip archives through libzip and serves their file entries as named byte strings.
 * LoadFromFile lists the entries once into three parallel vectors; later lookups search the names
 * and read the bytes by archive index on demand. Opened bundles also go into a process-wide list,
 * where the bulk calls find them. Unloading closes the archive but leaves the name lists filled.
 */
#include "core/AssetBundle.h"

#include "platform/io/Files.h"

#include <zip.h>

#include <algorithm>
#include <limits>

namespace {

// A bundle entry bigger than this is refused (bundles ship with the game; this only guards against a broken file).
constexpr std::uint64_t kMaxEntrySize = 256ull * 1024 * 1024;

// Weak pointers, so this list keeps no bundle open: when the last holder drops one, its destructor
// closes the archive.
std::vector<std::weak_ptr<AssetBundle>>& OpenBundles() {
    static std::vector<std::weak_ptr<AssetBundle>> bundles;
    return bundles;
}

// The last dot counts only after the last slash: "cars/Car_12.json" gives "cars/Car_12", while
// "v1.2/readme" stays whole because its dot belongs to the folder.
std::string AssetNameOf(const std::string& entry) {
    auto slash = entry.find_last_of('/');
    auto dot = entry.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return entry;
    return entry.substr(0, dot);
}

}  // namespace

AssetBundle::~AssetBundle() { Unload(true); }

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    // The archive reader opens whatever is at the path: a FIFO would block it.
    if (engine::Files::Exists(path) && !engine::Files::IsRegularFile(path)) {
        if (error) *error = "not a regular file";
        return nullptr;
    }
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        if (error) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, code);
            *error = zip_error_strerror(&ze);
            // The message text belongs to ze, so it is copied into *error before this frees it.
            zip_error_fini(&ze);
        }
        return nullptr;
    }
    std::shared_ptr<AssetBundle> bundle(new AssetBundle());
    bundle->path_ = path;
    bundle->archive_ = archive;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* n = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (!n) continue;
        std::string entry = n;
        if (entry.empty() || entry.back() == '/') continue;  // directory
        bundle->entries_.push_back(entry);
        bundle->names_.push_back(AssetNameOf(entry));
        // Directories are skipped, so a vector position can differ from the archive index: with
        // "a/" first and "a/x.json" second, the asset at position 0 has index 1.
        bundle->indices_.push_back(static_cast<std::uint64_t>(i));
    }
    auto& open = OpenBundles();
    open.erase(std::remove_if(open.begin(), open.end(), [](auto& w) { return w.expired(); }), open.end());
    open.push_back(bundle);
    return bundle;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<std::shared_ptr<AssetBundle>> out;
    for (auto& w : OpenBundles())
        if (auto b = w.lock(); b && b->loaded()) out.push_back(b);
    return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    for (auto& b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
    OpenBundles().clear();
}

bool AssetBundle::Contains(const std::string& name) const {
    return archive_ && std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::string AssetBundle::EntryName(const std::string& name) const {
    // Two entries that differ just in extension share a name; the first in archive order is found,
    // here and in LoadAssetBytes.
    auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end()) return {};
    return entries_[static_cast<std::size_t>(it - names_.begin())];
}

std::optional<std::string> AssetBundle::LoadAssetBytes(const std::string& name) const {
    if (!archive_) return std::nullopt;
    auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end()) return std::nullopt;
    zip_uint64_t index = indices_[static_cast<std::size_t>(it - names_.begin())];
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxEntrySize)
        return std::nullopt;
    zip_file_t* f = zip_fopen_index(archive_, index, 0);
    if (!f) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    std::uint64_t done = 0;
    // zip_fread may deliver less than asked, so reading goes on until the size is reached; an
    // early end or an error leaves done short and yields none.
    while (done < st.size) {
        zip_int64_t n = zip_fread(f, bytes.data() + done, st.size - done);
        if (n <= 0) break;
        done += static_cast<std::uint64_t>(n);
    }
    zip_fclose(f);
    if (done != st.size) return std::nullopt;
    return bytes;
}

void AssetBundle::Unload(bool) {
    if (archive_) {
        // Closes without writing anything back. The null pointer then makes a second call, such as
        // the destructor's after an explicit Unload, do nothing.
        zip_discard(archive_);
        archive_ = nullptr;
    }
}
