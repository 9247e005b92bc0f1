#pragma once
// SceneData: per-scene settings of a gameplay scene: the colour the match cameras clear to and the height below
// which a car is reset. SceneData::I() is the one of the active scene (found on first use, never created).
#include "platform/engine/Component.h"
#include "platform/math/Color.h"

class SceneData : public engine::Behaviour {
public:
    engine::Color cameraBackgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    float resetHeight = -500.0f;

    static SceneData* I();
};
