// wrk_content_ui: the pictures of the game's screens, drawn as vector shapes and rasterised here, and the
// screen templates (UiScreens.cpp).
//
//   wrk_content_ui --recipes <tools/content/recipes> --out <resources folder>
//
// Writes UI/Sprites/<name>.png (white or grey shapes that the screens tint with the palette) and, for pictures
// that stretch by nine-slicing, UI/Sprites/<name>.sprite.json with the border in pixels. Every shape is a signed
// distance function sampled 4 x 4 times per pixel, so edges are smooth at the size they are drawn at; the output
// depends only on this file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8 0
#include <stb_image_write.h>

#include "common/ContentCommon.h"

using namespace content;

namespace {

struct V2 {
    double x, y;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }

V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }
double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double Len(V2 a) { return std::sqrt(Dot(a, a)); }

// Signed distances in pixels (negative inside), in a y-down picture space.
double RoundBox(V2 p, V2 centre, V2 half, double r) {
    V2 q{std::fabs(p.x - centre.x) - half.x + r, std::fabs(p.y - centre.y) - half.y + r};
    V2 m{std::max(q.x, 0.0), std::max(q.y, 0.0)};
    return Len(m) + std::min(std::max(q.x, q.y), 0.0) - r;
}
double Circle(V2 p, V2 c, double r) { return Len(p - c) - r; }
double Segment(V2 p, V2 a, V2 b, double r) {
    V2 pa = p - a, ba = b - a;
    double h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0, 1.0);
    return Len(pa - ba * h) - r;
}
// A convex polygon (points clockwise or counter-clockwise).
double Polygon(V2 p, const std::vector<V2>& v) {
    double d = Dot(p - v[0], p - v[0]);
    double s = 1.0;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        V2 e = v[j] - v[i], w = p - v[i];
        V2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0, 1.0);
        d = std::min(d, Dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
double Union(double a, double b) { return std::min(a, b); }
double Subtract(double a, double b) { return std::max(a, -b); }
double Ring(double d, double width) { return std::fabs(d + width * 0.5) - width * 0.5; }

struct Layer {
    std::function<double(V2)> sdf;
    std::function<double(V2)> shade;  // grey level 0..1 of the layer at a point
    double alpha = 1.0;
};

struct Picture {
    int w, h;
    std::vector<double> r, g, b, a;
    Picture(int w_, int h_) : w(w_), h(h_), r(w_ * h_, 0), g(w_ * h_, 0), b(w_ * h_, 0), a(w_ * h_, 0) {}

    // Paints a layer over what is there (premultiplied "over"), 4 x 4 samples a pixel.
    void Paint(const Layer& l) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double cover = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        V2 p{x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0};
                        if (l.sdf(p) <= 0) cover += 1.0 / 16.0;
                    }
                if (cover <= 0) continue;
                V2 c{x + 0.5, y + 0.5};
                double shade = l.shade ? l.shade(c) : 1.0;
                double src = cover * l.alpha;
                size_t i = static_cast<size_t>(y) * w + x;
                r[i] = shade * src + r[i] * (1 - src);
                g[i] = shade * src + g[i] * (1 - src);
                b[i] = shade * src + b[i] * (1 - src);
                a[i] = src + a[i] * (1 - src);
            }
    }

    std::string Png() const {
        std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
            double al = a[i];
            auto un = [&](double v) { return al > 0 ? std::clamp(v / al, 0.0, 1.0) : 1.0; };
            px[i * 4 + 0] = static_cast<std::uint8_t>(std::lround(un(r[i]) * 255));
            px[i * 4 + 1] = static_cast<std::uint8_t>(std::lround(un(g[i]) * 255));
            px[i * 4 + 2] = static_cast<std::uint8_t>(std::lround(un(b[i]) * 255));
            px[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(al, 0.0, 1.0) * 255));
        }
        std::string out;
        stbi_write_png_compression_level = 9;
        stbi_write_png_to_func(
            [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
            &out, w, h, 4, px.data(), w * 4);
        return out;
    }
};

struct Output {
    fs::path dir;
    int count = 0;
    void Write(const std::string& name, const Picture& p, int border = 0) {
        WriteBytesIfChanged(dir / (name + ".png"), p.Png());
        if (border > 0) {
            ordered meta;
            meta["border"] = ordered::array({border, border, border, border});
            WriteIfChanged(dir / (name + ".sprite.json"), meta);
        }
        ++count;
    }
};

