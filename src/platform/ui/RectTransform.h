#pragma once
// RectTransform: the rectangle of a node of a screen, placed in its parent's rectangle by anchors, a pivot and
// offsets. It sits beside the object's Transform and drives it: the layout pass writes the node's local
// position from the anchors, so that under a canvas the Transform's world space is screen pixels (origin at the
// lower left, y up) and rotation and scale of the Transform apply to the rectangle as usual.
//
//   anchorMin, anchorMax  normalised points of the parent's rectangle (0,0 lower left .. 1,1 upper right)
//   pivot                 normalised point of this rectangle that anchoredPosition places and that rotation
//                         and scale turn about
//   anchoredPosition      canvas units from the anchor reference point (the anchors' box at the pivot) to the
//                         pivot
//   sizeDelta             canvas units added to the anchors' box: with equal anchors the size itself; with
//                         anchors 0..1 the growth over the parent (0 fills it)
//
// The rectangle is computed from the fields on every read, so code may write the fields and read rect() at once;
// only layout groups and size fitters need the layout pass (Canvas::ForceUpdateCanvases) to take effect.
#include "platform/engine/Component.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine::ui {

class Canvas;

class RectTransform final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{0.0f, 0.0f};
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 pivot{0.5f, 0.5f};

    // The rectangle in the node's own space (origin at the pivot), canvas units.
    Rect rect() const;
    Vector2 size() const { return rect().size(); }
    // Distances of the lower-left / upper-right corner from the anchors' corners.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Sets the size of one axis keeping the anchors (sizeDelta grows by the difference).
    void SetSizeWithCurrentAnchors(int axis, float size);
    // Both anchors to one point (markers follow a viewport point this way).
    void SetAnchors(Vector2 point) { anchorMin = anchorMax = point; }

    // The pivot's position in the parent's space (what the layout pass writes to the Transform).
    Vector2 LocalPosition2D() const;
    // Moves the node so that its pivot lies at p in the parent's space (anchoredPosition changes).
    void SetLocalPosition2D(Vector2 p);

    // Corners in world space: lower left, upper left, upper right, lower right. Under a canvas: screen pixels.
    void GetWorldCorners(Vector3 corners[4]) const;
    // The axis-aligned box of the world corners.
    Rect WorldRect() const;
    // Whether a screen point lies inside the (possibly rotated) rectangle.
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    // A screen point in the node's own space (origin at the pivot, canvas units).
    Vector2 ScreenToLocal(Vector2 screenPoint) const;

    // The RectTransform of the parent object, if it has one.
    RectTransform* parentRect() const;
    // The root canvas above (or on) this node; none when the node is not under a canvas.
    Canvas* rootCanvas() const;

    // Writes LocalPosition2D into the Transform (and the ancestors' first, so world reads are current).
    void SyncTransform() const;
    // The same for this node alone (the layout pass goes top-down, so the ancestors are done).
    void SyncSelf() const;
};

}  // namespace engine::ui
