#pragma once
// UIList: a generic list of rows made from a row template (player lists, rankings). Each row is a UIListElement
// that shows one ListElement record: its texts, sprites and colours, and whether it is highlighted.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/math/Color.h"
#include "platform/ui/Widgets.h"

// A highlight reaction of a row (a frame shown, a colour changed); the kinds are defined by the screens.
class UIHighlightComponent : public engine::Behaviour {
public:
    virtual void UpdateState(bool highlighted) = 0;
    // UpdateState(s) on each in order (absent entries are skipped).
    static void UpdateStates(const std::vector<engine::Ref<UIHighlightComponent>>& e, bool s);
};

class UIListElement;

class UIList : public engine::Behaviour {
public:
    struct ListElement {
        bool highlighted = false;
        engine::Color txtColor{0, 0, 0, 0};      // alpha 0: the texts keep their colours
        std::vector<std::string> texts;
        std::vector<std::string> sprites;        // sprite resource paths
        std::vector<engine::Color> imgColors;
    };

    engine::Ref<UIListElement> prefabRanking;    // the row template (hidden on the first frame)
    engine::Ref<engine::ui::ScrollRect> scrollRect;
    std::vector<engine::Ref<engine::GameObject>> rankingElements;

    virtual void SetupRanking(const std::vector<ListElement>& elements, bool scrollToTop);
    virtual engine::GameObject* SpawnElement(const ListElement& e);
    void ClearRanking();

    void OnStart() override;
};

class UIListElement : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::ui::Text>> texts;
    std::vector<engine::Ref<engine::ui::Image>> imgsSprites;
    std::vector<engine::Ref<engine::ui::Image>> imgsColors;
    std::vector<engine::Ref<UIHighlightComponent>> highlights;

    // A record may hold fewer entries than the row has components: the extra components keep what they show.
    virtual void Setup(const UIList::ListElement& e);
    virtual void Setup(const std::vector<std::string>& t, const engine::Color& colour);
    virtual void Setup(const std::vector<std::string>& sprites);
    virtual void Setup(const std::vector<engine::Color>& c);
};
