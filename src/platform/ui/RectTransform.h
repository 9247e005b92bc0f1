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
//
// The canvas pass visits every node every frame; what it asks a node for (its kit components, its parent's
// rectangle) is looked up once and kept until components are added to or destroyed on the object, or the object
// moves to another parent.
#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine::ui {

class Canvas;
class CanvasGroup;
class RectMask;
class Graphic;
class Text;
class LayoutGroup;
class LayoutElement;
class ContentSizeFitter;
class Slider;
class InputField;

// The kit components of one node (the first of each kind that is not destroyed).
struct NodeParts {
    std::uint64_t stamp = 0;  // the object's component stamp they were looked up at
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    RectMask* mask = nullptr;
    bool popup = false;
    LayoutGroup* layout = nullptr;
    LayoutElement* element = nullptr;
    ContentSizeFitter* fitter = nullptr;
    Text* text = nullptr;
    Slider* slider = nullptr;
    InputField* field = nullptr;
    std::vector<Graphic*> graphics;  // every graphic, in component order
};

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
    // The kit components on this node.
    const NodeParts& parts() const {
        const GameObject* go = gameObject();
        return go && go->componentStamp() == parts_.stamp ? parts_ : LookUpParts();
    }
    // The RectTransform of an object, if it has one (cheaper than GetComponent: the type is final).
    static RectTransform* Of(const GameObject& go);
    // The root canvas above (or on) this node; none when the node is not under a canvas.
    Canvas* rootCanvas() const;

    // The canvas pass (engine use). While a layout pass runs, a node's rectangle is kept once the pass has placed
    // the node (KeepRectForPass); while a drawing pass runs, every rectangle is kept once computed (nothing moves
    // while the screens are drawn). Outside a pass every read computes afresh.
    class Pass {
    public:
        enum class Kind { Layout = 1, Draw = 2 };
        explicit Pass(Kind kind);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        int previous_;
    };
    void KeepRectForPass() const;

    // Writes LocalPosition2D into the Transform (and the ancestors' first, so world reads are current).
    void SyncTransform() const;
    // The same for this node alone (the layout pass goes top-down, so the ancestors are done).
    void SyncSelf() const;

private:
    mutable NodeParts parts_;
    mutable const GameObject* parentObject_ = nullptr;
    mutable std::uint64_t parentStamp_ = 0;
    mutable RectTransform* parent_ = nullptr;
    mutable std::uint64_t passStamp_ = 0;
    mutable Rect passRect_;
    Rect ComputeRect() const;
    const NodeParts& LookUpParts() const;
};

}  // namespace engine::ui
