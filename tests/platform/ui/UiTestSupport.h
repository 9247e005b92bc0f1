/*
 * Builds small widget trees in code and plays input into them one frame at a time. Node and Box
 * create positioned objects, and the Add helpers attach a graphic or button to such an object and
 * return it for further tuning. UiFixture supplies the canvas they hang from through root(), and
 * its ClickAt and Key change the scripted input, then step frames so that widgets can react.
 */
#pragma once
// Screens built in code for the widget-kit tests: a canvas at the reference resolution, nodes with rectangles,
// and the scripted input that drives them through the real event system.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"
#include "platform/engine/EngineFixture.h"

namespace uitest {

using namespace engine;
using namespace engine::ui;

// A node under `parent` with anchors, position and size.
inline RectTransform* Node(Transform* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                           Vector2 pos, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    rt->pivot = pivot;
    return rt;
}

// A centred node of a fixed size.
inline RectTransform* Box(Transform* parent, const std::string& name, Vector2 pos, Vector2 size) {
    // Both anchors sit on the parent's middle, so pos is an offset from there and size is the full
    // width and height.
    return Node(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
}

inline Image* AddImage(RectTransform* rt, Color c = Color(1, 1, 1, 1)) {
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->color = c;
    return img;
}

inline Text* AddText(RectTransform* rt, const std::string& s, float size = 20, TextAnchor a = TextAnchor::MiddleCenter) {
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->alignment = a;
    t->color = Color(1, 1, 1, 1);
    return t;
}

// The image is added first because the button takes it as its target graphic. A null clicks leaves
// the button without a listener; otherwise the pointer is captured, so the counter must outlive
// the button.
inline Button* AddButton(RectTransform* rt, int* clicks) {
    auto* img = AddImage(rt, Color(0.2f, 0.3f, 0.5f, 1));
    auto* b = rt->gameObject()->AddComponent<Button>();
    b->targetGraphic = Ref<Graphic>(img);
    if (clicks) b->clicked.Add([clicks] { ++*clicks; });
    return b;
}

class UiFixture : public engine::testing::EngineFixture {
protected:
    // The base fixture comes up first, and input and event state are cleared before the canvas
    // exists, so nothing carries over from an earlier test.
    void SetUp() override {
        EngineFixture::SetUp();
        Screen::SetResolution(1280, 720, false);
        Input::Reset();
        script_ = std::make_unique<ScriptedInput>();
        Input::LoadMapping(std::string(WRK_ASSETS_DIR) + "/resources/Input/InputMap.json");
        EventSystem::Reset();
        GameObject* go = GameObject::Create("Canvas");
        canvas_ = go->AddComponent<Canvas>();
        root_ = go->AddComponent<RectTransform>();
    }
    void TearDown() override {
        script_.reset();
        Input::Reset();
        EventSystem::Reset();
        EngineFixture::TearDown();
    }
    Transform* root() { return root_->transform(); }
    // Valid only between SetUp and TearDown, since it dereferences script_.
    ScriptedInput& script() { return *script_; }
    // A mouse click at a screen point (down one frame, up the next).
    void ClickAt(Vector2 p) {
        script().MoveMouse(p);
        script().PressMouse(0);
        StepFrames(1);
        script().ReleaseMouse(0);
        StepFrames(1);
    }
    // The frame between press and release lets the key be seen held; two frames pass per call.
    void Key(KeyCode k) {
        script().PressKey(k);
        StepFrames(1);
        script().ReleaseKey(k);
        StepFrames(1);
    }
    // Gives a point that suits ClickAt.
    static Vector2 Centre(RectTransform* rt) { return rt->WorldRect().center(); }

    Canvas* canvas_ = nullptr;
    RectTransform* root_ = nullptr;
    std::unique_ptr<ScriptedInput> script_;
};

}  // namespace uitest
