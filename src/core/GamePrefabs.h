#pragma once
// GamePrefabs: the templates every match scene instantiates (HUD canvases by scene mode, photo mode, the result
// and pause screens, coin pickup effects). Loaded from "ScriptableObjects/GamePrefabs" on first use.
#include "platform/engine/Asset.h"
#include "platform/engine/SharedDataAsset.h"
#include "platform/engine/Template.h"

#include <vector>

class GamePrefabs : public engine::DataAsset, public engine::SharedDataAsset<GamePrefabs> {
public:
    static constexpr const char* kResourcePath = "ScriptableObjects/GamePrefabs";
    static constexpr const char* kWhenMissing = "no templates";

    engine::TemplatePtr uiCanvasDemolition;
    engine::TemplatePtr uiCanvasRacing;
    engine::TemplatePtr uiCanvasFreedrive;
    engine::TemplatePtr uiCanvasPhotoMode;
    engine::TemplatePtr uiGameOver;
    engine::TemplatePtr uiPaused;
    engine::TemplatePtr prefabSkidmarksMng;
    std::vector<engine::TemplatePtr> coinEffects;
    std::vector<int> coinAmounts;

    // I() is never none: a missing asset gives an empty one and a logged error.
    static void InitializeFromDefault() { I(); }
};
