/*
 * Holds texture pixels in ordinary memory and brings the GL copy up to date when it is asked for.
 * Edits to a Texture2D change its pixels and set a dirty flag; GpuTexture then creates, uploads
 * and configures the GL object as needed. A RenderTexture keeps no pixels in memory: its
 * framebuffer, colour texture and optional depth buffer are built together on first use. Each GL
 * handle carries the device generation it was made in, so both kinds rebuild themselves after the
 * device changes. Row 0 of a Texture2D is the last row of an Image, so conversions flip
 * vertically.
 */
#include "platform/render/Texture.h"

#include <algorithm>

#include "platform/io/Log.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/gl/GL.h"

namespace engine {
namespace {

// A handle from an earlier generation counts as dead. It is then neither used nor deleted, since
// the same number may name another object in the current context.
bool Live(const GpuHandle& h) { return h.id != 0 && h.generation == GraphicsDevice::currentGeneration(); }

int ClampSize(int v) { return std::max(0, v); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
Texture::~Texture() = default;

void Texture::SetWrapMode(TextureWrapMode mode) {
    // Only a real change marks the sampler, so setting the same mode each frame costs no GL calls.
    if (wrap_ != mode) samplerDirty_ = true;
    wrap_ = mode;
}
void Texture::SetFilterMode(FilterMode mode) {
    if (filter_ != mode) samplerDirty_ = true;
    filter_ = mode;
}
void Texture::SetAnisoLevel(int level) {
    // Clamped before the comparison, so asking for 20 when the level is already 16 changes
    // nothing.
    level = std::clamp(level, 0, 16);
    if (aniso_ != level) samplerDirty_ = true;
    aniso_ = level;
}

// Leaves the texture bound to GL_TEXTURE_2D. GL_TEXTURE_MAX_LEVEL must be set before this call,
// because the choice of filter depends on it.
void Texture::ApplySampler(unsigned texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint wrap = wrap_ == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE
                       : wrap_ == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT
                                                          : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // The level limit is read back from GL, which lets this one method serve both texture kinds: 0
    // means there is no mip chain.
    GLint maxLevel = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    const bool mips = maxLevel > 0;
    GLint minFilter = GL_NEAREST, magFilter = GL_NEAREST;
    if (filter_ == FilterMode::Bilinear) {
        minFilter = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        magFilter = GL_LINEAR;
    } else if (filter_ == FilterMode::Trilinear) {
        minFilter = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        magFilter = GL_LINEAR;
    } else if (mips) {
        minFilter = GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    // The anisotropy parameter exists only with the extension or from GL 4.6 on; elsewhere setting
    // it would raise a GL error.
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || epoxy_gl_version() >= 46) {
        float maxAniso = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
        // The quality level can switch anisotropic filtering off for every texture, or force it on.
        int wanted = std::max(1, aniso_);
        // With a mip chain, a level of 2 becomes 9 under ForceEnable and 1 under Disable, while a
        // level of 16 stays 16 under ForceEnable.
        const AnisotropicFiltering mode = QualitySettings::anisotropicFiltering();
        if (mode == AnisotropicFiltering::Disable) wanted = 1;
        if (mode == AnisotropicFiltering::ForceEnable) wanted = std::max(wanted, 9);
        // Anisotropic taps are spread over the mip chain; without a chain they only multiply the samples of the
        // full-size picture, for next to nothing (and at a great cost on a software renderer).
        if (!mips) wanted = 1;
        // The driver's maximum has the last word: 16 wanted with a maximum of 8 gives 8.
        float level = std::clamp(static_cast<float>(wanted), 1.0f, maxAniso);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, level);
    }
    samplerDirty_ = false;
    // Remembering the settings version lets Texture2D::GpuTexture notice a later quality change
    // and apply the sampler again.
    samplerVersion_ = QualitySettings::version();
}

// ---------------------------------------------------------------------------------------------------------------
Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : format_(format), mipChain_(mipChain) {
    width_ = ClampSize(width);
    height_ = ClampSize(height);
    // Starts as transparent black. The width is widened before the product, so large sizes do not
    // overflow int.
    pixels_.assign(static_cast<size_t>(width_) * height_, Color32(0, 0, 0, 0));
}

Texture2D::~Texture2D() { Release(); }

std::shared_ptr<Texture2D> Texture2D::FromImage(const Image& image, bool mipChain) {
    if (image.empty()) return nullptr;
    auto t = std::make_shared<Texture2D>(image.width, image.height,
                                         image.channels == 3 ? TextureFormat::RGB24 : TextureFormat::RGBA32, mipChain);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Flips the rows: in an image 4 high, texture row 0 reads image row 3.
            const uint8_t* p = image.At(x, image.height - 1 - y);
            // A single channel is repeated into red, green and blue. Alpha comes from the image
            // only when it has four channels, otherwise it is 255.
            Color32 c(p[0], image.channels > 1 ? p[1] : p[0], image.channels > 2 ? p[2] : p[0],
                      image.channels == 4 ? p[3] : 255);
            t->pixels_[static_cast<size_t>(y) * image.width + x] = c;
        }
    }
    return t;
}

