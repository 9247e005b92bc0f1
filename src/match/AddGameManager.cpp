/*
 * Picks the match manager by UtilityData::sceneMode when its own object is created and adds it to
 * that object, so the mode must be set beforehand; other modes add nothing here.
 */
#include "match/AddGameManager.h"

#include "core/UtilityData.h"
#include "match/GameManagerDemolition.h"
#include "match/GameManagerRacing.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"

void AddGameManager::OnCreate() {
    // Online sessions bring their own managers with the online layer.
    switch (UtilityData::sceneMode) {
        case UtilityData::SceneMode::Racing: gameObject()->AddComponent<GameManagerRacing>(); break;
        case UtilityData::SceneMode::Demolition: gameObject()->AddComponent<GameManagerDemolition>(); break;
        default: break;
    }
}

WRK_TYPE(AddGameManager) {}
