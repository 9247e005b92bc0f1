/*
 * Sizes nodes to their content and places the children of rows, columns and grids. Placement runs
 * from parent to child: LayoutSubtree fits a node, fixes its rectangle, arranges its children and
 * then visits them. Wanted sizes come the other way, as PreferredSizeOf asks a group, which asks
 * its children through the same function. Arranging writes anchors, size and position into the
 * children's RectTransforms, so a child must not be visited before its parent is done. The end of
 * the file registers the types and their fields by name.
 */
#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

namespace engine::ui {

// Null when the object has no RectTransform; the Arrange methods then do nothing.
RectTransform* LayoutGroup::rect() const { return RectTransform::Of(*gameObject()); }

// Sibling order decides the placing order. Children skipped here keep their own position and take
// up neither room nor spacing.
std::vector<RectTransform*> LayoutGroup::LaidOutChildren() const {
    std::vector<RectTransform*> r;
    Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* go = t->GetChild(i)->gameObject();
        if (!go->activeSelf() || go->destroyed()) continue;
        auto* rt = RectTransform::Of(*go);
        if (!rt) continue;
        if (const LayoutElement* le = rt->parts().element; le && le->ignoreLayout) continue;
        r.push_back(rt);
    }
    return r;
}

// The wish comes from the layout group if there is one, else from the text, else it is the size
// the node has now. A LayoutElement then overrides it axis by axis.
Vector2 PreferredSizeOf(const RectTransform& node) {
    Vector2 current = node.rect().size();
    Vector2 pref = current;
    bool fromContent = false;
    const NodeParts& parts = node.parts();
    if (LayoutGroup* g = parts.layout) {
        pref = g->PreferredSize();
        fromContent = true;
    } else if (const Text* t = parts.text) {
        pref = Vector2(t->preferredWidth(), t->preferredHeight());
        fromContent = true;
    }
    if (!fromContent) pref = current;
    if (const LayoutElement* le = parts.element) {
        // Negative values mean "not set", so 0 is a real size. The minimum is applied last and
        // wins: preferred 50 with minimum 80 gives 80.
        if (le->preferredWidth >= 0) pref.x = le->preferredWidth;
        if (le->preferredHeight >= 0) pref.y = le->preferredHeight;
        if (le->minWidth >= 0) pref.x = std::max(pref.x, le->minWidth);
        if (le->minHeight >= 0) pref.y = std::max(pref.y, le->minHeight);
    }
    return pref;
}

// A node without a LayoutElement, or with a negative weight, does not stretch.
float FlexibleOf(const RectTransform& node, bool vertical) {
    if (const LayoutElement* le = node.parts().element) {
        float f = vertical ? le->flexibleHeight : le->flexibleWidth;
        if (f >= 0) return f;
    }
    return 0.0f;
}

// ---- rows and columns ---------------------------------------------------------------------------------------------

Vector2 HorizontalOrVerticalLayoutGroup::PreferredSize() const {
    const auto kids = LaidOutChildren();
    // Indexes a Vector2: 0 is x and 1 is y, so 1 - axis is the cross direction. This lets rows and
    // columns share the code.
    const int axis = vertical_ ? 1 : 0;
    float along = 0, across = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        RectTransform* k = kids[i];
        bool controlAlong = vertical_ ? childControlHeight : childControlWidth;
        bool controlAcross = vertical_ ? childControlWidth : childControlHeight;
        Vector2 pref = PreferredSizeOf(*k);
        Vector2 cur = k->rect().size();
        // A child whose size the group does not control counts with its current size, matching
        // what Arrange will leave it with.
        float a = controlAlong ? pref[axis] : cur[axis];
        float c = controlAcross ? pref[1 - axis] : cur[1 - axis];
        // Spacing goes between children, not around them: three of 20 with spacing 5 need 70.
        // Across the axis the largest child decides.
        along += a + (i > 0 ? spacing : 0.0f);
        across = std::max(across, c);
    }
    const float padAlong = vertical_ ? padding.top + padding.bottom : padding.left + padding.right;
    const float padAcross = vertical_ ? padding.left + padding.right : padding.top + padding.bottom;
    along += padAlong;
    across += padAcross;
    return vertical_ ? Vector2(across, along) : Vector2(along, across);
}