std::shared_ptr<Texture2D> Texture2D::Load(const std::string& path, bool mipChain) {
    Image image = Image::Load(path, 4);
    if (image.empty()) return nullptr;
    // FromImage returns null only for an empty image, which is ruled out above, so the result
    // needs no check.
    auto t = FromImage(image, mipChain);
    t->SetName(path);
    return t;
}

bool Texture2D::LoadImage(const uint8_t* data, size_t size) {
    Image image = Image::Decode(data, size, 4);
    // A failed decode returns before anything is changed, so the old size and pixels stay.
    if (image.empty()) return false;
    auto decoded = FromImage(image, mipChain_);
    width_ = decoded->width_;
    height_ = decoded->height_;
    pixels_ = std::move(decoded->pixels_);
    // The pixels were replaced directly, so Apply has to mark them dirty; the upload then gives
    // the same GL texture its new size.
    Apply();
    return true;
}

// Discards the contents and deletes the GL texture, so a texture id obtained earlier must be
// fetched again through GpuTexture.
void Texture2D::Reinitialize(int width, int height) {
    width_ = ClampSize(width);
    height_ = ClampSize(height);
    pixels_.assign(static_cast<size_t>(width_) * height_, Color32(0, 0, 0, 0));
    Release();
    dirty_ = true;
}

Color Texture2D::GetPixel(int x, int y) const {
    // This test must come first: with a zero size the upper bound below would be -1, and
    // std::clamp requires low <= high.
    if (width_ == 0 || height_ == 0) return Color::clear();
    // Coordinates outside the texture are clamped.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    // Writes outside the texture are dropped, unlike reads, which clamp to the edge.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = Color32(c);
    dirty_ = true;
}

std::vector<Color> Texture2D::GetPixels() const { return GetPixels(0, 0, width_, height_); }

// Returns just the part of the block inside the texture, row by row, so the result can be shorter
// than the block. On a 4 x 4 texture, a 3 x 5 block at (-1, 2) covers columns 0 to 1 and rows 2 to
// 3, giving 4 colours.
std::vector<Color> Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight) const {
    std::vector<Color> out;
    // The far corner is formed wide so that a block reaching past the largest int is still clipped.
    const int64_t x0 = std::max(0, x), y0 = std::max(0, y);
    const int64_t x1 = std::min<int64_t>(width_, int64_t{x} + std::max(0, blockWidth));
    const int64_t y1 = std::min<int64_t>(height_, int64_t{y} + std::max(0, blockHeight));
    if (x1 <= x0 || y1 <= y0) return out;
    out.reserve(static_cast<size_t>(x1 - x0) * (y1 - y0));
    for (int64_t row = y0; row < y1; ++row)
        for (int64_t col = x0; col < x1; ++col) out.push_back(pixels_[static_cast<size_t>(row * width_ + col)]);
    return out;
}

void Texture2D::SetPixels(const std::vector<Color>& colors) { SetPixels(0, 0, width_, height_, colors); }

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, const std::vector<Color>& colors) {
    if (blockWidth <= 0 || blockHeight <= 0) return;
    // Checked before the first write, so a short array leaves the texture untouched. Surplus
    // colours are ignored.
    if (colors.size() < static_cast<size_t>(blockWidth) * blockHeight) {
        Log::Errorf("Texture2D::SetPixels: {} colours for a {}x{} block", colors.size(), blockWidth, blockHeight);
        return;
    }
    for (int row = 0; row < blockHeight; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= height_) continue;
        for (int col = 0; col < blockWidth; ++col) {
            const int tx = x + col;
            if (tx < 0 || tx >= width_) continue;
            // The source index uses the full block width even when columns are skipped, which
            // keeps each colour matched to its place in the block.
            pixels_[static_cast<size_t>(ty) * width_ + tx] = Color32(colors[static_cast<size_t>(row) * blockWidth + col]);
        }
    }
    dirty_ = true;
}

