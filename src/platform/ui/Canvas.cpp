/*
 * Keeps a process-wide list of enabled canvases and works out from it which are roots, their
 * drawing order and how many pixels one unit covers. OnEnable and OnDisable maintain the list;
 * RootCanvases filters and sorts a copy of it, and ForceUpdateCanvases lays out each canvas in
 * that copy. The scale factor is derived from the screen size and cached per canvas, and
 * canvasSize divides the screen by it.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/render/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"

namespace engine::ui {

namespace {
// Holds plain pointers that own nothing, so a canvas has to pass through OnDisable before it is
// destroyed.
std::vector<Canvas*>& Live() {
    static std::vector<Canvas*> live;
    return live;
}
}  // namespace

bool Canvas::isRootCanvas() const {
    GameObject* go = gameObject();
    if (!go) return false;
    GameObject* p = go->parentObject();
    // Up the chain of rectangles (their lookups are kept), then any plain objects above it.
    if (RectTransform* rt = RectTransform::Of(*go)) {
        // p moves along to the parent of the last rectangle visited, so the second loop resumes
        // there instead of climbing again.
        for (RectTransform* r = rt->parentRect(); r; r = r->parentRect()) {
            if (r->parts().canvas) return false;
            p = r->gameObject()->parentObject();
        }
    }
    // A canvas up here counts as a parent only when its object has a rectangle too.
    for (; p; p = p->parentObject())
        if (p->GetComponent<Canvas>() && RectTransform::Of(*p)) return false;
    return true;
}

float Canvas::ComputeScaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    // The floor of 1 keeps the logarithms finite, and the cache's initial width of 0 can then
    // never match.
    const int sw = std::max(1, Screen::width()), sh = std::max(1, Screen::height());
    // Every rectangle of the canvas asks for it: the answer is kept while the inputs stay the same.
    if (sw == factorFor_.w && sh == factorFor_.h && referenceResolution.x == factorFor_.reference.x &&
        referenceResolution.y == factorFor_.reference.y &&
        matchWidthOrHeight == factorFor_.match)
        return factorFor_.factor;
    float w = static_cast<float>(sw);
    float h = static_cast<float>(sh);
    float rw = referenceResolution.x > 0 ? referenceResolution.x : 1280.0f;
    float rh = referenceResolution.y > 0 ? referenceResolution.y : 720.0f;
    // Blend the two ratios on a log scale: a wider window neither shrinks nor stretches the layout unevenly.
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // A 2560x720 screen with a 1280x720 reference gives logW = 1 and logH = 0; at m = 0.5 the
    // factor is 2^0.5, about 1.41, where a plain average would give 1.5.
    float logW = std::log2(w / rw), logH = std::log2(h / rh);
    // The unclamped match value is stored because the test above compares the raw field.
    factorFor_ = {sw, sh, referenceResolution, matchWidthOrHeight, std::exp2(logW + (logH - logW) * m)};
    return factorFor_.factor;
}

Vector2 Canvas::canvasSize() const {
    float s = ComputeScaleFactor();
    return Vector2(static_cast<float>(std::max(1, Screen::width())) / s, static_cast<float>(std::max(1, Screen::height())) / s);
}

const CanvasGroup* GroupOf(const GameObject& go) {
    if (const RectTransform* rt = RectTransform::Of(go)) return rt->parts().group;
    return go.GetComponent<CanvasGroup>();
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> r;
    for (Canvas* c : Live())
        if (c->isActiveAndEnabled() && c->isRootCanvas() && RectTransform::Of(*c->gameObject())) r.push_back(c);
    // Orders 1, 0, 1 with ids 5, 9, 3 come out as ids 9, 3, 5.
    std::stable_sort(r.begin(), r.end(), [](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->GetInstanceID() < b->GetInstanceID();
    });
    return r;
}

void Canvas::ForceUpdateCanvases() {
    // Named so that it lives until the loop ends; a temporary would be gone before the first
    // layout.
    RectTransform::Pass pass(RectTransform::Pass::Kind::Layout);
    // RootCanvases lists only objects with a rectangle, which is why the result of Of is
    // dereferenced unchecked.
    for (Canvas* c : RootCanvases()) LayoutSubtree(*RectTransform::Of(*c->gameObject()));
}

void Canvas::OnEnable() {
    Live().push_back(this);
    EventSystem::CanvasAdded();
}

void Canvas::OnDisable() {
    auto& l = Live();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    EventSystem::CanvasRemoved();
}

}  // namespace engine::ui

WRK_ENUM_NAMED(engine::ui::Canvas::ScaleMode, "ui.Canvas.ScaleMode") {
    e.Value("ConstantPixelSize", engine::ui::Canvas::ScaleMode::ConstantPixelSize)
        .Value("ScaleWithScreenSize", engine::ui::Canvas::ScaleMode::ScaleWithScreenSize);
}
WRK_TYPE_NAMED(engine::ui::Canvas, "ui.Canvas") {
    using C = engine::ui::Canvas;
    t.Field("sortingOrder", &C::sortingOrder)
        .Field("scaleMode", &C::scaleMode)
        .Field("referenceResolution", &C::referenceResolution)
        .Field("matchWidthOrHeight", &C::matchWidthOrHeight)
        .Field("scaleFactor", &C::scaleFactor);
}
WRK_TYPE_NAMED(engine::ui::CanvasGroup, "ui.CanvasGroup") {
    using G = engine::ui::CanvasGroup;
    t.Field("alpha", &G::alpha).Field("interactable", &G::interactable).Field("blocksRaycasts", &G::blocksRaycasts);
}
WRK_TYPE_NAMED(engine::ui::RectMask, "ui.RectMask") {}
