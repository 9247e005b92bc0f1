// A sample screen with every widget kind drawn off-screen at two resolutions. The pictures are kept in the build
// folder (widget-sample-1280x720.png, widget-sample-1920x1080.png) to be looked at.
#include "UiTestSupport.h"

#include <algorithm>
#include <filesystem>

#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderTestSupport.h"
#include "platform/ui/Draw.h"

namespace uitest {
namespace ui = engine::ui;
namespace {

using rendertest::Gpu;
using rendertest::SharedGpu;

// Builds one sample screen out of the widget kinds and checks it both as rendered pixels and as a
// bare draw list. BuildSample hangs everything from the fixture's root and returns the main parts;
// the first test then sets a resolution, steps frames, looks for overlaps, renders, saves the
// picture and samples pixels of the title and a button. That test needs an off-screen device and
// is skipped without one, while the batch test only reads the draw list and asks for none.
// Positions in the sample are canvas units with y upwards.
class Pictures : public UiFixture {
protected:
    // The sample names its sprites by resource path, so this fixture asks its base for the
    // project's resources.
    bool UseProjectResources() const override { return true; }

    // The sample screen: a panel with a title, a row of buttons, a toggle, a slider, a text field, a dropdown,
    // a scroll list and two filled gauges. Returns the nodes that must not overlap.
    std::vector<RectTransform*> BuildSample() {
        // The order matters to the caller: the picture test reads the title as parts[0] and the
        // button row as parts[1]. Background and panel are left out, since they lie beneath the
        // others and would overlap each of them.
        std::vector<RectTransform*> parts;
        auto* bg = Node(root(), "Background", {0, 0}, {1, 1}, {0, 0}, {0, 0});
        AddImage(bg, Color(0.08f, 0.09f, 0.11f, 1));
        auto* panel = Box(root(), "Panel", {0, 0}, {900, 600});
        ui::Image* pi = AddImage(panel, Color(0.14f, 0.16f, 0.2f, 0.96f));
        pi->sprite = "UI/Sprites/Panel";
        pi->type = ui::Image::Type::Sliced;
        auto* title = Node(panel->transform(), "Title", {0, 1}, {1, 1}, {0, -40}, {-60, 50});
        AddText(title, "Garage — Wrecklund", 34, TextAnchor::MiddleLeft)->font = "Bold";
        parts.push_back(title);
        auto* row = Node(panel->transform(), "Buttons", {0, 1}, {1, 1}, {0, -120}, {-60, 64});
        auto* hg = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
        hg->spacing = 16;
        hg->childControlWidth = hg->childControlHeight = true;
        hg->childForceExpandWidth = hg->childForceExpandHeight = true;
        for (const char* label : {"Demolition", "Race", "Free drive"}) {
            // The row's group controls width and height, so the 10 x 10 is only a starting value.
            auto* b = Box(row->transform(), label, {0, 0}, {10, 10});
            Button* btn = AddButton(b, nullptr);
            // The cast is unchecked: it relies on AddButton giving the button an Image as its
            // target graphic.
            auto* img = static_cast<ui::Image*>(btn->targetGraphic.get());
            img->sprite = "UI/Sprites/Button";
            img->type = ui::Image::Type::Sliced;
            img->color = Color(1.0f, 0.62f, 0.1f, 1);
            auto* l = Node(b->transform(), "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
            AddText(l, label, 24)->color = Color(0.08f, 0.09f, 0.11f, 1);
        }
        parts.push_back(row);
        // Toggle with its label.
        auto* tog = Node(panel->transform(), "Toggle", {0, 1}, {0, 1}, {30 + 20, -200}, {40, 40});
        ui::Image* box = AddImage(tog, Color(0.3f, 0.33f, 0.4f, 1));
        box->sprite = "UI/Sprites/PanelSmall";
        box->type = ui::Image::Type::Sliced;
        auto* t = tog->gameObject()->AddComponent<Toggle>();
        auto* check = Node(tog->transform(), "Check", {0, 0}, {1, 1}, {0, 0}, {-6, -6});
        ui::Image* ci = AddImage(check, Color(1.0f, 0.62f, 0.1f, 1));
        ci->sprite = "UI/Sprites/Check";
        t->graphic = Ref<Graphic>(ci);
        auto* tl = Node(panel->transform(), "ToggleLabel", {0, 1}, {0, 1}, {90 + 150, -200}, {300, 40});
        AddText(tl, "Trailer mode", 22, TextAnchor::MiddleLeft);
        parts.push_back(tog);
        parts.push_back(tl);
        // Slider.
        auto* sl = Node(panel->transform(), "Slider", {0, 1}, {0, 1}, {30 + 200, -270}, {400, 14});
        ui::Image* track = AddImage(sl, Color(0.3f, 0.33f, 0.4f, 1));
        track->sprite = "UI/Sprites/PanelSmall";
        track->type = ui::Image::Type::Sliced;
        auto* s = sl->gameObject()->AddComponent<Slider>();
        auto* fill = Node(sl->transform(), "Fill", {0, 0}, {0, 1}, {0, 0}, {0, 0});
        ui::Image* fi = AddImage(fill, Color(1.0f, 0.62f, 0.1f, 1));
        fi->sprite = "UI/Sprites/PanelSmall";
        fi->type = ui::Image::Type::Sliced;
        auto* handle = Node(sl->transform(), "Handle", {0, 0}, {0, 1}, {0, 0}, {30, 16});
        AddImage(handle)->sprite = "UI/Sprites/Knob";
        s->fillRect = Ref<RectTransform>(fill);
        s->handleRect = Ref<RectTransform>(handle);
        // A value part of the way along, so the picture shows both the filled and the empty track.
        s->SetValueWithoutNotify(0.6f);
        parts.push_back(sl);
        // Text field.
        auto* fieldRt = Node(panel->transform(), "Field", {0, 1}, {0, 1}, {30 + 200, -340}, {400, 48});
        ui::Image* fimg = AddImage(fieldRt, Color(0.09f, 0.1f, 0.12f, 1));
        fimg->sprite = "UI/Sprites/PanelSmall";
        fimg->type = ui::Image::Type::Sliced;
        auto* field = fieldRt->gameObject()->AddComponent<InputField>();
        auto* ft = Node(fieldRt->transform(), "Text", {0, 0}, {1, 1}, {0, 0}, {-24, 0});
        field->textComponent = Ref<Text>(AddText(ft, "", 22, TextAnchor::MiddleLeft));
        field->SetTextWithoutNotify("Player 1");
        field->caretBlinkRate = 0;  // steady, for the picture
        field->ActivateInputField();
        // Moves to the start without selecting. That fixes the end from which the next move, with
        // true, extends the selection over characters 0 to 6.
        field->MoveCaret(0, false);
        field->MoveCaret(6, true);  // "Player" selected, the caret after it
        parts.push_back(fieldRt);
        // Dropdown (closed).
        auto* ddRt = Node(panel->transform(), "Dropdown", {0, 1}, {0, 1}, {30 + 200, -410}, {400, 48});
        ui::Image* dimg = AddImage(ddRt, Color(0.22f, 0.25f, 0.31f, 1));
        dimg->sprite = "UI/Sprites/Button";
        dimg->type = ui::Image::Type::Sliced;
        auto* dd = ddRt->gameObject()->AddComponent<Dropdown>();
        auto* cap = Node(ddRt->transform(), "Caption", {0, 0}, {1, 1}, {-10, 0}, {-40, 0});
        dd->captionText = Ref<Text>(AddText(cap, "", 22, TextAnchor::MiddleLeft));
        auto* chev = Node(ddRt->transform(), "Arrow", {1, 0.5f}, {1, 0.5f}, {-24, 0}, {24, 24});
        AddImage(chev)->sprite = "UI/Sprites/Chevron";
        dd->AddOptions({{"Medium quality", ""}, {"High quality", ""}});
        parts.push_back(ddRt);
        // Scroll list of rows.
        auto* view = Node(panel->transform(), "List", {1, 1}, {1, 1}, {-30 - 150, -300}, {300, 260});
        AddImage(view, Color(0.09f, 0.1f, 0.12f, 1));
        view->gameObject()->AddComponent<RectMask>();
        auto* sr = view->gameObject()->AddComponent<ScrollRect>();
        // Anchored along the view's top edge with its pivot there too, so when the fitter sets the
        // height the content grows downwards and the first row stays at the top.
        auto* content = Node(view->transform(), "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1});
        auto* vg = content->gameObject()->AddComponent<VerticalLayoutGroup>();
        vg->childControlWidth = vg->childForceExpandWidth = true;
        vg->spacing = 4;
        vg->padding = RectOffset{6, 6, 6, 6};
        auto* cf = content->gameObject()->AddComponent<ContentSizeFitter>();
        cf->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        sr->content = Ref<RectTransform>(content);
        // Twelve rows need 12 * 40 + 11 * 4 + 2 * 6 = 536 in a view 260 high, so the list has
        // something to clip and to scroll. The group leaves the heights alone, which is why each
        // row brings its own 40.
        for (int i = 1; i <= 12; ++i) {
            auto* r = Box(content->transform(), "Row", {0, 0}, {10, 40});
            AddImage(r, i % 2 ? Color(0.17f, 0.19f, 0.24f, 1) : Color(0.14f, 0.16f, 0.2f, 1));
            auto* l = Node(r->transform(), "Label", {0, 0}, {1, 1}, {0, 0}, {-20, 0});
            AddText(l, std::to_string(i) + ".  Rusty Bucket", 20, TextAnchor::MiddleLeft);
        }
        parts.push_back(view);
        // Gauges: a horizontal bar and a radial ring.
        auto* bar = Node(panel->transform(), "Bar", {0, 0}, {0, 0}, {30 + 200, 60}, {400, 20});
        AddImage(bar, Color(0.3f, 0.33f, 0.4f, 1));
        auto* barFill = Node(bar->transform(), "Fill", {0, 0}, {1, 1}, {0, 0}, {0, 0});
        ui::Image* bf = AddImage(barFill, Color(0.3f, 0.85f, 0.4f, 1));
        bf->type = ui::Image::Type::Filled;
        // 0.7 of the 400 wide bar is 280.
        bf->fillAmount = 0.7f;
        parts.push_back(bar);
        auto* ring = Node(panel->transform(), "Ring", {1, 0}, {1, 0}, {-30 - 60, 80}, {120, 120});
        ui::Image* ri = AddImage(ring, Color(1.0f, 0.62f, 0.1f, 1));
        ri->sprite = "UI/Sprites/GaugeRing";
        ri->type = ui::Image::Type::Filled;
        ri->fillMethod = ui::Image::FillMethod::Radial360;
        // 0.65 of a full turn is 234 degrees.
        ri->fillAmount = 0.65f;
        parts.push_back(ring);
        return parts;
    }
};

TEST_F(Pictures, SampleScreenAtTwoResolutionsIsSharpAndNothingOverlaps) {
    Gpu& gpu = SharedGpu();
    if (!gpu.device) GTEST_SKIP() << "no off-screen OpenGL through EGL: " << gpu.error;
    // Looked up early but only checked at the end, so that a run without sprites still writes its
    // pictures before it fails.
    const bool haveSprites = std::filesystem::exists(std::string(WRK_GENERATED_ASSETS_DIR) + "/resources/UI/Sprites/Panel.png");
    GameObject* camGo = GameObject::Create("Camera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0, 0, 0, 1);
    auto parts = BuildSample();
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The layout reads the size from Screen and the renderer from the device. Both must change
        // together, or the rectangles would not match the pixels sampled below.
        Screen::SetResolution(w, h, false);
        gpu.device->SetScreenSize(w, h);
        StepFrames(2);
        Canvas::ForceUpdateCanvases();
        // Each pair is compared once, 45 for the ten parts. A part's children are not looked at,
        // only its own rectangle.
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i]->WorldRect().Overlaps(parts[j]->WorldRect()))
                    << parts[i]->name() << " overlaps " << parts[j]->name();
        gpu.device->RenderFrame();
        RenderTarget s = gpu.device->screen();
        engine::Image img = gpu.device->ReadFramebuffer(s.framebuffer, 0, 0, s.width, s.height, 3);
        // An assertion that stops the test, because the pixel reads below take w and h as the
        // picture's size.
        ASSERT_EQ(img.width, w);
        img.SavePng(std::string(WRK_TEST_OUTPUT_DIR) + "/widget-sample-" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        // Sharp text: inside the title some pixels are the full text colour, not a blur of it.
        Rect tr = parts[0]->WorldRect();
        int full = 0;
        // Layout y counts from the bottom and picture rows from the top, hence h - 1 - y. At 1280
        // x 720 the title covers x 220 to 1060 and y 595 to 645; only the first 300 columns are
        // searched, where the left-aligned text begins.
        for (int y = static_cast<int>(tr.yMin()); y < static_cast<int>(tr.yMax()); ++y)
            for (int x = static_cast<int>(tr.xMin()); x < static_cast<int>(tr.xMin() + 300); ++x) {
                const uint8_t* p = img.At(x, h - 1 - y);
                if (p[0] >= 250 && p[1] >= 250 && p[2] >= 250) ++full;
            }
        EXPECT_GT(full, 100) << "white title pixels at full strength";
        // The orange buttons are drawn where the layout put them.
        Vector2 c = parts[1]->WorldRect().center();
        // A third of the row's width left of its centre falls inside the first button: at 1280 x
        // 720 that is 640 - 280 = 360, in a row that starts at 220. The 20 rows further down step
        // below the label's dark letters onto the plain face. Its orange has full red and little
        // blue, and the limits leave room for the sprite's shading.
        const uint8_t* p = img.At(static_cast<int>(c.x) - parts[1]->WorldRect().width / 3, h - 1 - static_cast<int>(c.y) + 20);
        EXPECT_GT(p[0], 180);
        EXPECT_LT(p[2], 100);
    }
    EXPECT_TRUE(haveSprites) << "the interface sprites were not generated";
}

TEST_F(Pictures, UnchangedScreenDrawsInFewBatches) {
    BuildSample();
    StepFrames(2);
    DrawList list;
    EventSystem::BuildDrawList(list);
    // Without this floor an almost empty list would meet the batch limit below and prove nothing.
    EXPECT_GT(list.quads.size(), 100u);
    // Sprites and glyphs share the atlas: only the scroll view's clip splits the batches.
    EXPECT_LE(list.BatchCount(), 6);
}

}  // namespace
}  // namespace uitest
