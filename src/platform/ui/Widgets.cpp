/*
 * Draws texts and images into a DrawList and runs the interactive controls: buttons, toggles,
 * sliders, scroll areas, text fields and dropdowns. Drawing starts in Populate, where a Mapper
 * turns node rectangles into screen quads; a text first gets a cached pixel layout, which caret
 * placement and pointer hits use as well. A control changes its state, refreshes its visuals and
 * then calls handlers, from a copy of the handler list and with a Ref to itself, since a handler
 * may rebind or destroy it. Enabled selectables stand in one shared list of raw pointers, which
 * enabling and disabling keep up to date.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <list>
#include <unordered_map>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Clipboard.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Draw.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/detail/Popup.h"

namespace engine::ui {

namespace {

Color Mul(const Color& a, const Color& b) { return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

// Maps local rectangles of a node to screen quads.
struct Mapper {
    Matrix4x4 m;
    bool axisAligned = true;
    Vector2 offset;
    float sx = 1, sy = 1;

    // The canvas pass has laid the tree out just before drawing: the transforms are current.
    explicit Mapper(const RectTransform& rt) {
        m = rt.transform()->localToWorldMatrix();
        // The images of the origin and of the two unit axes are all the short path in Point needs.
        Vector3 o = m.MultiplyPoint3x4(Vector3(0, 0, 0));
        Vector3 ex = m.MultiplyVector(Vector3(1, 0, 0));
        Vector3 ey = m.MultiplyVector(Vector3(0, 1, 0));
        // The x axis gains no y and the y axis no x, so nothing is turned. A half turn passes this
        // test too, with both factors negative.
        axisAligned = std::fabs(ex.y) < 1e-6f && std::fabs(ey.x) < 1e-6f;
        offset = Vector2(o.x, o.y);
        sx = ex.x;
        sy = ey.y;
    }
    Vector2 Point(Vector2 local) const {
        // Without rotation a point costs one multiplication and one addition per axis instead of a
        // matrix product.
        if (axisAligned) return Vector2(offset.x + local.x * sx, offset.y + local.y * sy);
        Vector3 p = m.MultiplyPoint3x4(Vector3(local.x, local.y, 0));
        return Vector2(p.x, p.y);
    }
    float scale() const { return std::sqrt(std::fabs(sx * sy)); }
    void Emit(DrawList& out, const Rect& local, const Rect& uv, const Color& c, const AtlasRegion& region) const {
        if (axisAligned) {
            Vector2 a = Point(local.min()), b = Point(local.max());
            // A negative factor swaps the mapped corners, so they are sorted before the cull test
            // and the rectangle use them.
            Rect r = Rect::MinMaxRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
            if (out.Culled(r)) return;
            out.AddRect(r, c, region, uv);
            return;
        }
        // Corners and picture coordinates run in the same order, from the lower left over the
        // upper left, because they are paired by index.
        const Vector2 corners[4] = {Point({local.xMin(), local.yMin()}), Point({local.xMin(), local.yMax()}),
                                    Point({local.xMax(), local.yMax()}), Point({local.xMax(), local.yMin()})};
        const Vector2 uvs[4] = {{uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
        out.AddQuad(corners, uvs, c, region);
    }
};

// Every enabled selectable, for tint updates and navigation.
std::vector<Selectable*>& LiveSelectables() {
    // A local static is built on first use, so the list exists whatever order other globals are
    // initialised in.
    static std::vector<Selectable*> v;
    return v;
}

}  // namespace

// Hands out the list itself and not a copy, so it changes under a caller whose loop enables or
// disables controls.
std::vector<Selectable*>& detail::Selectables() { return LiveSelectables(); }

// The graphic must be attached to an object; the result is null when that object has no rectangle.
RectTransform* Graphic::rectTransform() const { return RectTransform::Of(*gameObject()); }

// ---- Text -------------------------------------------------------------------------------------------------------

struct Text::Cache {
    // What the layout was made for.
    struct Key {
        std::string text, font;
        float fontSize = 0, lineSpacing = 0, minSize = 0;
        TextAnchor alignment{};
        HorizontalOverflow hov{};
        VerticalOverflow vov{};
        bool bestFit = false;
        float scale = 0;
        float width = 0, height = 0;
        // Compares every member, so a field added to the key counts here at once. KeyHash,
        // LayoutIsFor and the initialiser in Text::Layout name the fields by hand and have to be
        // extended with it.
        bool operator==(const Key&) const = default;
    };
    Key key;
    // The atlas page count when the layout was made; -1 marks a layout that was never made, which
    // AtlasKept rejects.
    int atlasPages = -1;
    // The result: glyph rectangles in pixels from the rectangle's lower-left corner.
    struct Placed {
        Rect px;
        AtlasRegion region;
    };
    std::vector<Placed> glyphs;
    float shownSize = 0;
    // Caret places: the pen x (pixels) and line of every boundary between code points (count + 1 of them), and
    // each line's baseline; ascent and descent of the shown size.
    std::vector<float> stopX;
    std::vector<int> stopLine;
    std::vector<float> baselines;
    float ascent = 0, descent = 0;
};

Text::Text() { color = Color(0.0f, 0.0f, 0.0f, 1.0f); }
// Defined here because destroying the kept layout needs the complete Cache type, which only this
// source defines.
Text::~Text() = default;

namespace {

// One line as a half-open range: the newline or the space it broke at belongs to no line.
struct Line {
    size_t begin = 0, end = 0;  // code point range
    float width = 0;            // pixels
};

// Fills lines greedily in one pass; a wrapWidth of 0 or less breaks at newlines only. The result
// has at least one line: empty text gives one empty line, and a newline at the end adds another.
// With all characters 10 wide and a wrapWidth of 50, "ab cdef" overflows at the "e", goes back to
// the space and gives "ab" (20) and "cdef" (40).
std::vector<Line> BreakLines(Font& font, const std::vector<std::uint32_t>& cps, int px, float wrapWidth) {
    std::vector<Line> lines;
    Line cur;
    float pen = 0;
    size_t lastSpace = SIZE_MAX;
    float widthAtSpace = 0;
    cur.begin = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
        std::uint32_t c = cps[i];
        if (c == '\n') {
            cur.end = i;
            cur.width = pen;
            lines.push_back(cur);
            cur = Line{i + 1, i + 1, 0};
            pen = 0;
            lastSpace = SIZE_MAX;
            continue;
        }
        float adv = font.Advance(c, static_cast<float>(px));
        // The first character of a line has no neighbour to its left, so it gets no kerning.
        if (i > cur.begin) adv += font.Kerning(cps[i - 1], c, static_cast<float>(px));
        if (c == ' ') {
            lastSpace = i;
            // Taken before the space is added, so a line that breaks here is measured without it.
            widthAtSpace = pen;
        }
        // A space does not trigger a break; it may hang over the edge. Requiring a character
        // before this one leaves at least one on each line, so even a character wider than the
        // line makes progress. The small margin absorbs rounding.
        if (wrapWidth > 0 && pen + adv > wrapWidth + 0.01f && c != ' ' && i > cur.begin) {
            if (lastSpace != SIZE_MAX && lastSpace > cur.begin) {
                // Break at the last space; the next line starts after it.
                cur.end = lastSpace;
                cur.width = widthAtSpace;
                lines.push_back(cur);
                cur = Line{lastSpace + 1, lastSpace + 1, 0};
                // The loop's increment then moves to the character after the space, and the part
                // of the word already passed is measured again on the new line.
                i = lastSpace;
                pen = 0;
                lastSpace = SIZE_MAX;
                continue;
            }
            cur.end = i;  // a word longer than the line breaks where it must
            cur.width = pen;
            lines.push_back(cur);
            cur = Line{i, i, 0};
            // This character already stands on the new line, so it starts with its plain advance,
            // without kerning.
            pen = font.Advance(c, static_cast<float>(px));
            lastSpace = SIZE_MAX;
            continue;
        }
        pen += adv;
    }
    cur.end = cps.size();
    cur.width = pen;
    lines.push_back(cur);
    // Trailing spaces do not count towards a line's width.
    for (Line& l : lines) {
        size_t e = l.end;
        while (e > l.begin && cps[e - 1] == ' ') {
            // Only the width shrinks. The range keeps the spaces, so the caret can still stand
            // among them.
            l.width -= font.Advance(' ', static_cast<float>(px));
            --e;
        }
    }
    return lines;
}

// The world scale along x, by which callers turn canvas units into pixels. It syncs first because
// texts are also measured outside the canvas pass. A missing node or a scale near zero gives 1, so
// callers can divide by the result.
float NodeScale(const RectTransform* rt) {
    if (!rt) return 1.0f;
    rt->SyncTransform();
    Vector3 s = rt->transform()->lossyScale();
    float v = std::fabs(s.x);
    return v > 1e-4f ? v : 1.0f;
}

}  // namespace

// Measures at the whole pixel size the text is drawn with, then converts back. A fontSize of 15 at
// scale 1.5 is 22.5, rounded to 23 pixels; lines at most 90.2 pixels wide become 91, which is
// about 60.7 units. Only newlines break lines here.
float Text::preferredWidth() const {
    float scale = NodeScale(rectTransform());
    int px = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
    if (!widthMemo_.Matches(*this, px, 0.0f)) {
        Font* f = Font::Get(font);
        // The memo is left as it was, so the next call tries the font again.
        if (!f) return 0;
        float w = 0;
        for (const Line& l : BreakLines(*f, DecodeUtf8(text), px, 0)) w = std::max(w, l.width);
        // Line spacing does not change a width; it is kept only so that one comparison serves both memos.
        widthMemo_ = {text, font, px, 0.0f, lineSpacing, std::ceil(w)};
    }
    return widthMemo_.pixels / scale;
}

// Counts the lines at the given width in canvas units, or at the node's current width for 0 or
// less. Three lines of 20 pixels with a lineSpacing of 1.25 are 75 pixels, which is 50 units at
// scale 1.5.
float Text::preferredHeight(float wrapWidth) const {
    const RectTransform* rt = rectTransform();
    float scale = NodeScale(rt);
    if (wrapWidth <= 0 && rt) wrapWidth = rt->rect().width;
    int px = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
    // A text that may overflow is measured with a wrap of 0, so a change of width does not spoil
    // its memo.
    float wrap = horizontalOverflow == HorizontalOverflow::Wrap ? wrapWidth * scale : 0.0f;
    if (!heightMemo_.Matches(*this, px, wrap)) {
        Font* f = Font::Get(font);
        if (!f) return 0;
        size_t n = BreakLines(*f, DecodeUtf8(text), px, wrap).size();
        heightMemo_ = {text, font, px, wrap, lineSpacing,
                       std::ceil(static_cast<float>(n) * f->LineHeight(static_cast<float>(px)) * lineSpacing)};
    }
    return heightMemo_.pixels / scale;
}

// Before the first layout this is the wanted size; later it is the size the last layout settled
// on, which best fit may have lowered.
float Text::shownFontSize() const { return cache_ ? cache_->shownSize : fontSize; }

namespace {

// The layout of an empty text: no glyphs, one caret place at the start its alignment gives.
void PlaceCaretOnly(Text::Cache& c, Font& f) {
    const Text::Cache::Key& k = c.key;
    const int px = std::max(1, static_cast<int>(std::lround(k.fontSize * k.scale)));
    const float wPx = k.width * k.scale, hPx = k.height * k.scale;
    const float lineH = f.LineHeight(static_cast<float>(px)) * k.lineSpacing;
    c.ascent = f.Ascent(static_cast<float>(px));
    c.descent = f.Descent(static_cast<float>(px));
    const int a = static_cast<int>(k.alignment);
    // Relies on the anchors being numbered row by row from the upper left: value 5 is row 1,
    // column 2, the middle right.
    const int row = a / 3, col = a % 3;
    // Heights count up from the rectangle's bottom. A line of 20 in a height of 100 has its top at
    // 100, 60 or 20 for upper, middle and lower.
    float top = row == 0 ? hPx : row == 1 ? (hPx + lineH) * 0.5f : lineH;
    // Descent is negative. With a line of 24, ascent 16 and descent -4, the glyphs take 20, half
    // of the remaining 4 goes above them, and the baseline lies 18 below the top.
    c.baselines.push_back(std::round(top - c.ascent - (lineH - (c.ascent - c.descent)) * 0.5f));
    c.stopX.push_back(std::round(col == 0 ? 0.0f : col == 1 ? wPx * 0.5f : wPx));
    c.stopLine.push_back(0);
}

// The lines at the size best fit leaves (the key's size without it); `sizeUnits` returns that size.
std::vector<Line> FitLines(const Text::Cache::Key& k, Font& f, const std::vector<std::uint32_t>& cps,
                           float& sizeUnits) {
    const float wPx = k.width * k.scale, hPx = k.height * k.scale;
    const float wrap = k.hov == Text::HorizontalOverflow::Wrap ? wPx : 0.0f;
    sizeUnits = k.fontSize;
    int px = std::max(1, static_cast<int>(std::lround(sizeUnits * k.scale)));
    std::vector<Line> lines = BreakLines(f, cps, px, wrap);
    if (!k.bestFit) return lines;
    // Half a pixel of overshoot is accepted in both directions, so rounding alone does not shrink
    // a text.
    auto fits = [&](const std::vector<Line>& ls, int p) {
        float h = static_cast<float>(ls.size()) * f.LineHeight(static_cast<float>(p)) * k.lineSpacing;
        float w = 0;
        for (const Line& l : ls) w = std::max(w, l.width);
        return h <= hPx + 0.5f && w <= wPx + 0.5f;
    };
    // Goes down one unit at a time and breaks the lines again at each size, since smaller glyphs
    // let more words onto a line. From 14 with a minSize of 12 it tries 14, 13 and 12, then keeps
    // 12 even if that does not fit.
    while (!fits(lines, px) && sizeUnits - 1.0f >= k.minSize) {
        sizeUnits -= 1.0f;
        px = std::max(1, static_cast<int>(std::lround(sizeUnits * k.scale)));
        lines = BreakLines(f, cps, px, wrap);
    }
    return lines;
}

// Glyphs and caret places of the key's text, line by line.
void PlaceLines(Text::Cache& c, Font& f) {
    const Text::Cache::Key& k = c.key;
    const std::vector<std::uint32_t> cps = DecodeUtf8(k.text);
    float sizeUnits = k.fontSize;
    const std::vector<Line> lines = FitLines(k, f, cps, sizeUnits);
    c.shownSize = sizeUnits;
    const int px = std::max(1, static_cast<int>(std::lround(sizeUnits * k.scale)));
    const float wPx = k.width * k.scale, hPx = k.height * k.scale;
    const float lineH = f.LineHeight(static_cast<float>(px)) * k.lineSpacing;
    const float ascent = f.Ascent(static_cast<float>(px));
    const float descent = f.Descent(static_cast<float>(px));
    const float blockH = static_cast<float>(lines.size()) * lineH;
    const int a = static_cast<int>(k.alignment);
    const int row = a / 3, col = a % 3;  // row 0 upper .. 2 lower; col 0 left .. 2 right
    // Three lines of 20 in a height of 100 start at 100, 80 or 60. A middle block taller than the
    // rectangle sticks out equally at both ends: 140 in 100 starts at 120.
    float top = row == 0 ? hPx : row == 1 ? (hPx + blockH) * 0.5f : blockH;
    // The first baseline sits one ascent (plus half the extra line spacing) below the block's top.
    float baseline = std::round(top - ascent - (lineH - (ascent - descent)) * 0.5f);
    c.ascent = ascent;
    c.descent = descent;
    // A text of n code points has n + 1 boundaries. The huge negative value marks those no line
    // has placed yet; the last loop finds them by it.
    c.stopX.assign(cps.size() + 1, -1e30f);
    c.stopLine.assign(cps.size() + 1, 0);
    for (const Line& l : lines) {
        // Baseline plus descent is the line's lower edge. The first line is placed even when it
        // does not fit, so a text has at least one baseline; lines further down would lie lower
        // still, so the loop ends.
        if (k.vov == Text::VerticalOverflow::Truncate && baseline + descent < -0.5f && &l != &lines.front()) break;
        const int lineIndex = static_cast<int>(c.baselines.size());
        c.baselines.push_back(baseline);
        float x = col == 0 ? 0.0f : col == 1 ? (wPx - l.width) * 0.5f : wPx - l.width;
        float pen = std::round(x);
        for (size_t i = l.begin; i < l.end; ++i) {
            std::uint32_t cp = cps[i];
            if (i > l.begin) pen += f.Kerning(cps[i - 1], cp, static_cast<float>(px));
            // Stored after the kerning, so the caret stands where the glyph really starts.
            c.stopX[i] = pen;
            c.stopLine[i] = lineIndex;
            const Glyph& g = f.GetGlyph(cp, px);
            // A glyph without a picture only moves the pen on.
            if (g.region.width > 0 && g.region.height > 0) {
                // Only the drawn place is rounded. The pen keeps its fraction, so rounding errors
                // do not add up along the line.
                Rect r(std::round(pen) + g.x0, baseline + g.y0, static_cast<float>(g.region.width),
                       static_cast<float>(g.region.height));
                c.glyphs.push_back({r, g.region});
            }
            pen += g.advance;
        }
        // When a line was cut inside a word, this boundary is also the next line's start, and that
        // line then overwrites it: the caret shows at the start of the lower line.
        c.stopX[l.end] = pen;
        c.stopLine[l.end] = lineIndex;
        // A rounded step from a rounded start keeps every baseline on a whole pixel.
        baseline -= std::round(lineH);
    }
    // Boundaries no line placed (the space a line broke at, lines cut away) take the place before them.
    for (size_t i = 0; i < c.stopX.size(); ++i)
        if (c.stopX[i] < -1e29f) {
            c.stopX[i] = i > 0 ? c.stopX[i - 1] : 0.0f;
            c.stopLine[i] = i > 0 ? c.stopLine[i - 1] : 0;
        }
}

// Compares field by field against the text, which saves copying the strings into a key when
// nothing has changed. Numbers must match exactly; the smallest change of scale or size asks for a
// new layout.
bool LayoutIsFor(const Text::Cache::Key& k, const Text& t, float scale, Vector2 size) {
    return k.text == t.text && k.font == t.font && k.fontSize == t.fontSize && k.lineSpacing == t.lineSpacing &&
           k.minSize == t.minSize && k.alignment == t.alignment && k.hov == t.horizontalOverflow &&
           k.vov == t.verticalOverflow && k.bestFit == t.bestFit && k.scale == scale && k.width == size.x &&
           k.height == size.y;
}

}  // namespace

namespace {

// A layout made before the atlas was cleared points at regions that are gone.
bool AtlasKept(const Text::Cache& c, const Atlas& atlas) {
    return c.atlasPages >= 0 && c.atlasPages <= atlas.pageCount();
}

struct KeyHash {
    std::size_t operator()(const Text::Cache::Key& k) const {
        std::size_t h = std::hash<std::string>{}(k.text);
        // Each value is mixed into what came before, so the same numbers in other fields give a
        // different hash.
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(k.font));
        for (float f : {k.fontSize, k.lineSpacing, k.minSize, k.scale, k.width, k.height}) mix(std::hash<float>{}(f));
        // The small fields share one word without overlapping: nine alignments fit in bits 0 to 3,
        // and the other three take one bit each.
        mix(static_cast<std::size_t>(k.alignment) | static_cast<std::size_t>(k.hov) << 4 |
            static_cast<std::size_t>(k.vov) << 5 | static_cast<std::size_t>(k.bestFit) << 6);
        return h;
    }
};

// The layouts made last, shared by every text: a marker that shows "42m", then "43m", then "42m" again, or a
// row that is made anew with the text of the row it replaces, finds its glyphs here instead of placing them
// again. The least recently used layout makes room (its storage is reused).
class RecentLayouts {
public:
    static RecentLayouts& Get() {
        static RecentLayouts r;
        return r;
    }
    // Returns null for a layout that is missing or out of date. The pointer holds only until a
    // later Store or Find reuses or drops the entry, so the caller copies from it at once.
    const Text::Cache* Find(const Text::Cache::Key& key, const Atlas& atlas) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        if (!AtlasKept(*it->second, atlas)) {
            // The list entry goes first because its iterator is read from the index entry.
            entries_.erase(it->second);
            index_.erase(it);
            return nullptr;
        }
        // Splicing moves the entry to the front without copying it, and the iterators in the index
        // stay valid.
        entries_.splice(entries_.begin(), entries_, it->second);
        return &*it->second;
    }
    void Store(const Text::Cache& c) {
        if (index_.count(c.key)) return;
        if (entries_.size() < kCapacity) {
            entries_.push_front(c);
            index_.emplace(c.key, entries_.begin());
            return;
        }
        // Taken out under the old key before the assignment below overwrites that key. The map
        // node then gets the new key and goes back in, so list entry and map node are both reused.
        auto node = index_.extract(entries_.back().key);
        entries_.splice(entries_.begin(), entries_, std::prev(entries_.end()));
        entries_.front() = c;
        node.key() = c.key;
        node.mapped() = entries_.begin();
        index_.insert(std::move(node));
    }

private:
    static constexpr std::size_t kCapacity = 256;
    std::list<Text::Cache> entries_;  // most recently used first
    std::unordered_map<Text::Cache::Key, std::list<Text::Cache>::iterator, KeyHash> index_;
};

}  // namespace

const Text::Cache& Text::Layout(float scale, Vector2 size) const {
    if (!cache_) cache_ = std::make_unique<Cache>();
    Cache& c = *cache_;
    Atlas& atlas = Atlas::Get();
    // The usual case: nothing has changed since the last frame, and no key has to be built.
    if (AtlasKept(c, atlas) && LayoutIsFor(c.key, *this, scale, size)) return c;
    // The values must stand in the order in which Key declares its members.
    Cache::Key key{text,    font,    fontSize, lineSpacing, minSize, alignment, horizontalOverflow,
                   verticalOverflow, bestFit, scale, size.x,  size.y};
    if (const Cache* recent = RecentLayouts::Get().Find(key, atlas)) {
        c = *recent;
        return c;
    }
    c.key = std::move(key);
    // The vectors keep their storage: a text that changes every frame lays out without allocating.
    c.glyphs.clear();
    c.stopX.clear();
    c.stopLine.clear();
    c.baselines.clear();
    c.ascent = c.descent = 0;
    // Set before the font is looked up: without a font the layout stays without glyphs or caret
    // places, and the readers test for that.
    c.shownSize = fontSize;
    if (Font* f = Font::Get(font)) {
        if (text.empty()) PlaceCaretOnly(c, *f);
        else PlaceLines(c, *f);
    }
    // Read after the glyphs are placed, so pages added while looking them up are counted.
    c.atlasPages = atlas.pageCount();
    RecentLayouts::Get().Store(c);
    return c;
}

// Serves questions asked between drawings. It syncs the Transform first, because Mapper takes the
// matrix as it stands.
const Text::Cache& Text::CurrentLayout() const {
    const RectTransform* rt = rectTransform();
    if (!rt) return Layout(1.0f, Vector2(0, 0));
    rt->SyncTransform();
    Mapper map(*rt);
    return Layout(map.scale(), rt->rect().size());
}

// A box of zero width in the node's own space, at the boundary before code point `index`; indices
// outside the text go to the nearest end. Without any layout the box is empty.
Rect Text::CaretRect(int index) const {
    const RectTransform* rt = rectTransform();
    const Cache& c = CurrentLayout();
    if (!rt || c.stopX.empty()) return Rect();
    Mapper map(*rt);
    const float scale = map.scale();
    const Rect r = rt->rect();
    const size_t i = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(c.stopX.size()) - 1));
    // Wherever there are caret places there is at least one baseline, so the upper bound is not
    // negative.
    const int line = std::clamp(c.stopLine[i], 0, static_cast<int>(c.baselines.size()) - 1);
    const float base = c.baselines[static_cast<size_t>(line)];
    // With a baseline at 10, ascent 16 and descent -4, the caret runs from 6 upwards for 20
    // pixels; at scale 2 that is 3 and 10 units.
    return Rect(r.xMin() + c.stopX[i] / scale, r.yMin() + (base + c.descent) / scale, 0.0f, (c.ascent - c.descent) / scale);
}

int Text::IndexAt(Vector2 local) const {
    const RectTransform* rt = rectTransform();
    const Cache& c = CurrentLayout();
    if (!rt || c.stopX.empty()) return 0;
    Mapper map(*rt);
    const float scale = map.scale();
    const Rect r = rt->rect();
    // Brings the point into the layout's pixels, counted from the rectangle's lower-left corner.
    const float x = (local.x - r.xMin()) * scale, y = (local.y - r.yMin()) * scale;
    // The line whose box holds the point (the nearest one above or below the text), then the nearest boundary.
    int line = 0;
    float best = 1e30f;
    for (size_t l = 0; l < c.baselines.size(); ++l) {
        const float lo = c.baselines[l] + c.descent, hi = c.baselines[l] + c.ascent;
        const float d = y < lo ? lo - y : y > hi ? y - hi : 0.0f;
        if (d < best) {
            best = d;
            line = static_cast<int>(l);
        }
    }
    int index = 0;
    best = 1e30f;
    for (size_t i = 0; i < c.stopX.size(); ++i) {
        if (c.stopLine[i] != line) continue;
        const float d = std::fabs(c.stopX[i] - x);
        // A tie keeps the earlier boundary, so a point exactly between two caret places takes the
        // first.
        if (d < best) {
            best = d;
            index = static_cast<int>(i);
        }
    }
    return index;
}

// Populate calls this twice: once before the glyphs for the selection, once after them for the
// caret. It reads the layout Populate has just made instead of asking for one.
void Text::PopulateEditing(DrawList& out, Vector2 origin, float scale, float alpha, bool behind) const {
    const InputField* field = editor_.get();
    // The field must also still name this text as its component, since the link back can outlast a
    // change of that field.
    if (!field || !field->isFocused() || field->textComponent.get() != this || !cache_) return;
    const Cache& c = *cache_;
    if (c.stopX.empty() || c.baselines.empty()) return;
    const AtlasRegion& white = Atlas::Get().White();
    auto lineBox = [&](size_t i, float& lo, float& hi) {
        const int line = std::clamp(c.stopLine[i], 0, static_cast<int>(c.baselines.size()) - 1);
        lo = c.baselines[static_cast<size_t>(line)] + c.descent;
        hi = c.baselines[static_cast<size_t>(line)] + c.ascent;
    };
    const int n = static_cast<int>(c.stopX.size()) - 1;
    const int caret = std::clamp(field->caretPosition(), 0, n), anchor = std::clamp(field->selectionAnchor(), 0, n);
    if (behind) {
        if (caret == anchor) return;
        Color col = field->selectionColor;
        col.a *= alpha;
        // One box per line the selection touches.
        const size_t from = static_cast<size_t>(std::min(caret, anchor)), to = static_cast<size_t>(std::max(caret, anchor));
        size_t start = from;
        for (size_t i = from + 1; i <= to; ++i) {
            // A box is closed at the last boundary or where the line changes. If a line broke at
            // the space at 4 and the next starts at 5, a selection from 2 to 9 gives boxes 2..4
            // and 5..9.
            if (i < to && c.stopLine[i] == c.stopLine[start]) continue;
            const size_t end = c.stopLine[i] == c.stopLine[start] ? i : i - 1;
            float lo, hi;
            lineBox(start, lo, hi);
            const float x0 = c.stopX[start], x1 = c.stopX[end];
            if (x1 > x0) out.AddRect(Rect(origin.x + x0, origin.y + lo, x1 - x0, hi - lo), col, white);
            start = i;
        }
        return;
    }
    if (!field->caretVisible()) return;
    Color col = field->caretColor;
    col.a *= alpha;
    float lo, hi;
    lineBox(static_cast<size_t>(caret), lo, hi);
    // At least one pixel wide, so a small scale does not make the caret vanish.
    const float w = std::max(1.0f, std::round(field->caretWidth * scale));
    // Centred on the boundary: a caret 3 pixels wide starts 1 pixel to its left.
    out.AddRect(Rect(origin.x + c.stopX[static_cast<size_t>(caret)] - std::floor(w * 0.5f), origin.y + lo, w, hi - lo), col, white);
}

void Text::Populate(DrawList& out, float alpha) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    const bool editing = editor_.get() && editor_->isFocused();
    // An empty text still has a caret to show while it is edited.
    if (text.empty() && !editing) return;
    Mapper map(*rt);
    const float scale = map.scale();
    const Rect r = rt->rect();
    const Cache& c = Layout(scale, r.size());
    Color col = Mul(color, tint);
    col.a *= alpha;
    Color sh = shadowColor;
    sh.a *= alpha * col.a;
    if (map.axisAligned) {
        // Glyph boxes land on whole pixels: the text is as sharp as the font rasteriser made it.
        Vector2 origin = map.Point(r.min());
        origin = Vector2(std::round(origin.x), std::round(origin.y));
        if (editing) PopulateEditing(out, origin, scale, alpha, true);
        for (const auto& g : c.glyphs) {
            Rect pr(origin.x + g.px.x, origin.y + g.px.y, g.px.width, g.px.height);
            if (out.Culled(pr)) continue;
            // One pixel to the right and down, drawn before its glyph so that the glyph covers it.
            if (shadow) out.AddRect(Rect(pr.x + 1, pr.y - 1, pr.width, pr.height), sh, g.region);
            out.AddRect(pr, col, g.region);
        }
        if (editing) PopulateEditing(out, origin, scale, alpha, false);
        return;
    }
    for (const auto& g : c.glyphs) {
        // Turned back from pixels to canvas units, because the matrix used by Emit applies the
        // scale again.
        Rect local(r.xMin() + g.px.x / scale, r.yMin() + g.px.y / scale, g.px.width / scale, g.px.height / scale);
        map.Emit(out, local, Rect(0, 0, 1, 1), col, g.region);
    }
}

// ---- Image ------------------------------------------------------------------------------------------------------

void Image::SetFillAmount(float fill) { fillAmount = Mathf::Clamp01(fill); }

// A texture set here takes precedence over the sprite name; null goes back to the sprite. The
// image shares ownership, so the texture lives at least as long as it is set.
void Image::SetTexture(std::shared_ptr<Texture2D> texture) { texture_ = std::move(texture); }

namespace {

// A point of the unit square's border in direction `deg` (degrees, 0 right, counter-clockwise), in -1..1.
Vector2 SquarePoint(float deg) {
    float a = deg * Mathf::Deg2Rad;
    Vector2 d(std::cos(a), std::sin(a));
    // Dividing by the larger component pushes the point from the circle out to the square: 45
    // degrees gives (1, 1) and 0 degrees gives (1, 0). That component is at least about 0.7, so
    // the division is sound.
    float m = std::max(std::fabs(d.x), std::fabs(d.y));
    return d / m;
}

void EmitRadial(DrawList& out, const Mapper& map, const Rect& r, const Color& c, const AtlasRegion& region,
                float amount, int origin, bool clockwise) {
    // Origins 0 to 3 start at the bottom, right, top and left.
    static const float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    const float start = kStart[std::clamp(origin, 0, 3)];
    const float sweep = 360.0f * amount * (clockwise ? -1.0f : 1.0f);
    // Break points: every 360/64 degrees plus the square's corners, so the fill follows the rectangle's edge.
    std::vector<float> cuts = {0.0f};
    const int steps = 64;
    for (int i = 1; i < steps; ++i) {
        float t = static_cast<float>(i) / steps;
        if (t < amount) cuts.push_back(t);
    }
    for (float corner : {45.0f, 135.0f, 225.0f, 315.0f}) {
        // How far along the turn the corner lies, as a fraction. Starting at 90 and going
        // clockwise, the corner at 45 is 45 degrees away, so 0.125. Adding 720 keeps the value
        // positive for fmod.
        float rel = std::fmod((corner - start) * (clockwise ? -1.0f : 1.0f) + 720.0f, 360.0f) / 360.0f;
        if (rel > 0.0f && rel < amount) cuts.push_back(rel);
    }
    cuts.push_back(amount);
    std::sort(cuts.begin(), cuts.end());
    const Vector2 centre = r.center();
    const Vector2 half = r.size() * 0.5f;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        // A corner often falls on one of the regular steps (0.125 is step 8 of 64); the doubled
        // cut would give a wedge without area.
        if (cuts[i + 1] - cuts[i] <= 0.0f) continue;
        // Cuts are fractions of a full turn, while the sweep is already reduced by the amount, so
        // the amount is divided out again. With half filled, the cut at 0.25 lies halfway along a
        // sweep of 180 degrees.
        Vector2 p0 = SquarePoint(start + sweep * (cuts[i] / std::max(amount, 1e-6f)));
        Vector2 p1 = SquarePoint(start + sweep * (cuts[i + 1] / std::max(amount, 1e-6f)));
        // Each wedge is a triangle from the centre, passed as a quad whose last corner is
        // repeated.
        const Vector2 corners[4] = {map.Point(centre), map.Point(centre + p0 * half), map.Point(centre + p1 * half),
                                    map.Point(centre + p1 * half)};
        const Vector2 uvs[4] = {{0.5f, 0.5f}, Vector2(0.5f, 0.5f) + p0 * 0.5f, Vector2(0.5f, 0.5f) + p1 * 0.5f,
                                Vector2(0.5f, 0.5f) + p1 * 0.5f};
        out.AddQuad(corners, uvs, c, region);
    }
}

// The nine parts of a sliced sprite: the borders keep their size (shrunk in proportion when larger than the
// rectangle), the middle stretches.
void EmitSliced(DrawList& out, const Mapper& map, const Rect& r, const Color& col, const Sprite& s,
                const AtlasRegion& region, float borderScale) {
    const float bw = static_cast<float>(region.width), bh = static_cast<float>(region.height);
    float l = s.border.x * borderScale, b = s.border.y * borderScale, rr = s.border.z * borderScale,
          t = s.border.w * borderScale;
    // Borders of 20 and 20 in a width of 30 are scaled by 0.75 to 15 each, which leaves nothing
    // for the middle.
    float fx = (l + rr) > r.width ? r.width / (l + rr) : 1.0f;
    float fy = (b + t) > r.height ? r.height / (b + t) : 1.0f;
    l *= fx; rr *= fx; b *= fy; t *= fy;
    const float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rr, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b, r.yMax() - t, r.yMax()};
    // Taken from the sprite's own border, before any scaling, so a shrunken corner still shows its
    // whole picture: a border of 16 in a region 64 wide ends at 0.25.
    const float us[4] = {0, s.border.x / bw, 1 - s.border.z / bw, 1};
    const float vs[4] = {0, s.border.y / bh, 1 - s.border.w / bh, 1};
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi) {
            // Skips parts without area, such as the side of a zero border or a middle squeezed
            // away.
            if (xs[xi + 1] - xs[xi] <= 0 || ys[yi + 1] - ys[yi] <= 0) continue;
            map.Emit(out, Rect::MinMaxRect(xs[xi], ys[yi], xs[xi + 1], ys[yi + 1]),
                     Rect::MinMaxRect(us[xi], vs[yi], us[xi + 1], vs[yi + 1]), col, region);
        }
}

// The part of the rectangle (and of the picture) a horizontal or vertical fill of `f` shows.
void FilledPart(const Rect& r, float f, bool horizontal, int origin, Rect& part, Rect& uv) {
    if (horizontal) {
        if (origin == 1) {
            // The picture is cut by the same fraction as the rectangle, so it is uncovered and not
            // squeezed. A fill of 0.25 in a width of 200 shows the right 50 units with the picture
            // from 0.75 to 1.
            part = Rect(r.xMax() - r.width * f, r.y, r.width * f, r.height);
            uv = Rect(1 - f, 0, f, 1);
        } else {
            part = Rect(r.x, r.y, r.width * f, r.height);
            uv = Rect(0, 0, f, 1);
        }
    } else if (origin == 1) {
        part = Rect(r.x, r.yMax() - r.height * f, r.width, r.height * f);
        uv = Rect(0, 1 - f, 1, f);
    } else {
        part = Rect(r.x, r.y, r.width, r.height * f);
        uv = Rect(0, 0, 1, f);
    }
}

// The largest rectangle of the picture's aspect centred in `r`.
Rect FitAspect(const Rect& r, float aspect) {
    // With an aspect of 1, a rectangle of 200 by 100 is too wide and gives 100 by 100, moved in by
    // 50; one of 100 by 200 keeps its width and is centred vertically.
    if (r.width / std::max(r.height, 1e-6f) > aspect) {
        float w = r.height * aspect;
        return Rect(r.x + (r.width - w) * 0.5f, r.y, w, r.height);
    }
    float h = r.width / aspect;
    return Rect(r.x, r.y + (r.height - h) * 0.5f, r.width, h);
}

}  // namespace

void Image::Populate(DrawList& out, float alpha) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Color col = Mul(color, tint);
    col.a *= alpha;
    // Leaves before the sprite is looked up, so an invisible image does not ask for its picture.
    if (col.a <= 0.0f) return;
    Atlas& atlas = Atlas::Get();
    const Sprite* s = nullptr;
    AtlasRegion region;
    if (texture_) {
        region.texture = texture_.get();
        region.width = texture_->width();
        region.height = texture_->height();
    } else if (!sprite.empty()) {
        // A picture that cannot be loaded (one error line names it) is left out rather than shown as a white box.
        if (!(s = atlas.FindSprite(sprite))) return;
        region = s->region;
    } else {
        region = atlas.White();
    }
    Mapper map(*rt);
    Rect r = rt->rect();
    // The plain white fill has no aspect to keep, so only a texture or a sprite is fitted.
    if (preserveAspect && region.width > 0 && region.height > 0 && (texture_ || s))
        r = FitAspect(r, static_cast<float>(region.width) / static_cast<float>(region.height));
    // Only a sprite has borders. A sliced image with a texture, or whose sprite has none, is drawn
    // whole by the last line.
    if (type == Type::Sliced && s && (s->border.x > 0 || s->border.y > 0 || s->border.z > 0 || s->border.w > 0)) {
        EmitSliced(out, map, r, col, *s, region, borderScale);
        return;
    }
    if (type == Type::Filled) {
        const float f = fillAmount;
        if (f <= 0.0f) return;
        if (fillMethod == FillMethod::Radial360) {
            EmitRadial(out, map, r, col, region, f, fillOrigin, fillClockwise);
            return;
        }
        Rect part = r, uv(0, 0, 1, 1);
        FilledPart(r, f, fillMethod == FillMethod::Horizontal, fillOrigin, part, uv);
        map.Emit(out, part, uv, col, region);
        return;
    }
    map.Emit(out, r, Rect(0, 0, 1, 1), col, region);
}

// ---- Selectable -------------------------------------------------------------------------------------------------

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    // Starts at the control's own object and goes up to the root. One group that is off is enough;
    // an interactable group nested below it does not turn the control on again.
    for (GameObject* go = gameObject(); go; go = go->parentObject())
        if (const CanvasGroup* g = GroupOf(*go))
            if (!g->interactable) return false;
    return true;
}

bool Selectable::selected() const { return EventSystem::selected() == this; }

void Selectable::OnPointerDown(const PointerEvent&) {
    pressed_ = true;
    onPointerDown.Invoke();
}

void Selectable::OnPointerUp(const PointerEvent&) {
    pressed_ = false;
    onPointerUp.Invoke();
}

void Selectable::OnPointerEnter(const PointerEvent&) { hovered_ = true; }

void Selectable::OnPointerExit(const PointerEvent&) {
    hovered_ = false;
    onPointerExit.Invoke();
}

// The first state that applies wins: disabled, pressed, highlighted, normal. A disabled control
// that is held down therefore still looks disabled, and being selected highlights a control only
// while navigation is active.
void Selectable::UpdateTint() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    if (!IsInteractable())
        g->tint = disabledColor;
    else if (pressed_)
        g->tint = pressedColor;
    else if (hovered_ || (selected() && EventSystem::navigationActive()))
        g->tint = highlightedColor;
    else
        g->tint = normalColor;
}

void Selectable::OnEnable() { LiveSelectables().push_back(this); }

void Selectable::OnDisable() {
    auto& live = LiveSelectables();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // Forgets pointer and press, so the control does not come back hovered or pressed when it is
    // enabled again.
    hovered_ = false;
    pressed_ = false;
    if (Graphic* g = targetGraphic.get()) g->tint = normalColor;
}

// ---- Button -----------------------------------------------------------------------------------------------------

bool Button::Click() {
    if (!IsInteractable() || !gameObject() || !gameObject()->activeInHierarchy() || destroyed()) return false;
    // A handler may destroy this button, so the Ref is asked before the member signal is touched.
    // The result is true either way, since the click took place.
    Ref<Button> self(this);
    auto calls = onClick;  // a handler may rebind the button
    InvokeAll(calls);
    if (self.get()) clicked.Invoke();
    return true;
}

// ---- Toggle -----------------------------------------------------------------------------------------------------

void Toggle::OnCreate() {
    // Brings the mark in line with the stored state, without telling anyone.
    if (Graphic* g = graphic.get()) g->SetEnabled(isOn);
}

void Toggle::Apply(bool on, bool notify) {
    if (ToggleGroup* grp = group.get()) {
        if (!on && !grp->allowSwitchOff && isOn) {
            // The last toggle of a group that may not switch off stays on.
            bool another = false;
            for (Selectable* s : LiveSelectables())
                if (auto* t = dynamic_cast<Toggle*>(s); t && t != this && t->group.get() == grp && t->isOn) another = true;
            if (!another) return;
        }
        if (on)
            for (Selectable* s : std::vector<Selectable*>(LiveSelectables()))
                if (auto* t = dynamic_cast<Toggle*>(s); t && t != this && t->group.get() == grp && t->isOn)
                    t->Apply(false, notify);
    }
    // Asking for the state the toggle already has ends here, so handlers hear only of real
    // changes.
    if (isOn == on) return;
    isOn = on;
    if (Graphic* g = graphic.get()) g->SetEnabled(on);
    if (!notify) return;
    // As in Button::Click, the Ref shows whether the toggle outlived its handlers.
    Ref<Toggle> self(this);
    auto calls = onValueChanged;
    InvokeAll(calls, HandlerArg{on});
    if (self.get()) valueChanged.Invoke(on);
}

void Toggle::SetIsOn(bool on) { Apply(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Apply(on, false); }

void Toggle::OnPointerClick(const PointerEvent&) {
    if (IsInteractable()) SetIsOn(!isOn);
}
void Toggle::OnSubmit() {
    if (IsInteractable()) SetIsOn(!isOn);
}

// ---- Slider -----------------------------------------------------------------------------------------------------

namespace {
float Normalise(const Slider& s, float v) {
    // The bounds are sorted because a slider may run from a higher minValue to a lower maxValue.
    float lo = s.minValue < s.maxValue ? s.minValue : s.maxValue;
    float hi = s.minValue < s.maxValue ? s.maxValue : s.minValue;
    // NaN would pass through the clamp's comparisons and would differ from every stored value, so
    // it is replaced by the lower bound.
    if (std::isnan(v)) v = lo;
    v = Mathf::Clamp(v, lo, hi);
    if (s.wholeNumbers) v = Mathf::Round(v);
    return v;
}
}  // namespace

void Slider::SetValue(float v) {
    v = Normalise(*this, v);
    // Compared after normalising, so dragging on past the end of the slider does not notify again.
    if (v == value) return;
    value = v;
    // The fill and handle are moved before the handlers run, so a handler finds the slider
    // consistent.
    UpdateVisuals();
    Ref<Slider> self(this);
    auto calls = onValueChanged;
    InvokeAll(calls, HandlerArg{value});
    if (self.get()) valueChanged.Invoke(value);
}

void Slider::SetValueWithoutNotify(float v) {
    value = Normalise(*this, v);
    // Refreshed even for an equal value, because the range may have changed since the last time.
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // Equal bounds leave no range to divide by; the slider then stands at its start.
    return minValue == maxValue ? 0.0f : Mathf::InverseLerp(minValue, maxValue, value);
}

void Slider::SetNormalizedValue(float t) { SetValue(Mathf::Lerp(minValue, maxValue, t)); }

// Moves fill and handle through their anchors, so both follow a resized parent without another
// call. At 3 in a range of 0 to 10, a horizontal fill spans 0 to 0.3 and the handle's anchors both
// stand at 0.3 along the slider.
void Slider::UpdateVisuals() {
    float t = normalizedValue();
    const bool h = direction == Direction::LeftToRight;
    if (RectTransform* f = fillRect.get()) {
        f->anchorMin = Vector2(0, 0);
        f->anchorMax = h ? Vector2(t, 1) : Vector2(1, t);
    }
    if (RectTransform* hd = handleRect.get()) {
        hd->anchorMin = h ? Vector2(t, 0) : Vector2(0, t);
        hd->anchorMax = h ? Vector2(t, 1) : Vector2(1, t);
    }
}

void Slider::SetFromPointer(Vector2 p) {
    RectTransform* area = nullptr;
    // The area is the rectangle the handle's or fill's anchors refer to, so the position read from
    // the pointer is the one UpdateVisuals puts them at. The slider's own node is the last resort.
    if (RectTransform* hd = handleRect.get()) area = hd->parentRect();
    if (!area)
        if (RectTransform* f = fillRect.get()) area = f->parentRect();
    if (!area) area = RectTransform::Of(*gameObject());
    if (!area) return;
    Vector2 l = area->ScreenToLocal(p);
    Rect r = area->rect();
    // In an area 200 wide with a centred pivot, a local x of 50 is (50 + 100) / 200 = 0.75. An
    // area without extent gives 0 instead of a division by zero.
    float t = direction == Direction::LeftToRight ? (r.width > 0 ? (l.x - r.xMin()) / r.width : 0.0f)
                                                  : (r.height > 0 ? (l.y - r.yMin()) / r.height : 0.0f);
    SetNormalizedValue(Mathf::Clamp01(t));
}

void Slider::OnPointerDown(const PointerEvent& e) {
    // The base call comes first, so the press is recorded even when the slider is not
    // interactable.
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEvent& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

// Returns false when the move was not used, as for a step across the slider's axis. A step at the
// end of the range still returns true, although the value stays.
bool Slider::OnMove(int dx, int dy) {
    int step = direction == Direction::LeftToRight ? dx : dy;
    if (step == 0 || !IsInteractable()) return false;
    float range = std::fabs(maxValue - minValue);
    // Ten steps cross the whole range: 0 to 5 moves by 0.5. Whole-number sliders move by 1.
    float delta = wholeNumbers ? 1.0f : range / 10.0f;
    // On a reversed range a step towards the end has to lower the value: from 10 to 0, one step
    // right takes a tenth of the range off.
    SetValue(value + (maxValue >= minValue ? 1.0f : -1.0f) * delta * static_cast<float>(step));
    return true;
}

// ---- ScrollRect -------------------------------------------------------------------------------------------------

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return RectTransform::Of(*gameObject());
}

namespace {
// The content's box in the view's space (the content is a child of the view).
Rect ContentBox(const RectTransform& content) {
    // The rectangle is relative to the content's pivot; adding the pivot's place brings it into
    // the space of the view's rectangle, so the two can be compared.
    Rect r = content.rect();
    Vector2 p = content.LocalPosition2D();
    return Rect(r.x + p.x, r.y + p.y, r.width, r.height);
}
}  // namespace

Vector2 ScrollRect::ScrollRange() const {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return Vector2(0, 0);
    Rect cb = ContentBox(*c), vb = v->rect();
    // How far the content can travel on each axis; 0 where it fits.
    return Vector2(std::max(0.0f, cb.width - vb.width), std::max(0.0f, cb.height - vb.height));
}

float ScrollRect::verticalNormalizedPosition() const {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return 1.0f;
    Rect cb = ContentBox(*c), vb = v->rect();
    float range = cb.height - vb.height;
    if (range <= 0.0f) return 1.0f;
    // 1 is the top and 0 the bottom. In a view from -50 to 50, content 300 high that starts at the
    // top reaches down to -250, so (-50 + 250) / 200 = 1.
    return Mathf::Clamp01((vb.yMin() - cb.yMin()) / range);
}

void ScrollRect::SetVerticalNormalizedPosition(float t) {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return;
    Rect cb = ContentBox(*c), vb = v->rect();
    float range = cb.height - vb.height;
    if (range <= 0.0f) {
        // Content that fits has one place, with its top at the view's top, whatever `t` asks for.
        c->anchoredPosition.y += vb.yMax() - cb.yMax();
        return;
    }
    // The getter solved for the content's lower edge: with a range of 200 and a view bottom of
    // -50, 0.5 puts it at -150.
    float targetMin = vb.yMin() - Mathf::Clamp01(t) * range;
    c->anchoredPosition.y += targetMin - cb.yMin();
}

float ScrollRect::horizontalNormalizedPosition() const {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return 0.0f;
    Rect cb = ContentBox(*c), vb = v->rect();
    float range = cb.width - vb.width;
    if (range <= 0.0f) return 0.0f;
    // 0 is the left end, where the left edges of content and view meet; content that fits has
    // already returned 0.
    return Mathf::Clamp01((vb.xMin() - cb.xMin()) / range);
}

void ScrollRect::SetHorizontalNormalizedPosition(float t) {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return;
    Rect cb = ContentBox(*c), vb = v->rect();
    float range = cb.width - vb.width;
    if (range <= 0.0f) {
        // As on the vertical axis, content that fits has one place, here at the left edge.
        c->anchoredPosition.x += vb.xMin() - cb.xMin();
        return;
    }
    c->anchoredPosition.x += (vb.xMin() - Mathf::Clamp01(t) * range) - cb.xMin();
}

void ScrollRect::Clamp() {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return;
    Rect cb = ContentBox(*c), vb = v->rect();
    if (vertical) {
        float d = 0;
        // Content shorter than the view, or pulled down from the top: its top meets the view's top.
        if (cb.height <= vb.height || cb.yMax() < vb.yMax()) d = vb.yMax() - cb.yMax();
        else if (cb.yMin() > vb.yMin()) d = vb.yMin() - cb.yMin();
        // Reaching an edge also ends the coasting on this axis; the other axis keeps its speed.
        if (d != 0) { c->anchoredPosition.y += d; velocity.y = 0; }
    }
    if (horizontal) {
        float d = 0;
        // Content narrower than the view, or pushed right: its left edge meets the view's.
        if (cb.width <= vb.width || cb.xMin() > vb.xMin()) d = vb.xMin() - cb.xMin();
        else if (cb.xMax() < vb.xMax()) d = vb.xMax() - cb.xMax();
        if (d != 0) { c->anchoredPosition.x += d; velocity.x = 0; }
    }
}

void ScrollRect::BeginDrag(Vector2 p) {
    dragging_ = true;
    lastPoint_ = p;
    // Taking hold of content that still coasts stops it.
    velocity = Vector2(0, 0);
    dragVelocity_ = Vector2(0, 0);
    lastDragTime_ = Time::unscaledTime();
}

void ScrollRect::Drag(Vector2 p) {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!dragging_ || !c || !v) return;
    float scale = NodeScale(v);
    // The pointer moves in screen pixels and the content in canvas units: 30 pixels at scale 1.5
    // are 20 units.
    Vector2 d = (p - lastPoint_) / scale;
    lastPoint_ = p;
    // A locked axis is cleared before the move and before the speed is worked out, so it does not
    // coast later.
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    c->anchoredPosition += d;
    Clamp();
    double now = Time::unscaledTime();
    double dt = now - lastDragTime_;
    lastDragTime_ = now;
    // Moves at practically the same time are left out of the speed, since dividing by such a short
    // time would make it explode.
    if (dt > 1e-4) {
        Vector2 inst = d / static_cast<float>(dt);
        // Blends the newest speed in at 60 percent to smooth out jitter: 100 before and 200 now
        // give 160.
        dragVelocity_ = Vector2::Lerp(dragVelocity_, inst, 0.6f);
    }
}

void ScrollRect::EndDrag() {
    if (!dragging_) return;
    dragging_ = false;
    // Hands the measured speed to OnLateUpdate, which lets the content coast; without inertia it
    // stops where it was released.
    velocity = inertia ? dragVelocity_ : Vector2(0, 0);
}

void ScrollRect::Scroll(Vector2 wheel) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 d(0, 0);
    if (vertical) d.y = -wheel.y * scrollSensitivity;  // the wheel away from the user shows what is above
    // A view that scrolls only sideways takes the ordinary wheel as well, so it can be scrolled
    // without a sideways one.
    if (horizontal) d.x = (vertical ? wheel.x : wheel.x + wheel.y) * scrollSensitivity;
    c->anchoredPosition += d;
    // A wheel step replaces the coasting instead of adding to it.
    velocity = Vector2(0, 0);
    Clamp();
}

void ScrollRect::OnLateUpdate() {
    if (!content.get()) return;
    float dt = Time::unscaledDeltaTime();
    if (!dragging_ && inertia && dt > 0 && (velocity.x != 0 || velocity.y != 0)) {
        content->anchoredPosition += velocity * dt;
        // The rate is the share of speed left after one second, whatever the frame rate. At 0.25,
        // a frame of half a second keeps half, and two of them keep a quarter.
        velocity *= std::pow(decelerationRate, dt);
        // The decay alone would only creep towards zero, so below one unit per second the content
        // stops.
        if (velocity.magnitude() < 1.0f) velocity = Vector2(0, 0);
    }
    // Runs even at rest, since the content or the view may have changed size.
    Clamp();
}

// ---- InputField -------------------------------------------------------------------------------------------------

namespace {
// Writes each code point in one to four bytes, the counterpart of DecodeUtf8: 0xE9 becomes the two
// bytes C3 A9.
std::string EncodeUtf8(const std::vector<std::uint32_t>& cps) {
    std::string s;
    for (std::uint32_t c : cps) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}
std::string Limit(const std::string& t, int limit) {
    std::vector<std::uint32_t> cps = DecodeUtf8(t);
    // Control characters (line breaks included) have no place in a one-line field.
    std::erase_if(cps, [](std::uint32_t c) { return c < 0x20 || c == 0x7F; });
    // The limit counts code points and not bytes, so a cut does not split a character. A limit of
    // 0 or less means none.
    if (limit > 0 && static_cast<int>(cps.size()) > limit) cps.resize(static_cast<size_t>(limit));
    return EncodeUtf8(cps);
}

constexpr double kTypeRepeatRate = 0.05;  // seconds between repeats of a held editing key

// Word boundaries for Ctrl moves and double clicks: letters and digits (and anything past ASCII) make words.
bool WordChar(std::uint32_t c) { return c >= 0x80 || std::isalnum(static_cast<int>(c)) || c == '_'; }

// Passes separators first and then the word before them. In "ab, cd" it goes from 6 to 4 and from
// 4 to 0.
int WordLeft(const std::vector<std::uint32_t>& cps, int i) {
    while (i > 0 && !WordChar(cps[static_cast<size_t>(i - 1)])) --i;
    while (i > 0 && WordChar(cps[static_cast<size_t>(i - 1)])) --i;
    return i;
}
// The mirror image: in "ab, cd" it goes from 0 to 2 and from 2 to 6, ending behind a word and not
// at the start of the next.
int WordRight(const std::vector<std::uint32_t>& cps, int i) {
    const int n = static_cast<int>(cps.size());
    while (i < n && !WordChar(cps[static_cast<size_t>(i)])) ++i;
    while (i < n && WordChar(cps[static_cast<size_t>(i)])) ++i;
    return i;
}
}  // namespace

// The number of code points, which is also the last caret position: caret and anchor are
// boundaries from 0 to this value.
int InputField::Count() const { return static_cast<int>(DecodeUtf8(text).size()); }

// Reports a text already stored. The visuals come first, so handlers see the field as the user
// does. A handler may destroy the field, so callers must not touch it afterwards without checking.
void InputField::Changed() {
    UpdateVisuals();
    // Starting the blink anew keeps the caret lit while the user types.
    blinkStart_ = Time::unscaledTime();
    Ref<InputField> self(this);
    auto calls = onValueChanged;
    InvokeAll(calls, HandlerArg{text});
    if (self.get()) valueChanged.Invoke(text);
}

void InputField::SetText(const std::string& t) {
    std::string v = Limit(t, characterLimit);
    // Compared after limiting, so a text that is cut down to the present one is no change and
    // leaves the caret alone.
    if (v == text) return;
    text = v;
    caret_ = anchor_ = Count();
    Changed();
}

void InputField::SetTextWithoutNotify(const std::string& t) {
    text = Limit(t, characterLimit);
    caret_ = anchor_ = Count();
    UpdateVisuals();
}

// With `extend` the anchor stays and the text between it and the caret is selected; otherwise both
// meet and nothing is.
void InputField::MoveCaret(int position, bool extend) {
    caret_ = std::clamp(position, 0, Count());
    if (!extend) anchor_ = caret_;
    // The text may have become shorter since the anchor was set.
    anchor_ = std::clamp(anchor_, 0, Count());
    blinkStart_ = Time::unscaledTime();
}

void InputField::SelectAll() {
    anchor_ = 0;
    caret_ = Count();
    blinkStart_ = Time::unscaledTime();
}

std::string InputField::selectedText() const {
    std::vector<std::uint32_t> cps = DecodeUtf8(text);
    const int n = static_cast<int>(cps.size());
    // Caret and anchor can stand in either order, and the text can be written directly as a field,
    // so the range is sorted and clamped before it is used.
    const int a = std::clamp(std::min(caret_, anchor_), 0, n), b = std::clamp(std::max(caret_, anchor_), 0, n);
    return EncodeUtf8(std::vector<std::uint32_t>(cps.begin() + a, cps.begin() + b));
}

void InputField::Apply(const std::vector<std::uint32_t>& cps, int caret) {
    std::string v = EncodeUtf8(cps);
    // Set before the comparison, because an edit can leave the text equal and still move the
    // caret, as when a selected letter is replaced by the same letter.
    caret_ = anchor_ = std::clamp(caret, 0, static_cast<int>(cps.size()));
    blinkStart_ = Time::unscaledTime();
    if (v == text) return;
    text = std::move(v);
    Changed();
}

namespace {
// An edit in progress: the text's code points, the caret and the selection's other end.
struct EditState {
    // Edits work on this copy, so several can be put together before the field changes and
    // notifies once.
    std::vector<std::uint32_t> cps;
    int caret = 0, anchor = 0;
};

// Puts `with` in place of [from, to): control characters are dropped, and only what the limit leaves room for
// goes in. The caret ends after what went in.
void ReplaceIn(EditState& e, int from, int to, const std::vector<std::uint32_t>& with, int limit) {
    const int n = static_cast<int>(e.cps.size());
    from = std::clamp(from, 0, n);
    // Clamped against the start already clamped, so the range cannot be reversed.
    to = std::clamp(to, from, n);
    std::vector<std::uint32_t> add;
    for (std::uint32_t c : with)
        if (c >= 0x20 && c != 0x7F) add.push_back(c);
    if (limit > 0) {
        // What stays in the text is subtracted from the limit: with a limit of 10, replacing 3 of
        // 9 characters leaves room for 4. A text already over the limit leaves none.
        const int room = std::max(0, limit - (n - (to - from)));
        if (static_cast<int>(add.size()) > room) add.resize(static_cast<size_t>(room));
    }
    e.cps.erase(e.cps.begin() + from, e.cps.begin() + to);
    e.cps.insert(e.cps.begin() + from, add.begin(), add.end());
    e.caret = e.anchor = from + static_cast<int>(add.size());
}

// Backspace (before = true) or Delete: the selection, else one character or (with Ctrl) a word.
void EraseIn(EditState& e, bool before, bool word, int limit) {
    const int lo = std::min(e.caret, e.anchor), hi = std::max(e.caret, e.anchor);
    // A selection is erased as a whole; the direction and Ctrl do not matter then.
    if (lo != hi) return ReplaceIn(e, lo, hi, {}, limit);
    const int n = static_cast<int>(e.cps.size());
    // At the start of the text there is nothing before the caret and the state stays as it is; the
    // next line does the same for Delete at the end.
    if (before && e.caret > 0) ReplaceIn(e, word ? WordLeft(e.cps, e.caret) : e.caret - 1, e.caret, {}, limit);
    if (!before && e.caret < n) ReplaceIn(e, e.caret, word ? WordRight(e.cps, e.caret) : e.caret + 1, {}, limit);
}
}  // namespace

void InputField::Replace(int from, int to, const std::vector<std::uint32_t>& with) {
    EditState e{DecodeUtf8(text), caret_, anchor_};
    ReplaceIn(e, from, to, with, characterLimit);
    Apply(e.cps, e.caret);
}

void InputField::Insert(const std::string& t) {
    // Without a selection both ends are the caret and the text is simply inserted. An empty string
    // erases the selection, which is how cutting works.
    Replace(std::min(caret_, anchor_), std::max(caret_, anchor_), DecodeUtf8(t));
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    if (!editing_) {
        // Entering a field selects what it holds, so typing replaces it; a click then places the caret.
        SelectAll();
    }
    editing_ = true;
    blinkStart_ = Time::unscaledTime();
    EventSystem::SetSelected(this);
    // Comes after `editing_` is set, because the placeholder is hidden by that flag.
    UpdateVisuals();
}

void InputField::DeactivateInputField() {
    if (!editing_) return;
    // Cleared before the handlers run, so a handler that ends the editing again returns at once.
    editing_ = false;
    anchor_ = caret_;
    // A key still held now must not go on repeating when the field is entered again.
    heldKey_ = -1;
    UpdateVisuals();
    Ref<InputField> self(this);
    auto calls = onEndEdit;
    InvokeAll(calls, HandlerArg{text});
}

void InputField::OnSubmit() {
    if (editing_)
        DeactivateInputField();
    else
        ActivateInputField();
}

bool InputField::caretVisible() const {
    if (!editing_) return false;
    if (caretBlinkRate <= 0.0f) return true;
    // The rate is in blinks per second. At 2 a period lasts 0.5 seconds, of which the caret is lit
    // for 0.3. A rate of 0 or less keeps it lit.
    const double period = 1.0 / caretBlinkRate;
    return std::fmod(Time::unscaledTime() - blinkStart_, period) < period * 0.6;
}

int InputField::IndexAtScreen(Vector2 p) const {
    Text* t = textComponent.get();
    RectTransform* rt = t ? t->rectTransform() : nullptr;
    // With no text to measure, a pointer means the end of the text.
    if (!rt) return Count();
    return std::clamp(t->IndexAt(rt->ScreenToLocal(p)), 0, Count());
}

void InputField::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    // The press that enters the field stops here; OnPointerClick then activates it, so its
    // selection of the whole text is not replaced by a caret.
    if (!editing_ || !IsInteractable()) return;
    const int at = IndexAtScreen(e.position);
    const double now = Time::unscaledTime();
    const bool twice = lastDown_ >= 0 && now - lastDown_ < 0.35 && (e.position - lastDownAt_).magnitude() < 6.0f;
    // A double press clears the time, so a third one right after it counts as a first and places
    // the caret.
    lastDown_ = twice ? -1.0 : now;
    lastDownAt_ = e.position;
    if (twice) {
        const std::vector<std::uint32_t> cps = DecodeUtf8(text);
        // Starting one character further finds the word that begins at the pointer: in "ab cd" at
        // 3 the search starts at 4 and stops at 3, where starting at 3 would go back to 0.
        anchor_ = WordLeft(cps, std::min(at + 1, static_cast<int>(cps.size())));
        if (anchor_ > at) anchor_ = at;
        caret_ = WordRight(cps, anchor_);
        blinkStart_ = now;
        return;
    }
    const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    // With Shift the anchor stays, so the selection runs from there to the pointer.
    MoveCaret(at, shift);
}

void InputField::OnPointerClick(const PointerEvent& /*e*/) {
    if (!editing_) ActivateInputField();
}

