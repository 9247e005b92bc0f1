/*
 * Draws the cars' pictures pixel by pixel in memory and stores them as PNG files. WriteCarTextures
 * zeroes the file counter, asks a recipe function such as Decal or TyreSheet for each picture and
 * hands the result to Save, which flips the rows, encodes them and replaces a file only when its
 * bytes differ. Decals, sponsor sheets and the police livery share one sheet size and the U and V
 * mapping, so they land on the same places of the body. Random details come from constant seeds,
 * which keeps repeated runs identical.
 */
#include "Textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "common/ContentCommon.h"

namespace carmodels {
namespace {

// Straight alpha: the colour is not multiplied by a. The defaults make a picture built without a
// fill fully transparent.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Pixels with rows from the bottom, as the engine's textures hold them (the PNG is written top row first).
struct Img {
    int w, h;
    std::vector<Rgba> px;
    Img(int w_, int h_, Rgba fill = {}) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
    // No bounds check here: the caller must keep x in 0..w-1 and y in 0..h-1. Set and Blend do the
    // check themselves.
    Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    void Set(int x, int y, Rgba c) {
        if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = c;
    }
    // Lays c over the pixel with the usual "over" rule and drops positions outside the picture, so
    // the shapes below may run past the edges. White at alpha 128 over an empty pixel stays 255
    // white at alpha 128, because the mixed colour is divided by the resulting alpha.
    void Blend(int x, int y, Rgba c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        Rgba& d = at(x, y);
        const double a = c.a / 255.0, da = d.a / 255.0;
        const double oa = a + da * (1 - a);
        auto mix = [&](uint8_t s, uint8_t t) {
            // When both alphas are zero there is nothing to divide by, so the colour becomes 0.
            return static_cast<uint8_t>(oa > 0 ? std::lround((s * a + t * da * (1 - a)) / oa) : 0);
        };
        d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), static_cast<uint8_t>(std::lround(oa * 255))};
    }
    // The upper bounds are exclusive: rows 61 to 64 fill 61, 62 and 63, and two rectangles that
    // share a bound do not overlap. Bounds in the wrong order draw nothing.
    void Rect(int x0, int y0, int x1, int y1, Rgba c) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) Blend(x, y, c);
    }
    // The scanned box is one pixel larger on each side because the casts truncate; the distance
    // test then decides from the pixel's centre, hence the 0.5.
    void Disc(double cx, double cy, double r, Rgba c) {
        for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
            for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
                double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= r) Blend(x, y, c);
            }
    }
    // Stamps discs along the segment, less than a pixel apart. Neighbouring discs overlap, so a
    // translucent colour would build up; the callers here pass opaque ones.
    void Line(double x0, double y0, double x1, double y1, double width, Rgba c) {
        // The + 1 keeps steps above zero, so the division below works for a segment of no length
        // too. From (0, 0) to (3, 4) the length is 5, giving 6 steps and 7 discs.
        const int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0)) + 1;
        for (int i = 0; i <= steps; ++i) {
            double t = static_cast<double>(i) / steps;
            Disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c);
        }
    }
    // Filled polygon (even-odd).
    void Poly(const std::vector<std::pair<double, double>>& p, Rgba c) {
        for (int y = 0; y < h; ++y) {
            const double yc = y + 0.5;
            std::vector<double> xs;
            for (size_t i = 0; i < p.size(); ++i) {
                auto [ax, ay] = p[i];
                auto [bx, by] = p[(i + 1) % p.size()];
                // One end counts as below when it lies on the scan line and the other must lie
                // above, so a corner shared by two edges is not counted twice. Level edges never
                // pass the test, which also keeps by - ay from being zero.
                if ((ay <= yc) != (by <= yc)) xs.push_back(ax + (yc - ay) / (by - ay) * (bx - ax));
            }
            std::sort(xs.begin(), xs.end());
            // Sorted crossings pair up as entry and exit. A pixel is filled when its centre lies
            // between them: crossings at 2.2 and 5.7 fill pixels 2 to 5.
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = static_cast<int>(std::ceil(xs[i] - 0.5)); x <= static_cast<int>(std::floor(xs[i + 1] - 0.5)); ++x)
                    Blend(x, y, c);
        }
    }
};

