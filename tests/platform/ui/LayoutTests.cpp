// Rectangles from anchors and offsets, canvas scaling, layout groups and content fitting.
#include "UiTestSupport.h"

#include <functional>

#include "platform/ui/Draw.h"

namespace uitest {
namespace {

// Builds small interface trees in code, lets the layout run and compares rectangles, measured
// sizes, click counts and drawn quads with numbers worked out by hand or with a freshly made twin.
// The trees hang from the fixture's root and are put together with helpers such as Node, Box and
// AddText. A test usually changes something, runs Canvas::ForceUpdateCanvases or StepFrames and
// then reads; some read straight after the change, because the new value must show without a pass.
// World rectangles are screen pixels with y growing upwards, and unless a test sets a resolution
// its numbers assume 1280 x 720 at scale 1.
class Layout : public UiFixture {};

// A difference equal to tol still passes, so a tol of 0 asks for exactly equal rectangles. A NaN
// in either one fails, as its comparison is false.
bool NearRect(const Rect& a, const Rect& b, float tol = 0.01f) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.width - b.width) <= tol &&
           std::fabs(a.height - b.height) <= tol;
}

TEST_F(Layout, AnchorsAndOffsetsGiveScreenRectanglesAtTwoResolutions) {
    // The anchors are fractions of the parent, pos places the pivot relative to them, and size is
    // added to the span between them. So size is the plain size when both anchors meet, and a
    // negative one is an inset when they are apart.
    struct Case {
        const char* what;
        Vector2 aMin, aMax, pos, size, pivot;
        Rect at720;  // screen pixels at 1280 x 720 (scale 1)
    };
    // Upper-right box: the anchor is (1280, 720), pos takes the pivot to (1270, 710), and as the
    // pivot is the box's own upper-right corner, the origin is (1270 - 100, 710 - 50). Stretched:
    // 1280 - 40 by 720 - 40, centred, leaves 20 free on each side.
    const Case cases[] = {
        {"centred box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0.5f, 0.5f}, Rect(540, 310, 200, 100)},
        {"lower-left corner, pivot at its corner", {0, 0}, {0, 0}, {10, 20}, {50, 40}, {0, 0}, Rect(10, 20, 50, 40)},
        {"upper-right corner", {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1, 1}, Rect(1170, 660, 100, 50)},
        {"stretched with 20 inset", {0, 0}, {1, 1}, {0, 0}, {-40, -40}, {0.5f, 0.5f}, Rect(20, 20, 1240, 680)},
        {"bottom bar full width", {0, 0}, {1, 0}, {0, 30}, {0, 60}, {0.5f, 0.5f}, Rect(0, 0, 1280, 60)},
    };
    std::vector<RectTransform*> nodes;
    for (const Case& c : cases) nodes.push_back(Node(root(), c.what, c.aMin, c.aMax, c.pos, c.size, c.pivot));
    for (int res = 0; res < 2; ++res) {
        const float scale = res == 0 ? 1.0f : 1.5f;
        // Both screens are 16:9, so width and height agree on the scale: 1920 / 1280 = 1080 / 720
        // = 1.5. The nodes are not rebuilt, so nothing may linger from the first resolution.
        Screen::SetResolution(res == 0 ? 1280 : 1920, res == 0 ? 720 : 1080, false);
        Canvas::ForceUpdateCanvases();
        EXPECT_FLOAT_EQ(canvas_->ComputeScaleFactor(), scale);
        for (size_t i = 0; i < nodes.size(); ++i) {
            SCOPED_TRACE(std::string(cases[i].what) + (res ? " at 1080p" : " at 720p"));
            const Rect& e = cases[i].at720;
            Rect expect(e.x * scale, e.y * scale, e.width * scale, e.height * scale);
            EXPECT_TRUE(NearRect(nodes[i]->WorldRect(), expect))
                << nodes[i]->WorldRect().x << "," << nodes[i]->WorldRect().y << " " << nodes[i]->WorldRect().width
                << "x" << nodes[i]->WorldRect().height;
        }
    }
}

TEST_F(Layout, OtherAspectRatiosBlendWidthAndHeight) {
    // 16:10 and 4:3 windows: the layout keeps its proportions between the two ratios.
    Screen::SetResolution(1280, 800, false);
    // The width alone would give 1 and the height alone 800 / 720 = 1.11; the blend, about 1.05,
    // lies strictly between them.
    const float s1610 = canvas_->ComputeScaleFactor();
    EXPECT_GT(s1610, 1.0f);
    EXPECT_LT(s1610, 800.0f / 720.0f);
    Screen::SetResolution(1024, 768, false);
    const float s43 = canvas_->ComputeScaleFactor();
    // The blend is the geometric mean: the ratios are 0.8 and 1.067, so the scale is about 0.924
    // and the canvas about 1108 units wide.
    EXPECT_NEAR(s43, std::sqrt((1024.0f / 1280.0f) * (768.0f / 720.0f)), 1e-4f);
    // The canvas is the screen in canvas units.
    EXPECT_NEAR(root_->rect().width * s43, 1024.0f, 0.01f);
}

TEST_F(Layout, OffsetsAndWorldCornersUnderAParentAndScale) {
    auto* panel = Node(root(), "Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* child = Node(panel->transform(), "Child", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    // Each offset is measured from its own anchor corner, so going inwards is positive for the
    // minimum and negative for the maximum: 1280 - 30 = 1250 and 720 - 40 = 680. Setting the
    // second must leave the first as it was.
    child->SetOffsetMin({10, 20});
    child->SetOffsetMax({-30, -40});
    EXPECT_TRUE(NearRect(child->WorldRect(), Rect::MinMaxRect(10, 20, 1250, 680)));
    EXPECT_EQ(child->offsetMin(), Vector2(10, 20));
    EXPECT_EQ(child->offsetMax(), Vector2(-30, -40));
    // A scaled node keeps its pivot where it was.
    auto* box = Box(root(), "Box", {100, 0}, {100, 100});
    // The pivot is the middle, (740, 360). Twice the size makes half a side 100, which puts the
    // left edge at 640 and the top at 460.
    box->transform()->SetLocalScale(Vector3(2, 2, 1));
    Vector3 c[4];
    box->GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, 640 + 100 - 100, 0.01f);
    EXPECT_NEAR(c[2].y, 360 + 100, 0.01f);
    // 90 from the centre is beyond the unscaled half side of 50 but within the scaled 100, so the
    // hit test has to count the scale.
    EXPECT_TRUE(box->ContainsScreenPoint({740 + 90, 360}));
    EXPECT_FALSE(box->ContainsScreenPoint({740 + 110, 360}));
}

TEST_F(Layout, VerticalGroupWithPaddingSpacingAndControlledWidth) {
    auto* list = Node(root(), "List", {0, 1}, {0, 1}, {0, 0}, {300, 400}, {0, 1});
    auto* g = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: the checks expect x 10, a width of 300 - 10 - 20 and
    // a first row 5 below the top.
    g->padding = RectOffset{10, 20, 5, 15};
    g->spacing = 8;
    g->childControlWidth = true;
    g->childForceExpandWidth = true;
    std::vector<RectTransform*> rows;
    rows.reserve(3);
    for (int i = 0; i < 3; ++i) rows.push_back(Box(list->transform(), "Row" + std::to_string(i), {0, 0}, {50, 30 + i * 10.0f}));
    Canvas::ForceUpdateCanvases();
    // Upper edges going down: 715, then 715 - 30 - 8 = 677, then 677 - 40 - 8 = 629. The rows keep
    // their own heights, as only the width is controlled.
    float top = 720 - 5;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Rect r = rows[static_cast<size_t>(i)]->WorldRect();
        EXPECT_NEAR(r.x, 10, 0.01f);
        EXPECT_NEAR(r.width, 300 - 10 - 20, 0.01f);
        EXPECT_NEAR(r.yMax(), top, 0.01f);
        EXPECT_NEAR(r.height, 30 + i * 10.0f, 0.01f);
        top -= r.height + 8;
    }
    // A hidden row leaves no gap.
    rows[1]->gameObject()->SetActive(false);
    Canvas::ForceUpdateCanvases();
    // The third row takes the second one's place at 677. If the hidden row still cost its spacing,
    // this would be 669.
    EXPECT_NEAR(rows[2]->WorldRect().yMax(), 720 - 5 - 30 - 8, 0.01f);
}

