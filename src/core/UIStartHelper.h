#pragma once
// UIStartHelper: at creation a panel snaps to its parent (when resetPosition; the rectangle offsets of its rect
// node, once the widget kit has rect nodes) and starts hidden unless disable is false. Instantiate: copies its
// template into the scene at creation. DisableOnPlatform and Test: markers without behaviour.
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"

#include <string>

class UIStartHelper : public engine::Behaviour {
public:
    bool resetPosition = true;
    bool disable = true;
    void OnCreate() override;
};

class Instantiate : public engine::Behaviour {
public:
    engine::TemplatePtr prefab;
    void OnCreate() override;
};

class DisableOnPlatform : public engine::Behaviour {
public:
    std::string platform;
};

class Test : public engine::Behaviour {};