// The callback of stb_image_write. It may be called with the PNG in several pieces, so it appends
// to the string behind ctx.
void WriteFn(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Files changed in the current WriteCarTextures run. It is separate from the counter inside
// ContentCommon.cpp, which also counts other writers' files.
int g_written = 0;
void Save(const std::filesystem::path& file, const Img& img) {
    std::vector<uint8_t> rows(static_cast<size_t>(img.w) * img.h * 4);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            // Turns the picture over: in a picture of 64 rows, PNG row 0 is taken from row 63.
            const Rgba& c = img.px[static_cast<size_t>(img.h - 1 - y) * img.w + x];
            uint8_t* d = &rows[(static_cast<size_t>(y) * img.w + x) * 4];
            d[0] = c.r; d[1] = c.g; d[2] = c.b; d[3] = c.a;
        }
    // Encoded into memory first, because WriteBytesIfChanged needs the complete bytes to compare
    // them with the file on disk.
    std::string bytes;
    stbi_write_png_to_func(WriteFn, &bytes, img.w, img.h, 4, rows.data(), img.w * 4);
    if (content::WriteBytesIfChanged(file, bytes)) ++g_written;
}

// Value noise in 0..1, tileable over `period` cells.
double Noise(double x, double y, int period, uint64_t seed) {
    // A repeatable value for one lattice point. It depends only on the wrapped coordinates and the
    // seed, so neighbouring cells agree on their common corners.
    auto hash = [&](int ix, int iy) {
        // The remainder of a negative number is negative in C++, so period is added before the
        // second remainder: -1 becomes period - 1.
        ix = ((ix % period) + period) % period;
        iy = ((iy % period) + period) % period;
        uint64_t h = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(ix) * 0xBF58476D1CE4E5B9ull +
                     static_cast<uint64_t>(iy) * 0x94D049BB133111EBull;
        h ^= h >> 29; h *= 0xBF58476D1CE4E5B9ull; h ^= h >> 32;
        return static_cast<double>(h & 0xFFFF) / 65535.0;
    };
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    double fx = x - ix, fy = y - iy;
    // Eases the fraction so that its slope is zero at both cell borders; with the plain fraction
    // the lattice would show as creases.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = hash(ix, iy), b = hash(ix + 1, iy), c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
    // Mixes the two lower corners, then the two upper ones, and goes from the first result to the
    // second by fy.
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr int kSheet = 512;
// The body's uvs: u = 0.25 + 0.75 × (length fraction from the rear), v = 0.8 × (height fraction).
double U(double lengthFromRear) { return (0.25 + 0.75 * lengthFromRear) * kSheet; }
// With a 512 sheet the body occupies x from U(0) = 128 to U(1) = 512 and y from 0 to V(1) = 409.6.
// The strips outside stay free, which is where the plate corner (x below 112, y from 448) fits
// without touching the body.
double V(double heightFrac) { return 0.8 * heightFrac * kSheet; }

// White shapes on a transparent sheet, with x growing towards the front of the car. Numbers repeat
// after 16, so 16 equals 0, the sheet without a decal.
Img Decal(int d) {
    Img img(kSheet, kSheet);
    const Rgba c{255, 255, 255, 255};
    switch (d % 16) {
        case 0: break;
        // One stripe over the whole length: V(0.42) and V(0.47) truncate to rows 172 and 192, so
        // it is 20 pixels high.
        case 1: img.Rect(static_cast<int>(U(0)), static_cast<int>(V(0.42)), kSheet, static_cast<int>(V(0.47)), c); break;
        case 2:
            img.Rect(static_cast<int>(U(0)), static_cast<int>(V(0.36)), kSheet, static_cast<int>(V(0.40)), c);
            img.Rect(static_cast<int>(U(0)), static_cast<int>(V(0.43)), kSheet, static_cast<int>(V(0.47)), c);
            break;
        case 3: {  // flames from the front wheel arch
            for (int k = 0; k < 7; ++k) {
                // The roots are about 20.5 pixels apart and each is 22 high, so neighbouring
                // flames touch at the front edge and leave no gap there.
                double base = V(0.22 + 0.05 * k);
                // The sine varies the length between 50 and 130 pixels without a random generator.
                double len = 90 + 40 * std::sin(k * 1.7);
                img.Poly({{U(1.0), base - 10}, {U(1.0), base + 12}, {U(1.0) - len, base + 4 + 6 * std::sin(k)}}, c);
            }
            break;
        }
        case 4: img.Disc(U(0.5), V(0.45), 38, c); img.Disc(U(0.5), V(0.45), 30, Rgba{0, 0, 0, 0}); break;
        case 5:  // checker band
            for (int x = static_cast<int>(U(0)); x < kSheet; x += 12)
                for (int row = 0; row < 2; ++row)
                    if (((x / 12) + row) % 2 == 0) img.Rect(x, static_cast<int>(V(0.40)) + row * 12, x + 12, static_cast<int>(V(0.40)) + row * 12 + 12, c);
            break;
        case 6:  // zigzag
            // Twelve teeth of 32 pixels make 384, exactly the distance from U(0) to the sheet's
            // right edge.
            for (int k = 0; k < 12; ++k) {
                double x0 = U(0) + k * 32, x1 = x0 + 16, x2 = x0 + 32;
                img.Line(x0, V(0.35), x1, V(0.5), 7, c);
                img.Line(x1, V(0.5), x2, V(0.35), 7, c);
            }
            break;
        case 7:  // dots
            // Radii cycle through 7, 9 and 11 pixels while the sine moves the centres up and down
            // by up to 10.
            for (int k = 0; k < 14; ++k) img.Disc(U(0.05) + k * 26, V(0.42) + 10 * std::sin(k), 7 + (k % 3) * 2, c);
            break;
        case 8:  // tapering arrow
            img.Poly({{U(0.1), V(0.40)}, {U(0.8), V(0.36)}, {U(0.95), V(0.44)}, {U(0.8), V(0.52)}, {U(0.1), V(0.48)}}, c);
            break;
        case 9:  // lower rocker band
            img.Rect(static_cast<int>(U(0)), static_cast<int>(V(0.05)), kSheet, static_cast<int>(V(0.2)), c);
            break;
        case 10:  // fade bars
            // Bars start 26 pixels apart and shrink from 14 pixels wide to 5, which makes the
            // fade.
            for (int k = 0; k < 10; ++k) img.Rect(static_cast<int>(U(0.3) + k * 26), static_cast<int>(V(0.3)), static_cast<int>(U(0.3) + k * 26 + 14 - k), static_cast<int>(V(0.55)), c);
            break;
        case 11:  // slashes
            for (int k = 0; k < 3; ++k) img.Line(U(0.45) + k * 30, V(0.2), U(0.55) + k * 30, V(0.6), 12, c);
            break;
        case 12:  // star
            for (int k = 0; k < 5; ++k) {
                // Each point is joined to the second next one, 144 degrees on, so five strokes
                // close the star.
                double a = k * 2 * M_PI / 5, b = a + 2 * M_PI / 5 * 2;
                img.Line(U(0.55) + 40 * std::sin(a), V(0.42) + 40 * std::cos(a), U(0.55) + 40 * std::sin(b), V(0.42) + 40 * std::cos(b), 8, c);
            }
            break;
        case 13:  // wave
            for (int x = static_cast<int>(U(0)); x < kSheet; ++x) {
                // Drawn one column at a time. A full wave takes about 126 pixels, so some three
                // waves fit on the body.
                double y = V(0.38) + 12 * std::sin(x * 0.05);
                img.Rect(x, static_cast<int>(y), x + 1, static_cast<int>(y) + 10, c);
            }
            break;
        case 14:  // two-tone upper half
            img.Rect(static_cast<int>(U(0)), static_cast<int>(V(0.5)), kSheet, static_cast<int>(V(1.0)), c);
            break;
        default:  // claw marks
            for (int k = 0; k < 4; ++k) img.Line(U(0.6) + k * 14, V(0.65), U(0.5) + k * 14, V(0.2), 6, c);
            break;
    }
    return img;
}

// The plate corner of a sponsor sheet: 112 × 64 pixels at the top left, white.
void PlateCorner(Img& img) { img.Rect(0, kSheet - 64, 112, kSheet, Rgba{236, 236, 230, 255}); }

// Sheet 0 carries the plate corner and nothing else. The other sheets add badges from a generator
// seeded by their own number, so raising the count of sheets does not alter the earlier ones.
Img Sponsor(int d) {
    Img img(kSheet, kSheet);
    PlateCorner(img);
    if (d == 0) return img;
    content::Rng rng(9000 + static_cast<uint64_t>(d));
    const Rgba palette[] = {{230, 40, 30, 255}, {250, 200, 20, 255}, {20, 90, 200, 255}, {20, 20, 24, 255},
                            {250, 250, 250, 255}, {30, 160, 70, 255}, {240, 110, 20, 255}};
    // Three badges along the side: a block with a stripe and a dot, like sponsor logos without words.
    for (int k = 0; k < 3; ++k) {
        // Int includes its upper bound, so 6 must stay the last index of the palette. The order of
        // the draws in this loop is part of the recipe: moving one changes all the later badges of
        // the sheet.
        const Rgba bg = palette[rng.Int(0, 6)], fg = palette[rng.Int(0, 6)];
        // The badges sit a quarter of the car's length apart; d % 3 shifts the whole row by 0, 5
        // or 10 percent so that sheets differ.
        const double cx = U(0.25 + 0.25 * k + 0.05 * (d % 3)), cy = V(0.3 + 0.08 * (k % 2));
        const double w = 30 + rng.Int(0, 20), h = 12 + rng.Int(0, 6);
        img.Rect(static_cast<int>(cx - w), static_cast<int>(cy - h), static_cast<int>(cx + w), static_cast<int>(cy + h), bg);
        img.Rect(static_cast<int>(cx - w + 4), static_cast<int>(cy - 3), static_cast<int>(cx + w - 4), static_cast<int>(cy + 3), fg);
        // The dot lies h from the left, top and bottom edges of the block, and its radius of 0.6 h
        // keeps it inside.
        img.Disc(cx - w + h, cy, h * 0.6, fg);
    }
    return img;
}

// Seven segments on white: a plate digit block of 28 × 50.
Img Digit(int d) {
    Img img(28, 50, Rgba{236, 236, 230, 255});
    // One entry per digit, one bit per segment, with the lowest bit for segment a and the
    // following bits in order up to g, as tested below.
    static const int seg[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const Rgba ink{20, 20, 24, 255};
    const int m = seg[d % 10];
    // a top, b top right, c bottom right, d bottom, e bottom left, f top left, g middle (y from the bottom).
    if (m & 0x01) img.Rect(6, 41, 22, 45, ink);
    if (m & 0x02) img.Rect(19, 26, 23, 44, ink);
    if (m & 0x04) img.Rect(19, 6, 23, 24, ink);
    if (m & 0x08) img.Rect(6, 5, 22, 9, ink);
    if (m & 0x10) img.Rect(5, 6, 9, 24, ink);
    if (m & 0x20) img.Rect(5, 26, 9, 44, ink);
    if (m & 0x40) img.Rect(6, 23, 22, 27, ink);
    return img;
}

// The size equals that of the plate corner on the body sheets. Numbers above 3 take the dark
// border and no extra marking.
Img Background(int b) {
    Img img(112, 64, Rgba{236, 236, 230, 255});
    const Rgba border = b == 2 ? Rgba{200, 30, 30, 255} : (b == 3 ? Rgba{30, 140, 60, 255} : Rgba{30, 30, 34, 255});
    img.Rect(0, 0, 112, 3, border);
    img.Rect(0, 61, 112, 64, border);
    img.Rect(0, 0, 3, 64, border);
    img.Rect(109, 0, 112, 64, border);
    if (b == 0) img.Rect(3, 3, 12, 61, Rgba{30, 60, 170, 255});
    // Painted after the border and inset by its 3 pixels, so the border stays visible.
    if (b == 1) {
        // A plate without digits: a dark plate with a chequered badge.
        img.Rect(3, 3, 109, 61, Rgba{25, 25, 30, 255});
        // Eighteen squares of 6 pixels from (38, 22). The spaces between the white ones show the
        // dark plate.
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 3; ++y)
                if ((x + y) % 2 == 0) img.Rect(38 + x * 6, 22 + y * 6, 44 + x * 6, 28 + y * 6, kWhite);
    }
    return img;
}

Img Base(int b) {
    Img img(256, 256, kWhite);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // 256 / 16 is 16 cells, the same as the period, so the sheet tiles without a seam. The
            // finer noise below does the same with 256 / 4 and 64; the size and the periods must
            // change together.
            double n = Noise(x / 16.0, y / 16.0, 16, 31 + b);
            int v = 255;
            if (b == 1) v = 235 + static_cast<int>(20 * n);               // satin
            // Multiplying two noises keeps most pixels near 200 and leaves few bright ones. The
            // sum cannot pass 255, so the cast below does not wrap. Variants other than 1 and 2
            // stay plain white.
            if (b == 2) v = 200 + static_cast<int>(55 * Noise(x / 4.0, y / 4.0, 64, 77) * n);  // worn
            img.at(x, y) = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v), 255};
        }
    return img;
}

