// The small per-scene components and the template helpers of the app root.
#include "BundleFixture.h"
#include "CoreFixture.h"

#include "platform/engine/LoadableResource.h"
#include "core/SceneData.h"
#include "core/SceneLoader.h"
#include "core/UIStartHelper.h"
#include "core/UtilityUI.h"

namespace {

using coretest::CoreFixture;

// Checks scene components and object helpers on live objects: which templates a SceneLoader copies
// for a scene mode, whether a UIStartHelper hides its panel, how Utility copies and replaces
// objects, and what SceneData, UtilityUI and LoadableResource hand out. Components that read their
// fields at creation are added to an inactive object, set up, and then activated, because
// activation is what runs their creation. Scene changes need frames, so those tests call Step or
// StepUntil before looking at the result.
class SceneComponentsTest : public CoreFixture {};

TEST_F(SceneComponentsTest, SceneLoaderCopiesTheContentAndHudOfTheSceneMode) {
    struct Case { UtilityData::SceneMode mode; const char* content; const char* canvas; };
    // The value 7 is no known mode, and for it neither content nor canvas may appear.
    const Case cases[] = {
        {UtilityData::SceneMode::FreeDrive, "FreeDriveContent", "CanvasFreedrive"},
        {UtilityData::SceneMode::Racing, "RacingContent", "CanvasRacing"},
        {UtilityData::SceneMode::Demolition, "DemolitionContent", "CanvasDemolition"},
        {static_cast<UtilityData::SceneMode>(7), nullptr, nullptr},
    };
    const char* contents[] = {"FreeDriveContent", "RacingContent", "DemolitionContent"};
    const char* canvases[] = {"CanvasFreedrive", "CanvasRacing", "CanvasDemolition"};
    for (const auto& c : cases) {
        engine::SceneManager::CreateScene("Track");
        UtilityData::sceneMode = c.mode;
        engine::GameObject* holder = engine::GameObject::Create("Loader");
        // Kept inactive so the three templates are in place before the loader's creation code
        // runs.
        holder->SetActive(false);
        auto* loader = holder->AddComponent<SceneLoader>();
        // Only the content templates are handed over here; the canvases expected below have to be
        // found by the loader itself.
        loader->objectsFreeDrive = engine::Template::FromText(bundletest::TemplateText("FreeDriveContent"), "t");
        loader->objectsRacing = engine::Template::FromText(bundletest::TemplateText("RacingContent"), "t");
        loader->objectsDemolition = engine::Template::FromText(bundletest::TemplateText("DemolitionContent"), "t");
        holder->SetActive(true);  // creation
        auto named = [](const char* n) {
            for (auto* go : engine::Object::FindObjectsOfType<engine::GameObject>())
                if (go->name() == n) return true;
            return false;
        };
        // One name of the three may be present, the row's own. The null check comes first because
        // building a std::string from a null pointer is undefined behaviour.
        for (const char* n : contents) EXPECT_EQ(named(n), c.content && std::string(n) == c.content) << n;
        for (const char* n : canvases) EXPECT_EQ(named(n), c.canvas && std::string(n) == c.canvas) << n;
        // Leaves the track scene so that copies made for this row cannot be found by the next one.
        engine::SceneManager::LoadScene("MainMenu");
        Step();
    }
}

TEST_F(SceneComponentsTest, StartHelperHidesThePanelUnlessToldNotTo) {
    engine::GameObject* panel = engine::GameObject::Create("Panel");
    panel->SetActive(false);
    // The field disable is left at its default, which hides the panel as soon as it is activated.
    panel->AddComponent<UIStartHelper>();
    panel->SetActive(true);
    EXPECT_FALSE(panel->activeSelf());

    engine::GameObject* shown = engine::GameObject::Create("Shown");
    shown->SetActive(false);
    // Must be changed while the object is inactive; after activation the helper has already acted.
    shown->AddComponent<UIStartHelper>()->disable = false;
    shown->SetActive(true);
    EXPECT_TRUE(shown->activeSelf());
}

TEST_F(SceneComponentsTest, InstantiateUIPrefabCopiesUnderTheSameParentAndActivates) {
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    engine::GameObject* row = engine::GameObject::Create("Row", canvas->transform());
    row->SetActive(false);
    engine::GameObject* plain = Utility::InstantiateUIPrefab(*row);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->transform()->parent(), canvas->transform());
    EXPECT_FALSE(plain->activeSelf()) << "the plain copy keeps the template's state";
    // This overload activates the copy even when passed false, unlike the one without the flag,
    // which keeps the inactive state of the row.
    engine::GameObject* active = Utility::InstantiateUIPrefab(*row, false);
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->activeSelf()) << "the copy is activated whatever enable says";
    // The row itself and two copies: copying leaves the template in place.
    EXPECT_EQ(canvas->transform()->childCount(), 3);
}

