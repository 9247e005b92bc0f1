#pragma once
// UITabs: one visible tab out of several.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

class UITabs : public engine::Behaviour {
public:
    int currentTab = 0;
    std::vector<engine::Ref<engine::GameObject>> tabs;

    // With toggle and t the current tab, that tab's visibility flips; otherwise the current tab is hidden and t
    // shown. A tab index outside the list is ignored.
    void SetTab(int t, bool toggleIfAlreadyActive);
    void SetTab(int t) { SetTab(t, true); }

    void OnStart() override;
};