Img Police() {
    Img img(kSheet, kSheet);
    // Black lower body, white doors, a blue stripe.
    img.Rect(static_cast<int>(U(0)), 0, kSheet, static_cast<int>(V(1.0)), Rgba{15, 15, 18, 255});
    // Order matters: the doors cover the black, and the stripe comes last so that it runs across
    // both.
    img.Rect(static_cast<int>(U(0.3)), static_cast<int>(V(0.1)), static_cast<int>(U(0.72)), static_cast<int>(V(0.56)), Rgba{240, 240, 240, 255});
    img.Rect(static_cast<int>(U(0)), static_cast<int>(V(0.3)), kSheet, static_cast<int>(V(0.34)), Rgba{30, 70, 200, 255});
    return img;
}

// Builds one height field from noise and scratches, then derives the grey map and the normal map
// from it so that their details line up. Both pictures must have the same size, as normal is
// indexed with the size of dmg.
void DamageMaps(Img& dmg, Img& normal) {
    std::vector<double> height(static_cast<size_t>(dmg.w) * dmg.h);
    content::Rng rng(5151);
    for (int y = 0; y < dmg.h; ++y)
        for (int x = 0; x < dmg.w; ++x) {
            // The weights add up to 1, which keeps the sum in 0..1. The periods 16, 64 and 256 are
            // 512 divided by 32, 8 and 2, so the noise tiles only at a picture size of 512.
            double n = 0.55 * Noise(x / 32.0, y / 32.0, 16, 1) + 0.3 * Noise(x / 8.0, y / 8.0, 64, 2) + 0.15 * Noise(x / 2.0, y / 2.0, 256, 3);
            height[static_cast<size_t>(y) * dmg.w + x] = n;
        }
    // Scratches.
    for (int k = 0; k < 160; ++k) {
        // Scratches lean at most 0.4 radians, about 23 degrees, from the horizontal. Those that
        // reach an edge are cut off there.
        double x = rng.Range(0, dmg.w), y = rng.Range(0, dmg.h), a = rng.Range(-0.4, 0.4), len = rng.Range(20, 120);
        for (int s = 0; s < len; ++s) {
            int px = static_cast<int>(x + std::cos(a) * s), py = static_cast<int>(y + std::sin(a) * s);
            // Crossing scratches add up beyond 1, which is why the heights are clamped when read.
            if (px >= 0 && py >= 0 && px < dmg.w && py < dmg.h) height[static_cast<size_t>(py) * dmg.w + px] += 0.6;
        }
    }
    for (int y = 0; y < dmg.h; ++y)
        for (int x = 0; x < dmg.w; ++x) {
            double hgt = std::clamp(height[static_cast<size_t>(y) * dmg.w + x], 0.0, 1.0);
            // The power darkens the middle tones while 0 and 1 stay put: a height of 0.5 becomes
            // 84 instead of 128.
            uint8_t v = static_cast<uint8_t>(std::lround(std::pow(hgt, 1.6) * 255));
            dmg.at(x, y) = {v, v, v, 255};
            // Reads a neighbour with wrap-around, so the normals also match across opposite edges.
            // The added size turns -1 into the last column or row.
            auto hAt = [&](int ix, int iy) {
                ix = (ix + dmg.w) % dmg.w;
                iy = (iy + dmg.h) % dmg.h;
                return std::clamp(height[static_cast<size_t>(iy) * dmg.w + ix], 0.0, 1.0);
            };
            double dx = (hAt(x + 1, y) - hAt(x - 1, y)) * 2.0, dy = (hAt(x, y + 1) - hAt(x, y - 1)) * 2.0;
            double l = std::sqrt(dx * dx + dy * dy + 1);
            // Maps each component from -1..1 to 0..255; a flat spot becomes (128, 128, 255). The
            // minus signs lean the normal away from the rising side.
            normal.at(x, y) = {static_cast<uint8_t>(std::lround((-dx / l * 0.5 + 0.5) * 255)),
                               static_cast<uint8_t>(std::lround((-dy / l * 0.5 + 0.5) * 255)),
                               static_cast<uint8_t>(std::lround((1 / l * 0.5 + 0.5) * 255)), 255};
        }
}

