#pragma once
// AssetBundleLoader: opens the asset bundles of the streaming-assets folder once and hands out numbered assets
// by bundle kind, with a default asset for numbers the bundle lacks. Loaded from the resources as
// "AssetBundleLoader" on first use of I(), which also opens the bundles.
//
// A bundle is a zip archive (AssetBundle); numbered asset n of a kind is the entry named
// assetIdentifiersPre[0] + n (for example "Car_12"). JSON entries load as templates.
#include "core/AssetBundle.h"
#include "platform/engine/Asset.h"
#include "platform/engine/SharedDataAsset.h"
#include "platform/engine/Template.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class AssetBundleLoader : public engine::DataAsset, public engine::SharedDataAsset<AssetBundleLoader> {
public:
    enum class AssetBundleType { Trophies = 0, Cars = 1 };

    struct AssetBundleInfo {
        AssetBundleType type = AssetBundleType::Trophies;
        std::string bundleName;  // file name inside the streaming-assets folder
        std::vector<std::shared_ptr<engine::Asset>> defaultAssets;  // element k stands in for variant k
        std::vector<std::string> assetIdentifiersPre;  // name prefix per variant
        std::vector<std::string> assetIdentifiers;     // name suffix per variant
        int assetCountMod = 0;
        int assetCount = 0;  // derived when the bundle is opened
        std::shared_ptr<AssetBundle> bundle;
    };

    bool init = false;
    std::vector<AssetBundleInfo> bundles;
    std::map<AssetBundleType, int> bundleIndices;

    static constexpr const char* kResourcePath = "AssetBundleLoader";
    static constexpr const char* kWhenMissing = "no asset bundles";
    // I(): the loader, with its bundles opened. Never none: a missing asset gives an empty loader (no bundles)
    // and a logged error.
    void OnInstanceLoaded() { Init(); }
    // Opens every bundle once (later calls do nothing). Two entries of one kind: the first serves the kind.
    void Init();

    // Asset `number` of the kind as a T: none when no bundle serves the kind; the default asset (element 0 of
    // defaultAssets, when it is a T) for a number outside 0..assetCount-1.
    template <class T>
    std::shared_ptr<T> LoadAsset(AssetBundleType kind, int number) {
        return std::dynamic_pointer_cast<T>(LoadAssetAs(kind, number, 0, false, IsA<T>));
    }
    // The variant form: name assetIdentifiersPre[variant] + number + assetIdentifiers[variant], default
    // defaultAssets[variant].
    template <class T>
    std::shared_ptr<T> LoadAsset(AssetBundleType kind, int number, int variant) {
        return std::dynamic_pointer_cast<T>(LoadAssetAs(kind, number, variant, true, IsA<T>));
    }
    // Loaded assets stay until nothing holds them any more; this only marks the request.
    void UnloadAssets(AssetBundleType kind);

    // The entry of the kind, or none.
    const AssetBundleInfo* Info(AssetBundleType kind) const;

    // SetInstance: a replacement is used as it is (call Init on it). ResetInstance also closes every bundle.
    static void ResetInstance();

private:
    template <class T>
    static bool IsA(engine::Asset* a) {
        return dynamic_cast<T*>(a) != nullptr;
    }
    std::shared_ptr<engine::Asset> LoadAssetAs(AssetBundleType kind, int number, int variant, bool useSuffix,
                                               bool (*isA)(engine::Asset*));
    std::shared_ptr<engine::Asset> LoadNamed(AssetBundleInfo& info, const std::string& name);
    void Open(AssetBundleInfo& info);

    std::map<std::string, std::weak_ptr<engine::Asset>> loaded_;  // "bundle/name" -> asset
};

const char* ToString(AssetBundleLoader::AssetBundleType kind);
