/*
 * Runs the app root: finding or creating it, changing scenes behind a loading screen, and applying
 * money and graphics settings. A scene change passes through StartLoad, which starts an
 * asynchronous load with activation held back; OnUpdate, which moves the bar and then allows
 * activation; OnSceneLoaded, which drops the operation; and HandOver, which hides the screen a
 * second later. The async pointer marks a pending load and artificialLoading marks the hand-over,
 * and both decide what a new request may do. Static entry points reach the instance through I() or
 * the remembered reference.
 */
#include "core/Utility.h"

#include "core/AppEvents.h"
#include "core/CarSales.h"
#include "core/Cars.h"
#include "core/GameSettings.h"
#include "core/PlayerData.h"
#include "core/Save.h"
#include "core/Serialization.h"
#include "core/Tracks.h"
#include "platform/engine/Loop.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/math/Mathf.h"
#include "platform/ui/Widgets.h"
#include "services/AdsManager.h"
#include "vehicle/CarCustomization.h"

#include <climits>
#include <cmath>
#include <fmt/format.h>

bool Utility::quitting = false;

namespace {
// A function-local static is built on first use, so the reference is ready even for code that runs
// during static initialisation.
engine::Ref<Utility>& KnownRoot() {
    static engine::Ref<Utility> root;
    return root;
}

// The lower libraries (the game services) read the root's build settings through GameSession.
[[maybe_unused]] const bool kAppRootQuery = (GameSession::InstallAppRoot([]() -> std::optional<GameSession::AppRootSettings> {
    // The query goes through I(), so asking for the settings can itself create the root. An empty
    // optional means there is none.
    Utility* root = Utility::I();
    if (!root) return std::nullopt;
    return GameSession::AppRootSettings{root->testBuild, root->store};
}), true);
}  // namespace

// ---- the app root --------------------------------------------------------------------------------------------

Utility* Utility::I() {
    auto& known = KnownRoot();
    if (Utility* u = known.get()) return u;
    Utility* u = engine::Object::FindFirstObjectOfType<Utility>();
    // A template that did not load (its error is logged) is not tried again in this run: a damaged file stays
    // damaged, and every caller would log the same error again.
    struct TemplateState {
        bool failed = false;
    };
    auto& state = engine::Runtime::Owned<TemplateState>();
    // Both quitting flags are tested so that a late call during shutdown does not build a new
    // root.
    if (!u && !engine::Loop::quitting() && !quitting && !state.failed) {
        auto tmpl = engine::Resources::Load<engine::Template>("Utility");
        state.failed = tmpl == nullptr;
        if (tmpl) {
            engine::GameObject* go =
                engine::Object::Instantiate(*tmpl, engine::Vector3::zero(), engine::Quaternion::identity());
            if (go) {
                go->SetName("Utility");
                u = go->GetComponent<Utility>();
                if (!u) engine::Log::Error("Utility: the template \"Utility\" has no Utility component");
            }
        }
    }
    if (u) {
        known = u;
        engine::Object::DontDestroyOnLoad(u->gameObject());
    }
    return u;
}

// The component is looked up once and remembered; while none is found, each call searches again.
UtilityData* Utility::data() {
    if (!data_.get()) data_ = GetComponent<UtilityData>();
    return data_.get();
}

std::map<int, int>& Utility::carSales() { return CarSales::Table(); }
bool Utility::IsCarOnSale(int carIndex) { return CarSales::IsCarOnSale(carIndex); }
std::optional<int> Utility::GetCarPrice(int carIndex) { return CarSales::GetCarPrice(carIndex); }

void Utility::Init() {
    // The default data is set up before the event goes out, so listeners to appRootInitialised can
    // already use cars, tracks and game settings.
    CarCustomization::InitializeFromDefault();
    Cars::InitializeFromDefault();
    Tracks::InitializeFromDefault();
    GameSettings::InitializeFromDefault();
    AppEvents::appRootInitialised().Invoke();
    // The top-up depends on the balance, so restarts do not pile it up: 1,200,000 becomes
    // 6,200,000, and the next start leaves that alone.
    if (testBuild && GetCurrentMoney() < 5000000) AddMoney(5000000);
}

void Utility::OnCreate() {
    // Registered before Init, so that a call to I() from the set-up code or its listeners gets
    // this object instead of searching for or creating another.
    KnownRoot() = this;
    Init();
    SetLoadingScreen(false);
    // Keeps the full resolution, from which ApplyGraphicsQuality computes both the full and the
    // halved size.
    originalRes = DisplaySettings::Current().CurrentResolution();
}