// Four glass pictures stacked bottom to top: clean, cracked, badly cracked, shattered.
Img Glass() {
    Img img(256, 1024);
    // One generator runs through all four pictures, so the cracks of a later picture are new ones
    // and do not extend those of the picture before.
    content::Rng rng(808);
    for (int pic = 0; pic < 4; ++pic) {
        const int y0 = pic * 256;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                double sheen = 0.5 + 0.5 * std::sin((x + y) * 0.02);
                img.at(x, y0 + y) = {static_cast<uint8_t>(150 + 40 * sheen), static_cast<uint8_t>(175 + 40 * sheen), static_cast<uint8_t>(195 + 40 * sheen), 255};
            }
        const int cracks = pic == 0 ? 0 : (pic == 1 ? 6 : (pic == 2 ? 16 : 40));
        for (int k = 0; k < cracks; ++k) {
            double cx = 128 + rng.Range(-40, 40), cy = y0 + 128 + rng.Range(-40, 40);
            double a = rng.Range(0, 2 * M_PI), len = rng.Range(40, 150);
            double px = cx, py = cy;
            // Each crack is six straight pieces of equal length that turn by up to 0.5 radians at
            // every joint.
            for (int s = 0; s < 6; ++s) {
                double nx = px + std::cos(a) * len / 6, ny = py + std::sin(a) * len / 6;
                // Keeps the line, 0.75 pixels to either side, inside its own picture; otherwise
                // cracks would show on the neighbouring glass state. x needs no clamp because
                // Blend drops what leaves the sheet.
                ny = std::clamp(ny, static_cast<double>(y0 + 1), static_cast<double>(y0 + 254));
                img.Line(px, py, nx, ny, 1.5, Rgba{245, 250, 255, 255});
                px = nx; py = ny;
                a += rng.Range(-0.5, 0.5);
            }
        }
        // Pale patches go over the finished cracks wherever the noise exceeds 0.6, replacing the
        // pixels outright.
        if (pic == 3)
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    if (Noise(x / 6.0, y / 6.0, 64, 99) > 0.6) img.at(x, y0 + y) = {220, 228, 235, 255};
    }
    return img;
}

