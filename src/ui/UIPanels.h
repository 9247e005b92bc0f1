#pragma once
// Small panel helpers of the screens:
// - UIProxyPanel: makes its panel from a template at creation and shows it while enabled.
// - UIDropdownTemplate: moves a dropdown list's content on its first frame.
// - UIButtonPasteFromClipboard: a paste button, usable while the clipboard holds text.
// - SwitchPanels: cycles through panels on every change of the toggle on its object.
// - UIElements: a scene marker reached through UIElements::instance().
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

class UIProxyPanel : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> pnl;  // the panel template, then the copy made from it

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool made_ = false;
};

class UIDropdownTemplate : public engine::Behaviour {
public:
    engine::Ref<engine::ui::RectTransform> content;
    float yOffset = 0.5f;

    void OnStart() override;
};

class UIButtonPasteFromClipboard : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Button> btn;
    engine::Ref<engine::ui::InputField> inPasteInto;

    void PasteFromClipboard();
    void OnUpdate() override;
};

class SwitchPanels : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> Panels;
    int activePanel = 0;

    void OnToggleClick(bool isActive);
    void OnCreate() override;
};

class UIElements : public engine::Behaviour {
public:
    // Set when the component is created; looked up in the scene when read unset.
    static UIElements* instance();
    void OnCreate() override;
    void OnDestroyed() override;

private:
    static engine::Ref<UIElements> instance_;
};
