#include "core/GamePrefabs.h"

#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"

namespace {
std::shared_ptr<GamePrefabs>& Instance() {
    static std::shared_ptr<GamePrefabs> instance;
    return instance;
}
}  // namespace

GamePrefabs* GamePrefabs::I() {
    auto& inst = Instance();
    if (!inst) {
        inst = engine::Resources::Load<GamePrefabs>("ScriptableObjects/GamePrefabs");
        if (!inst) {
            engine::Log::Error("GamePrefabs: \"ScriptableObjects/GamePrefabs\" could not be loaded; no templates");
            inst = std::make_shared<GamePrefabs>();
        }
    }
    return inst.get();
}

void GamePrefabs::ResetForTests() { Instance().reset(); }

WRK_TYPE(GamePrefabs) {
    t.Field("uiCanvasDemolition", &GamePrefabs::uiCanvasDemolition)
        .Field("uiCanvasRacing", &GamePrefabs::uiCanvasRacing)
        .Field("uiCanvasFreedrive", &GamePrefabs::uiCanvasFreedrive)
        .Field("uiCanvasPhotoMode", &GamePrefabs::uiCanvasPhotoMode)
        .Field("uiGameOver", &GamePrefabs::uiGameOver)
        .Field("uiPaused", &GamePrefabs::uiPaused)
        .Field("prefabSkidmarksMng", &GamePrefabs::prefabSkidmarksMng)
        .Field("coinEffects", &GamePrefabs::coinEffects)
        .Field("coinAmounts", &GamePrefabs::coinAmounts);
}