TEST_F(Layout, HorizontalGroupSharesSpareRoomByFlexibility) {
    auto* bar = Node(root(), "Bar", {0, 0}, {1, 0}, {0, 50}, {0, 100});
    auto* g = bar->gameObject()->AddComponent<HorizontalLayoutGroup>();
    g->childControlWidth = true;
    g->childControlHeight = true;
    g->childForceExpandHeight = true;
    g->spacing = 10;
    auto* a = Box(bar->transform(), "A", {0, 0}, {10, 10});
    auto* b = Box(bar->transform(), "B", {0, 0}, {10, 10});
    auto* le = a->gameObject()->AddComponent<LayoutElement>();
    le->preferredWidth = 100;
    auto* lb = b->gameObject()->AddComponent<LayoutElement>();
    lb->preferredWidth = 50;
    // Preferred widths and the gap come to 100 + 50 + 10 = 160, which leaves 1120 spare. A has no
    // flexible width and stays at 100; B gets 50 + 1120 = 1170.
    lb->flexibleWidth = 1;  // takes all the spare room
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(a->WorldRect().width, 100, 0.01f);
    EXPECT_NEAR(b->WorldRect().width, 1280 - 100 - 10, 0.01f);
    EXPECT_NEAR(b->WorldRect().x, 110, 0.01f);
    EXPECT_NEAR(a->WorldRect().height, 100, 0.01f);
}