std::function<double(V2)> Fill(double v) {
    return [v](V2) { return v; };
}

// ---- the sprites ------------------------------------------------------------------------------------------------

// A rounded panel: white, a faint lighter rim at the top edge so panels read as raised.
void Panel(Output& out, const std::string& name, int size, double radius, bool rim) {
    Picture p(size, size);
    const V2 c{size / 2.0, size / 2.0}, half{size / 2.0 - 1, size / 2.0 - 1};
    p.Paint({[=](V2 q) { return RoundBox(q, c, half, radius); }, Fill(1.0)});
    if (rim) {
        p.Paint({[=](V2 q) { return Ring(RoundBox(q, c, half, radius), 1.5); }, Fill(1.0), 0.35});
    }
    out.Write(name, p, static_cast<int>(radius) + 4);
}

// A button face: rounded, lit from above (the tint gives the colour).
void ButtonFace(Output& out) {
    const int s = 64;
    const double r = 12;
    Picture p(s, s);
    const V2 c{s / 2.0, s / 2.0}, half{s / 2.0 - 1, s / 2.0 - 1};
    p.Paint({[=](V2 q) { return RoundBox(q, c, half, r); }, [=](V2 q) { return 1.0 - 0.16 * (q.y / s); }});
    p.Paint({[=](V2 q) { return Ring(RoundBox(q, c, half, r), 1.5); }, Fill(1.0), 0.25});
    out.Write("Button", p, 16);
}

void Focus(Output& out) {
    const int s = 64;
    Picture p(s, s);
    const V2 c{s / 2.0, s / 2.0}, half{s / 2.0 - 1, s / 2.0 - 1};
    p.Paint({[=](V2 q) { return Ring(RoundBox(q, c, half, 15), 3.0); }, Fill(1.0)});
    out.Write("Focus", p, 20);
}

void Circles(Output& out) {
    {
        Picture p(64, 64);
        p.Paint({[](V2 q) { return Circle(q, {32, 32}, 30); }, [](V2 q) { return 1.0 - 0.12 * (q.y / 64); }});
        out.Write("Knob", p);
    }
    {
        Picture p(256, 256);  // the radar disc: a soft rim and range rings
        p.Paint({[](V2 q) { return Circle(q, {128, 128}, 126); }, Fill(1.0), 0.55});
        p.Paint({[](V2 q) { return Ring(Circle(q, {128, 128}, 126), 3); }, Fill(1.0), 0.9});
        p.Paint({[](V2 q) { return Ring(Circle(q, {128, 128}, 84), 1.5); }, Fill(1.0), 0.35});
        p.Paint({[](V2 q) { return Ring(Circle(q, {128, 128}, 42), 1.5); }, Fill(1.0), 0.35});
        out.Write("RadarDisc", p);
    }
    {
        Picture p(32, 32);
        p.Paint({[](V2 q) { return Circle(q, {16, 16}, 13); }, Fill(1.0)});
        out.Write("Dot", p);
    }
    {
        Picture p(128, 128);  // a gauge ring, filled radially by the HUD
        p.Paint({[](V2 q) { return Ring(Circle(q, {64, 64}, 62), 12); }, Fill(1.0)});
        out.Write("GaugeRing", p);
    }
}