void InputField::OnDrag(const PointerEvent& e) {
    // The anchor set by the press stays while the caret follows the pointer.
    if (editing_ && IsInteractable()) MoveCaret(IndexAtScreen(e.position), true);
}

void InputField::ProcessKeys() {
    if (!editing_) return;
    const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    const bool ctrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
    if (ctrl && Input::GetKeyDown(KeyCode::A)) {
        SelectAll();
        // Each shortcut returns, so one frame's keys are not also taken as caret moves.
        return;
    }
    if (ctrl && (Input::GetKeyDown(KeyCode::C) || Input::GetKeyDown(KeyCode::X))) {
        // Without a selection the clipboard keeps what it holds.
        if (hasSelection()) {
            Clipboard::Set(selectedText());
            if (Input::GetKeyDown(KeyCode::X)) Insert("");
        }
        return;
    }
    if (ctrl && Input::GetKeyDown(KeyCode::V)) {
        Insert(Clipboard::Get());
        return;
    }
    // The keys that repeat while held: pressed this frame, or held past the delay.
    static constexpr KeyCode kEditKeys[] = {KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::Home,
                                            KeyCode::End,       KeyCode::Delete,     KeyCode::Backspace};
    const double now = Time::unscaledTime();
    // Count stands for no key.
    KeyCode act = KeyCode::Count;
    for (KeyCode k : kEditKeys)
        if (Input::GetKeyDown(k)) {
            act = k;
            heldKey_ = static_cast<int>(k);
            // The first repeat waits for the delay, later ones come every 0.05 seconds. Only the
            // key pressed last is remembered, so a new press takes over from one still held.
            nextRepeat_ = now + EventSystem::kRepeatDelay;
        }
    if (act == KeyCode::Count && heldKey_ >= 0) {
        const KeyCode held = static_cast<KeyCode>(heldKey_);
        if (!Input::GetKey(held)) {
            heldKey_ = -1;
        } else if (now >= nextRepeat_) {
            act = held;
            // Counted from now and not from the missed time, so a slow frame is followed by one
            // repeat and not by a burst.
            nextRepeat_ = now + kTypeRepeatRate;
        }
    } else if (act == KeyCode::Backspace) {
        act = KeyCode::Count;  // the press itself comes as '\b' in the typed text
    }
    if (act == KeyCode::Count) return;
    const std::vector<std::uint32_t> cps = DecodeUtf8(text);
    const int n = static_cast<int>(cps.size());
    const int lo = std::min(caret_, anchor_), hi = std::max(caret_, anchor_);
    switch (act) {
        case KeyCode::LeftArrow:
            // A plain arrow closes the selection at its own side without a further step: with 2 to
            // 5 selected, left goes to 2 and right to 5.
            if (hasSelection() && !shift) MoveCaret(lo, false);
            else MoveCaret(ctrl ? WordLeft(cps, caret_) : caret_ - 1, shift);
            break;
        case KeyCode::RightArrow:
            if (hasSelection() && !shift) MoveCaret(hi, false);
            else MoveCaret(ctrl ? WordRight(cps, caret_) : caret_ + 1, shift);
            break;
        case KeyCode::Home: MoveCaret(0, shift); break;
        case KeyCode::End: MoveCaret(n, shift); break;
        case KeyCode::Delete:
        case KeyCode::Backspace: {
            EditState e{cps, caret_, anchor_};
            EraseIn(e, act == KeyCode::Backspace, ctrl, characterLimit);
            Apply(e.cps, e.caret);
            break;
        }
        default: break;
    }
}

