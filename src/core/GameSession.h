#pragma once
// GameSession: what the lower game libraries may ask about the running game without linking the libraries that
// know the answer. The app root (Utility) answers for its build settings and the online session controller
// (MP_App) for the online state; each installs its query when its library is linked. Without an installed
// query the answer is the one of a game without that part: no app root, no online session.
#include <optional>

class GameSession {
public:
    // The store build the app root is configured for.
    enum class Store { MainStore = 0, SlideMe = 1, Amazon = 2, Other = 3 };
    struct AppRootSettings {
        bool testBuild = false;
        Store store = Store::MainStore;
    };
    struct OnlineQueries {
        bool (*isMultiplayer)() = nullptr;  // an online session controller exists
        bool (*isHost)() = nullptr;         // ... and it hosts the session
    };

    // The live app root's settings (the app root is made when there is none yet); none without an app root.
    static std::optional<AppRootSettings> AppRoot();
    static void InstallAppRoot(std::optional<AppRootSettings> (*query)());

    static bool IsMultiplayer();
    static bool IsSinglePlayer() { return !IsMultiplayer(); }
    static bool IsMultiplayerHost();
    static bool IsSinglePlayerOrHost() { return !IsMultiplayer() || IsMultiplayerHost(); }
    static void InstallOnline(OnlineQueries queries);
};