TEST_F(Layout, NestedFittersSizeToTheirContent) {
    // A column that fits its rows; each row fits its text; the column grows when a text gets longer.
    auto* col = Node(root(), "Column", {0, 1}, {0, 1}, {20, -20}, {0, 0}, {0, 1});
    auto* g = col->gameObject()->AddComponent<VerticalLayoutGroup>();
    g->childControlWidth = g->childControlHeight = true;
    g->padding = RectOffset{4, 4, 4, 4};
    g->spacing = 2;
    // The column starts at 0 x 0, so the size it ends with comes from its content. Its pivot is
    // the upper-left corner, which stays at (20, 700) while the column grows right and down.
    auto* f = col->gameObject()->AddComponent<ContentSizeFitter>();
    f->horizontalFit = f->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto* row = Box(col->transform(), "Row", {0, 0}, {0, 0});
    auto* rg = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    rg->childControlWidth = rg->childControlHeight = true;
    rg->spacing = 6;
    auto* label = Box(row->transform(), "Label", {0, 0}, {0, 0});
    Text* t = AddText(label, "Money", 20);
    t->horizontalOverflow = Text::HorizontalOverflow::Overflow;
    auto* value = Box(row->transform(), "Value", {0, 0}, {0, 0});
    auto* vle = value->gameObject()->AddComponent<LayoutElement>();
    vle->preferredWidth = 80;
    vle->preferredHeight = 30;
    // Run twice so that the checks see settled sizes, however many rounds the nested groups take.
    Canvas::ForceUpdateCanvases();
    Canvas::ForceUpdateCanvases();
    const float textW = t->preferredWidth();
    EXPECT_GT(textW, 40.0f);
    // Left padding, text, the row's gap, value, right padding. There is only one row, so the
    // column's own spacing of 2 does not enter.
    EXPECT_NEAR(col->rect().width, 4 + textW + 6 + 80 + 4, 0.5f);
    EXPECT_NEAR(col->rect().height, 4 + std::max(t->preferredHeight(), 30.0f) + 4, 0.5f);
    EXPECT_NEAR(col->WorldRect().x, 20, 0.01f);
    EXPECT_NEAR(col->WorldRect().yMax(), 700, 0.01f);
    t->text = "Money earned today";
    Canvas::ForceUpdateCanvases();
    Canvas::ForceUpdateCanvases();
    EXPECT_GT(col->rect().width, 4 + textW + 6 + 80 + 4 + 50);
}

TEST_F(Layout, GridFillsRowsFromTheUpperLeft) {
    auto* grid = Node(root(), "Grid", {0, 1}, {0, 1}, {0, 0}, {330, 0}, {0, 1});
    auto* g = grid->gameObject()->AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 50};
    g->spacing = {10, 5};
    auto* f = grid->gameObject()->AddComponent<ContentSizeFitter>();
    f->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    std::vector<RectTransform*> cells;
    cells.reserve(7);
    for (int i = 0; i < 7; ++i) cells.push_back(Box(grid->transform(), "Cell", {0, 0}, {1, 1}));
    Canvas::ForceUpdateCanvases();
    // Three columns take 3 * 100 + 2 * 10 = 320 and a fourth would need 430, so cell 3 opens the
    // second row, 50 + 5 below the top.
    EXPECT_NEAR(cells[3]->WorldRect().x, 0, 0.01f);           // three columns fit 330
    EXPECT_NEAR(cells[3]->WorldRect().yMax(), 720 - 55, 0.01f);
    EXPECT_NEAR(cells[2]->WorldRect().x, 220, 0.01f);
    EXPECT_NEAR(grid->rect().height, 3 * 50 + 2 * 5, 0.01f);  // 7 cells: 3 rows
}