// Tyre sheet: rubber with tread in u < 0.5 (rows along the circumference), rim metal in u > 0.5.
Img TyreSheet(int t, bool blurred) {
    Img img(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            if (x >= 128) {
                // Depends on x alone, so the metal shows streaks along y. The value stays within
                // 175 to 235, and blue with its extra 6 still fits a byte.
                int v = 205 + static_cast<int>(30 * std::sin(x * 0.15));
                img.at(x, y) = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v + 6), 255};
                continue;
            }
            const double u = x / 128.0;  // across the tyre profile, 0 .. 1 (side wall, tread, side wall)
            const bool tread = u > 0.3 && u < 0.7;
            int v = 34;
            if (tread && !blurred) {
                const int period = 10 + 3 * t;
                // The row offset grows with u, which slants the grooves, in one direction for odd
                // t and the other for even. The second condition adds a groove around the middle
                // of the tread.
                const bool groove = ((y + static_cast<int>(u * 30 * (t % 2 ? 1 : -1))) % period) < 3 || std::fabs(u - 0.5) < 0.02;
                v = groove ? 14 : 40;
            } else if (tread) {
                // A spinning tyre shows no pattern, so a single grey between the groove's 14 and
                // the block's 40 stands for both.
                v = 30;
            } else if (u < 0.12 || u > 0.88) {
                v = 26;
            } else {
                v = 38 + (t == 3 && std::fabs(u - 0.2) < 0.03 ? 150 : 0);  // a white letter band on one tyre
            }
            img.at(x, y) = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v), 255};
        }
    return img;
}

