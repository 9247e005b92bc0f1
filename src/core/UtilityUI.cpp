/*
 * Carries out what menu buttons ask for, mostly by handing the request on. The three scene
 * handlers switch off their own object and then call a static function of Utility, while the panel
 * handlers act on the object passed in. Pausing and quitting are only requested here. The two link
 * handlers choose an address by the store set on the app root and pass it to OpenURL. The blocks
 * at the end register the handlers by name.
 */
#include "core/UtilityUI.h"

#include "core/Utility.h"
#include "core/AppEvents.h"
#include "platform/engine/Loop.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"

void UtilityUI::OnStart() { util = Utility::I(); }

void UtilityUI::LoadLevel(const std::string& scene) {
    gameObject()->SetActive(false);
    Utility::LoadLevel(scene, UtilityData::MatchType::Default, true);
}

void UtilityUI::LoadCurrentLevel() {
    gameObject()->SetActive(false);
    Utility::ReloadCurrentLevel();
}

void UtilityUI::LoadMainMenu() {
    gameObject()->SetActive(false);
    Utility::LoadMainMenu();
}

void UtilityUI::MenuEnable(engine::GameObject* menu) {
    if (menu) menu->SetActive(true);
}

void UtilityUI::MenuDisable(engine::GameObject* menu) {
    if (menu) menu->SetActive(false);
}

void UtilityUI::LinkRate() {
    // util is empty until OnStart has filled it, so the root is looked up again here; with no root
    // at all the store counts as MainStore.
    Utility* root = util.get() ? util.get() : Utility::I();
    Utility::Store store = root ? root->store : Utility::Store::MainStore;
    if (store == Utility::Store::MainStore)
        OpenURL(std::string("market://details?id=") + kApplicationId);
    else if (store == Utility::Store::Amazon)
        OpenURL(kAmazonProductPage);
    else
        OpenURL(kMakerSite);
}

void UtilityUI::LinkMoreGames() {
    Utility* root = util.get() ? util.get() : Utility::I();
    Utility::Store store = root ? root->store : Utility::Store::MainStore;
    // Amazon leads to the maker's site here, while LinkRate has a product page for it.
    OpenURL(store == Utility::Store::MainStore ? kDeveloperPage : kMakerSite);
}

void UtilityUI::Quit() { engine::Loop::RequestQuit(); }

void UtilityUI::PauseGame(bool paused) {
    AppEvents::pauseRequested().Invoke(paused);
}

void UtilityUI::OpenURL(const std::string& url) {
    engine::Log::Infof("Open URL: {}", url);
}

WRK_TYPE(UtilityUI) {
    t.Handler("LoadLevel", &UtilityUI::LoadLevel)
        .Handler("LoadCurrentLevel", &UtilityUI::LoadCurrentLevel)
        .Handler("LoadMainMenu", &UtilityUI::LoadMainMenu)
        .Handler("MenuEnable", &UtilityUI::MenuEnable)
        .Handler("MenuDisable", &UtilityUI::MenuDisable)
        .Handler("LinkRate", &UtilityUI::LinkRate)
        .Handler("LinkMoreGames", &UtilityUI::LinkMoreGames)
        .Handler("Quit", &UtilityUI::Quit)
        .Handler("PauseGame", &UtilityUI::PauseGame);
}

WRK_TYPE(UIButtonSocials) {
    t.Handler("OpenMicroblog", &UIButtonSocials::OpenMicroblog).Handler("OpenChat", &UIButtonSocials::OpenChat);
}