void Icons(Output& out) {
    {
        // The player's arrow on the radar, pointing right: the radar lays the way the car faces along its x axis.
        Picture p(48, 48);
        p.Paint({[](V2 q) { return Polygon(q, {{45, 24}, {5, 42}, {14, 24}, {5, 6}}); }, Fill(1.0)});
        out.Write("Arrow", p);
    }
    {
        Picture p(48, 48);  // a check mark
        p.Paint({[](V2 q) { return Union(Segment(q, {10, 25}, {20, 35}, 4), Segment(q, {20, 35}, {38, 13}, 4)); },
                 Fill(1.0)});
        out.Write("Check", p);
    }
    {
        Picture p(32, 32);  // a dropdown chevron
        p.Paint({[](V2 q) { return Union(Segment(q, {7, 12}, {16, 21}, 2.5), Segment(q, {16, 21}, {25, 12}, 2.5)); },
                 Fill(1.0)});
        out.Write("Chevron", p);
    }
    {
        Picture p(48, 48);  // a padlock
        p.Paint({[](V2 q) {
                     double body = RoundBox(q, {24, 31}, {15, 12}, 3);
                     double shackle = Ring(RoundBox(q, {24, 17}, {10, 12}, 10), 4.5);
                     return Union(body, Subtract(shackle, RoundBox(q, {24, 33}, {16, 14}, 0)));
                 },
                 Fill(1.0)});
        p.Paint({[](V2 q) { return Circle(q, {24, 30}, 3.5); }, Fill(0.0), 0.8});
        out.Write("Lock", p);
    }
    for (int place = 0; place <= 3; ++place) {
        Picture p(96, 96);  // a trophy cup: white to tint, then gold, silver and bronze for the first three places
        p.Paint({[](V2 q) {
                     double cup = Polygon(q, {{22, 12}, {74, 12}, {66, 48}, {48, 58}, {30, 48}});
                     double handles = Union(Ring(Circle(q, {20, 26}, 11), 5), Ring(Circle(q, {76, 26}, 11), 5));
                     double stem = RoundBox(q, {48, 66}, {5, 9}, 1);
                     double base = RoundBox(q, {48, 82}, {20, 6}, 3);
                     return Union(Union(cup, handles), Union(stem, base));
                 },
                 [](V2 q) { return 1.0 - 0.25 * (q.y / 96); }});
        static const double kTint[4][3] = {{1, 1, 1}, {1.0, 0.78, 0.22}, {0.82, 0.85, 0.9}, {0.82, 0.52, 0.28}};
        for (size_t i = 0; i < p.r.size(); ++i) {
            p.r[i] *= kTint[place][0];
            p.g[i] *= kTint[place][1];
            p.b[i] *= kTint[place][2];
        }
        out.Write(place == 0 ? "Trophy" : "Trophy" + std::to_string(place), p);
    }
    {
        Picture p(64, 64);  // a wheel seen from the side
        p.Paint({[](V2 q) { return Ring(Circle(q, {32, 32}, 29), 10); }, Fill(1.0)});
        p.Paint({[](V2 q) { return Circle(q, {32, 32}, 8); }, Fill(1.0)});
        for (int k = 0; k < 5; ++k) {
            double a = k * 2 * M_PI / 5;
            V2 tip{32 + std::cos(a) * 20, 32 + std::sin(a) * 20};
            p.Paint({[=](V2 q) { return Segment(q, {32, 32}, tip, 2.5); }, Fill(1.0)});
        }
        out.Write("Wheel", p);
    }
    {
        Picture p(64, 64);  // an engine block
        p.Paint({[](V2 q) {
                     double block = RoundBox(q, {32, 36}, {20, 14}, 3);
                     double top = RoundBox(q, {32, 18}, {12, 5}, 2);
                     double left = RoundBox(q, {9, 36}, {4, 7}, 1);
                     double right = RoundBox(q, {55, 36}, {4, 7}, 1);
                     return Union(Union(block, top), Union(left, right));
                 },
                 Fill(1.0)});
        out.Write("Engine", p);
    }
    {
        Picture p(96, 160);  // a car seen from above, nose up: the body of the damage panel
        p.Paint({[](V2 q) { return RoundBox(q, {48, 80}, {30, 74}, 22); }, Fill(1.0)});
        p.Paint({[](V2 q) { return Polygon(q, {{26, 56}, {70, 56}, {64, 74}, {32, 74}}); }, Fill(0.0), 0.45});
        p.Paint({[](V2 q) { return Polygon(q, {{32, 118}, {64, 118}, {68, 130}, {28, 130}}); }, Fill(0.0), 0.45});
        out.Write("CarTop", p);
    }
    {
        Picture p(96, 40);  // the "new" ribbon
        p.Paint({[](V2 q) { return Polygon(q, {{0, 0}, {96, 0}, {84, 20}, {96, 40}, {0, 40}}); }, Fill(1.0)});
        out.Write("Ribbon", p);
    }
    {
        Picture p(48, 48);  // pause bars
        p.Paint({[](V2 q) { return Union(RoundBox(q, {17, 24}, {5, 15}, 2), RoundBox(q, {31, 24}, {5, 15}, 2)); },
                 Fill(1.0)});
        out.Write("Pause", p);
    }
    {
        Picture p(48, 48);  // a coin
        p.Paint({[](V2 q) { return Circle(q, {24, 24}, 21); }, Fill(1.0)});
        p.Paint({[](V2 q) { return Ring(Circle(q, {24, 24}, 15), 3); }, Fill(0.75)});
        out.Write("Coin", p);
    }
    // The engine icons of the damage panel: the engine block where the engine sits (front, middle, rear), drawn
    // over CarTop at its size.
    const double engineY[3] = {34, 88, 138};
    const char* engineNames[3] = {"EngineFront", "EngineMid", "EngineRear"};
    for (int k = 0; k < 3; ++k) {
        Picture p(96, 160);
        const double y = engineY[k];
        // A shade darker than the body, so that the block shows on the body icon while both are white.
        p.Paint({[y](V2 q) { return Union(RoundBox(q, {48, y}, {16, 11}, 3), RoundBox(q, {48, y - 13}, {9, 4}, 1)); },
                 Fill(0.62)});
        p.Paint({[y](V2 q) { return Ring(RoundBox(q, {48, y}, {16, 11}, 3), 2); }, Fill(0.0), 0.7});
        out.Write(engineNames[k], p);
    }
    {
        Picture p(16, 32);
        p.Paint({[](V2 q) { return RoundBox(q, {8, 16}, {6, 14}, 3); }, Fill(1.0)});
        out.Write("WheelTop", p);
    }
    {
        Picture p(64, 64);  // a police light: a dome on a base with rays
        p.Paint({[](V2 q) {
                     double dome = Subtract(Circle(q, {32, 40}, 15), RoundBox(q, {32, 52}, {20, 12}, 0));
                     double base = RoundBox(q, {32, 44}, {19, 4}, 2);
                     return Union(dome, base);
                 },
                 Fill(1.0)});
        for (double a : {-150.0, -120.0, -90.0, -60.0, -30.0}) {
            const double r = a * M_PI / 180.0;
            V2 from{32 + std::cos(r) * 19, 40 + std::sin(r) * 19}, to{32 + std::cos(r) * 27, 40 + std::sin(r) * 27};
            p.Paint({[=](V2 q) { return Segment(q, from, to, 2.2); }, Fill(1.0)});
        }
        out.Write("Siren", p);
    }
    {
        Picture p(80, 160);  // a trailer seen from above, drawbar up: the trailer icon of the damage panel
        p.Paint({[](V2 q) {
                     double box = RoundBox(q, {40, 96}, {30, 58}, 8);
                     double bar = Polygon(q, {{34, 40}, {46, 40}, {42, 10}, {38, 10}});
                     double hitch = Circle(q, {40, 9}, 5);
                     return Union(box, Union(bar, hitch));
                 },
                 Fill(1.0)});
        p.Paint({[](V2 q) { return Union(RoundBox(q, {8, 100}, {5, 14}, 2), RoundBox(q, {72, 100}, {5, 14}, 2)); },
                 Fill(0.0), 0.55});
        out.Write("TrailerTop", p);
    }
    {
        Picture p(256, 64);  // a soft horizontal shade for text over the 3D scene
        p.Paint({[](V2) { return -1.0; }, Fill(0.0)});
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 256; ++x) {
                double t = std::fabs(x - 127.5) / 128.0;
                p.a[static_cast<size_t>(y) * 256 + x] = std::pow(1.0 - t, 0.6);
            }
        out.Write("Shade", p);
    }
}

}  // namespace