TEST_F(Layout, TextWrapsAtWordsOrOverflows) {
    auto* box = Box(root(), "Text", {0, 0}, {120, 200});
    Text* t = AddText(box, "a few words that need more than one line", 18, TextAnchor::UpperLeft);
    // Measured against the 120-wide box without a layout pass. Once overflow is set, the same
    // words must measure as one line that is wider than the box.
    EXPECT_GT(t->preferredHeight(), 2 * 18.0f);
    t->horizontalOverflow = Text::HorizontalOverflow::Overflow;
    EXPECT_LT(t->preferredHeight(), 30.0f);
    EXPECT_GT(t->preferredWidth(), 120.0f);
}

TEST_F(Layout, PreferredSizesFollowEveryChangeOfWhatTheyAreMeasuredFor) {
    // One text is measured again after each change (its sizes are kept between passes); a text made fresh with
    // the same settings is the reference.
    auto* box = Box(root(), "Kept", {0, 0}, {120, 200});
    Text* kept = AddText(box, "a few words that need more than one line", 18, TextAnchor::UpperLeft);
    struct Step {
        const char* what;
        std::function<void(Text&, RectTransform&)> change;
    };
    // The changes add up: each stays in force for the steps after it. The last step therefore
    // brings back the first text at size 26, in another font and a narrower box, where sizes
    // remembered by the text alone would be wrong.
    const Step steps[] = {
        {"unchanged", [](Text&, RectTransform&) {}},
        {"other text", [](Text& t, RectTransform&) { t.text = "short"; }},
        {"longer text", [](Text& t, RectTransform&) { t.text = "a longer text again, to wrap over some lines"; }},
        {"larger size", [](Text& t, RectTransform&) { t.fontSize = 26; }},
        {"line spacing", [](Text& t, RectTransform&) { t.lineSpacing = 1.5f; }},
        {"other font", [](Text& t, RectTransform&) { t.font = "Mono"; }},
        {"narrower box", [](Text&, RectTransform& r) { r.sizeDelta = Vector2(70, 200); }},
        {"no wrapping", [](Text& t, RectTransform&) { t.horizontalOverflow = Text::HorizontalOverflow::Overflow; }},
        {"wrapping again", [](Text& t, RectTransform&) { t.horizontalOverflow = Text::HorizontalOverflow::Wrap; }},
        {"scaled parent", [](Text&, RectTransform& r) { r.transform()->SetLocalScale({2, 2, 2}); }},
        {"back to the first text", [](Text& t, RectTransform&) { t.text = "a few words that need more than one line"; }},
    };
    int changes = 0;
    float lastHeight = kept->preferredHeight(), lastWidth = kept->preferredWidth();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*kept, *box);
        Canvas::ForceUpdateCanvases();
        auto* fresh = Box(root(), "Fresh", {0, 0}, box->sizeDelta);
        fresh->transform()->SetLocalScale(box->transform()->localScale());
        // The reference must copy each setting that a step touches. A new step on another setting
        // needs its copy here, or the two texts are no longer comparable.
        Text* ref = AddText(fresh, kept->text, kept->fontSize, kept->alignment);
        ref->font = kept->font;
        ref->lineSpacing = kept->lineSpacing;
        ref->horizontalOverflow = kept->horizontalOverflow;
        Canvas::ForceUpdateCanvases();
        const float h = kept->preferredHeight(), w = kept->preferredWidth();
        // Compared without a tolerance: equal settings must measure equal, so even a tiny
        // difference points to a stale size.
        EXPECT_EQ(h, ref->preferredHeight());
        EXPECT_EQ(w, ref->preferredWidth());
        EXPECT_EQ(kept->preferredHeight(60.0f), ref->preferredHeight(60.0f));  // an explicit wrap width
        if (h != lastHeight || w != lastWidth) ++changes;
        lastHeight = h;
        lastWidth = w;
        Object::DestroyImmediate(fresh->gameObject());
    }
    // Of the eleven steps "unchanged" cannot count and the scale need not, which leaves nine; one
    // of those may happen to measure the same.
    EXPECT_GE(changes, 8);  // the steps did change the sizes
}

