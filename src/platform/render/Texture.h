#pragma once
// Textures: `Texture2D` keeps its pixels on the CPU (rows from the bottom, as texture coordinates run) and
// uploads them on `Apply`; `RenderTexture` is a colour texture with a depth buffer that cameras draw into.
// GPU objects are made lazily by the active graphics device; without one (headless) textures hold only data.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/math/Color.h"
#include "platform/math/Color32.h"
#include "platform/math/Vector2.h"
#include "platform/render/Image.h"

namespace engine {

enum class TextureWrapMode { Repeat, Clamp, Mirror };
enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureFormat { RGBA32, ARGB32, RGB24, Alpha8, R8 };

// A GL object name tagged with the device generation that made it; a handle of an older device is stale.
struct GpuHandle {
    unsigned id = 0;
    uint64_t generation = 0;
};

class Texture : public Asset {
public:
    ~Texture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    Vector2 texelSize() const { return {width_ > 0 ? 1.0f / width_ : 0.0f, height_ > 0 ? 1.0f / height_ : 0.0f}; }

    TextureWrapMode wrapMode() const { return wrap_; }
    void SetWrapMode(TextureWrapMode mode);
    FilterMode filterMode() const { return filter_; }
    void SetFilterMode(FilterMode mode);
    // 0 or 1: no anisotropic filtering; up to 16.
    int anisoLevel() const { return aniso_; }
    void SetAnisoLevel(int level);

    // Binds the texture to the current GL texture unit, uploading first when needed. Device use only.
    virtual unsigned GpuTexture() = 0;

protected:
    Texture() = default;
    void ApplySampler(unsigned texture);
    int width_ = 0;
    int height_ = 0;
    TextureWrapMode wrap_ = TextureWrapMode::Repeat;
    FilterMode filter_ = FilterMode::Bilinear;
    int aniso_ = 1;
    bool samplerDirty_ = true;
    int samplerVersion_ = -1;  // quality settings the sampler was set up with
};

class Texture2D : public Texture {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);
    ~Texture2D() override;

    // Reads PNG or JPEG; null (and an error line) on failure.
    static std::shared_ptr<Texture2D> Load(const std::string& path, bool mipChain = true);
    // Replaces size and pixels with a decoded PNG or JPEG; false when the bytes are no picture.
    bool LoadImage(const uint8_t* data, size_t size);
    // A texture holding an image (rows from the top, as files store them).
    static std::shared_ptr<Texture2D> FromImage(const Image& image, bool mipChain = true);

    TextureFormat format() const { return format_; }
    bool mipmaps() const { return mipChain_; }

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    // The whole texture, rows from the bottom.
    std::vector<Color> GetPixels() const;
    // A block, clipped to the texture; pixels outside are skipped.
    std::vector<Color> GetPixels(int x, int y, int blockWidth, int blockHeight) const;
    void SetPixels(const std::vector<Color>& colors);
    void SetPixels(int x, int y, int blockWidth, int blockHeight, const std::vector<Color>& colors);
    std::vector<Color32> GetPixels32() const { return pixels_; }
    void SetPixels32(const std::vector<Color32>& colors);
    const std::vector<Color32>& rawPixels() const { return pixels_; }

    // Copies the block (srcX, srcY, w, h) of `src` into `dst` at (dstX, dstY); the block is clipped to both
    // textures (negative corners included). Returns the number of pixels written. The copy changes the
    // destination's CPU pixels; `Apply` uploads them.
    static int CopyPixels(const Texture2D& src, int srcX, int srcY, int w, int h, Texture2D& dst, int dstX, int dstY);

    // Uploads the pixels now when a graphics device is active, else at first use.
    void Apply(bool updateMipmaps = true);
    // Frees the GPU copy (the pixels stay; the next use uploads again).
    void Release();
    // Changes the size; the pixels become transparent black.
    void Reinitialize(int width, int height);

    // The picture as an image (rows from the top), e.g. for PNG encoding.
    Image ToImage(int channels = 4) const;
    std::vector<uint8_t> EncodeToPNG() const { return ToImage().EncodePng(); }

    unsigned GpuTexture() override;

private:
    TextureFormat format_;
    bool mipChain_;
    std::vector<Color32> pixels_;
    GpuHandle gpu_;
    bool dirty_ = true;
};

class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depthBits = 24);
    ~RenderTexture() override;

    int depth() const { return depthBits_; }
    // Makes the GPU objects now (they are also made at first use). False without a graphics device.
    bool Create();
    bool IsCreated() const;
    void Release();

    // Reads the texture back (rows from the top); empty without a graphics device.
    Image ReadPixels() const;

    unsigned GpuTexture() override;
    // The framebuffer object; made on demand. Device use only.
    unsigned GpuFramebuffer();

private:
    int depthBits_;
    GpuHandle texture_, depthBuffer_, framebuffer_;
};

}  // namespace engine
