#pragma once
// SceneLoader: at creation, copies the scene's content template and the HUD canvas for the scene mode of the
// next match (UtilityData::sceneMode): free drive, racing or demolition.
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"

class SceneLoader : public engine::Behaviour {
public:
    engine::TemplatePtr objectsFreeDrive;
    engine::TemplatePtr objectsRacing;
    engine::TemplatePtr objectsDemolition;

    void OnCreate() override;
};
