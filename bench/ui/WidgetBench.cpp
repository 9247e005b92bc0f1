// The canvas pass of a screen of 500 widgets (125 rows of a background, a label, a value and a filled bar): layout and the draw
// list, headless. Targets: under 0.5 ms a frame when nothing changed, under 2 ms when every text changed.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Draw.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

using namespace engine;
using namespace engine::ui;

namespace {

RectTransform* Node(Transform* parent, const char* name, Vector2 aMin, Vector2 aMax, Vector2 pos, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = aMin;
    rt->anchorMax = aMax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

struct Screen500 {
    std::vector<Text*> texts;
    RectTransform* root = nullptr;
    Screen500() {
        RuntimeOptions o;
        o.loadBuildSettings = false;
        Runtime::Init(o);
        engine::Screen::SetResolution(1920, 1080, false);
        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<Canvas>();
        root = c->AddComponent<RectTransform>();
        auto* list = Node(root->transform(), "List", {0, 0}, {1, 1}, {0, 0}, {-20, -20});
        auto* g = list->gameObject()->AddComponent<GridLayoutGroup>();
        g->cellSize = Vector2(300, 34);
        g->spacing = Vector2(4, 2);
        // 125 rows of 4 widgets: a background image, a label, a value text and a filled bar.
        for (int i = 0; i < 125; ++i) {
            auto* row = Node(list->transform(), "Row", {0, 0}, {0, 0}, {0, 0}, {300, 34});
            row->gameObject()->AddComponent<Image>()->color = Color(0.2f, 0.2f, 0.25f, 1);
            auto* l = Node(row->transform(), "Label", {0, 0}, {0.6f, 1}, {0, 0}, {0, 0});
            auto* t = l->gameObject()->AddComponent<Text>();
            t->text = "Driver " + std::to_string(i);
            t->fontSize = 16;
            texts.push_back(t);
            auto* v = Node(row->transform(), "Value", {0.6f, 0}, {1, 1}, {0, 0}, {0, 0});
            auto* vt = v->gameObject()->AddComponent<Text>();
            vt->text = std::to_string(i * 37);
            vt->fontSize = 16;
            texts.push_back(vt);
            auto* bar = Node(row->transform(), "Bar", {0, 0}, {1, 0}, {0, 2}, {0, 4});
            auto* bi = bar->gameObject()->AddComponent<Image>();
            bi->type = Image::Type::Filled;
            bi->fillAmount = (i % 10) / 10.0f;
        }
        Loop::StepFrames(2, 1.0f / 60.0f);
        // The first drawing bakes the glyphs and packs the atlas; the frames measured come after it.
        DrawList warm;
        EventSystem::BuildDrawList(warm);
    }
    ~Screen500() { Runtime::Shutdown(); }
};

// One measured frame, kept out of line so that an instruction count (valgrind --tool=callgrind
// --toggle-collect='*MeasuredFrame*') takes exactly the frames.
[[gnu::noinline]] void MeasuredFrame(DrawList& list) {
    list.Clear();
    EventSystem::BuildDrawList(list);
    benchmark::DoNotOptimize(list.quads.data());
}

void BM_Screen500Unchanged(benchmark::State& state) {
    Screen500 s;
    DrawList list;
    for (auto _ : state) MeasuredFrame(list);
    state.counters["quads"] = static_cast<double>(list.quads.size());
    state.counters["batches"] = list.BatchCount();
}
BENCHMARK(BM_Screen500Unchanged)->Unit(benchmark::kMicrosecond);

void BM_Screen500EveryTextChanged(benchmark::State& state) {
    Screen500 s;
    DrawList list;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < s.texts.size(); ++i) s.texts[i]->text = std::to_string(frame * 31 + static_cast<int>(i));
        MeasuredFrame(list);
    }
}
BENCHMARK(BM_Screen500EveryTextChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
