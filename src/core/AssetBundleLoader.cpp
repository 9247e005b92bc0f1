/*
 * Maps a bundle kind and a number to a loaded asset. Init opens the configured bundles and records
 * which entry serves which kind; LoadAssetAs then turns number and variant into an asset name, and
 * LoadNamed reads that entry and parses it as a template. Weak pointers to loaded templates let
 * repeated requests share one object while somebody holds it. Lookups depend on Init having run,
 * since bundleIndices is empty before it.
 */
#include "core/AssetBundleLoader.h"

#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/io/Paths.h"

const char* ToString(AssetBundleLoader::AssetBundleType kind) {
    switch (kind) {
        case AssetBundleLoader::AssetBundleType::Trophies: return "Trophies";
        case AssetBundleLoader::AssetBundleType::Cars: return "Cars";
    }
    return "?";
}

// The bundles are closed explicitly, as one still held by somebody would otherwise stay open after
// the instance is gone.
void AssetBundleLoader::ResetInstance() {
    SharedDataAsset::ResetInstance();
    AssetBundle::UnloadAllAssetBundles(true);
}

void AssetBundleLoader::Init() {
    if (init) return;
    AssetBundle::UnloadAllAssetBundles(true);
    loaded_.clear();
    bundleIndices.clear();
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        AssetBundleInfo& info = bundles[i];
        auto known = bundleIndices.find(info.type);
        if (known != bundleIndices.end()) {
            engine::Log::Errorf(
                "AssetBundleLoader: bundles {} (\"{}\") and {} (\"{}\") both serve the kind {}; the first one is used",
                known->second, bundles[static_cast<std::size_t>(known->second)].bundleName, i, info.bundleName,
                ToString(info.type));
            info.bundle.reset();
            info.assetCount = 0;
            continue;
        }
        Open(info);
        // Recorded even when Open failed, so a later entry of the same kind is not used as a
        // substitute for a bundle that did not open.
        bundleIndices[info.type] = static_cast<int>(i);
    }
    init = true;
}

void AssetBundleLoader::Open(AssetBundleInfo& info) {
    const std::string path = engine::Paths::FindStreamingAsset(info.bundleName);
    std::string error;
    info.bundle = info.bundleName.empty() ? nullptr : AssetBundle::LoadFromFile(path, &error);
    if (!info.bundle) {
        info.assetCount = 0;
        engine::Log::Errorf("AssetBundleLoader: the {} bundle \"{}\" did not open ({}); only its default asset is "
                            "served",
                            ToString(info.type), path, info.bundleName.empty() ? "no file name" : error);
        return;
    }
    const int names = static_cast<int>(info.bundle->GetAllAssetNames().size());
    const int ids = static_cast<int>(info.assetIdentifiers.size());
    // Numbers run from 0 to assetCount-1. With 24 names, 2 suffixes and a modifier of 0 this gives
    // 12, so 0 to 11; the division drops a remainder. Without suffixes the modifier alone is the
    // count.
    info.assetCount = info.assetCountMod + (ids == 0 ? 0 : names / ids);
}

const AssetBundleLoader::AssetBundleInfo* AssetBundleLoader::Info(AssetBundleType kind) const {
    auto it = bundleIndices.find(kind);
    if (it == bundleIndices.end()) return nullptr;
    return &bundles[static_cast<std::size_t>(it->second)];
}