// Measures the children, hands out the spare room, then places them one after another. Positions
// are relative to the group's own rectangle, which has to be final by then.
void HorizontalOrVerticalLayoutGroup::Arrange() {
    RectTransform* self = rect();
    if (!self) return;
    const auto kids = LaidOutChildren();
    if (kids.empty()) return;
    const Rect r = self->rect();
    const int axis = vertical_ ? 1 : 0;
    const bool controlAlong = vertical_ ? childControlHeight : childControlWidth;
    const bool controlAcross = vertical_ ? childControlWidth : childControlHeight;
    const bool expandAlong = vertical_ ? childForceExpandHeight : childForceExpandWidth;
    const bool expandAcross = vertical_ ? childForceExpandWidth : childForceExpandHeight;
    const float innerAlong = (vertical_ ? r.height - padding.top - padding.bottom : r.width - padding.left - padding.right);
    const float innerAcross = (vertical_ ? r.width - padding.left - padding.right : r.height - padding.top - padding.bottom);

    std::vector<float> sizeAlong(kids.size()), sizeAcross(kids.size()), flex(kids.size());
    float total = 0, totalFlex = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        Vector2 pref = PreferredSizeOf(*kids[i]);
        Vector2 cur = kids[i]->rect().size();
        sizeAlong[i] = controlAlong ? pref[axis] : cur[axis];
        // A controlled child fills the cross size when expanding and is otherwise capped to it. An
        // uncontrolled one keeps its size, even if it is larger than the group.
        sizeAcross[i] = controlAcross ? (expandAcross ? innerAcross : std::min(pref[1 - axis], innerAcross)) : cur[1 - axis];
        flex[i] = FlexibleOf(*kids[i], vertical_);
        // Forced expansion gives weight 1 to children that have none; weights already set are
        // kept, so a child with 3 gets three times the share.
        if (expandAlong && flex[i] <= 0) flex[i] = 1.0f;
        total += sizeAlong[i];
        totalFlex += flex[i];
    }
    // The unsigned subtraction cannot wrap, because an empty list has returned above.
    total += spacing * static_cast<float>(kids.size() - 1);
    float spare = innerAlong - total;
    // Spare room is split by weight: 60 pixels at weights 1 and 2 add 20 and 40. When spare is
    // negative nothing shrinks, and the children run past the far edge.
    if (spare > 0 && totalFlex > 0 && controlAlong) {
        for (size_t i = 0; i < kids.size(); ++i) sizeAlong[i] += spare * flex[i] / totalFlex;
        spare = 0;
    }
    // Where the block starts along the axis: the alignment's share of what is left over.
    const int a = static_cast<int>(childAlignment);
    // The alignment is numbered row by row in a 3 by 3 square: 5 is row 1, column 2, which gives a
    // vertical share of 0.5 and a horizontal share of 1.
    const int row = a / 3, col = a % 3;
    float alongShare = vertical_ ? row * 0.5f : col * 0.5f;
    float acrossShare = vertical_ ? col * 0.5f : row * 0.5f;
    if (spare > 0 && expandAlong && !controlAlong) {
        // Children keep their size; the room between them grows instead.
        alongShare = 0;
    }
    float pos = std::max(0.0f, spare) * alongShare;
    float gap = spacing;
    // With 30 spare, four children and spacing 5, each gap becomes 15. A single child has no gap
    // to widen and sits at the start.
    if (spare > 0 && expandAlong && !controlAlong && kids.size() > 1) gap += spare / static_cast<float>(kids.size() - 1);

    for (size_t i = 0; i < kids.size(); ++i) {
        RectTransform* k = kids[i];
        // Top-left anchors: x grows right from the left padding, y grows down from the top padding.
        k->anchorMin = k->anchorMax = Vector2(0, 1);
        float w = vertical_ ? sizeAcross[i] : sizeAlong[i];
        float h = vertical_ ? sizeAlong[i] : sizeAcross[i];
        // Both anchors sit on one point, so sizeDelta is the size itself.
        k->sizeDelta = Vector2(w, h);
        // Negative when the child is larger than the inner size: centred, a child of 120 in 100
        // starts 10 before the padding edge.
        float acrossOffset = (innerAcross - sizeAcross[i]) * acrossShare;
        float left, top;
        if (vertical_) {
            left = padding.left + acrossOffset;
            top = padding.top + pos;
        } else {
            left = padding.left + pos;
            top = padding.top + acrossOffset;
        }
        // Turns the top-left corner into the pivot's position, with y negative downwards. Left 10,
        // top 5 and size 40 by 20 with a centred pivot give (30, -15).
        k->anchoredPosition = Vector2(left + w * k->pivot.x, -top - h * (1.0f - k->pivot.y));
        pos += sizeAlong[i] + gap;
    }
}