void InputField::ProcessTyping(const std::string& typed) {
    if (!editing_ || typed.empty()) return;
    const bool ctrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
    // The whole frame's typing is one edit: one change notification.
    EditState e{DecodeUtf8(text), caret_, anchor_};
    bool end = false;
    for (std::uint32_t c : DecodeUtf8(typed)) {
        if (c == '\b') {
            EraseIn(e, true, ctrl, characterLimit);
        } else if (c == '\n' || c == '\r') {
            // Enter ends the editing after this edit; whatever was typed behind it in the same
            // frame is dropped.
            end = true;
            break;
        } else if (c >= 0x20 && c != 0x7F) {
            // The first character replaces the selection. That closes it, so the ones after it are
            // inserted at the caret.
            ReplaceIn(e, std::min(e.caret, e.anchor), std::max(e.caret, e.anchor), {c}, characterLimit);
        }
    }
    Ref<InputField> self(this);
    // Apply closes the selection, so the anchor is kept aside and put back: typing that changes
    // nothing, such as a lone control character, leaves the selection standing.
    const int anchor = e.anchor;
    Apply(e.cps, e.caret);
    // The change handlers may have destroyed the field; nothing below may touch it then.
    if (!self.get()) return;
    anchor_ = std::clamp(anchor, 0, Count());
    // Comes after the edit is applied, so the end handlers receive the final text.
    if (end) DeactivateInputField();
}