void Utility::OnEnable() {
    // A handle of 0 means not subscribed. The test prevents a second subscription, which would run
    // OnSceneLoaded twice for one load.
    if (sceneLoadedHandle_ == 0)
        sceneLoadedHandle_ =
            engine::SceneManager::sceneLoaded().Add(this, [this](engine::Scene& scene) { OnSceneLoaded(scene); });
}

void Utility::OnDisable() {
    if (sceneLoadedHandle_ != 0) engine::SceneManager::sceneLoaded().Remove(sceneLoadedHandle_);
    sceneLoadedHandle_ = 0;
}

void Utility::OnStart() {
    DisplaySettings::Current().SetTargetFrameRate(60);
    engine::Object::DontDestroyOnLoad(gameObject());
    // None differs from the stored levels 0 to 3, so the call below sees a change and applies the
    // display settings. It may also lower the 60 frames set above to 30.
    graphicsQuality = GraphicsQuality::None;
    ApplyGraphicsQuality();
    StartCoroutine(CarSales::Run());  // the car-sale notice
}

void Utility::OnAppQuit() { quitting = true; }

void Utility::ResetForTests() {
    KnownRoot().reset();
    quitting = false;
    // mapNames is a reference to the table in Tracks, so this empties that table too.
    mapNames.clear();
}

// ---- scene changes ---------------------------------------------------------------------------------------------

void Utility::LoadLevel(const std::string& scene, UtilityData::MatchType type, bool unloadResources) {
    // Fetching the root may create it, so a scene change can be requested before anything else has
    // touched the root.
    Utility* root = I();
    if (!root) {
        engine::Log::Errorf("Utility.LoadLevel(\"{}\"): there is no app root", scene);
        return;
    }
    root->StartLoad(scene, type, unloadResources);
}

void Utility::StartLoad(const std::string& scene, UtilityData::MatchType type, bool unloadResources) {
    // One scene change at a time: a request while a load is still pending is refused, so the scene is not loaded
    // twice and the pending load keeps its screen.
    if (async && async->failed()) AbandonFailedLoad();
    if (async) {
        engine::Log::Warningf("Utility.LoadLevel(\"{}\"): the load of \"{}\" is still in progress; request ignored",
                              scene, async->sceneName());
        return;
    }
    // A load during the one-second hand-over of the previous one ends that hand-over first, so it cannot hide the
    // loading screen (or restore the sound) in the middle of the new load.
    if (artificialLoading || handOver_.isRunning()) {
        // Stopping the coroutine skips the rest of its body, so artificialLoading has to be
        // cleared by hand here. Left true, it would keep OnUpdate from moving the bar.
        StopCoroutine(handOver_);
        handOver_ = {};
        artificialLoading = false;
    }

    UtilityData::matchType = type;
    // Must be read before sceneChangeStarted is raised, because its listeners leave the online
    // session and the answer would then be lost.
    UtilityData::playedMultiplayer = GameSession::IsMultiplayer();
    engine::Time::SetTimeScale(1.0f);
    AppEvents::sceneChangeStarted().Invoke();  // sound effects muted, any online session left
    SetLoadingScreen(true);
    ApplyGraphicsQuality();
    async = engine::SceneManager::LoadSceneAsync(scene);
    if (async) {
        // Activation is held back until OnUpdate sees the progress reach 0.9.
        async->allowSceneActivation = false;
    } else {
        // Not in the build list: nothing will load, so the screen must not stay up.
        engine::Log::Errorf("Utility.LoadLevel(\"{}\"): no such scene; staying in \"{}\"", scene, GetSceneName());
        LeaveLoadingScreen();
    }
    // This also runs when the scene was not found, since the request for unloading stands on its
    // own.
    if (unloadResources) UnloadAssets();
}

void Utility::LoadMainMenu() { LoadLevel("MainMenu", UtilityData::MatchType::Default, false); }

// The reload passes Default, so a campaign match type does not survive it and IsCampaignMatch() is
// false afterwards.
void Utility::ReloadCurrentLevel() { LoadLevel(GetSceneName(), UtilityData::MatchType::Default, true); }

void Utility::SerializeSaveFile() { Save::Serialize(); }

void Utility::UnloadAssets() {
    // The three load caches are cleared first, so that what they held can count as unused when the
    // engine unloads.
    CarCustomization::ClearLoads();
    Cars::ClearLoads();
    Tracks::ClearLoads();
    engine::Resources::UnloadUnusedAssets();
}

