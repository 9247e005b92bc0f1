/*
 * Computes a node's rectangle from its anchors, pivot and offsets, and writes the resulting
 * position to its Transform. A rectangle resolves through the parents' rectangles until a root
 * canvas or a node without a parent rectangle ends the recursion. Component stamps tell when the
 * kept parts and parent are stale, and the global pass number does the same for kept rectangles.
 * World and screen queries sync the Transforms from the top down first, because they read matrices
 * and not the fields.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/detail/Popup.h"

namespace engine::ui {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

// The running canvas pass: its number (never reused) and kind (0: none).
std::uint64_t g_pass = 1;
int g_passKind = 0;
}  // namespace

// Keeps the kind it replaces so that passes can nest; they must end in the reverse order of their
// start.
RectTransform::Pass::Pass(Kind kind) : previous_(g_passKind) {
    // A new number makes every rectangle kept so far stale at once, without visiting a node.
    ++g_pass;
    g_passKind = static_cast<int>(kind);
}

RectTransform::Pass::~Pass() {
    ++g_pass;  // what this pass kept is not used after it
    g_passKind = previous_;
}

// Computes afresh instead of asking rect(), so a second call in the same pass replaces what the
// first one kept.
void RectTransform::KeepRectForPass() const {
    if (g_passKind == 0) return;
    passRect_ = ComputeRect();
    passStamp_ = g_pass;
}

RectTransform* RectTransform::Of(const GameObject& go) {
    // The Transform comes first; the rectangle is usually the next one.
    const auto& cs = go.components();
    // Comparing the exact type is enough because the class is final. A destroyed component still
    // in the list is passed over.
    for (size_t i = 1; i < cs.size(); ++i)
        if (typeid(*cs[i]) == typeid(RectTransform) && !cs[i]->destroyed()) return static_cast<RectTransform*>(cs[i].get());
    return nullptr;
}

// Looks the parent up again only when the parent object or its component stamp differs. A null
// result is kept too, so a parent without a rectangle is not searched on each call.
RectTransform* RectTransform::parentRect() const {
    Transform* t = transform();
    Transform* pt = t ? t->parent() : nullptr;
    const GameObject* p = pt ? pt->gameObject() : nullptr;
    if (p != parentObject_ || (p && p->componentStamp() != parentStamp_)) {
        parentObject_ = p;
        parentStamp_ = p ? p->componentStamp() : 0;
        parent_ = p ? Of(*p) : nullptr;
    }
    return parent_;
}

const NodeParts& RectTransform::LookUpParts() const {
    const GameObject* go = gameObject();
    if (!go) return parts_;
    // Filled aside and moved in at the end, so graphics from the previous lookup do not pile up.
    NodeParts n;
    n.stamp = go->componentStamp();
    for (const auto& c : go->components()) {
        if (c->destroyed()) continue;
        Component* p = c.get();
        if (!n.canvas) n.canvas = dynamic_cast<Canvas*>(p);
        if (!n.group) n.group = dynamic_cast<CanvasGroup*>(p);
        if (!n.mask) n.mask = dynamic_cast<RectMask*>(p);
        if (!n.popup) n.popup = dynamic_cast<detail::Popup*>(p) != nullptr;
        if (!n.layout) n.layout = dynamic_cast<LayoutGroup*>(p);
        if (!n.element) n.element = dynamic_cast<LayoutElement*>(p);
        if (!n.fitter) n.fitter = dynamic_cast<ContentSizeFitter*>(p);
        if (!n.slider) n.slider = dynamic_cast<Slider*>(p);
        if (!n.field) n.field = dynamic_cast<InputField*>(p);
        if (auto* g = dynamic_cast<Graphic*>(p)) {
            n.graphics.push_back(g);
            if (!n.text) n.text = dynamic_cast<Text*>(g);
        }
    }
    parts_ = std::move(n);
    return parts_;
}

// Walks to the top and keeps the last canvas met, so of nested canvases the outermost is returned.
Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    for (const RectTransform* r = this; r; r = r->parentRect())
        if (auto* c = r->parts().canvas) found = c;
    return found;
}

// In a layout pass only rectangles stored by KeepRectForPass are reused, since other nodes may
// still be moved; a drawing pass stores them here.
Rect RectTransform::rect() const {
    if (g_passKind != 0 && passStamp_ == g_pass) return passRect_;
    Rect r = ComputeRect();
    if (g_passKind == static_cast<int>(Pass::Kind::Draw)) {
        passRect_ = r;
        passStamp_ = g_pass;
    }
    return r;
}

Rect RectTransform::ComputeRect() const {
    Vector2 size;
    auto* canvas = parts().canvas;
    if (canvas && canvas->isRootCanvas()) {
        size = canvas->canvasSize();
        return Rect(Vector2(0, 0), size);  // a root canvas has its origin at the lower left of the screen
    }
    RectTransform* parent = parentRect();
    if (!parent) {
        size = sizeDelta;
    } else {
        Rect pr = parent->rect();
        // In a parent of 800 by 600 with anchors 0..1, a sizeDelta of (-20, -10) gives 780 by 590;
        // with a centred pivot the rectangle starts at (-390, -295).
        size = Mul(anchorMax - anchorMin, pr.size()) + sizeDelta;
    }
    return Rect(Vector2(-pivot.x * size.x, -pivot.y * size.y), size);
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition - Mul(sizeDelta, pivot); }
Vector2 RectTransform::offsetMax() const { return anchoredPosition + Mul(sizeDelta, Vector2(1, 1) - pivot); }

// The opposite corner stays put. With size 100, pivot 0.5 and position 10, offsetMin is -40;
// setting it to -20 gives size 80 and position 20, and offsetMax is still 60.
void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 offset = v - offsetMin();
    sizeDelta = sizeDelta - offset;
    anchoredPosition = anchoredPosition + Mul(offset, Vector2(1, 1) - pivot);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    sizeDelta = sizeDelta + offset;
    anchoredPosition = anchoredPosition + Mul(offset, pivot);
}

// Axis 0 is the width, any other value the height. With anchors 0..1 in a parent 400 wide, asking
// for 300 turns a sizeDelta.x of 0 into -100.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    float current = axis == 0 ? rect().width : rect().height;
    if (axis == 0)
        sizeDelta.x += size - current;
    else
        sizeDelta.y += size - current;
}

Vector2 RectTransform::LocalPosition2D() const {
    auto* canvas = parts().canvas;
    if (canvas && canvas->isRootCanvas()) return Vector2(0, 0);
    RectTransform* parent = parentRect();
    if (!parent) return anchoredPosition;
    Rect pr = parent->rect();
    // The parent's rectangle is relative to its own pivot. In a parent 200 wide with a centred
    // pivot, anchors at x = 1 refer to 100, and an anchoredPosition of -30 gives 70.
    Vector2 boxMin = pr.position() + Mul(anchorMin, pr.size());
    Vector2 boxMax = pr.position() + Mul(anchorMax, pr.size());
    Vector2 ref = boxMin + Mul(boxMax - boxMin, pivot);
    return ref + anchoredPosition;
}

void RectTransform::SetLocalPosition2D(Vector2 p) { anchoredPosition = anchoredPosition + (p - LocalPosition2D()); }

void RectTransform::SyncSelf() const {
    Transform* t = transform();
    if (!t) return;
    auto* canvas = parts().canvas;
    if (canvas && canvas->isRootCanvas()) {
        // The root canvas maps its units to screen pixels: at the origin, unrotated, scaled by the factor.
        float s = canvas->ComputeScaleFactor();
        // Dividing by the parent's world scale leaves the canvas with a world scale of exactly the
        // factor. A scale near zero counts as 1 to avoid a division by zero.
        Vector3 parentScale = t->parent() ? t->parent()->lossyScale() : Vector3(1, 1, 1);
        auto safe = [](float v) { return std::fabs(v) > 1e-6f ? v : 1.0f; };
        Vector3 local(s / safe(parentScale.x), s / safe(parentScale.y), s / safe(parentScale.z));
        if (t->position() != Vector3(0, 0, 0)) t->SetPosition(Vector3(0, 0, 0));
        if (t->rotation() != Quaternion::identity()) t->SetRotation(Quaternion::identity());
        if (t->localScale() != local) t->SetLocalScale(local);
        return;
    }
    if (!parentRect()) return;  // a free node keeps the pose its code gave it
    Vector2 p = LocalPosition2D();
    const Vector3& cur = t->localPosition();
    // Only x and y come from the layout; the depth set on the Transform is kept.
    if (cur.x != p.x || cur.y != p.y) t->SetLocalPosition(Vector3(p.x, p.y, cur.z));
}

void RectTransform::SyncTransform() const {
    // Ancestors first (root down), so the world matrix of this node is current.
    const RectTransform* chain[64];
    // At most 64 nodes are synced: this one and its nearest 63 ancestors.
    int n = 0;
    for (const RectTransform* r = this; r && n < 64; r = r->parentRect()) chain[n++] = r;
    for (int i = n - 1; i >= 0; --i) chain[i]->SyncSelf();
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    SyncTransform();
    Rect r = rect();
    const Matrix4x4& m = transform()->localToWorldMatrix();
    corners[0] = m.MultiplyPoint3x4(Vector3(r.xMin(), r.yMin(), 0));
    corners[1] = m.MultiplyPoint3x4(Vector3(r.xMin(), r.yMax(), 0));
    corners[2] = m.MultiplyPoint3x4(Vector3(r.xMax(), r.yMax(), 0));
    corners[3] = m.MultiplyPoint3x4(Vector3(r.xMax(), r.yMin(), 0));
}

Rect RectTransform::WorldRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    // A rotated node can have its extremes at any corner, so all four are compared.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x);
        x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y);
        y1 = std::max(y1, c[i].y);
    }
    return Rect::MinMaxRect(x0, y0, x1, y1);
}

Vector2 RectTransform::ScreenToLocal(Vector2 p) const {
    SyncTransform();
    Vector3 l = transform()->worldToLocalMatrix().MultiplyPoint3x4(Vector3(p.x, p.y, 0));
    return Vector2(l.x, l.y);
}

// Testing in the node's own space makes rotation and scale drop out; points on the edges count as
// inside.
bool RectTransform::ContainsScreenPoint(Vector2 p) const {
    Vector2 l = ScreenToLocal(p);
    Rect r = rect();
    return l.x >= r.xMin() && l.x <= r.xMax() && l.y >= r.yMin() && l.y <= r.yMax();
}

}  // namespace engine::ui

WRK_TYPE_NAMED(engine::ui::RectTransform, "ui.RectTransform") {
    using R = engine::ui::RectTransform;
    // The kept parts, parent and pass rectangle are not registered; they are rebuilt on demand.
    t.Field("anchorMin", &R::anchorMin)
        .Field("anchorMax", &R::anchorMax)
        .Field("anchoredPosition", &R::anchoredPosition)
        .Field("sizeDelta", &R::sizeDelta)
        .Field("pivot", &R::pivot);
}
