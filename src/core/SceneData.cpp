/*
 * Finds the settings component whose game object belongs to the active scene and holds it in a
 * Ref, so later calls return it without searching.
 */
#include "core/SceneData.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TypeRegistry.h"

namespace {
engine::Ref<SceneData>& Known() {
    static engine::Ref<SceneData> known;
    return known;
}
}  // namespace

SceneData* SceneData::I() {
    if (SceneData* d = Known().get()) return d;
    engine::Scene* active = &engine::SceneManager::GetActiveScene();
    for (SceneData* d : engine::Object::FindObjectsOfType<SceneData>()) {
        if (d->gameObject()->scene() == active) {
            Known() = d;
            return d;
        }
    }
    // A miss is not remembered, so the next call searches again.
    return nullptr;
}

WRK_TYPE(SceneData) {
    t.Field("cameraBackgroundColor", &SceneData::cameraBackgroundColor).Field("resetHeight", &SceneData::resetHeight);
}
