#pragma once
// A small builder for screen templates: nodes with rectangles, components with ids, and references between them,
// written as the engine's template documents. Used by the screen generator; the style (palette, sizes, sprites)
// is here too so that every screen shares it.
#include <memory>
#include <string>
#include <vector>

#include "common/ContentCommon.h"

namespace screens {

using content::ordered;

// The palette: a dark base, one accent and one warning colour, and two text tones.
namespace style {
inline ordered C(double r, double g, double b, double a = 1) { return ordered::array({r, g, b, a}); }
inline ordered Base() { return C(0.07, 0.08, 0.1, 1); }
inline ordered Panel() { return C(0.12, 0.14, 0.18, 0.96); }
inline ordered PanelLight() { return C(0.18, 0.21, 0.26, 1); }
inline ordered Well() { return C(0.08, 0.09, 0.12, 1); }
inline ordered Accent() { return C(1.0, 0.62, 0.1, 1); }
inline ordered Warning() { return C(0.9, 0.28, 0.3, 1); }
inline ordered Good() { return C(0.3, 0.85, 0.42, 1); }
inline ordered Text() { return C(0.95, 0.96, 0.97, 1); }
inline ordered Muted() { return C(0.62, 0.66, 0.72, 1); }
inline ordered Dark() { return C(0.07, 0.08, 0.1, 1); }
inline ordered Clear() { return C(0, 0, 0, 0); }
constexpr int kTitle = 34, kHeading = 26, kBody = 20, kSmall = 16;
}  // namespace style

inline ordered V(double x, double y) { return ordered::array({x, y}); }
inline ordered Ref(int id) {
    ordered r;
    r["ref"] = id;
    return r;
}
inline ordered Call(int target, const std::string& method) {
    ordered c;
    c["target"] = Ref(target);
    c["method"] = method;
    return c;
}
template <class A>
ordered Call(int target, const std::string& method, const A& arg) {
    ordered c = Call(target, method);
    c["arg"] = arg;
    return c;
}
inline ordered DynamicCall(int target, const std::string& method) {
    ordered c = Call(target, method);
    c["dynamic"] = true;
    return c;
}

class Doc;

class Node {
public:
    Node(Doc& doc, std::string name);
    int id() const { return id_; }
    const std::string& name() const { return name_; }

    // The rectangle (anchors, position, size, pivot).
    Node& Rect(ordered aMin, ordered aMax, ordered pos, ordered size, ordered pivot = V(0.5, 0.5));
    // Stretched over the parent with insets (left, bottom, right, top).
    Node& Fill(double l = 0, double b = 0, double r = 0, double t = 0);
    Node& Active(bool a) {
        active_ = a;
        return *this;
    }
    Node& Scale(double s) {
        scale_ = s;
        return *this;
    }
    // A component; returns its id.
    int Add(ordered component);
    // A component of this node added before, for fields set once later ids are known.
    ordered& Component(int id);
    Node& Child(const std::string& name);
    // Moves a child of this node behind its siblings, so that it draws over them.
    void Raise(const Node& child);
    ordered Json() const;

private:
    Doc& doc_;
    int id_;
    std::string name_;
    bool active_ = true;
    double scale_ = 1.0;
    ordered rect_;
    std::vector<ordered> components_;
    std::vector<std::unique_ptr<Node>> children_;
};

class Doc {
public:
    int NextId() { return next_++; }
    Node& Root(const std::string& name) {
        root_ = std::make_unique<Node>(*this, name);
        return *root_;
    }
    ordered Json() const { return root_->Json(); }

private:
    int next_ = 1;
    std::unique_ptr<Node> root_;
};

// ---- widgets in the house style --------------------------------------------------------------------------------

// A text component (ids returned).
int Label(Node& n, const std::string& text, int size, const std::string& align = "MiddleLeft",
          ordered color = style::Text(), const std::string& font = "Sans");
// A rounded panel background.
int PanelBg(Node& n, ordered color = style::Panel(), const std::string& sprite = "UI/Sprites/Panel");
struct ButtonIds {
    int node = 0, button = 0, image = 0, label = 0;
    Node* n = nullptr;
};
// A rounded button with a centred label; `primary` buttons use the accent colour with dark text.
ButtonIds MakeButton(Node& parent, const std::string& name, const std::string& label, ordered calls, bool primary,
                     int fontSize = style::kBody);
struct SliderIds {
    int node = 0, slider = 0;
};
SliderIds MakeSlider(Node& parent, const std::string& name, double minV, double maxV, bool whole, ordered onChanged);
// An image node with a sprite.
int Icon(Node& n, const std::string& sprite, ordered color = style::Text());

}  // namespace screens