Img TyreNormal(int t) {
    Img img(256, 256, Rgba{128, 128, 255, 255});
    // Must equal the period in TyreSheet, or the relief has a different spacing from the painted
    // grooves. The fill above is the flat normal, so only groove rows in the tread columns are
    // tilted.
    const int period = 10 + 3 * t;
    for (int y = 0; y < 256; ++y)
        for (int x = 38; x < 90; ++x)
            if ((y % period) < 3) img.at(x, y) = {128, 70, 230, 255};
    return img;
}

// Skid atlas: four marks side by side (asphalt, dirt, grass and sand, snow), white with alpha; the vertex colour
// gives black and the strength.
Img SkidAtlas() {
    Img img(256, 64);
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < 64; ++y)
            for (int x = k * 64; x < k * 64 + 64; ++x) {
                const double u = (x - k * 64) / 64.0;
                // Zero at the left border and nearly so at the right, so a mark fades out sideways
                // and neighbouring marks do not bleed into each other.
                double edge = std::sin(u * M_PI);
                double n = Noise(x / (k == 0 ? 3.0 : 6.0), y / 6.0, 64, 40 + k);
                // The ranges of strength before the edge fade: 0.85 to 1 for asphalt, 0.3 to 0.8
                // for snow, and 0.4 to 1 for the two between.
                double a = edge * (k == 0 ? 0.85 + 0.15 * n : (k == 3 ? 0.5 * n + 0.3 : 0.4 + 0.6 * n));
                // Splits the mark into eight strips of 8 pixels and weakens every other one.
                if (k == 1 && (static_cast<int>(u * 8) % 2 == 0)) a *= 0.6;  // tread lines in dirt
                img.at(x, y) = {255, 255, 255, static_cast<uint8_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255))};
            }
    return img;
}

}  // namespace