void Texture2D::SetPixels32(const std::vector<Color32>& colors) {
    if (colors.size() < pixels_.size()) {
        Log::Errorf("Texture2D::SetPixels32: {} colours for {} pixels", colors.size(), pixels_.size());
        return;
    }
    // Copies exactly as many colours as the texture has pixels; a longer array is cut off.
    std::copy(colors.begin(), colors.begin() + static_cast<std::ptrdiff_t>(pixels_.size()), pixels_.begin());
    dirty_ = true;
}

// Copies the part of the block that lies inside both textures and returns its pixel count, or 0
// when nothing overlaps. Only memory is changed here; the GL copy of dst follows at its next
// GpuTexture call.
int Texture2D::CopyPixels(const Texture2D& src, int srcX, int srcY, int w, int h, Texture2D& dst, int dstX,
                          int dstY) {
    if (w <= 0 || h <= 0) return 0;
    // Clip against the source, moving the destination corner along; then against the destination.
    int64_t sx = srcX, sy = srcY, dx = dstX, dy = dstY, cw = w, ch = h;
    // Moves a negative corner to 0, shifts the other corner by the same amount and shrinks the
    // size. With srcX -2, dstX 5 and w 4 the result is source 0, destination 7, width 2.
    auto clipLow = [](int64_t& a, int64_t& b, int64_t& size) {
        if (a < 0) {
            b -= a;
            size += a;
            a = 0;
        }
    };
    clipLow(sx, dx, cw);
    clipLow(sy, dy, ch);
    // The destination pass can only move the source corner up, so the source stays non-negative:
    // dstX -3 with source 0 and width 10 gives destination 0, source 3, width 7.
    clipLow(dx, sx, cw);
    clipLow(dy, sy, ch);
    // The upper edges are cut last because they depend on the final corners. A corner past the
    // edge gives a negative size, caught by the next test.
    cw = std::min({cw, static_cast<int64_t>(src.width_) - sx, static_cast<int64_t>(dst.width_) - dx});
    ch = std::min({ch, static_cast<int64_t>(src.height_) - sy, static_cast<int64_t>(dst.height_) - dy});
    if (cw <= 0 || ch <= 0) return 0;
    // Copying directly could overwrite source pixels before they are read, for example when a
    // block moves up by one row.
    if (&src == &dst) {
        // Overlapping blocks of one texture: copy through a scratch buffer.
        std::vector<Color32> block(static_cast<size_t>(cw * ch));
        for (int64_t row = 0; row < ch; ++row)
            std::copy_n(src.pixels_.begin() + (sy + row) * src.width_ + sx, cw, block.begin() + row * cw);
        for (int64_t row = 0; row < ch; ++row)
            std::copy_n(block.begin() + row * cw, cw, dst.pixels_.begin() + (dy + row) * dst.width_ + dx);
    } else {
        for (int64_t row = 0; row < ch; ++row)
            std::copy_n(src.pixels_.begin() + (sy + row) * src.width_ + sx, cw,
                        dst.pixels_.begin() + (dy + row) * dst.width_ + dx);
    }
    dst.dirty_ = true;
    return static_cast<int>(cw * ch);
}

// The parameter is ignored: mipmaps follow the chain choice made at construction. Without a device
// the dirty flag stays set, and the first GpuTexture call with one does the upload.
void Texture2D::Apply(bool /*updateMipmaps*/) {
    dirty_ = true;
    if (GraphicsDevice::active()) GpuTexture();
}

// Frees only the GL side. The pixels stay in memory, so GpuTexture can build the texture again.
void Texture2D::Release() {
    if (Live(gpu_)) {
        GLuint id = gpu_.id;
        glDeleteTextures(1, &id);
    }
    gpu_ = {};
    dirty_ = true;
}

// Reverses the row flip of FromImage. The channel count must be from 0 to 4, because each pixel is
// copied from a four-byte array.
Image Texture2D::ToImage(int channels) const {
    Image image;
    image.width = width_;
    image.height = height_;
    image.channels = channels;
    image.pixels.resize(static_cast<size_t>(width_) * height_ * channels);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const Color32& c = pixels_[static_cast<size_t>(y) * width_ + x];
            uint8_t* p = image.pixels.data() + (static_cast<size_t>(height_ - 1 - y) * width_ + x) * channels;
            const uint8_t v[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < channels; ++k) p[k] = v[k];
        }
    }
    return image;
}

