/*
 * Supplies what a canvas draws with: pictures and glyphs packed into shared texture pages, and a
 * list of quads that refer to them. FindSprite, White and GetGlyph all go through Atlas::Pack,
 * which writes to a page's memory copy and marks it dirty; Atlas::Apply must then upload it before
 * the quads are drawn. DrawList records quads with a texture pointer and a clip index, and Submit
 * replays them in order. Regions and quads hold plain texture pointers, so they must not be used
 * after Atlas::Clear.
 */
#include "platform/ui/Draw.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "platform/engine/Resources.h"
#include "platform/io/Log.h"
#include "platform/render/Image.h"
#include "platform/render/Overlay.h"
#include "platform/render/Texture.h"

namespace engine::ui {

// ---- atlas ------------------------------------------------------------------------------------------------------

struct Atlas::Page {
    std::shared_ptr<Texture2D> texture;
    std::vector<Color32> pixels;  // rows from the bottom
    // Pictures stand side by side on a shelf: shelfX is the used width, shelfY the shelf's base
    // and shelfH its tallest entry so far, gap included.
    int shelfX = 0, shelfY = 0, shelfH = 0;
    bool dirty = true;

    // Pixels start fully transparent, so the gaps between pictures add no colour of a neighbour.
    Page() : texture(std::make_shared<Texture2D>(kPageSize, kPageSize, TextureFormat::RGBA32, false)),
             pixels(static_cast<size_t>(kPageSize) * kPageSize, Color32(0, 0, 0, 0)) {
        texture->SetFilterMode(FilterMode::Bilinear);
        texture->SetWrapMode(TextureWrapMode::Clamp);
    }
    // A free spot of w x h (with a one-pixel gap), or false.
    bool Place(int w, int h, int& x, int& y) {
        constexpr int kGap = 1;
        // On a fresh page a 10x10 picture lands at (1, 1) and a 20x30 one at (12, 1), leaving
        // shelfX = 32 and shelfH = 31. The next shelf then starts at shelfY = 32, and its pictures
        // at y = 33. A shelf may still grow in height because nothing has been placed above it
        // yet.
        if (shelfX + w + kGap > kPageSize) {
            shelfY += shelfH + kGap;
            shelfX = 0;
            shelfH = 0;
        }
        if (shelfY + h + kGap > kPageSize) return false;
        x = shelfX + kGap;
        y = shelfY + kGap;
        shelfX += w + kGap;
        shelfH = std::max(shelfH, h + kGap);
        return true;
    }
};

Atlas& Atlas::Get() {
    static Atlas atlas;
    return atlas;
}

Texture2D* Atlas::page(int i) const { return i >= 0 && i < pageCount() ? pages_[i]->texture.get() : nullptr; }

AtlasRegion Atlas::Pack(int w, int h, const std::uint8_t* rgba) {
    AtlasRegion r;
    r.width = w;
    r.height = h;
    // The limit of 2046 leaves a free pixel on both sides of the largest picture. Empty and
    // oversized pictures come back with page -1 and no texture, which the caller has to handle.
    if (w <= 0 || h <= 0 || w > kPageSize - 2 || h > kPageSize - 2) return r;
    int x = 0, y = 0;
    // Only the newest page is tried; space left on earlier pages is not used again.
    Page* page = pages_.empty() ? nullptr : pages_.back().get();
    if (!page || !page->Place(w, h, x, y)) {
        pages_.push_back(std::make_unique<Page>());
        page = pages_.back().get();
        // Cannot fail: the size check above guarantees that the picture fits an empty page.
        page->Place(w, h, x, y);
    }
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* src = rgba + static_cast<size_t>(row) * w * 4;
        Color32* dst = page->pixels.data() + static_cast<size_t>(y + row) * kPageSize + x;
        for (int col = 0; col < w; ++col) dst[col] = Color32(src[col * 4], src[col * 4 + 1], src[col * 4 + 2], src[col * 4 + 3]);
    }
    page->dirty = true;
    r.page = static_cast<int>(pages_.size()) - 1;
    r.texture = page->texture.get();
    const float inv = 1.0f / kPageSize;
    r.uv = Rect(x * inv, y * inv, w * inv, h * inv);
    return r;
}

