#pragma once
// UtilityUI: button targets of the menus and match screens (scene changes, showing and hiding panels, store and
// maker links, quitting, pausing). UIButtonSocials: the maker's two social links.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

#include <string>

class Utility;

class UtilityUI : public engine::Behaviour {
public:
    engine::Ref<Utility> util;

    // The maker's addresses (build data).
    static constexpr const char* kApplicationId = "com.tarnwell.wrecklund";
    static constexpr const char* kMakerSite = "https://www.tarnwell-games.example/";
    static constexpr const char* kDeveloperPage = "market://dev?id=Tarnwell+Games";
    static constexpr const char* kAmazonProductPage = "amzn://apps/android?p=com.tarnwell.wrecklund";

    void OnStart() override;

    void LoadLevel(const std::string& scene);
    void LoadCurrentLevel();
    void LoadMainMenu();
    void MenuEnable(engine::GameObject* menu);
    void MenuDisable(engine::GameObject* menu);
    void LinkRate();
    void LinkMoreGames();
    void Quit();
    void PauseGame(bool paused);

    // Opens an address in the browser or store: logged as "Open URL: <url>" (the desktop build has no store).
    static void OpenURL(const std::string& url);
};

class UIButtonSocials : public engine::Behaviour {
public:
    static constexpr const char* kMicroblog = "https://social.example/@tarnwellgames";
    static constexpr const char* kChatInvite = "https://chat.example/invite/tarnwell";
    void OpenMicroblog() { UtilityUI::OpenURL(kMicroblog); }
    void OpenChat() { UtilityUI::OpenURL(kChatInvite); }
};