// Returns 0 without a device; otherwise the texture is left bound to GL_TEXTURE_2D.
unsigned Texture2D::GpuTexture() {
    if (!GraphicsDevice::active()) return 0;
    if (!Live(gpu_)) {
        GLuint id = 0;
        glGenTextures(1, &id);
        gpu_ = {id, GraphicsDevice::currentGeneration()};
        // A new GL object has neither pixels nor sampler settings, so both must be sent even if
        // nothing was edited.
        dirty_ = true;
        samplerDirty_ = true;
    }
    glBindTexture(GL_TEXTURE_2D, gpu_.id);
    if (dirty_) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Empty textures still get storage of at least one pixel per side: 0 x 5 becomes 1 x 5
        // with no data passed.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(1, width_), std::max(1, height_), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels_.empty() ? nullptr : pixels_.data());
        if (mipChain_ && width_ > 0 && height_ > 0) {
            // 1000 is GL's own default limit, so the whole chain can be generated and ApplySampler
            // sees a value above 0.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
            glGenerateMipmap(GL_TEXTURE_2D);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        dirty_ = false;
        // The filter choice depends on the level limit just set, so the sampler is applied after
        // every upload.
        samplerDirty_ = true;
    }
    if (samplerDirty_ || samplerVersion_ != QualitySettings::version()) ApplySampler(gpu_.id);
    return gpu_.id;
}

// ---------------------------------------------------------------------------------------------------------------
RenderTexture::RenderTexture(int width, int height, int depthBits) : depthBits_(depthBits) {
    // At least 1 x 1, so the framebuffer attachments never have a zero size.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    wrap_ = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() { Release(); }

bool RenderTexture::IsCreated() const { return Live(framebuffer_); }

// Builds the target now instead of at first use, and is false without a device or when the
// framebuffer is incomplete.
bool RenderTexture::Create() { return GpuFramebuffer() != 0; }

// Each handle is tested separately, because a target without depth has no depth buffer. Handles of
// an older generation are simply forgotten.
void RenderTexture::Release() {
    if (Live(framebuffer_)) {
        GLuint id = framebuffer_.id;
        glDeleteFramebuffers(1, &id);
    }
    if (Live(depthBuffer_)) {
        GLuint id = depthBuffer_.id;
        glDeleteRenderbuffers(1, &id);
    }
    if (Live(texture_)) {
        GLuint id = texture_.id;
        glDeleteTextures(1, &id);
    }
    framebuffer_ = depthBuffer_ = texture_ = {};
}

unsigned RenderTexture::GpuFramebuffer() {
    if (!GraphicsDevice::active()) return 0;
    if (Live(framebuffer_)) return framebuffer_.id;
    // Clears stale handles before new ones are stored.
    Release();
    const uint64_t generation = GraphicsDevice::currentGeneration();
    // The caller's framebuffer binding is saved and put back below, so creating a target in
    // mid-frame does not redirect later drawing.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint tex = 0, depth = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Stored before the completeness check, like the other two handles, so that Release can free
    // everything if the check fails.
    texture_ = {tex, generation};
    ApplySampler(tex);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    // Zero bits means no depth buffer, 1 to 16 a 16-bit depth buffer without stencil, and more
    // than 16 a 24-bit depth with 8-bit stencil.
    if (depthBits_ > 0) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthBits_ <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8,
                              width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthBits_ <= 16 ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT,
                                  GL_RENDERBUFFER, depth);
        depthBuffer_ = {depth, generation};
    }
    framebuffer_ = {fbo, generation};
    // The check examines the bound framebuffer, so it has to run before the previous one is
    // restored.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Errorf("render texture {}x{}: framebuffer incomplete (0x{:x})", width_, height_, status);
        Release();
        return 0;
    }
    return fbo;
}

unsigned RenderTexture::GpuTexture() {
    // The colour texture exists only as part of a complete framebuffer, so that is built or
    // confirmed first.
    if (!GpuFramebuffer()) return 0;
    glBindTexture(GL_TEXTURE_2D, texture_.id);
    if (samplerDirty_) ApplySampler(texture_.id);
    return texture_.id;
}

Image RenderTexture::ReadPixels() const {
    Image image;
    // Reading may have to create the GL objects first, which changes the handles inside a const
    // method.
    auto* self = const_cast<RenderTexture*>(this);
    const unsigned fbo = self->GpuFramebuffer();
    if (!fbo) return image;
    // A non-zero framebuffer implies an active device, so the pointer needs no test here.
    image = GraphicsDevice::active()->ReadFramebuffer(fbo, 0, 0, width_, height_);
    return image;
}

}  // namespace engine