const AtlasRegion& Atlas::White() {
    // Packed on first use, and again after Clear has reset the page to -1.
    if (white_.page < 0 || white_.page >= pageCount()) {
        // A 3x3 white block sampled at its centre: bilinear filtering never reaches the neighbours.
        std::uint8_t px[9 * 4];
        std::fill(std::begin(px), std::end(px), 255);
        white_ = Pack(3, 3, px);
        const float inv = 1.0f / kPageSize;
        // With zero width and height, any texture coordinates passed to AddQuad end up on this one
        // point.
        white_.uv = Rect(white_.uv.x + 1.5f * inv, white_.uv.y + 1.5f * inv, 0.0f, 0.0f);
    }
    return white_;
}

const Sprite* Atlas::FindSprite(const std::string& path) {
    if (path.empty()) return nullptr;
    auto it = sprites_.find(path);
    if (it != sprites_.end()) return it->second.get();
    // Failures are remembered, so a missing picture costs one file read and one error line, not
    // one per call.
    if (failed_.count(path)) return nullptr;
    std::string file = Resources::FilePath(path, ".png");
    Image img = Image::Load(file, 4);
    if (img.empty()) {
        failed_[path] = true;
        Log::Errorf("sprite '{}' cannot be loaded from {}", path, file);
        return nullptr;
    }
    // Rows from the bottom, as the atlas keeps them.
    std::vector<std::uint8_t> flipped(img.pixels.size());
    const size_t rowBytes = static_cast<size_t>(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::copy_n(img.pixels.data() + static_cast<size_t>(img.height - 1 - y) * rowBytes, rowBytes,
                    flipped.data() + static_cast<size_t>(y) * rowBytes);
    auto s = std::make_unique<Sprite>();
    s->region = Pack(img.width, img.height, flipped.data());
    // The picture is not empty here, so page -1 means it is too large. It gets a texture of its
    // own, which the sprite keeps alive, and coordinates spanning the whole of it.
    if (s->region.page < 0) {
        s->own = Texture2D::FromImage(img, false);
        s->own->SetWrapMode(TextureWrapMode::Clamp);
        s->region.texture = s->own.get();
        s->region.uv = Rect(0, 0, 1, 1);
    }
    std::string meta = Resources::FilePath(path, ".sprite.json");
    if (std::filesystem::exists(meta)) {
        try {
            std::ifstream in(meta);
            nlohmann::json j = nlohmann::json::parse(in);
            if (j.contains("border")) {
                auto b = j.at("border");
                // The four values are read before the assignment, so a short or malformed list
                // throws and leaves the border at zero; the sprite stays usable.
                s->border = Vector4(b.at(0).get<float>(), b.at(1).get<float>(), b.at(2).get<float>(), b.at(3).get<float>());
            }
        } catch (const std::exception& e) {
            Log::Errorf("{}: field 'border': {}", meta, e.what());
        }
    }
    // Sprites live behind unique_ptr, so this pointer survives later insertions into the map and
    // ends only with Clear.
    const Sprite* out = s.get();
    sprites_[path] = std::move(s);
    return out;
}

void Atlas::Apply() {
    for (auto& p : pages_) {
        if (!p->dirty) continue;
        // The whole page is sent, however little changed, so it pays to pack several pictures
        // before one call.
        p->texture->SetPixels32(p->pixels);
        p->texture->Apply(false);
        p->dirty = false;
    }
}

// Sprite pointers handed out earlier dangle after this. Fonts are not told; GetGlyph notices by
// the page count.
void Atlas::Clear() {
    pages_.clear();
    sprites_.clear();
    failed_.clear();
    white_ = AtlasRegion{};
}

// ---- fonts ------------------------------------------------------------------------------------------------------

struct Font::Impl {
    std::string file;
    // The font file's bytes must live as long as info, which points into them.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    std::unordered_map<std::uint64_t, Glyph> glyphs;  // (pixel size << 32) | code point
    const Atlas* atlasPages = nullptr;
    // The atlas page count at the last GetGlyph call, -1 before the first.
    int atlasPageCount = -1;
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

namespace {
const char* FileNameOf(const std::string& name) {
    if (name == "Bold") return "DejaVuSans-Bold.ttf";
    if (name == "Condensed") return "DejaVuSansCondensed.ttf";
    if (name == "CondensedBold") return "DejaVuSansCondensed-Bold.ttf";
    if (name == "Mono") return "DejaVuSansMono.ttf";
    if (name == "Sans") return "DejaVuSans.ttf";
    return nullptr;
}
}  // namespace

// An empty result means either an unknown name or a file found in neither folder.
std::string Font::FileFor(const std::string& name) {
    const char* fileName = FileNameOf(name);
    if (!fileName) return {};
    std::filesystem::path local = std::filesystem::path(Resources::root()) / "Fonts" / fileName;
    if (std::filesystem::exists(local)) return local.string();
    std::filesystem::path system = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / fileName;
    if (std::filesystem::exists(system)) return system.string();
    return {};
}

Font* Font::Get(const std::string& name) {
    static std::unordered_map<std::string, std::unique_ptr<Font>> fonts;
    static std::unordered_map<std::string, bool> failed;
    auto it = fonts.find(name);
    if (it != fonts.end()) return it->second.get();
    // The recursion ends at "Sans", which returns null instead of falling back to itself. Other
    // failed names are not stored in fonts, so each later call comes through here.
    if (failed.count(name)) return name == "Sans" ? nullptr : Get("Sans");
    std::string file = FileFor(name);
    auto impl = std::make_unique<Impl>();
    bool ok = false;
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        // The bytes are read straight into the heap-allocated Impl, so the pointers stb_truetype
        // takes stay valid when the Impl is moved into the Font.
        impl->data.assign(std::istreambuf_iterator<char>(in), {});
        ok = !impl->data.empty() &&
             stbtt_InitFont(&impl->info, impl->data.data(), stbtt_GetFontOffsetForIndex(impl->data.data(), 0)) != 0;
    }
    if (!ok) {
        failed[name] = true;
        if (name == "Sans") {
            Log::Errorf("no font: '{}' cannot be read (install fonts-dejavu-core)", file.empty() ? "DejaVuSans.ttf" : file);
            return nullptr;
        }
        Log::Warningf("font '{}' is not available; using 'Sans'", name);
        return Get("Sans");
    }
    impl->file = file;
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
    auto font = std::make_unique<Font>(std::move(impl));
    Font* raw = font.get();
    fonts[name] = std::move(font);
    return raw;
}

namespace {
// Pixels per font unit. With 2048 units to the em, 16 px gives 1/128, so an advance of 1024 units
// is 8 px.
float Scale(const stbtt_fontinfo& info, float px) { return stbtt_ScaleForMappingEmToPixels(&info, px); }
}  // namespace

float Font::Ascent(float px) const { return impl_->ascent * Scale(impl_->info, px); }
float Font::Descent(float px) const { return impl_->descent * Scale(impl_->info, px); }
float Font::LineHeight(float px) const {
    // Descent is negative, so subtracting it adds its depth: 1900 + 500 units at 1/128 make 18.75
    // px.
    return (impl_->ascent - impl_->descent + impl_->lineGap) * Scale(impl_->info, px);
}
// Uses the same formula as the advance in GetGlyph but bakes nothing, so measuring text does not
// fill the atlas.
float Font::Advance(std::uint32_t cp, float px) const {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
    return adv * Scale(impl_->info, px);
}
float Font::Kerning(std::uint32_t a, std::uint32_t b, float px) const {
    return stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b)) * Scale(impl_->info, px);
}

