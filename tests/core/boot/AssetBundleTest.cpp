// Asset bundles: counts, numbered and default assets, and the faults of the bundle configuration.
#include "CoreFixture.h"

#include "BundleFixture.h"

namespace {

using coretest::CoreFixture;
using Kind = AssetBundleLoader::AssetBundleType;

// Writes small zip bundles into a temporary streaming folder, opens them through an
// AssetBundleLoader and checks which asset a kind and number lead to. SetUp redirects the engine's
// paths to that folder, MakeBundle writes the archives, Info describes one and Loader runs Init on
// the descriptions. A bundle therefore has to be written before Loader is called. The results fall
// into three groups: the named asset, the configured default, or null. The last test leaves this
// fixture aside and uses the shipped configuration.
class AssetBundleTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        streaming = tmp_ / "assets" / "streaming";
        std::filesystem::create_directories(streaming);
        engine::Paths::Overrides o;
        o.dataDir = (tmp_ / "data").string();
        o.configDir = (tmp_ / "config").string();
        o.assetsDir = (tmp_ / "assets").string();
        // The overrides come before SetRoots, because the resource search path is worked out from
        // them.
        engine::Paths::SetOverrides(o);
        engine::Resources::SetRoots(engine::Paths::ResourcesSearchPath());
        defaultCar = engine::Template::FromText(bundletest::TemplateText("Default"), "default");
        ASSERT_NE(defaultCar, nullptr);
    }
    // A bundle of `names` numbered assets "pre<i>" (the first half) and "pre<i>_lod" (the second half).
    void MakeBundle(const std::string& file, int names, const std::string& pre = "pre") {
        bundletest::Entries e;
        for (int i = 0; i < names; ++i) {
            // The first half is rounded up. With 41 names, i = 0 to 20 give pre0 to pre20 and i =
            // 21 to 40 give pre0_lod to pre19_lod.
            std::string name = i < (names + 1) / 2 ? pre + std::to_string(i) : pre + std::to_string(i - (names + 1) / 2) + "_lod";
            e.emplace_back(name + ".json", bundletest::TemplateText(name));
        }
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(bundletest::WriteZip(streaming / file, e));
    }
    AssetBundleLoader::AssetBundleInfo Info(Kind kind, const std::string& file, int ids, int mod = 0) {
        AssetBundleLoader::AssetBundleInfo b;
        b.type = kind;
        b.bundleName = file;
        b.assetIdentifiersPre = {"pre", "pre"};
        b.assetIdentifiers = {"", "_lod"};
        // One id keeps just the plain name, zero leaves no identifiers, and three adds a
        // default-constructed entry. The count in the loader depends on this list's length.
        b.assetIdentifiers.resize(static_cast<std::size_t>(ids));
        b.assetCountMod = mod;
        b.defaultAssets = {defaultCar};
        return b;
    }
    std::shared_ptr<AssetBundleLoader> Loader(std::vector<AssetBundleLoader::AssetBundleInfo> bundles) {
        auto l = std::make_shared<AssetBundleLoader>();
        l->bundles = std::move(bundles);
        l->Init();
        return l;
    }
    std::filesystem::path streaming;
    // Tests compare results with this pointer to tell the fallback from an asset loaded out of a
    // bundle.
    std::shared_ptr<engine::Template> defaultCar;
};