void InputField::UpdateVisuals() {
    if (Text* t = textComponent.get()) {
        if (t->text != text) t->text = text;
        // The link back lets the text draw this field's selection and caret.
        if (t->editor_.get() != this) t->editor_ = Ref<InputField>(this);
    }
    // The text may have been replaced by a shorter one since the caret was placed.
    caret_ = std::clamp(caret_, 0, Count());
    anchor_ = std::clamp(anchor_, 0, Count());
    if (Graphic* p = placeholder.get()) {
        // The placeholder gives way as soon as the field is entered, even while it is still empty.
        bool show = text.empty() && !editing_;
        if (p->enabled() != show) p->SetEnabled(show);
    }
}

// ---- Dropdown ---------------------------------------------------------------------------------------------------

void Dropdown::SetValue(int v) {
    // An index outside the options goes to the nearest one; without options the value is 0.
    v = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    if (v == value) {
        // The value is the same, but its option may have a new text or picture, so the caption is
        // refreshed without a notification.
        RefreshShownValue();
        return;
    }
    value = v;
    RefreshShownValue();
    Ref<Dropdown> self(this);
    auto calls = onValueChanged;
    InvokeAll(calls, HandlerArg{value});
    if (self.get()) valueChanged.Invoke(value);
}

void Dropdown::SetValueWithoutNotify(int v) {
    value = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // Options and value are plain fields and can disagree; an index without an option blanks the
    // caption.
    const OptionData* o = value >= 0 && value < static_cast<int>(options.size()) ? &options[static_cast<size_t>(value)] : nullptr;
    if (Text* t = captionText.get()) t->text = o ? o->text : "";
    if (Image* i = captionImage.get()) {
        i->sprite = o ? o->image : "";
        // An enabled image with an empty sprite name would be drawn as a plain filled rectangle.
        i->SetEnabled(o && !o->image.empty());
    }
}