const Glyph& Font::GetGlyph(std::uint32_t cp, int px) {
    // The atlas may have been cleared (tests): baked glyphs then point at freed pages.
    Atlas& atlas = Atlas::Get();
    // The sign is a page count below the remembered one, such as 3 then and 0 now.
    if (impl_->atlasPageCount > atlas.pageCount()) impl_->glyphs.clear();
    impl_->atlasPageCount = atlas.pageCount();
    std::uint64_t key = (static_cast<std::uint64_t>(px) << 32) | cp;
    auto it = impl_->glyphs.find(key);
    if (it != impl_->glyphs.end()) return it->second;
    Glyph g;
    const float scale = Scale(impl_->info, static_cast<float>(px));
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
    g.advance = adv * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box is relative to the pen with y pointing down, so y0 is the top edge and y1 the
    // bottom.
    stbtt_GetCodepointBitmapBox(&impl_->info, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    // A space has no box; it is cached with its advance and an empty region.
    if (w > 0 && h > 0) {
        std::vector<unsigned char> mono(static_cast<size_t>(w) * h);
        stbtt_MakeCodepointBitmap(&impl_->info, mono.data(), w, h, w, scale, scale, static_cast<int>(cp));
        std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)          // rows from the bottom
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
                // White with the coverage in alpha, so the quad's colour alone decides the colour
                // of the text.
                p[0] = p[1] = p[2] = 255;
                p[3] = mono[static_cast<size_t>(h - 1 - y) * w + x];
            }
        g.region = atlas.Pack(w, h, rgba.data());
        g.x0 = static_cast<float>(x0);
        // Flips to y up: a glyph with y0 = -12 and y1 = 3 is 15 px high and starts 3 px below the
        // baseline, at -3.
        g.y0 = static_cast<float>(-y1);
    }
    // Pack may have added a page. If the count stayed at 0 while the first page was created, a
    // later Clear would go from 0 to 0 and the stale glyphs would be kept.
    impl_->atlasPageCount = atlas.pageCount();
    // References into an unordered_map survive rehashing, so the result holds until the glyph
    // cache is emptied.
    return impl_->glyphs.emplace(key, g).first->second;
}

