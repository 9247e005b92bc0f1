#pragma once
// Utility: the app root. One object, created once from the resource template "Utility" and kept across every
// scene load. It owns the save store, the match hand-off record and the advert manager components, the loading
// screen with its bar, the graphics quality and the money operations, and it makes every ordinary scene change
// (LoadLevel) behind the loading screen. It knows none of the game's subsystems: it tells them about scene
// changes and the graphics quality through AppEvents, and asks about the online state through GameSession.
#include "core/DisplaySettings.h"
#include "core/GameSession.h"
#include "core/Tracks.h"
#include "core/UtilityData.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"
#include "platform/math/Math.h"
#include "platform/math/Rect.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Save;
class AdsManager;
namespace engine::ui { class Image; }

class Utility : public engine::Behaviour {
public:
    using Store = GameSession::Store;
    // The stored value may lie outside the named levels (a stored 7 stays 7); readers compare with the names.
    enum class GraphicsQuality : int { Low = 0, Medium = 1, High = 2, UltraLow = 3, None = 4 };
    struct UpdateNote {
        std::string version;
        int versionCode = 0;
        std::string notes;
    };
    using OnMoneyChangedDelegate = engine::Event<>;

    // ---- instance fields, in declaration order -----------------------------------------------------------------
    bool testBuild = false;
    ScreenResolution originalRes;
    engine::Event<> onCoinsChanged;
    OnMoneyChangedDelegate onMoneyChanged;
    Store store = Store::MainStore;
    engine::Ref<engine::GameObject> loadingScreen;
    engine::Ref<engine::ui::Image> imgLoadingBar;
    GraphicsQuality graphicsQuality = GraphicsQuality::None;
    int versionCode = 0;
    std::vector<UpdateNote> updateNotes;
    engine::Ref<Save> save;
    engine::Ref<AdsManager> ads;
    bool artificialLoading = false;
    std::shared_ptr<engine::SceneLoadOperation> async;

    // ---- statics ---------------------------------------------------------------------------------------------
    static inline std::map<std::string, std::string>& mapNames = Tracks::MapNames();  // scene name -> display name
    static std::map<int, int>& carSales();               // car index -> sale price (the car-sale table)
    static bool IsCarOnSale(int carIndex);                // the table holds a price below the car's unlock cost
    // The sale price when on sale, else the unlock cost; none for an index outside the catalogue (a buy must
    // check it: there is nothing to sell).
    static std::optional<int> GetCarPrice(int carIndex);
    static bool quitting;

    // The app root: the known one, else the first found among the loaded scenes, else a copy of the resource
    // template "Utility" (only while the application runs). Whatever results survives scene loads. None when the
    // template is missing.
    static Utility* I();
    UtilityData* data();

    void Init();
    static void LoadLevel(const std::string& scene, UtilityData::MatchType type, bool unloadResources);
    static void LoadMainMenu();
    static void ReloadCurrentLevel();
    static void SerializeSaveFile();
    static void UnloadAssets();
    static std::string GetSceneName();
    static int GetSceneIndex();
    static bool IsInMainMenu() { return GetSceneIndex() == 1; }

    // Online tests over the session controller.
    static bool IsSinglePlayer();
    static bool IsMultiplayerHost();
    static bool IsSinglePlayerOrHost();

    static void CustomDebugLogError(const std::string&) {}
    static void CustomDebugLogWarning(const std::string&) {}
    static void FixCarShaders(engine::GameObject*) {}

    // ---- money (saved under "Money", clamped to 0..2147483647 on every write) ---------------------------------
    static int GetCurrentMoney();
    static bool HasEnoughMoney(int cost);
    static void AddMoney(int amount);
    static void SubtractMoney(int amount);
    static void MoneyChanged();
    static void CoinsChanged();

    // ---- graphics quality ------------------------------------------------------------------------------------
    void ApplyGraphicsQuality();
    static bool IsLowQuality(GraphicsQuality q) { return q == GraphicsQuality::Low || q == GraphicsQuality::UltraLow; }

    // ---- general helpers -------------------------------------------------------------------------------------
    static std::string FormatTime(float seconds);
    static std::string RankToString(int rank);
    static int IndexLoop(int current, int change, int max);
    static bool Contains(const engine::Vector2& point, const engine::Rect& rect);
    static engine::GameObject* ReplaceObject(engine::GameObject* old, const engine::GameObject& prefab);
    static engine::GameObject* ReplaceObject(engine::GameObject* old, const engine::Template& prefab);
    static engine::GameObject* InstantiateUIPrefab(const engine::GameObject& prefab);
    static engine::GameObject* InstantiateUIPrefab(const engine::GameObject& prefab, bool enable);

    // The log line written after a scene load ("OLWL: ..."); empty for the boot scene.
    static std::string SceneLoadLogLine(const std::string& scene, int buildIndex);

    // ---- state of the loading flow, for tests and the HUD ------------------------------------------------------
    bool loadPending() const { return async != nullptr; }
    bool handOverRunning() const { return artificialLoading; }
    bool loadingScreenShown() const;
    float BarFill() const;  // fill of the loading bar (0 without a bar)
    void SetBarFill(float fill);

    // ---- hooks -----------------------------------------------------------------------------------------------
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnAppQuit() override;

    // Tests: forget the known root and the static state (the objects themselves belong to the scenes).
    static void ResetForTests();

private:
    void OnSceneLoaded(engine::Scene& scene);
    void StartLoad(const std::string& scene, UtilityData::MatchType type, bool unloadResources);
    engine::Task HandOver();
    void SetLoadingScreen(bool shown);
    void LeaveLoadingScreen();  // screen hidden, bar empty, sound effects back
    void AbandonFailedLoad();

    engine::Ref<UtilityData> data_;
    engine::ListenerId sceneLoadedHandle_ = 0;
    engine::Coroutine handOver_;
};
