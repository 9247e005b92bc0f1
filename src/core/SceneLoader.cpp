/*
 * Instantiates the scene objects and then the canvas that match UtilityData::sceneMode, once, at
 * creation; the mode must therefore be set before this component is created, and a later change
 * has no effect here.
 */
#include "core/SceneLoader.h"

#include "core/GamePrefabs.h"
#include "core/UtilityData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"

namespace {
// An empty template slot is skipped, so a scene can leave the slots of other modes unset.
void CopyOf(const engine::TemplatePtr& t) {
    if (t) engine::Object::Instantiate(*t);
}
}  // namespace

void SceneLoader::OnCreate() {
    GamePrefabs* prefabs = GamePrefabs::I();
    switch (UtilityData::sceneMode) {
        case UtilityData::SceneMode::FreeDrive:
            CopyOf(objectsFreeDrive);
            CopyOf(prefabs->uiCanvasFreedrive);
            break;
        case UtilityData::SceneMode::Racing:
            CopyOf(objectsRacing);
            CopyOf(prefabs->uiCanvasRacing);
            break;
        case UtilityData::SceneMode::Demolition:
            CopyOf(objectsDemolition);
            CopyOf(prefabs->uiCanvasDemolition);
            break;
        default:
            break;
    }
}

WRK_TYPE(SceneLoader) {
    t.Field("objectsFreeDrive", &SceneLoader::objectsFreeDrive)
        .Field("objectsRacing", &SceneLoader::objectsRacing)
        .Field("objectsDemolition", &SceneLoader::objectsDemolition);
}