TEST_F(AssetBundleTest, CountIsNamesOverIdentifiersPlusTheCorrection) {
    struct Case { int names, ids, mod, count; };
    // The division drops the remainder: 41 names over 2 identifiers give 20, and 7 over 3 give 2,
    // which the correction -1 lowers to 1. With no identifiers there is no division and the
    // correction alone counts, hence 4 for the sixth case.
    const Case cases[] = {
        {40, 2, 0, 20}, {40, 2, 3, 23}, {41, 2, 0, 20}, {40, 1, 0, 40}, {7, 3, -1, 1}, {5, 0, 4, 4}, {0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        MakeBundle("count.bundle", c.names);
        auto l = Loader({Info(Kind::Cars, "count.bundle", c.ids, c.mod)});
        ASSERT_NE(l->Info(Kind::Cars), nullptr);
        EXPECT_EQ(l->Info(Kind::Cars)->assetCount, c.count)
            << c.names << " names, " << c.ids << " identifiers, correction " << c.mod;
        // Open bundles are kept in a shared list that outlives the loader, and the next case
        // rewrites the same file, so they are closed first.
        AssetBundle::UnloadAllAssetBundles(true);
    }
}

TEST_F(AssetBundleTest, NumbersInsideTheRangeLoadTheNamedAssetOthersTheDefault) {
    MakeBundle("cars.bundle", 40);
    auto l = Loader({Info(Kind::Cars, "cars.bundle", 2)});
    auto first = l->LoadAsset<engine::Template>(Kind::Cars, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rootName(), "pre0");
    auto last = l->LoadAsset<engine::Template>(Kind::Cars, 19);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->rootName(), "pre19");
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Cars, 19), last) << "a loaded asset is handed out again";
    // The archive holds 40 names, but two identifiers share them, so valid numbers end at 19 and
    // 20 is already outside.
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Cars, 20), defaultCar);
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Cars, -1), defaultCar);
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Cars, 1000), defaultCar);

    // The last argument is an index into assetIdentifiers; 1 selects "_lod", which makes the name
    // pre7_lod.
    auto lod = l->LoadAsset<engine::Template>(Kind::Cars, 7, 1);
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->rootName(), "pre7_lod");

    engine::GameObject* car = engine::Object::Instantiate(*last);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name(), "pre19");
}

TEST_F(AssetBundleTest, DefaultOfAnotherTypeIsNone) {
    MakeBundle("cars.bundle", 4);
    auto info = Info(Kind::Cars, "cars.bundle", 1);
    info.defaultAssets = {std::make_shared<GamePrefabs>()};
    auto l = Loader({info});
    // Number 10 lies outside the 4 assets and reaches the default, which is no Template, so the
    // typed request gives null. The same default is returned when asked for as the base type
    // Asset.
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Cars, 10), nullptr);
    EXPECT_NE(l->LoadAsset<engine::Asset>(Kind::Cars, 10), nullptr);
    EXPECT_NE(l->LoadAsset<engine::Template>(Kind::Cars, 1), nullptr);
}

TEST_F(AssetBundleTest, KindWithoutABundleGivesNone) {
    MakeBundle("cars.bundle", 4);
    auto l = Loader({Info(Kind::Cars, "cars.bundle", 1)});
    // The default belongs to a bundle's description, so a kind without one has nothing to fall
    // back on, whether the number is valid or not.
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Trophies, 0), nullptr);
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Trophies, -1), nullptr);
    EXPECT_EQ(l->Info(Kind::Trophies), nullptr);
}

TEST_F(AssetBundleTest, BundleThatDoesNotOpenServesItsDefault) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loader tries to open it.
    std::ofstream(streaming / "broken.bundle") << "this is not a zip archive";
    engine::LogCapture log;
    engine::Log::SetQuiet(true);
    auto l = Loader({Info(Kind::Cars, "missing.bundle", 1, 5), Info(Kind::Trophies, "broken.bundle", 1, 5)});
    engine::Log::SetQuiet(false);
    for (Kind k : {Kind::Cars, Kind::Trophies}) {
        ASSERT_NE(l->Info(k), nullptr);
        EXPECT_EQ(l->Info(k)->assetCount, 0) << "the correction is not added to a bundle that did not open";
        EXPECT_EQ(l->Info(k)->bundle, nullptr);
        // With a count of 0 even number 0 is out of range, which is what leads to the default
        // here.
        EXPECT_EQ(l->LoadAsset<engine::Template>(k, 0), defaultCar);
    }
    EXPECT_TRUE(log.Contains("missing.bundle"));
    EXPECT_TRUE(log.Contains("broken.bundle"));
    EXPECT_TRUE(l->init);
}

TEST_F(AssetBundleTest, SecondBundleOfAKindIsIgnoredAndLogged) {
    MakeBundle("a.bundle", 6, "pre");
    MakeBundle("b.bundle", 10, "pre");
    engine::LogCapture log;
    engine::Log::SetQuiet(true);
    auto l = Loader({Info(Kind::Cars, "a.bundle", 2), Info(Kind::Cars, "b.bundle", 2)});
    engine::Log::SetQuiet(false);
    ASSERT_NE(l->Info(Kind::Cars), nullptr);
    EXPECT_EQ(l->Info(Kind::Cars)->bundleName, "a.bundle");
    EXPECT_EQ(l->Info(Kind::Cars)->assetCount, 3);
    // a.bundle has 6 / 2 = 3 numbers, 0 to 2. Number 4 exists only in b.bundle, so getting the
    // default shows that the first description wins.
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Cars, 4), defaultCar) << "b.bundle's numbers are not served";
    EXPECT_TRUE(log.Contains("both serve the kind Cars"));
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
}