void Dropdown::Show() {
    RectTransform* tmpl = template_.get();
    if (expanded() || !tmpl || !IsInteractable() || !gameObject()->activeInHierarchy()) return;
    // The list is a copy placed under the template's parent, so the template stays as it is for
    // the next opening.
    GameObject* list = Object::Instantiate(*tmpl->gameObject(), tmpl->transform()->parent(), false);
    if (!list) return;
    list->SetName("Dropdown List");
    list->AddComponent<detail::Popup>();
    auto* panel = list->AddComponent<Panel>();
    HandlerCall back;
    // Binds by the handler name registered at the end of this source; the two must agree.
    if (back.Bind(this, "Hide")) panel->onBack.push_back(back);
    // Stored before the rows are made, so Hide can remove the list even when it has no row to
    // copy.
    list_ = Ref<GameObject>(list);
    list->SetActive(true);
    // The first toggle in the list serves as the pattern for every row.
    Toggle* item = list->GetComponentInChildren<Toggle>(true);
    if (!item) return;
    GameObject* itemObj = item->gameObject();
    Transform* parent = itemObj->transform()->parent();
    Toggle* current = nullptr;
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject* row = Object::Instantiate(*itemObj, parent, false);
        row->SetName("Item " + std::to_string(i) + ": " + options[i].text);
        row->SetActive(true);
        auto* t = row->GetComponent<Toggle>();
        if (auto* label = row->GetComponentInChildren<Text>(true)) label->text = options[i].text;
        if (auto* img = row->GetComponentInChildren<Image>(true); img && itemImage.get() && !options[i].image.empty())
            img->sprite = options[i].image;
        if (!t) continue;
        // Drops the group copied with the pattern, so marking a row touches no other toggle.
        t->group = Ref<ToggleGroup>();
        t->SetIsOnWithoutNotify(static_cast<int>(i) == value);
        const int index = static_cast<int>(i);
        Ref<Dropdown> self(this);
        // The new state is ignored: choosing the row already marked switches it off, yet it closes
        // the list like any other. The list is hidden before the value is set, so change handlers
        // find it closed. The Ref covers a dropdown that is gone by the time a row is chosen.
        t->valueChanged.Add(t, [self, index](bool) {
            if (Dropdown* d = self.get()) {
                d->Hide();
                d->SetValue(index);
                EventSystem::SetSelected(d);
            }
        });
        if (static_cast<int>(i) == value) current = t;
    }
    // Hidden only after the last copy has been made from it.
    itemObj->SetActive(false);
    // Stays null when the value matches no row, and nothing is selected then.
    panel->firstSelected = Ref<Selectable>(current);
    EventSystem::SetSelected(current);
}

