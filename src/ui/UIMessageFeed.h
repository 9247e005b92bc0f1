#pragma once
// UIMessageFeed: stacked messages that zoom in, stay and fade out (match events, coins). The newest sits at the
// template's place, older ones 40 units lower each. Runs on game time: the feed waits while a match is paused.
// UIMessageFeedLocal is the same feed without the singleton (online screens).
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/math/Color.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

class UIMessageFeedBase : public engine::Behaviour {
public:
    struct Message {
        engine::Ref<engine::ui::RectTransform> rT;
        engine::Ref<engine::ui::Text> t;
        engine::Ref<engine::ui::CanvasGroup> cG;
        float creationTime = 0, fadeTime = 0, zoomFactor = 1;
    };

    engine::Ref<engine::GameObject> prefabObject;  // the message template (a text with a canvas group)
    std::vector<Message> messages;

    void AddMessage(const std::string& s, float time, const engine::Color& colour, float zoom);

    void OnStart() override;
    void OnUpdate() override;

protected:
    void EnsureStarted();
    engine::Ref<engine::ui::RectTransform> prefabMessage;
    bool started_ = false;
};

class UIMessageFeed : public UIMessageFeedBase {
public:
    static UIMessageFeed* I();
};
class UIMessageFeedLocal : public UIMessageFeedBase {};