// A number in range is answered from the bundle or with none; the default asset steps in just for
// numbers out of range, which means every number when the bundle did not open and its count is 0.
std::shared_ptr<engine::Asset> AssetBundleLoader::LoadAssetAs(AssetBundleType kind, int number, int variant,
                                                              bool useSuffix, bool (*isA)(engine::Asset*)) {
    auto it = bundleIndices.find(kind);
    if (it == bundleIndices.end()) return nullptr;
    AssetBundleInfo& info = bundles[static_cast<std::size_t>(it->second)];
    if (number >= 0 && number < info.assetCount) {
        if (variant < 0 || variant >= static_cast<int>(info.assetIdentifiersPre.size()) ||
            (useSuffix && variant >= static_cast<int>(info.assetIdentifiers.size()))) {
            engine::Log::Errorf("AssetBundleLoader: the {} bundle has no asset name for variant {}", ToString(kind),
                                variant);
            return nullptr;
        }
        // Prefix "Car_", number 3 and suffix "_b" give "Car_3_b"; without the suffix it is
        // "Car_3".
        std::string name = info.assetIdentifiersPre[static_cast<std::size_t>(variant)] + std::to_string(number);
        if (useSuffix) name += info.assetIdentifiers[static_cast<std::size_t>(variant)];
        auto asset = LoadNamed(info, name);
        if (asset && !isA(asset.get())) return nullptr;
        return asset;
    }
    if (variant < 0 || variant >= static_cast<int>(info.defaultAssets.size())) return nullptr;
    const auto& fallback = info.defaultAssets[static_cast<std::size_t>(variant)];
    if (fallback && isA(fallback.get())) return fallback;
    return nullptr;
}

std::shared_ptr<engine::Asset> AssetBundleLoader::LoadNamed(AssetBundleInfo& info, const std::string& name) {
    if (!info.bundle || !info.bundle->loaded()) return nullptr;
    // The bundle name is part of the key so that equal asset names in two bundles stay apart.
    const std::string key = info.bundleName + "/" + name;
    // A new or expired map entry locks to null, and the asset is then read again from the bundle.
    if (auto held = loaded_[key].lock()) return held;
    auto bytes = info.bundle->LoadAssetBytes(name);
    if (!bytes) {
        engine::Log::Warningf("AssetBundleLoader: the {} bundle \"{}\" holds no asset \"{}\"", ToString(info.type),
                              info.bundleName, name);
        return nullptr;
    }
    const std::string entry = info.bundle->EntryName(name);
    // The length test keeps the unsigned size() - 5 from wrapping on short names; the match is
    // case-sensitive.
    if (entry.size() < 5 || entry.compare(entry.size() - 5, 5, ".json") != 0) {
        engine::Log::Warningf("AssetBundleLoader: \"{}\" in \"{}\" is not a kind of asset the bundles carry", entry,
                              info.bundleName);
        return nullptr;
    }
    auto tmpl = engine::Template::FromText(*bytes, info.bundleName + ":" + entry);
    if (!tmpl) return nullptr;
    tmpl->SetName(name);
    loaded_[key] = tmpl;
    return tmpl;
}

void AssetBundleLoader::UnloadAssets(AssetBundleType kind) {
    // The bundle keeps serving; loaded assets go once nothing holds them (the unused-asset sweep).
    (void)kind;
}

// ---- serialised form ---------------------------------------------------------------------------------------------

WRK_ENUM(AssetBundleLoader::AssetBundleType) {
    e.Value("Trophies", AssetBundleLoader::AssetBundleType::Trophies)
        .Value("Cars", AssetBundleLoader::AssetBundleType::Cars);
}

WRK_TYPE_NAMED(AssetBundleLoader::AssetBundleInfo, "AssetBundleLoader.AssetBundleInfo") {
    using B = AssetBundleLoader::AssetBundleInfo;
    // assetCount and bundle are left out of the serialised fields because Open fills them at run
    // time.
    t.Field("type", &B::type)
        .Field("bundleName", &B::bundleName)
        .Field("defaultAssets", &B::defaultAssets)
        .Field("assetIdentifiersPre", &B::assetIdentifiersPre)
        .Field("assetIdentifiers", &B::assetIdentifiers)
        .Field("assetCountMod", &B::assetCountMod);
}

WRK_TYPE(AssetBundleLoader) { t.Field("bundles", &AssetBundleLoader::bundles); }