void Dropdown::Hide() {
    if (GameObject* l = list_.get()) Object::Destroy(l);
    // Cleared at once, so the next Show can build a new list whenever the old one is really
    // removed. Calling Hide on a closed dropdown does nothing.
    list_ = Ref<GameObject>();
}

std::vector<Toggle*> Dropdown::items() const {
    std::vector<Toggle*> r;
    GameObject* l = list_.get();
    if (!l) return r;
    for (Toggle* t : l->GetComponentsInChildren<Toggle>(false)) r.push_back(t);
    return r;
}

void Dropdown::OnPointerClick(const PointerEvent&) {
    if (expanded()) Hide(); else Show();
}
void Dropdown::OnSubmit() {
    if (expanded()) Hide(); else Show();
}
void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The list hangs under the template's parent, which need not be this node, so it has to be
    // closed explicitly.
    Hide();
}

}  // namespace engine::ui

// ---- registration -------------------------------------------------------------------------------------------------

using namespace engine::ui;

WRK_ENUM_NAMED(TextAnchor, "ui.TextAnchor") {
    // Names are tied to enumerators here and not to numbers; a new enumerator needs its own entry.
    e.Value("UpperLeft", TextAnchor::UpperLeft).Value("UpperCenter", TextAnchor::UpperCenter)
        .Value("UpperRight", TextAnchor::UpperRight).Value("MiddleLeft", TextAnchor::MiddleLeft)
        .Value("MiddleCenter", TextAnchor::MiddleCenter).Value("MiddleRight", TextAnchor::MiddleRight)
        .Value("LowerLeft", TextAnchor::LowerLeft).Value("LowerCenter", TextAnchor::LowerCenter)
        .Value("LowerRight", TextAnchor::LowerRight);
}
WRK_ENUM_NAMED(Text::HorizontalOverflow, "ui.Text.HorizontalOverflow") {
    e.Value("Wrap", Text::HorizontalOverflow::Wrap).Value("Overflow", Text::HorizontalOverflow::Overflow);
}
WRK_ENUM_NAMED(Text::VerticalOverflow, "ui.Text.VerticalOverflow") {
    e.Value("Truncate", Text::VerticalOverflow::Truncate).Value("Overflow", Text::VerticalOverflow::Overflow);
}
WRK_ENUM_NAMED(Image::Type, "ui.Image.Type") {
    e.Value("Simple", Image::Type::Simple).Value("Sliced", Image::Type::Sliced).Value("Filled", Image::Type::Filled);
}
WRK_ENUM_NAMED(Image::FillMethod, "ui.Image.FillMethod") {
    e.Value("Horizontal", Image::FillMethod::Horizontal).Value("Vertical", Image::FillMethod::Vertical)
        .Value("Radial360", Image::FillMethod::Radial360);
}
WRK_ENUM_NAMED(Slider::Direction, "ui.Slider.Direction") {
    e.Value("LeftToRight", Slider::Direction::LeftToRight).Value("BottomToTop", Slider::Direction::BottomToTop);
}