std::string Utility::GetSceneName() { return engine::SceneManager::GetActiveScene().name(); }

int Utility::GetSceneIndex() { return engine::SceneManager::GetActiveScene().buildIndex(); }

void Utility::LeaveLoadingScreen() {
    SetLoadingScreen(false);
    SetBarFill(0.0f);
    AppEvents::loadingScreenLeft().Invoke();
}

void Utility::AbandonFailedLoad() {
    // The scene file could not be read or built: no scene-loaded notice will come, so the load is over here.
    engine::Log::Errorf("Utility.LoadLevel(\"{}\"): the scene did not load ({}); staying in \"{}\"",
                        async->sceneName(), async->error(), GetSceneName());
    // Reset only after the log line, which reads the scene name and error from the operation. With
    // async null, StartLoad accepts requests again.
    async.reset();
    LeaveLoadingScreen();
}

void Utility::OnUpdate() {
    if (async && async->failed()) AbandonFailedLoad();
    // During the hand-over the bar is left alone and stays full. Otherwise it follows the load at
    // up to 5 units a second, aiming 0.1 ahead of the progress so that the hold at 0.9 shows as a
    // full bar; without a load it is emptied.
    if (!artificialLoading) {
        if (async)
            SetBarFill(engine::Mathf::MoveTowards(BarFill(), async->progress() + 0.1f, 5.0f * engine::Time::deltaTime()));
        else
            SetBarFill(0.0f);
    }
    // The load holds at 0.9 until activation is allowed.
    if (async && async->progress() >= 0.9f) async->allowSceneActivation = true;
}

void Utility::OnSceneLoaded(engine::Scene& scene) {
    auto& display = DisplaySettings::Current();
    // Scenes from build index 2 upwards keep the display awake; the boot scene and the main menu,
    // 0 and 1, follow the system setting.
    display.SetSleep(scene.buildIndex() >= 2 ? DisplaySettings::SleepMode::NeverSleep
                                             : DisplaySettings::SleepMode::SystemSetting);
    display.SetTargetFrameRate(IsLowQuality(graphicsQuality) ? 30 : 60);
    // Ends the pending state, so LoadLevel accepts a new request from here on, even while the
    // hand-over still runs.
    async.reset();
    SetBarFill(1.0f);
    // Scene loads that did not come through StartLoad also arrive here, so a hand-over may still
    // be running. Two at once would raise the closing events twice.
    if (handOver_.isRunning()) StopCoroutine(handOver_);
    handOver_ = StartCoroutine(HandOver());
    Save::OnLevelLoaded();
    UtilityData::OnLevelLoaded();
    if (AdsManager* a = ads.get()) a->OnLevelLoaded();

    const std::string line = SceneLoadLogLine(scene.name(), scene.buildIndex());
    if (!line.empty()) engine::Log::Info(line);
}

// Index 1 logs just the scene name and lower indexes log nothing. A single-player race in a scene
// "Desert" on track 3 with car 5 gives "OLWL: Desert, SP, Racing T: 3 C: 5".
std::string Utility::SceneLoadLogLine(const std::string& scene, int index) {
    if (index == 1) return "OLWL: " + scene;
    if (index < 2) return {};
    if (UtilityData::sceneMode != UtilityData::SceneMode::FreeDrive) {
        const bool demolition = UtilityData::sceneMode == UtilityData::SceneMode::Demolition;
        return fmt::format("OLWL: {}, {}{} T: {} C: {}", scene, GameSession::IsMultiplayer() ? "MP, " : "SP, ",
                           demolition ? "Demolition" : "Racing",
                           demolition ? UtilityData::demoTrack : UtilityData::raceTrack, PlayerData::SelectedCar());
    }
    const int car = UtilityData::freeDriveCar != 0 ? UtilityData::freeDriveCar : PlayerData::SelectedCar();
    return fmt::format("OLWL: {}, FD, C: {}", scene, car);
}

// Keeps the screen up for one more second after the scene has loaded. If StartLoad stops it during
// the wait, neither closing event is raised for that scene, and the screen stays up for the next
// load.
engine::Task Utility::HandOver() {
    artificialLoading = true;
    co_await engine::WaitForSeconds{1.0f};
    artificialLoading = false;
    SetLoadingScreen(false);
    AppEvents::loadingScreenLeft().Invoke();
    AppEvents::sceneHandedOver().Invoke();
}

