/*
 * Runs the boot as one coroutine started by OnStart, suspending between steps so that each begins
 * only after the previous call has returned.
 */
#include "core/LoadMainMenu.h"

#include "core/AssetBundleLoader.h"
#include "core/Save.h"
#include "core/Utility.h"
#include "platform/engine/TypeRegistry.h"
#include "services/UIGameServices.h"

void LoadMainMenu::OnStart() { StartCoroutine(Boot()); }

engine::Task LoadMainMenu::Boot() {
    co_await engine::EndOfFrame{};
    Save::InitManual();
    bootStep = 1;
    co_await engine::EndOfFrame{};
    if (initUtilityPrefab) {
        // Without a root instance the step is passed over, and bootStep still becomes 2, as when
        // the flag is off.
        if (Utility* root = Utility::I()) root->Init();
    }
    bootStep = 2;
    co_await engine::EndOfFrame{};
    AssetBundleLoader::I()->Init();
    bootStep = 3;
    co_await engine::WaitForSeconds{loadAfter};
    bootStep = 4;
    Utility::LoadMainMenu();
    UIGameServices::TrySilentSignIn();
}

WRK_TYPE(LoadMainMenu) {
    t.Field("loadAfter", &LoadMainMenu::loadAfter).Field("initUtilityPrefab", &LoadMainMenu::initUtilityPrefab);
}
