/*
 * Builds a screen as a tree of named nodes and turns it into one ordered JSON document. Nodes and
 * components draw their ids from the same counter in Doc, so one number can refer to either kind.
 * The widget functions add components and children to a node and hand back ids, which callers put
 * into later components as references. A target must therefore be made before what points at it,
 * or the field filled in afterwards through Component. Json then walks the tree and writes the
 * nodes in child order.
 */
#include "ScreenBuilder.h"

#include <algorithm>
#include <stdexcept>

namespace screens {

Node::Node(Doc& doc, std::string name) : doc_(doc), id_(doc.NextId()), name_(std::move(name)) {
    Rect(V(0.5, 0.5), V(0.5, 0.5), V(0, 0), V(100, 100));
}

Node& Node::Rect(ordered aMin, ordered aMax, ordered pos, ordered size, ordered pivot) {
    rect_ = ordered::object();
    rect_["type"] = "ui.RectTransform";
    rect_["anchorMin"] = aMin;
    rect_["anchorMax"] = aMax;
    rect_["anchoredPosition"] = pos;
    rect_["sizeDelta"] = size;
    rect_["pivot"] = pivot;
    return *this;
}

// Fill(14, 22, 14, 6) gives position (0, 8) and size (-28, -28): the rectangle shrinks by the
// summed insets and shifts by half their difference. Negative insets make it stick out past the
// parent.
Node& Node::Fill(double l, double b, double r, double t) {
    // offsetMin = (l, b), offsetMax = (-r, -t) with the pivot in the middle.
    return Rect(V(0, 0), V(1, 1), V((l - r) / 2, (b - t) / 2), V(-(l + r), -(b + t)));
}

// The copy puts type and id first and the other fields after them in their given order. The
// component must bring a "type" and no "id" of its own, which would overwrite the one returned
// here.
int Node::Add(ordered component) {
    int id = doc_.NextId();
    ordered c;
    c["type"] = component["type"];
    c["id"] = id;
    for (auto it = component.begin(); it != component.end(); ++it)
        if (it.key() != "type") c[it.key()] = it.value();
    components_.push_back(std::move(c));
    return id;
}

// The reference points into components_, so a later Add on the same node can leave it dangling.
// Fill the fields in first, or fetch it again by id.
ordered& Node::Component(int id) {
    for (auto& c : components_)
        if (c["id"] == id) return c;
    throw std::runtime_error("no component " + std::to_string(id) + " on " + name_);
}

// Children are held by pointer, so the returned reference stays good while siblings are added or
// raised.
Node& Node::Child(const std::string& name) {
    children_.push_back(std::make_unique<Node>(doc_, name));
    return *children_.back();
}

void Node::Raise(const Node& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) throw std::runtime_error(child.name() + " is not a child of " + name_);
    std::rotate(it, it + 1, children_.end());
}

// The rectangle is written first and has no id of its own; fields that want a rectangle refer to
// the node's id instead.
ordered Node::Json() const {
    ordered j;
    j["name"] = name_;
    j["id"] = id_;
    if (!active_) j["active"] = false;
    if (scale_ != 1.0) {
        ordered t;
        t["scale"] = ordered::array({scale_, scale_, scale_});
        j["transform"] = t;
    }
    ordered comps = ordered::array();
    comps.push_back(rect_);
    for (const auto& c : components_) comps.push_back(c);
    j["components"] = comps;
    if (!children_.empty()) {
        ordered kids = ordered::array();
        for (const auto& c : children_) kids.push_back(c->Json());
        j["children"] = kids;
    }
    return j;
}

int Label(Node& n, const std::string& text, int size, const std::string& align, ordered color, const std::string& font) {
    ordered t;
    t["type"] = "ui.Text";
    t["text"] = text;
    t["fontSize"] = size;
    t["alignment"] = align;
    t["color"] = color;
    if (font != "Sans") t["font"] = font;
    t["raycastTarget"] = false;
    return n.Add(t);
}

int PanelBg(Node& n, ordered color, const std::string& sprite) {
    ordered i;
    i["type"] = "ui.Image";
    i["color"] = color;
    if (!sprite.empty()) {
        i["sprite"] = sprite;
        i["imageType"] = "Sliced";
    }
    return n.Add(i);
}

int Icon(Node& n, const std::string& sprite, ordered color) {
    ordered i;
    i["type"] = "ui.Image";
    i["sprite"] = sprite;
    i["color"] = color;
    i["preserveAspect"] = true;
    i["raycastTarget"] = false;
    return n.Add(i);
}

ButtonIds MakeButton(Node& parent, const std::string& name, const std::string& label, ordered calls, bool primary,
                     int fontSize) {
    ButtonIds ids;
    Node& b = parent.Child(name);
    ids.node = b.id();
    ids.n = &b;
    // The image comes before the button because the button's targetGraphic needs its id.
    ids.image = PanelBg(b, primary ? style::Accent() : style::PanelLight(), "UI/Sprites/Button");
    ordered btn;
    btn["type"] = "ui.Button";
    btn["targetGraphic"] = Ref(ids.image);
    btn["onClick"] = calls;
    ids.button = b.Add(btn);
    Node& l = b.Child("Label").Fill(12, 0, 12, 0);
    ids.label = Label(l, label, fontSize, "MiddleCenter", primary ? style::Dark() : style::Text(), "Bold");
    return ids;
}

SliderIds MakeSlider(Node& parent, const std::string& name, double minV, double maxV, bool whole, ordered onChanged) {
    SliderIds ids;
    Node& s = parent.Child(name);
    ids.node = s.id();
    int track = PanelBg(s, style::Well(), "UI/Sprites/PanelSmall");
    Node& fillArea = s.Child("Fill Area").Fill(0, 0, 0, 0);
    Node& fill = fillArea.Child("Fill").Rect(V(0, 0), V(0, 1), V(0, 0), V(0, 0), V(0, 0.5));
    PanelBg(fill, style::Accent(), "UI/Sprites/PanelSmall");
    Node& handleArea = s.Child("Handle Area").Fill(0, 0, 0, 0);
    // Anchored to the full height with 14 extra, so on the 18 units of preferred height below the
    // handle stands 32 tall.
    Node& handle = handleArea.Child("Handle").Rect(V(0, 0), V(0, 1), V(0, 0), V(28, 14));
    ordered knob;
    knob["type"] = "ui.Image";
    knob["sprite"] = "UI/Sprites/Knob";
    knob["color"] = style::Text();
    int knobId = handle.Add(knob);
    (void)track;
    ordered sl;
    sl["type"] = "ui.Slider";
    sl["minValue"] = minV;
    sl["maxValue"] = maxV;
    sl["wholeNumbers"] = whole;
    sl["targetGraphic"] = Ref(knobId);
    sl["fillRect"] = Ref(fill.id());
    sl["handleRect"] = Ref(handle.id());
    sl["onValueChanged"] = onChanged;
    ids.slider = s.Add(sl);
    ordered le;
    le["type"] = "ui.LayoutElement";
    le["preferredHeight"] = 18;
    s.Add(le);
    return ids;
}

}  // namespace screens