int WriteScreens(const fs::path& out, const json& tracksRecipe);
int WriteGarage(const fs::path& out);
int WriteMinimaps(const fs::path& out, const json& tracksRecipe);

int main(int argc, char** argv) {
    std::string outDir, recipes;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--out") outDir = argv[i + 1];
        if (std::string(argv[i]) == "--recipes") recipes = argv[i + 1];
    }
    if (outDir.empty() || recipes.empty()) {
        std::cerr << "usage: wrk_content_ui --recipes <recipes folder> --out <resources folder>\n";
        return 2;
    }
    try {
        Output out{fs::path(outDir) / "UI" / "Sprites"};
        Panel(out, "Panel", 64, 14, true);
        Panel(out, "PanelSmall", 32, 6, false);
        ButtonFace(out);
        Focus(out);
        Circles(out);
        Icons(out);
        int screens = WriteScreens(fs::path(outDir), ReadJson(fs::path(recipes) / "tracks.json"));
        screens += WriteGarage(fs::path(outDir));
        screens += WriteMinimaps(fs::path(outDir), ReadJson(fs::path(recipes) / "tracks.json"));
        std::cout << "wrk_content_ui: " << out.count << " sprites, " << screens << " screens, " << WrittenCount()
                  << " files written\n";
    } catch (const std::exception& e) {
        std::cerr << "wrk_content_ui: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