void Utility::SetLoadingScreen(bool shown) {
    if (engine::GameObject* screen = loadingScreen.get()) screen->SetActive(shown);
}

bool Utility::loadingScreenShown() const {
    engine::GameObject* screen = loadingScreen.get();
    return screen && screen->activeSelf();
}

float Utility::BarFill() const {
    engine::ui::Image* bar = imgLoadingBar.get();
    return bar ? bar->fillAmount : 0.0f;
}

void Utility::SetBarFill(float fill) {
    if (engine::ui::Image* bar = imgLoadingBar.get()) bar->SetFillAmount(fill);
}

// ---- online tests ----------------------------------------------------------------------------------------------

bool Utility::IsSinglePlayer() { return GameSession::IsSinglePlayer(); }

bool Utility::IsMultiplayerHost() { return GameSession::IsMultiplayerHost(); }

bool Utility::IsSinglePlayerOrHost() { return GameSession::IsSinglePlayerOrHost(); }

// ---- money -----------------------------------------------------------------------------------------------------

int Utility::GetCurrentMoney() { return Serialization::GetMoney(); }

bool Utility::HasEnoughMoney(int cost) { return GetCurrentMoney() >= cost; }

namespace {
// Callers compute in long long and clamp here, so the sum cannot overflow an int. For example,
// 2147483000 plus 5000 is stored as 2147483647, and 300 minus 500 is stored as 0.
int SaturatedMoney(long long value) {
    if (value < 0) return 0;
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}
}  // namespace

void Utility::AddMoney(int amount) {
    Serialization::SetMoney(SaturatedMoney(static_cast<long long>(GetCurrentMoney()) + amount));
}

// A cost above the balance is not refused but leaves 0, so callers that sell something need
// HasEnoughMoney first.
void Utility::SubtractMoney(int amount) {
    Serialization::SetMoney(SaturatedMoney(static_cast<long long>(GetCurrentMoney()) - amount));
}

void Utility::MoneyChanged() {
    // Subscribers listen on the live root; without one nobody listens (and no root is created for it).
    Utility* root = KnownRoot().get();
    // Covers a root that exists in a scene but has not registered itself yet. It is used for this
    // call only and not remembered.
    if (!root) root = engine::Object::FindFirstObjectOfType<Utility>();
    if (root && !root->onMoneyChanged.empty()) root->onMoneyChanged.Invoke();
}

void Utility::CoinsChanged() {
    // Unlike MoneyChanged, this asks only the remembered root and does not search the scenes.
    Utility* root = KnownRoot().get();
    if (root && !root->onCoinsChanged.empty()) root->onCoinsChanged.Invoke();
}

// ---- graphics quality --------------------------------------------------------------------------------------------

void Utility::ApplyGraphicsQuality() {
    const int stored = Save::Read("Graphics", 1);
    // The cast keeps values outside the named levels. A stored 7 stays 7 here, selects "Medium"
    // below, and runs at 60 frames and full resolution because it matches neither low level.
    const auto quality = static_cast<GraphicsQuality>(stored);
    const bool changed = quality != graphicsQuality;
    if (changed) {
        graphicsQuality = quality;
        auto& display = DisplaySettings::Current();
        static const char* const kNames[] = {"Low", "Medium", "High", "UltraLow"};
        const std::string wanted = stored >= 0 && stored <= 3 ? kNames[stored] : "Medium";
        const auto levels = display.QualityLevelNames();
        // The level is matched by name, so the order of the display's own list does not matter. If
        // no name matches, the current level stays.
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (levels[i] == wanted) {
                display.SetQualityLevel(static_cast<int>(i), true);
                break;
            }
        }
        display.SetVSyncCount(0);
        display.SetTargetFrameRate(IsLowQuality(quality) ? 30 : 60);
        // Both sizes come from originalRes and not from the current resolution, so repeated
        // switches do not keep halving it: 1920 x 1080 gives 960 x 540, and leaving UltraLow
        // restores 1920 x 1080.
        if (quality == GraphicsQuality::UltraLow)
            display.SetResolution(originalRes.width / 2, originalRes.height / 2, true);
        else
            display.SetResolution(originalRes.width, originalRes.height, true);
    }
    // The garage reflection follows a changed level; the on-screen controls recompute their layout every time.
    AppEvents::graphicsQualityApplied().Invoke(stored, changed);
}

// ---- general helpers ---------------------------------------------------------------------------------------------