// ---- grid ---------------------------------------------------------------------------------------------------------

int GridLayoutGroup::Columns(float width, int count) const {
    // At least 1 on every path, because callers divide by the result.
    if (constraint == Constraint::FixedColumnCount) return std::max(1, constraintCount);
    if (constraint == Constraint::FixedRowCount) {
        int rows = std::max(1, constraintCount);
        // Rounds up, so seven children in three rows need three columns.
        return std::max(1, (count + rows - 1) / rows);
    }
    float inner = width - padding.left - padding.right;
    // n columns take n cells but n - 1 gaps, so one spacing is added before dividing: inner width
    // 320, cells of 100 and spacing 10 give 330 / 110 = 3. The 0.001 keeps a rounding error from
    // losing a column that just fits.
    int cols = static_cast<int>(std::floor((inner + spacing.x + 0.001f) / (cellSize.x + spacing.x)));
    return std::max(1, cols);
}

Vector2 GridLayoutGroup::PreferredSize() const {
    const int n = static_cast<int>(LaidOutChildren().size());
    RectTransform* self = rect();
    float width = self ? self->rect().width : 0.0f;
    // The fixed constraints ignore the width. A flexible grid derives its columns, and so its
    // preferred height, from the width it has now.
    int cols = constraint == Constraint::Flexible ? Columns(width, n) : Columns(0, n);
    if (constraint == Constraint::Flexible && n > 0) cols = std::min(cols, n);
    // Rounded up, so a part-filled last row counts: seven children in three columns take three
    // rows.
    int rows = n > 0 ? (n + cols - 1) / cols : 0;
    float w = padding.left + padding.right + cols * cellSize.x + std::max(0, cols - 1) * spacing.x;
    float h = padding.top + padding.bottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    return Vector2(w, h);
}

// Fills cells from left to right, then downwards. Every child gets exactly cellSize, whatever size
// it prefers.
void GridLayoutGroup::Arrange() {
    RectTransform* self = rect();
    if (!self) return;
    const auto kids = LaidOutChildren();
    const int n = static_cast<int>(kids.size());
    if (n == 0) return;
    const Rect r = self->rect();
    const int cols = Columns(r.width, n);
    // With fewer children than columns, the columns in use are what gets aligned. Two cells of 100
    // with spacing 10 make 210; centred in 320 they start 55 after the padding.
    const int used = std::min(cols, n);
    const float blockW = used * cellSize.x + std::max(0, used - 1) * spacing.x;
    const int col = static_cast<int>(childAlignment) % 3;
    const float inner = r.width - padding.left - padding.right;
    const float startX = padding.left + std::max(0.0f, inner - blockW) * col * 0.5f;
    for (int i = 0; i < n; ++i) {
        RectTransform* k = kids[static_cast<size_t>(i)];
        // With three columns, child 4 lands in column 1 of row 1, counting from 0.
        int cx = i % cols, cy = i / cols;
        k->anchorMin = k->anchorMax = Vector2(0, 1);
        k->sizeDelta = cellSize;
        float left = startX + cx * (cellSize.x + spacing.x);
        float top = padding.top + cy * (cellSize.y + spacing.y);
        k->anchoredPosition = Vector2(left + cellSize.x * k->pivot.x, -top - cellSize.y * (1.0f - k->pivot.y));
    }
}

// ---- the pass -----------------------------------------------------------------------------------------------------

namespace {

// Returning early when neither axis is fitted avoids measuring the whole subtree. Otherwise the
// size is measured once, before either axis is changed.
void Fit(RectTransform& node, const ContentSizeFitter* f) {
    if (f->horizontalFit == ContentSizeFitter::FitMode::Unconstrained &&
        f->verticalFit == ContentSizeFitter::FitMode::Unconstrained)
        return;
    Vector2 pref = PreferredSizeOf(node);
    if (f->horizontalFit == ContentSizeFitter::FitMode::PreferredSize) node.SetSizeWithCurrentAnchors(0, pref.x);
    if (f->verticalFit == ContentSizeFitter::FitMode::PreferredSize) node.SetSizeWithCurrentAnchors(1, pref.y);
}

}  // namespace

