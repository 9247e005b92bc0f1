#pragma once
// Screen-space drawing after every camera of the frame: the layer that screen-space UI canvases draw with.
// Painters run in ascending order (ties in the order they were added) each time the frame is rendered, also for
// captures (which then see the UI too). Coordinates are pixels from the lower left of the screen (of the
// capture when one is rendered: width() and height() tell the size, scale() the capture multiplier).
// Colours multiply the texture; drawing is alpha blended, without depth. Headless, painters never run.
#include <cstdint>
#include <functional>

#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace engine {

class Texture;

class OverlayPainter {
public:
    // An axis-aligned rectangle; `uv` selects the part of the texture (0..1, from its lower left).
    void DrawRect(const Rect& rect, const Color& color, Texture* texture = nullptr,
                  const Rect& uv = Rect(0.0f, 0.0f, 1.0f, 1.0f));
    // Any quad: corners lower left, upper left, upper right, lower right, with their texture coordinates.
    void DrawQuad(const Vector2 corners[4], const Color& color, Texture* texture, const Vector2 uvs[4]);
    // Drawing is cut to the rectangle (intersected with the current one) until the matching PopClip.
    void PushClip(const Rect& rect);
    void PopClip();

    int width() const { return width_; }
    int height() const { return height_; }
    float scale() const { return scale_; }

    struct Impl;
    OverlayPainter(Impl& impl, int width, int height, float scale) : impl_(impl), width_(width), height_(height), scale_(scale) {}

private:
    Impl& impl_;
    int width_, height_;
    float scale_;
};

class ScreenOverlay {
public:
    using Painter = std::function<void(OverlayPainter&)>;
    // Returns an id for Remove (never 0).
    static std::uint64_t Add(Painter painter, int order = 0);
    static bool Remove(std::uint64_t id);
    static int count();
};

}  // namespace engine
