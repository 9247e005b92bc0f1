/*
 * Builds the pause overlay and carries out its buttons. Setup places the template, finds the
 * UIPause on it and decides once which buttons show; after that the registered handlers do the
 * work. A photo mode entry must therefore be installed before Setup runs, or its button stays
 * hidden.
 */
#include "ui/UIPause.h"

#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/GameManagerBase.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/RectTransform.h"

using engine::GameObject;

GameObject* PlaceScreen(const engine::Template& prefab, engine::Transform* canvas) {
    GameObject* go = engine::Object::Instantiate(prefab, canvas, false);
    if (!go) return nullptr;
    go->transform()->SetLocalScale(engine::Vector3(1, 1, 1));
    if (auto* rt = go->GetComponent<engine::ui::RectTransform>()) {
        rt->anchoredPosition = engine::Vector2(0, 0);
        rt->sizeDelta = engine::Vector2(0, 0);
    }
    return go;
}

// The function-local static is built on first use, so an entry can be installed from other
// start-up code whatever the initialisation order.
std::function<void()>& UIPause::PhotoModeEntry() {
    static std::function<void()> entry;
    return entry;
}

UIPause* UIPause::Setup(const engine::Template& prefab, engine::Transform* canvas) {
    GameObject* go = PlaceScreen(prefab, canvas);
    auto* p = go ? go->GetComponent<UIPause>() : nullptr;
    if (!p) return nullptr;
    const bool sp = Utility::IsSinglePlayer();
    if (GameObject* b = p->btnPhotoMode.get()) b->SetActive(sp && static_cast<bool>(PhotoModeEntry()));
    if (GameObject* b = p->btnRestart.get()) b->SetActive(sp && UtilityData::matchType != UtilityData::MatchType::Campaign);
    return p;
}

void UIPause::Resume() {
    if (GameManagerBase* m = GameManagerBase::Instance()) m->PauseGame(false);
    gameObject()->SetActive(false);
}

void UIPause::Restart() {
    // Hides everything under the root, not just this overlay, before the level loads.
    transform()->root()->gameObject()->SetActive(false);
    // This match type is passed on explicitly so that the replay keeps it; other types take the
    // plain reload.
    if (UtilityData::matchType == UtilityData::MatchType::CampaignNoRewards)
        Utility::LoadLevel(Utility::GetSceneName(), UtilityData::MatchType::CampaignNoRewards, true);
    else
        Utility::ReloadCurrentLevel();
}

void UIPause::Garage() {
    transform()->root()->gameObject()->SetActive(false);
    Utility::LoadMainMenu();
}

void UIPause::EnterPhotoMode() {
    if (auto& entry = PhotoModeEntry()) entry();
}

WRK_TYPE(UIPause) {
    t.Field("btnRestart", &UIPause::btnRestart).Field("btnPhotoMode", &UIPause::btnPhotoMode);
    t.Handler("Resume", &UIPause::Resume)
        .Handler("Restart", &UIPause::Restart)
        .Handler("Garage", &UIPause::Garage)
        .Handler("EnterPhotoMode", &UIPause::EnterPhotoMode);
}
