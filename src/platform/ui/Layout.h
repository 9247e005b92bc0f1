#pragma once
// Automatic layout: groups that arrange their children in a row, a column or a grid, a fitter that sizes a node
// to what its content wants, and per-child layout hints. The canvas pass runs them before drawing (and
// Canvas::ForceUpdateCanvases runs them at once): preferred sizes are gathered bottom-up, then each group places
// its children top-down. Children placed by a group get top-left anchors; their anchoredPosition and (where the
// group controls it) sizeDelta are written by the pass.
#include "platform/engine/Component.h"
#include "platform/math/Vector2.h"
#include "platform/ui/Widgets.h"

namespace engine::ui {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// Hints for the group above: -1 leaves a value to the content.
class LayoutElement final : public Component {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
};

class LayoutGroup : public Component {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // The size the group wants for its children (canvas units, padding included).
    virtual Vector2 PreferredSize() const = 0;
    // Places the children in the node's current rectangle.
    virtual void Arrange() = 0;

protected:
    RectTransform* rect() const;
    // The children the group places (active, with a RectTransform, not ignoring layout), in sibling order.
    std::vector<RectTransform*> LaidOutChildren() const;
};

// A row (horizontal) or a column (vertical).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = false;   // the group sets the children's width (preferred, plus flexible share)
    bool childControlHeight = false;
    bool childForceExpandWidth = false;  // spare room is shared among the children
    bool childForceExpandHeight = false;

    Vector2 PreferredSize() const override;
    void Arrange() override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

private:
    bool vertical_;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};
class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Cells of one size, row by row from the upper left.
class GridLayoutGroup final : public LayoutGroup {
public:
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    Vector2 PreferredSize() const override;
    void Arrange() override;

    // Columns for the current width (Flexible), or from the constraint.
    int Columns(float width, int count) const;
};

class ContentSizeFitter final : public Component {
public:
    enum class FitMode { Unconstrained = 0, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

// The preferred size of a node: its LayoutElement, else its layout group, else its text, else its current
// rectangle. Canvas units.
Vector2 PreferredSizeOf(const RectTransform& node);
float FlexibleOf(const RectTransform& node, bool vertical);

// Lays out one subtree: fitters, groups, sliders and text fields, then the transforms (the canvas pass calls it
// on each root canvas).
void LayoutSubtree(RectTransform& node);

}  // namespace engine::ui