std::string Utility::FormatTime(float seconds) {
    // Each part is cut down, not rounded. For 83.5 seconds the minutes are 1, the seconds 83 % 60
    // = 23 and the hundredths 8350 % 100 = 50, giving "01:23:50". Minutes do not wrap into hours.
    const long long minutes = static_cast<long long>(std::floor(seconds / 60.0f));
    const long long secs = static_cast<long long>(seconds) % 60;
    const long long hundredths = static_cast<long long>(seconds * 100.0f) % 100;
    auto two = [](long long v) { return v <= 9 ? "0" + std::to_string(v) : std::to_string(v); };
    return two(minutes) + ":" + two(secs) + ":" + two(hundredths);
}

std::string Utility::RankToString(int rank) {
    switch (rank) {
        case 1: return "1st";
        case 2: return "2nd";
        case 3: return "3rd";
        default: return std::to_string(rank) + "th";
    }
}

// Steps through the indexes 0 to max, with max included. With max 4, going from 0 by -1 gives -1 +
// 4 + 1 = 4, and from 4 by 1 gives 5 % 5 = 0. A step down wraps only once, so it should not exceed
// max + 1. A max of -1 turns off the upward wrap, where the modulus would otherwise be zero.
int Utility::IndexLoop(int current, int change, int max) {
    int next = current + change;
    if (change <= 0) {
        if (next < 0) next = next + max + 1;
    } else if (next > max && max != -1) {
        next = next % (max + 1);
    }
    return next;
}

// The comparisons are strict, so a point exactly on an edge is outside and a rectangle without
// width or height contains nothing.
bool Utility::Contains(const engine::Vector2& p, const engine::Rect& r) {
    return p.x > r.x && p.x < r.x + r.width && p.y > r.y && p.y < r.y + r.height;
}

namespace {
// Gives the copy the parent and local placement of the old object, then destroys the old one.
// Destruction comes last because the old transform is read until then; afterwards the caller's
// pointer to it is dead. If there is no copy, the old object stays untouched.
engine::GameObject* TakePlace(engine::GameObject* copy, engine::GameObject* old) {
    if (!copy) return nullptr;
    engine::Transform* from = old->transform();
    engine::Transform* to = copy->transform();
    to->SetParent(from->parent(), false);
    to->SetLocalPositionAndRotation(from->localPosition(), from->localRotation());
    to->SetLocalScale(from->localScale());
    engine::Object::DestroyImmediate(old);
    return copy;
}
}  // namespace

engine::GameObject* Utility::ReplaceObject(engine::GameObject* old, const engine::GameObject& prefab) {
    // With nothing to replace, the result is a plain copy without a place taken over.
    if (!old) return engine::Object::Instantiate(prefab);
    return TakePlace(engine::Object::Instantiate(prefab), old);
}

engine::GameObject* Utility::ReplaceObject(engine::GameObject* old, const engine::Template& prefab) {
    if (!old) return engine::Object::Instantiate(prefab);
    return TakePlace(engine::Object::Instantiate(prefab), old);
}

// The copy goes under the prefab's own parent, so the prefab is expected to be an object already
// placed in the interface.
engine::GameObject* Utility::InstantiateUIPrefab(const engine::GameObject& prefab) {
    return engine::Object::Instantiate(prefab, prefab.transform()->parent(), false);
}

engine::GameObject* Utility::InstantiateUIPrefab(const engine::GameObject& prefab, bool /*enable*/) {
    // The copy is activated whatever `enable` says; screens rely on getting an active copy.
    engine::GameObject* copy = InstantiateUIPrefab(prefab);
    if (copy) copy->SetActive(true);
    return copy;
}

// ---- serialised form ---------------------------------------------------------------------------------------------

WRK_ENUM(Utility::Store) {
    e.Value("MainStore", Utility::Store::MainStore).Value("SlideMe", Utility::Store::SlideMe)
        .Value("Amazon", Utility::Store::Amazon).Value("Other", Utility::Store::Other);
}

WRK_TYPE(Utility) {
    // Only these fields are registered for the serialised form. Runtime state such as async,
    // artificialLoading and originalRes is left out and starts from its defaults.
    t.Field("testBuild", &Utility::testBuild)
        .Field("store", &Utility::store)
        .Field("loadingScreen", &Utility::loadingScreen)
        .Field("imgLoadingBar", &Utility::imgLoadingBar)
        .Field("versionCode", &Utility::versionCode)
        .Field("save", &Utility::save)
        .Field("ads", &Utility::ads);
}
