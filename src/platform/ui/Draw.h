#pragma once
// What the canvas pass draws with: the kit's texture atlas (sprites and glyphs packed into a few large pages,
// so that a screen draws in a handful of batches), the fonts (TrueType through stb_truetype, glyphs baked at the
// pixel size they are shown at) and the draw list a canvas fills (quads in screen pixels with their page and clip
// rectangle), which the screen overlay then submits. Headless, the list is still built (tests and benchmarks
// read it); only the submission needs a graphics device.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector4.h"

namespace engine {
class Texture;
class Texture2D;
class OverlayPainter;
}  // namespace engine

namespace engine::ui {

// One packed picture: its page and its texture coordinates (0..1 from the page's lower left).
struct AtlasRegion {
    int page = -1;          // -1: not packed (drawn from `texture` alone)
    Rect uv{0, 0, 1, 1};
    int width = 0, height = 0;  // pixels
    Texture* texture = nullptr; // the page, or the picture itself when it did not fit
};

// A sprite: a packed picture and its slicing border in pixels (left, bottom, right, top).
struct Sprite {
    AtlasRegion region;
    Vector4 border{0, 0, 0, 0};
    std::shared_ptr<Texture2D> own;  // holds a picture too large for the atlas
};

class Atlas {
public:
    static constexpr int kPageSize = 2048;
    static Atlas& Get();

    // A sprite by resource path (the picture "<path>.png", its border from "<path>.sprite.json" when present);
    // null (one error line per path) when it cannot be loaded.
    const Sprite* FindSprite(const std::string& path);
    // Packs a picture of `w` x `h` RGBA pixels (rows from the bottom); a region with page -1 when it is larger
    // than a page.
    AtlasRegion Pack(int w, int h, const std::uint8_t* rgba);
    // A region of one white pixel, for plain colours (keeps plain rectangles in the same batch as sprites).
    const AtlasRegion& White();
    int pageCount() const { return static_cast<int>(pages_.size()); }
    Texture2D* page(int i) const;
    // Uploads pages changed since the last call (before drawing).
    void Apply();
    // Forgets everything (tests; a new graphics device uploads again on its own).
    void Clear();

private:
    struct Page;
    std::vector<std::unique_ptr<Page>> pages_;
    std::unordered_map<std::string, std::unique_ptr<Sprite>> sprites_;
    std::unordered_map<std::string, bool> failed_;
    AtlasRegion white_;
};

struct Glyph {
    AtlasRegion region;
    float x0 = 0, y0 = 0;  // offset of the bitmap's lower-left corner from the pen (pixels, y up)
    float advance = 0;     // pixels
};

class Font {
public:
    // A font of the kit by name; falls back to "Sans" (one warning) and is null only when no font file can be
    // read at all. Fonts are looked up in "<resources>/Fonts" first, then in the system's DejaVu folder.
    static Font* Get(const std::string& name);
    // The file a name maps to (for error lines and tests).
    static std::string FileFor(const std::string& name);

    // Metrics at a pixel size (the em size in pixels).
    float Ascent(float pixelSize) const;
    float Descent(float pixelSize) const;  // negative
    float LineHeight(float pixelSize) const;
    float Advance(std::uint32_t codepoint, float pixelSize) const;
    float Kerning(std::uint32_t a, std::uint32_t b, float pixelSize) const;
    // The glyph baked at a whole pixel size (packed on first use).
    const Glyph& GetGlyph(std::uint32_t codepoint, int pixelSize);

    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    ~Font();

private:
    std::unique_ptr<Impl> impl_;
};

// Decodes UTF-8; malformed bytes give U+FFFD each.
std::vector<std::uint32_t> DecodeUtf8(const std::string& s);

// Quads in screen pixels (corners lower left, upper left, upper right, lower right).
struct DrawQuad {
    Vector2 corners[4];
    Vector2 uvs[4];
    Color color;
    Texture* texture = nullptr;
    int clip = -1;  // index into clips, -1: none
};

class DrawList {
public:
    std::vector<DrawQuad> quads;
    std::vector<Rect> clips;

    void Clear() { quads.clear(); clips.clear(); clipStack_.clear(); }
    void PushClip(const Rect& r);
    void PopClip();
    int currentClip() const { return clipStack_.empty() ? -1 : clipStack_.back(); }
    // An axis-aligned quad; uv within the region.
    void AddRect(const Rect& r, const Color& c, const AtlasRegion& region, const Rect& uv = Rect(0, 0, 1, 1));
    // A quad of any shape with texture coordinates in the region (0..1 each).
    void AddQuad(const Vector2 corners[4], const Vector2 uv01[4], const Color& c, const AtlasRegion& region);
    // Whether a rectangle is wholly cut away by the current clip.
    bool Culled(const Rect& r) const;
    // Number of texture or clip changes (the draw calls a submission makes).
    int BatchCount() const;

    // Sends the quads to the painter in order.
    void Submit(OverlayPainter& painter) const;

private:
    std::vector<int> clipStack_;
};

}  // namespace engine::ui