int WriteCarTextures(const std::filesystem::path& res, int decals, int decals2, int backgrounds, int baseTextures,
                     int tyres) {
    // The counter outlives a call, so it is reset to make the result cover this run alone.
    g_written = 0;
    const auto tex = res / "Assets" / "Textures";
    // The numbers in the file names start at 0, and a count of zero writes no file of that kind.
    for (int d = 0; d < decals; ++d) Save(tex / "Decals" / (std::to_string(d) + ".png"), Decal(d));
    for (int d = 0; d < decals2; ++d) Save(tex / "Decals2" / (std::to_string(d) + ".png"), Sponsor(d));
    for (int d = 0; d < 10; ++d) Save(tex / "Plates" / ("Digit" + std::to_string(d) + ".png"), Digit(d));
    for (int b = 0; b < backgrounds; ++b) Save(tex / "Plates" / ("Background" + std::to_string(b) + ".png"), Background(b));
    Img plate(kSheet, kSheet);
    PlateCorner(plate);
    Save(tex / "Plates" / "PlayerPlate.png", plate);
    Save(tex / "Plates" / "AIPlate.png", plate);
    for (int b = 0; b < baseTextures; ++b) Save(tex / "CarBase" / ("Base" + std::to_string(b) + ".png"), Base(b));
    Save(tex / "CarBase" / "Police.png", Police());
    Img dmg(512, 512), nrm(512, 512);
    DamageMaps(dmg, nrm);
    Save(tex / "CarBase" / "Damage.png", dmg);
    Save(tex / "CarBase" / "DamageNormal.png", nrm);
    Save(tex / "CarBase" / "Glass.png", Glass());
    // Nothing is drawn on it: the default fill is already transparent.
    Save(tex / "CarBase" / "Transparent.png", Img(4, 4));
    for (int t = 0; t < tyres; ++t) {
        Save(tex / "Tyres" / ("Tyre" + std::to_string(t) + ".png"), TyreSheet(t, false));
        Save(tex / "Tyres" / ("Tyre" + std::to_string(t) + "_Blurred.png"), TyreSheet(t, true));
        Save(tex / "Tyres" / ("Tyre" + std::to_string(t) + "_Normal.png"), TyreNormal(t));
    }
    Save(tex / "Skidmarks.png", SkidAtlas());
    Img blob(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The middle of pixel indices 0..63 is 31.5. Alpha falls from about 156 there to 0 at
            // a distance of 32, and the corners, farther away, are held at 0 by the clamp.
            double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
            blob.at(x, y) = {0, 0, 0, static_cast<uint8_t>(std::lround(std::clamp(1.0 - d, 0.0, 1.0) * 160))};
        }
    Save(tex / "WheelShadow.png", blob);
    return g_written;
}

}  // namespace carmodels