// Visits a node before its children, since each step below reads the node's rectangle or changes
// what the children will read. An inactive node ends the walk for its subtree.
void LayoutSubtree(RectTransform& node) {
    GameObject* go = node.gameObject();
    if (!go || !go->activeInHierarchy()) return;
    const NodeParts& parts = node.parts();
    // Must come before KeepRectForPass: a size changed afterwards would not show in the rectangle
    // kept for this pass.
    if (parts.fitter) Fit(node, parts.fitter);
    // The node is placed: its rectangle holds for the rest of the pass (its children read it).
    node.KeepRectForPass();
    // These run before the loop over the children, so whatever they change on a child is picked up
    // when that child is visited in this same pass.
    if (parts.layout) parts.layout->Arrange();
    if (parts.slider) parts.slider->UpdateVisuals();
    if (parts.field) parts.field->UpdateVisuals();
    node.SyncSelf();
    Transform* t = node.transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* child = t->GetChild(i)->gameObject();
        if (!child->activeSelf()) continue;
        // A child without a RectTransform stops the walk there, so nodes below it are not laid out
        // by this call.
        if (auto* rt = RectTransform::Of(*child)) LayoutSubtree(*rt);
    }
}

}  // namespace engine::ui

using namespace engine::ui;

WRK_TYPE_NAMED(RectOffset, "ui.RectOffset") {
    t.Field("left", &RectOffset::left).Field("right", &RectOffset::right).Field("top", &RectOffset::top)
        .Field("bottom", &RectOffset::bottom);
}
WRK_TYPE_NAMED(LayoutElement, "ui.LayoutElement") {
    t.Field("ignoreLayout", &LayoutElement::ignoreLayout)
        .Field("minWidth", &LayoutElement::minWidth)
        .Field("minHeight", &LayoutElement::minHeight)
        .Field("preferredWidth", &LayoutElement::preferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight);
}
WRK_TYPE_NAMED(LayoutGroup, "ui.LayoutGroup") {
    t.Field("padding", &LayoutGroup::padding).Field("childAlignment", &LayoutGroup::childAlignment);
}
// Lists just the fields this level adds. Padding and childAlignment are registered on LayoutGroup,
// which is named as the base.
WRK_TYPE_NAMED_BASE(HorizontalOrVerticalLayoutGroup, "ui.HorizontalOrVerticalLayoutGroup", LayoutGroup) {
    using G = HorizontalOrVerticalLayoutGroup;
    t.Field("spacing", &G::spacing)
        .Field("childControlWidth", &G::childControlWidth)
        .Field("childControlHeight", &G::childControlHeight)
        .Field("childForceExpandWidth", &G::childForceExpandWidth)
        .Field("childForceExpandHeight", &G::childForceExpandHeight);
}
// Rows and columns add no registered fields to their shared base, hence the empty bodies.
WRK_TYPE_NAMED_BASE(HorizontalLayoutGroup, "ui.HorizontalLayoutGroup", HorizontalOrVerticalLayoutGroup) {}
WRK_TYPE_NAMED_BASE(VerticalLayoutGroup, "ui.VerticalLayoutGroup", HorizontalOrVerticalLayoutGroup) {}
// Registers the constraints by name, so the strings here are independent of the enumerators'
// numeric values.
WRK_ENUM_NAMED(GridLayoutGroup::Constraint, "ui.GridLayoutGroup.Constraint") {
    e.Value("Flexible", GridLayoutGroup::Constraint::Flexible)
        .Value("FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount)
        .Value("FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount);
}
WRK_TYPE_NAMED_BASE(GridLayoutGroup, "ui.GridLayoutGroup", LayoutGroup) {
    t.Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("constraint", &GridLayoutGroup::constraint)
        .Field("constraintCount", &GridLayoutGroup::constraintCount);
}
WRK_ENUM_NAMED(ContentSizeFitter::FitMode, "ui.ContentSizeFitter.FitMode") {
    e.Value("Unconstrained", ContentSizeFitter::FitMode::Unconstrained)
        .Value("PreferredSize", ContentSizeFitter::FitMode::PreferredSize);
}
WRK_TYPE_NAMED(ContentSizeFitter, "ui.ContentSizeFitter") {
    t.Field("horizontalFit", &ContentSizeFitter::horizontalFit).Field("verticalFit", &ContentSizeFitter::verticalFit);
}
