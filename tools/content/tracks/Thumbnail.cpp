#include "Thumbnail.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tracks {
namespace {

constexpr int kSuper = 2;                 // samples per pixel along each axis
constexpr double kFovY = 38.0 * M_PI / 180.0;
constexpr double kViewYaw = 215.0;        // the side the camera looks from
constexpr double kViewPitch = 34.0;       // degrees below the horizon
constexpr double kFogDensity = 0.006;     // as the game's distance fog

// A picture's mip chain: level 0 is the picture, each next one half the size (box filtered), as linear RGB.
struct Mips {
    std::vector<int> size;
    std::vector<std::vector<V3>> level;
};

Mips BuildMips(const Picture& p) {
    Mips m;
    int w = p.width, h = p.height;
    std::vector<V3> base(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* s = &p.rgb[(static_cast<size_t>(y) * w + x) * 3];
            base[static_cast<size_t>(y) * w + x] = V3(s[0] / 255.0, s[1] / 255.0, s[2] / 255.0);
        }
    m.size.push_back(w);
    m.level.push_back(std::move(base));
    // Square power-of-two pictures halve cleanly; others keep their top level only.
    while (w == h && w > 1 && (w & (w - 1)) == 0) {
        const std::vector<V3>& src = m.level.back();
        const int n = w / 2;
        std::vector<V3> dst(static_cast<size_t>(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                V3 s = src[static_cast<size_t>(2 * y) * w + 2 * x] + src[static_cast<size_t>(2 * y) * w + 2 * x + 1] +
                       src[static_cast<size_t>(2 * y + 1) * w + 2 * x] +
                       src[static_cast<size_t>(2 * y + 1) * w + 2 * x + 1];
                dst[static_cast<size_t>(y) * n + x] = s * 0.25;
            }
        m.size.push_back(n);
        m.level.push_back(std::move(dst));
        w = h = n;
    }
    return m;
}

// Nearest texel of a level, repeating; v runs up the picture as the game samples it.
V3 Sample(const Mips& m, int lod, double u, double v) {
    lod = std::clamp(lod, 0, static_cast<int>(m.level.size()) - 1);
    const int n = m.size[static_cast<size_t>(lod)];
    const int rows = static_cast<int>(m.level[static_cast<size_t>(lod)].size()) / n;
    int x = static_cast<int>(std::floor((u - std::floor(u)) * n));
    int y = static_cast<int>(std::floor((v - std::floor(v)) * rows));
    x = std::clamp(x, 0, n - 1);
    y = rows - 1 - std::clamp(y, 0, rows - 1);
    return m.level[static_cast<size_t>(lod)][static_cast<size_t>(y) * n + x];
}

V3 Mul(const V3& a, const V3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
V3 Mix(const V3& a, const V3& b, double t) { return a + (b - a) * t; }

unsigned char Byte(double linear) {
    return static_cast<unsigned char>(std::lround(std::clamp(linear, 0.0, 1.0) * 255.0));
}

struct Camera {
    V3 eye, right, up, forward;
    double tanHalf = 0, aspect = 1;
    double nearest = 0;  // distance to the closest framed vertex: the fog starts there, as if one stood in the place
};

// Looks from kViewYaw / kViewPitch at the vertices' centre, far enough back that every vertex is in view.
Camera Frame(const std::vector<const content::Mesh*>& meshes, double aspect) {
    V3 lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
    for (const content::Mesh* m : meshes)
        for (const V3& p : m->pos) {
            lo = V3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = V3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    Camera c;
    c.aspect = aspect;
    c.tanHalf = std::tan(kFovY * 0.5);
    c.forward = ForwardOfEuler(kViewPitch, kViewYaw);
    c.right = RightOf(c.forward);
    c.up = Cross(c.forward, c.right);
    const V3 centre = (lo + hi) * 0.5;
    double d = 1.0;
    for (const content::Mesh* m : meshes)
        for (const V3& p : m->pos) {
            const V3 r = p - centre;
            const double need = std::max(std::fabs(Dot(r, c.right)) / (c.tanHalf * aspect),
                                         std::fabs(Dot(r, c.up)) / c.tanHalf) - Dot(r, c.forward);
            d = std::max(d, need);
        }
    c.eye = centre - c.forward * (d * 0.97);
    c.nearest = 1e300;
    for (const content::Mesh* m : meshes)
        for (const V3& p : m->pos) c.nearest = std::min(c.nearest, Length(p - c.eye));
    return c;
}

}  // namespace

V3 ForwardOfEuler(double pitchDeg, double yawDeg) {
    const double p = pitchDeg * M_PI / 180.0, y = yawDeg * M_PI / 180.0;
    return {std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)};
}

void Thumbnail::Add(const MeshBuilder& mesh, const Picture* picture, bool frame) {
    if (mesh.empty()) return;
    pieces_.push_back(Piece{mesh.mesh, picture, frame});
}

namespace {

// The picture being drawn, at kSuper samples a pixel along each axis.
struct Canvas {
    int w = 0, h = 0;
    std::vector<V3> color;
    std::vector<double> depth;  // 1 / distance; 0 is nothing drawn
};

// A vertex on the canvas: its position in samples, 1 / distance, and what is interpolated.
struct Projected {
    double sx, sy, iz;
    V3 n;
    double u, v;
};

// The sky behind: the horizon colour rising into a deeper zenith.
void FillSky(Canvas& c, const Camera& cam, const ThumbnailLight& light) {
    const V3 zenith = Mul(light.sky, V3(0.62, 0.74, 0.95));
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double sx = (2.0 * (x + 0.5) / c.w - 1.0) * cam.tanHalf * cam.aspect;
            const double sy = (1.0 - 2.0 * (y + 0.5) / c.h) * cam.tanHalf;
            const V3 ray = Normalized(cam.forward + cam.right * sx + cam.up * sy);
            c.color[static_cast<size_t>(y) * c.w + x] = Mix(light.sky, zenith, std::sqrt(std::max(ray.y, 0.0)));
        }
}

// The shade of a surface sample: its picture (or grey) lit by the sun and the ambient light, fogged.
V3 Shade(const Projected (&pv)[3], const double (&pw)[3], const Mips* tex, int lod, double distance,
         const ThumbnailLight& light, const Camera& cam) {
    const V3 n = Normalized(pv[0].n * pw[0] + pv[1].n * pw[1] + pv[2].n * pw[2]);
    V3 albedo(0.5, 0.5, 0.5);
    if (tex) {
        const double u = pv[0].u * pw[0] + pv[1].u * pw[1] + pv[2].u * pw[2];
        const double v = pv[0].v * pw[0] + pv[1].v * pw[1] + pv[2].v * pw[2];
        albedo = Sample(*tex, lod, u, v);
    }
    const double lambert = std::max(0.0, Dot(n, Normalized(light.sunForward * -1.0)));
    V3 c = Mul(albedo, light.ambient + light.sunColor * lambert);
    if (light.fog) {
        const double f = kFogDensity * std::max(0.0, distance - cam.nearest);
        c = Mix(light.sky, c, std::exp(-f * f));
    }
    return c;
}

// One front-facing triangle into the canvas with a depth test; `area` is its signed area in samples.
void Fill(Canvas& c, const Projected (&pv)[3], double area, const Mips* tex, int lod, const ThumbnailLight& light,
          const Camera& cam) {
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({pv[0].sx, pv[1].sx, pv[2].sx}))));
    const int x1 = std::min(c.w - 1, static_cast<int>(std::ceil(std::max({pv[0].sx, pv[1].sx, pv[2].sx}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({pv[0].sy, pv[1].sy, pv[2].sy}))));
    const int y1 = std::min(c.h - 1, static_cast<int>(std::ceil(std::max({pv[0].sy, pv[1].sy, pv[2].sy}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double w[3];
            for (int k = 0; k < 3; ++k) {
                const Projected& a = pv[(k + 1) % 3];
                const Projected& b = pv[(k + 2) % 3];
                w[k] = ((b.sx - a.sx) * (py - a.sy) - (px - a.sx) * (b.sy - a.sy)) / area;
            }
            if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
            const double iz = w[0] * pv[0].iz + w[1] * pv[1].iz + w[2] * pv[2].iz;
            const size_t at = static_cast<size_t>(y) * c.w + x;
            if (iz <= c.depth[at]) continue;
            c.depth[at] = iz;
            const double pw[3] = {w[0] * pv[0].iz / iz, w[1] * pv[1].iz / iz, w[2] * pv[2].iz / iz};  // perspective-correct
            c.color[at] = Shade(pv, pw, tex, lod, 1.0 / iz, light, cam);
        }
}

// The triangles of one piece; those behind the camera or facing away are left out.
void DrawPiece(Canvas& c, const content::Mesh& mesh, const Mips* tex, const ThumbnailLight& light, const Camera& cam) {
    const int texSize = tex ? tex->size[0] : 1;
    for (size_t t = 0; t + 2 < mesh.idx.size(); t += 3) {
        Projected pv[3];
        bool behind = false;
        for (int k = 0; k < 3 && !behind; ++k) {
            const size_t vi = mesh.idx[t + k];
            if (vi >= mesh.pos.size()) { behind = true; break; }
            const V3 r = mesh.pos[vi] - cam.eye;
            const double z = Dot(r, cam.forward);
            behind = z < 0.1;
            const double px = Dot(r, cam.right) / (z * cam.tanHalf * cam.aspect);
            const double py = Dot(r, cam.up) / (z * cam.tanHalf);
            pv[k] = Projected{(px + 1.0) * 0.5 * c.w, (1.0 - py) * 0.5 * c.h, 1.0 / z, mesh.nrm[vi], mesh.uv[vi][0], mesh.uv[vi][1]};
        }
        if (behind) continue;
        // Screen rows run down, so a front face (clockwise as seen) has a positive signed area here.
        const double area = (pv[1].sx - pv[0].sx) * (pv[2].sy - pv[0].sy) - (pv[2].sx - pv[0].sx) * (pv[1].sy - pv[0].sy);
        if (area <= 1e-9) continue;
        // One mip level a triangle, from its texels per covered sample.
        int lod = 0;
        if (tex) {
            const double uvArea = std::fabs((pv[1].u - pv[0].u) * (pv[2].v - pv[0].v) - (pv[2].u - pv[0].u) * (pv[1].v - pv[0].v)) *
                                  texSize * texSize;
            if (uvArea > area) lod = static_cast<int>(std::floor(0.5 * std::log2(uvArea / area)));
        }
        Fill(c, pv, area, tex, lod, light, cam);
    }
}

}  // namespace

std::vector<unsigned char> Thumbnail::Render(const ThumbnailLight& light) const {
    if (width_ <= 0 || height_ <= 0) throw std::runtime_error("a track picture needs a size");
    Canvas canvas;
    canvas.w = width_ * kSuper;
    canvas.h = height_ * kSuper;
    canvas.color.resize(static_cast<size_t>(canvas.w) * canvas.h);
    canvas.depth.assign(static_cast<size_t>(canvas.w) * canvas.h, 0.0);

    std::vector<const content::Mesh*> framed;
    for (const Piece& p : pieces_)
        if (p.frame) framed.push_back(&p.mesh);
    if (framed.empty())
        for (const Piece& p : pieces_) framed.push_back(&p.mesh);
    const Camera cam = Frame(framed, static_cast<double>(canvas.w) / canvas.h);
    FillSky(canvas, cam, light);

    std::map<const Picture*, Mips> mips;
    for (const Piece& piece : pieces_) {
        const Mips* tex = nullptr;
        if (piece.picture && piece.picture->width > 0) {
            auto it = mips.find(piece.picture);
            if (it == mips.end()) it = mips.emplace(piece.picture, BuildMips(*piece.picture)).first;
            tex = &it->second;
        }
        DrawPiece(canvas, piece.mesh, tex, light, cam);
    }

    // Box filter down to the picture, then to 8-bit rows.
    std::vector<unsigned char> out(static_cast<size_t>(width_) * height_ * 3);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            V3 sum;
            for (int j = 0; j < kSuper; ++j)
                for (int i = 0; i < kSuper; ++i)
                    sum = sum + canvas.color[static_cast<size_t>(y * kSuper + j) * canvas.w + x * kSuper + i];
            sum = sum * (1.0 / (kSuper * kSuper));
            unsigned char* o = &out[(static_cast<size_t>(y) * width_ + x) * 3];
            o[0] = Byte(sum.x);
            o[1] = Byte(sum.y);
            o[2] = Byte(sum.z);
        }
    return out;
}

std::string EncodePng(int width, int height, const std::vector<unsigned char>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
        throw std::runtime_error("a picture's pixels do not match its size");
    std::string bytes;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &bytes, width, height, 3, rgb.data(), width * 3))
        throw std::runtime_error("cannot encode a picture");
    return bytes;
}

std::string Thumbnail::RenderPng(const ThumbnailLight& light) const { return EncodePng(width_, height_, Render(light)); }

}  // namespace tracks