TEST_F(Layout, TextsThatDifferInAnySettingGetTheirOwnGlyphPlaces) {
    // Layouts are kept and shared between texts: one that differs from another in a single setting must not get
    // the other's. The caret places after the last character show where the glyphs went.
    struct Variant {
        const char* what;
        std::function<void(Text&, RectTransform&)> change;
    };
    // Each change is made to a new copy of the base, not to the one before. Box height counts
    // because upper-left text hangs from the top edge, which comes 20 nearer to the centre when
    // 120 becomes 80. Overflow counts because the words wrap in a box 160 wide.
    const Variant variants[] = {
        {"text", [](Text& t, RectTransform&) { t.text = "42 metres to go, then more wordy words"; }},
        {"alignment", [](Text& t, RectTransform&) { t.alignment = TextAnchor::MiddleCenter; }},
        {"size", [](Text& t, RectTransform&) { t.fontSize = 26; }},
        {"font", [](Text& t, RectTransform&) { t.font = "Mono"; }},
        {"line spacing", [](Text& t, RectTransform&) { t.lineSpacing = 2.0f; }},
        {"box width", [](Text&, RectTransform& r) { r.sizeDelta = Vector2(90, 120); }},
        {"box height", [](Text&, RectTransform& r) { r.sizeDelta = Vector2(160, 80); }},
        {"overflow", [](Text& t, RectTransform&) { t.horizontalOverflow = Text::HorizontalOverflow::Overflow; }},
        {"best fit", [](Text& t, RectTransform& r) {
             t.bestFit = true;
             t.minSize = 8;
             r.sizeDelta = Vector2(160, 30);
         }},
    };
    const std::string words = "42 metres to go, then more words";
    auto make = [&](const char* name) {
        auto* box = Box(root(), name, {0, 0}, {160, 120});
        Text* t = AddText(box, words, 20, TextAnchor::UpperLeft);
        return std::pair{box, t};
    };
    // The index is one past the last character; size() counts bytes, which equals characters for
    // these ASCII texts.
    auto end = [](const Text& t) { return t.CaretRect(static_cast<int>(t.text.size())); };
    auto [baseBox, base] = make("Base");
    Canvas::ForceUpdateCanvases();
    const Rect baseEnd = end(*base);
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        auto [box, t] = make("Variant");
        v.change(*t, *box);
        Canvas::ForceUpdateCanvases();
        EXPECT_FALSE(NearRect(end(*t), baseEnd)) << "the variant has the base text's layout";
        // Back to the base settings, the base layout again (found among the kept ones).
        Object::DestroyImmediate(box->gameObject());
        auto [again, t2] = make("Again");
        Canvas::ForceUpdateCanvases();
        // With tol 0 the end must be exactly where it was, although a differing layout was made in
        // between.
        EXPECT_TRUE(NearRect(end(*t2), baseEnd, 0.0f));
        Object::DestroyImmediate(again->gameObject());
    }
}

TEST_F(Layout, ComponentsAndParentsChangedAfterTheFirstFrameAreSeen) {
    // The pass keeps each node's lookups; adding, destroying and moving must still show at once.
    auto* a = Box(root(), "A", {-200, 0}, {300, 100});
    auto* b = Box(root(), "B", {300, 0}, {500, 50});
    auto* child = Node(a->transform(), "Child", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    int clicks = 0;
    AddButton(child, &clicks);
    StepFrames(2);
    EXPECT_NEAR(child->rect().width, 300, 0.01f);
    // With false the child keeps its anchors and offsets rather than its place on screen.
    // Stretched with no offsets, it must take B's 500 x 50 before a pass has run.
    child->transform()->SetParent(b->transform(), false);
    EXPECT_NEAR(child->rect().width, 500, 0.01f) << "a new parent's rectangle counts at once";
    EXPECT_NEAR(child->rect().height, 50, 0.01f);
    StepFrames(1);
    EXPECT_TRUE(NearRect(child->WorldRect(), b->WorldRect()));

    // A group added later blocks the clicks; once destroyed, they come through again.
    ClickAt(Centre(child));
    EXPECT_EQ(clicks, 1);
    auto* group = b->gameObject()->AddComponent<CanvasGroup>();
    // The group sits on the button's parent, so the click has to be refused by looking up the
    // tree.
    group->interactable = false;
    ClickAt(Centre(child));
    EXPECT_EQ(clicks, 1);
    Object::Destroy(group);
    StepFrames(1);
    ClickAt(Centre(child));
    EXPECT_EQ(clicks, 2);

    // A graphic added later is drawn; a destroyed one is not.
    auto quadsOf = [](const Color& c) {
        // The list is built anew on each call, so it shows the state of that moment. The marker's
        // parts are exact in binary, which makes == dependable.
        DrawList list;
        EventSystem::BuildDrawList(list);
        int n = 0;
        for (const DrawQuad& q : list.quads) n += q.color == c ? 1 : 0;
        return n;
    };
    const Color marker(0.25f, 0.5f, 0.75f, 1);
    EXPECT_EQ(quadsOf(marker), 0);
    Image* img = AddImage(a, marker);
    EXPECT_EQ(quadsOf(marker), 1);
    Object::Destroy(img);
    EXPECT_EQ(quadsOf(marker), 0) << "marked for destruction: not drawn even before it is freed";
    StepFrames(1);
    EXPECT_EQ(quadsOf(marker), 0);
}

}  // namespace
}  // namespace uitest