TEST_F(SceneComponentsTest, ReplaceObjectTakesTheOldPlaceAndDestroysIt) {
    engine::GameObject* parent = engine::GameObject::Create("Parent");
    engine::GameObject* old = engine::GameObject::Create("Old", parent->transform());
    old->transform()->SetLocalPosition({1, 2, 3});
    old->transform()->SetLocalRotation(engine::Quaternion::Euler(0, 90, 0));
    old->transform()->SetLocalScale({2, 2, 2});
    // The reference reads null once its object is destroyed, which the raw pointer could not show.
    engine::Ref<engine::GameObject> oldRef(old);
    auto tmpl = engine::Template::FromText(bundletest::TemplateText("New"), "t");
    engine::GameObject* copy = Utility::ReplaceObject(old, *tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(oldRef.get(), nullptr);
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_EQ(copy->transform()->localPosition(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(copy->transform()->localScale(), (engine::Vector3{2, 2, 2}));
    // The angle passes through a quaternion and back, so it is compared with a tolerance, while
    // position and scale must match exactly.
    EXPECT_NEAR(copy->transform()->localEulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(SceneComponentsTest, SceneDataIsTheActiveScenesAndNeverMade) {
    // Asking does not create one: a scene without SceneData gives null, so callers have to check.
    EXPECT_EQ(SceneData::I(), nullptr);
    engine::SceneManager::LoadScene("MainMenu");
    Step();
    SceneData* data = SceneData::I();
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->resetHeight, -500.0f);
    EXPECT_FLOAT_EQ(data->cameraBackgroundColor.a, 1.0f);
    engine::SceneManager::LoadScene("Logo");
    Step();
    // The answer changes with the active scene, so a pointer fetched in one scene should not be
    // kept for the next.
    EXPECT_EQ(SceneData::I(), nullptr);
}

TEST_F(SceneComponentsTest, UtilityUiLinksFollowTheStore) {
    Utility* root = Utility::I();
    ASSERT_NE(root, nullptr);
    auto* ui = engine::GameObject::Create("Buttons")->AddComponent<UtilityUI>();
    // The first frame is needed before the component's util points at the root.
    Step();
    ASSERT_EQ(ui->util.get(), root);
    const std::pair<Utility::Store, std::string> rate[] = {
        {Utility::Store::MainStore, std::string("market://details?id=") + UtilityUI::kApplicationId},
        {Utility::Store::Amazon, UtilityUI::kAmazonProductPage},
        {Utility::Store::SlideMe, UtilityUI::kMakerSite},
        {Utility::Store::Other, UtilityUI::kMakerSite},
    };
    for (const auto& [store, url] : rate) {
        root->store = store;
        engine::LogCapture log;
        ui->LinkRate();
        ui->LinkMoreGames();
        // This link tells only MainStore from the rest, while the rating link also has a page of
        // its own for Amazon.
        const std::string more = store == Utility::Store::MainStore ? UtilityUI::kDeveloperPage : UtilityUI::kMakerSite;
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_EQ(log.Lines()[0].text, "Open URL: " + url);
        EXPECT_EQ(log.Lines()[1].text, "Open URL: " + more);
    }
}

TEST_F(SceneComponentsTest, UtilityUiLoadHidesTheButtonsAndChangesTheScene) {
    Utility::I();
    auto* ui = engine::GameObject::Create("Buttons")->AddComponent<UtilityUI>();
    Step();
    engine::HandlerCall call;
    // Calls the method by its handler name with a bound string, the same mechanism a button uses
    // in onClick.
    ASSERT_TRUE(call.Bind(ui, "LoadLevel", std::string("MainMenu")));
    ASSERT_TRUE(call.Invoke());
    // The buttons are hidden within the call itself, before another frame runs; the scene follows
    // over later frames and is polled for below.
    EXPECT_FALSE(ui->gameObject()->activeSelf());
    EXPECT_EQ(UtilityData::matchType, UtilityData::MatchType::Default);
    EXPECT_TRUE(StepUntil([] { return ActiveScene() == "MainMenu"; }, 5.0));
}

// ---- the generic helpers --------------------------------------------------------------------------------------

struct PrefabsResource : engine::LoadableResource<engine::Template> {
    // The index picks the resource: 0 gives CanvasRacing and other values give CanvasDemolition.
    std::string Path() const override { return "Prefabs/UI/Canvas" + std::string(index == 0 ? "Racing" : "Demolition"); }
};

TEST_F(SceneComponentsTest, LoadableResourceLoadsOnceUntilCleared) {
    PrefabsResource r;
    EXPECT_EQ(r.res, nullptr);
    engine::Template* first = r.Item();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rootName(), "CanvasRacing");
    EXPECT_EQ(r.Item(), first);
    // The loaded item is kept until Clear, so clearing has to come before a new index can have an
    // effect; otherwise Item would return CanvasRacing again.
    r.Clear();
    EXPECT_EQ(r.res, nullptr);
    r.index = 1;
    ASSERT_NE(r.Item(), nullptr);
    EXPECT_EQ(r.Item()->rootName(), "CanvasDemolition");
}

}  // namespace
