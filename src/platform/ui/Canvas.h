#pragma once
// Canvas: the root of a screen, drawn over every camera of the frame. A root canvas covers the whole screen and
// scales its units to pixels: with ScaleWithScreenSize a layout made for `referenceResolution` keeps its
// proportions on any window (the factor blends the width and height ratios by `matchWidthOrHeight`, on a log
// scale, as 16:9, 16:10 and 4:3 windows need); ConstantPixelSize draws one unit as `scaleFactor` pixels.
// A disabled canvas is neither drawn nor hit; a canvas below another canvas is an ordinary node of it.
//
// CanvasGroup: alpha, interactability and hit blocking of a subtree; nested groups multiply.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/Vector2.h"

namespace engine::ui {

class RectTransform;

class Canvas final : public Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

    int sortingOrder = 0;  // root canvases draw in ascending order (ties: creation order)
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1280.0f, 720.0f};
    float matchWidthOrHeight = 0.5f;  // 0 width, 1 height
    float scaleFactor = 1.0f;         // ConstantPixelSize; computed in ScaleWithScreenSize

    bool isRootCanvas() const;
    // The size of a root canvas in canvas units (the screen divided by the scale factor).
    Vector2 canvasSize() const;
    // Pixels per canvas unit of a root canvas for the current screen.
    float ComputeScaleFactor() const;

    // Runs the layout of every root canvas now (layout groups, size fitters, transforms). The layout also runs
    // once a frame before drawing.
    static void ForceUpdateCanvases();
    // The enabled root canvases in drawing order.
    static std::vector<Canvas*> RootCanvases();

    void OnEnable() override;
    void OnDisable() override;

private:
    struct FactorInputs {
        int w = 0, h = 0;
        Vector2 reference;
        float match = 0.0f;
        float factor = 1.0f;
    };
    mutable FactorInputs factorFor_;
};

class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;    // false: the subtree's controls take no input
    bool blocksRaycasts = true;  // false: pointers pass through the subtree
};

// The canvas group of an object, if it has one.
const CanvasGroup* GroupOf(const GameObject& go);

// Cuts the drawing of the node's children (and their hit test) to its rectangle: the viewport of a scroll view.
class RectMask final : public Component {};

}  // namespace engine::ui
