#pragma once
// UITextCycler: a base text followed by a suffix that changes every `delay` seconds of real time ("Searching",
// "Searching.", "Searching.." ...).
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Widgets.h"

class UITextCycler : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> txt;
    std::vector<std::string> add;  // suffixes
    float delay = 0.5f;            // seconds
    std::string txtOriginal;
    int cur = 0;
    float timeNext = 0.0f;         // real time of the next change

    void SetDefaultText(const std::string& s);

    void OnStart() override;
    void OnUpdate() override;
};