WRK_TYPE_NAMED(Graphic, "ui.Graphic") {
    t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}
WRK_TYPE_NAMED_BASE(Text, "ui.Text", Graphic) {
    // The kept layout and the measuring memos are left out, as they are made again from these
    // fields.
    t.Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("bestFit", &Text::bestFit)
        .Field("minSize", &Text::minSize)
        .Field("shadow", &Text::shadow)
        .Field("shadowColor", &Text::shadowColor);
}
WRK_TYPE_NAMED_BASE(Image, "ui.Image", Graphic) {
    // The member `type` goes by the name imageType here. A texture set from code has no entry, so
    // it is not part of the registered data.
    t.Field("sprite", &Image::sprite)
        .Field("imageType", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("fillAmount", &Image::fillAmount)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("borderScale", &Image::borderScale);
}
WRK_TYPE_NAMED(Selectable, "ui.Selectable") {
    t.Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("normalColor", &Selectable::normalColor)
        .Field("highlightedColor", &Selectable::highlightedColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("disabledColor", &Selectable::disabledColor)
        .Field("navigable", &Selectable::navigable);
}
WRK_TYPE_NAMED_BASE(Button, "ui.Button", Selectable) {
    t.Field("onClick", &Button::onClick);
    // The registered name Click leads to Press and not to the Click function above.
    t.Handler("Click", &Button::Press);
}
WRK_TYPE_NAMED(ToggleGroup, "ui.ToggleGroup") { t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }
WRK_TYPE_NAMED_BASE(Toggle, "ui.Toggle", Selectable) {
    t.Field("isOn", &Toggle::isOn)
        .Field("graphic", &Toggle::graphic)
        .Field("group", &Toggle::group)
        .Field("onValueChanged", &Toggle::onValueChanged);
}
WRK_TYPE_NAMED_BASE(Slider, "ui.Slider", Selectable) {
    t.Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("value", &Slider::value)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("direction", &Slider::direction)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("onValueChanged", &Slider::onValueChanged);
}
WRK_TYPE_NAMED(ScrollRect, "ui.ScrollRect") {
    // Speed and drag state are left out; they belong to the running gesture.
    t.Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}
WRK_TYPE_NAMED_BASE(InputField, "ui.InputField", Selectable) {
    // Caret, anchor and editing state are not registered, only the text and the look of the field.
    t.Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("text", &InputField::text)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("caretColor", &InputField::caretColor)
        .Field("selectionColor", &InputField::selectionColor)
        .Field("caretWidth", &InputField::caretWidth)
        .Field("caretBlinkRate", &InputField::caretBlinkRate)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit);
}
WRK_TYPE_NAMED(Dropdown::OptionData, "ui.Dropdown.OptionData") {
    t.Field("text", &Dropdown::OptionData::text).Field("image", &Dropdown::OptionData::image);
}
WRK_TYPE_NAMED_BASE(Dropdown, "ui.Dropdown", Selectable) {
    // The member has a trailing underscore because `template` is a reserved word; the registered
    // name goes without it.
    t.Field("template", &Dropdown::template_)
        .Field("captionText", &Dropdown::captionText)
        .Field("captionImage", &Dropdown::captionImage)
        .Field("itemText", &Dropdown::itemText)
        .Field("itemImage", &Dropdown::itemImage)
        .Field("options", &Dropdown::options)
        .Field("value", &Dropdown::value)
        .Field("onValueChanged", &Dropdown::onValueChanged);
    // Show binds the list's back action to Hide by this string, so renaming it here would break
    // that binding.
    t.Handler("Hide", &Dropdown::Hide).Handler("Show", &Dropdown::Show);
}