std::vector<std::uint32_t> DecodeUtf8(const std::string& s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
        // invalid lead.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > n) {
            out.push_back(0xFFFD);
            // Errors skip a single byte, so decoding picks up at the next valid one: E2 82 41
            // gives U+FFFD, U+FFFD, 'A'.
            ++i;
            continue;
        }
        // The mask drops the length bits, and each further byte adds six: E2 82 AC goes 0x2, 0x82,
        // 0x20AC.
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static const std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is the smallest value that needs len bytes: C0 80 decodes to 0, below 0x80, and is
        // rejected.
        if (!ok || cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// ---- draw list --------------------------------------------------------------------------------------------------

namespace {
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rectangles that do not meet give size zero, never a negative one.
    return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}
}  // namespace

void DrawList::PushClip(const Rect& r) {
    // Each clip is stored already cut by its parent, so a quad needs one index and not the whole
    // stack.
    Rect c = clipStack_.empty() ? r : Intersect(clips[clipStack_.back()], r);
    clips.push_back(c);
    clipStack_.push_back(static_cast<int>(clips.size()) - 1);
}

void DrawList::PopClip() {
    // The rectangle stays in clips, because quads already added refer to it by index.
    if (!clipStack_.empty()) clipStack_.pop_back();
}

bool DrawList::Culled(const Rect& r) const {
    if (clipStack_.empty()) return false;
    const Rect& c = clips[clipStack_.back()];
    // Strict comparisons: a rectangle that merely touches the clip's edge counts as cut away.
    return !(r.xMax() > c.xMin() && r.xMin() < c.xMax() && r.yMax() > c.yMin() && r.yMin() < c.yMax());
}

void DrawList::AddRect(const Rect& r, const Color& c, const AtlasRegion& region, const Rect& uv) {
    const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    const Vector2 uvs[4] = {{uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
    AddQuad(corners, uvs, c, region);
}

void DrawList::AddQuad(const Vector2 corners[4], const Vector2 uv01[4], const Color& c, const AtlasRegion& region) {
    // Fully transparent quads are dropped here and cost no batch.
    if (c.a <= 0.0f) return;
    DrawQuad& q = quads.emplace_back();
    for (int i = 0; i < 4; ++i) {
        q.corners[i] = corners[i];
        // Maps 0..1 into the region: with uv.x = 0.25 and a width of 0.5, an input of 0.5 also
        // becomes 0.5.
        q.uvs[i] = Vector2(region.uv.x + uv01[i].x * region.uv.width, region.uv.y + uv01[i].y * region.uv.height);
    }
    q.color = c;
    q.texture = region.texture;
    q.clip = currentClip();
}

int DrawList::BatchCount() const {
    int n = 0;
    const Texture* tex = nullptr;
    // No quad carries -2, so the first one always starts a batch, even without texture or clip.
    int clip = -2;
    for (const DrawQuad& q : quads) {
        // Compares neighbours only, since quads keep their painting order: textures A, A, B, A
        // under one clip make 3 batches.
        if (q.texture != tex || q.clip != clip) ++n;
        tex = q.texture;
        clip = q.clip;
    }
    return n;
}

void DrawList::Submit(OverlayPainter& painter) const {
    int clip = -1;
    for (const DrawQuad& q : quads) {
        if (q.clip != clip) {
            // At most one clip is pushed at a time. Clip indices -1, 0, 1, -1 give push 0, pop,
            // push 1, pop.
            if (clip >= 0) painter.PopClip();
            clip = q.clip;
            if (clip >= 0) painter.PushClip(clips[clip]);
        }
        painter.DrawQuad(q.corners, q.color, q.texture, q.uvs);
    }
    // Balances the last push, so the painter's clip stack is left as it was found.
    if (clip >= 0) painter.PopClip();
}

}  // namespace engine::ui