TEST_F(AssetBundleTest, EmptyDefaultListGivesNone) {
    MakeBundle("cars.bundle", 4);
    auto info = Info(Kind::Cars, "cars.bundle", 1);
    info.defaultAssets.clear();
    info.assetIdentifiersPre.clear();
    auto l = Loader({info, Info(Kind::Trophies, "missing.bundle", 1)});
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Cars, 99), nullptr);
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Cars, 7, 3), nullptr);
    engine::Log::SetQuiet(true);
    // Number 0 is inside the range, so this null comes from the missing prefix and not from the
    // empty default list.
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Cars, 0), nullptr) << "no name prefix configured";
    engine::Log::SetQuiet(false);
}

TEST_F(AssetBundleTest, CorrectionBeyondTheBundleGivesNoneForMissingNames) {
    MakeBundle("cars.bundle", 4);
    engine::LogCapture log;
    auto l = Loader({Info(Kind::Cars, "cars.bundle", 1, 2)});
    EXPECT_EQ(l->Info(Kind::Cars)->assetCount, 6);
    engine::Log::SetQuiet(true);
    // The count is 4 / 1 + 2 = 6, so 5 passes the range check and is looked up by name. A name
    // that is missing inside the range gives null, not the default, although one is configured.
    EXPECT_EQ(l->LoadAsset<engine::Template>(Kind::Cars, 5), nullptr);
    engine::Log::SetQuiet(false);
    EXPECT_TRUE(log.Contains("holds no asset \"pre5\""));
}

TEST_F(AssetBundleTest, InitOpensTheBundlesOnce) {
    MakeBundle("cars.bundle", 4);
    auto l = Loader({Info(Kind::Cars, "cars.bundle", 1)});
    auto bundle = l->Info(Kind::Cars)->bundle;
    ASSERT_NE(bundle, nullptr);
    l->Init();
    // A second Init keeps the same bundle object; opening the file again would show as another
    // pointer or a second entry in the loaded list.
    EXPECT_EQ(l->Info(Kind::Cars)->bundle, bundle);
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
}

// The shipped configuration over the bundles packed at build time.
TEST_F(CoreFixture, ShippedBundlesServeEveryCarOfTheCatalogue) {
    AssetBundleLoader* l = AssetBundleLoader::I();
    ASSERT_TRUE(l->init);
    const auto* cars = l->Info(Kind::Cars);
    ASSERT_NE(cars, nullptr);
    ASSERT_NE(cars->bundle, nullptr) << "run the wrk_bundles target";
    const int carCount = static_cast<int>(Cars::I()->playerCars.size());
    ASSERT_GT(carCount, 0);
    EXPECT_EQ(cars->assetCount, carCount);
    // First, middle and last number, so both ends of the range are covered; a catalogue of 9 cars
    // would test 0, 4 and 8.
    for (int n : {0, carCount / 2, carCount - 1}) {
        auto t = l->LoadAsset<engine::Template>(Kind::Cars, n);
        ASSERT_NE(t, nullptr) << n;
        engine::GameObject* model = engine::Object::Instantiate(*t);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->name(), "Car_" + std::to_string(n));
        EXPECT_NE(model->transform()->Find("Chassis/CarBody"), nullptr);
    }
    // Numbers start at 0, so carCount is the first one past the end and must give the fallback
    // model.
    auto fallback = l->LoadAsset<engine::Template>(Kind::Cars, carCount);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->rootName(), "DefaultCar");
    const auto* trophies = l->Info(Kind::Trophies);
    ASSERT_NE(trophies, nullptr);
    EXPECT_GT(trophies->assetCount, 0);
    EXPECT_NE(l->LoadAsset<engine::Template>(Kind::Trophies, 0), nullptr);
}

}  // namespace
