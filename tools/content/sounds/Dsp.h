#pragma once
// Small signal tools for the sound generator: buffers of float samples at 44.1 kHz, filters, envelopes, loop
// making, loudness and the file writers. Everything is deterministic: noise comes from seeded generators.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ContentCommon.h"

namespace snd {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTau = 2.0 * kPi;

using Buffer = std::vector<float>;

struct Stereo {
    Buffer l, r;
    explicit Stereo(std::size_t n = 0) : l(n, 0.0f), r(n, 0.0f) {}
    std::size_t size() const { return l.size(); }
};

inline std::size_t Frames(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kRate)); }

// White noise in -1..1 from a seeded generator.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : rng_(seed) {}
    float White() { return static_cast<float>(rng_.Unit() * 2.0 - 1.0); }
    double Unit() { return rng_.Unit(); }
    double Range(double a, double b) { return rng_.Range(a, b); }
    // Pink-ish noise (Paul Kellet's economy filter).
    float Pink() {
        float w = White();
        b0_ = 0.99765f * b0_ + w * 0.0990460f;
        b1_ = 0.96300f * b1_ + w * 0.2965164f;
        b2_ = 0.57000f * b2_ + w * 1.0526913f;
        return (b0_ + b1_ + b2_ + w * 0.1848f) * 0.25f;
    }

private:
    content::Rng rng_;
    float b0_ = 0, b1_ = 0, b2_ = 0;
};

// RBJ biquad.
class Biquad {
public:
    static Biquad LowPass(double f, double q = 0.7071) { return Make(0, f, q); }
    static Biquad HighPass(double f, double q = 0.7071) { return Make(1, f, q); }
    static Biquad BandPass(double f, double q) { return Make(2, f, q); }
    float operator()(float x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return static_cast<float>(y);
    }
    void Set(int kind, double f, double q) { *this = Make(kind, f, q, x1, x2, y1, y2); }

private:
    static Biquad Make(int kind, double f, double q, double sx1 = 0, double sx2 = 0, double sy1 = 0, double sy2 = 0) {
        if (f > kRate * 0.45) f = kRate * 0.45;
        if (f < 10) f = 10;
        double w = kTau * f / kRate, c = std::cos(w), s = std::sin(w), al = s / (2 * q);
        double n0, n1, n2;
        if (kind == 0) { n0 = (1 - c) / 2; n1 = 1 - c; n2 = (1 - c) / 2; }
        else if (kind == 1) { n0 = (1 + c) / 2; n1 = -(1 + c); n2 = (1 + c) / 2; }
        else { n0 = al; n1 = 0; n2 = -al; }
        double a0 = 1 + al;
        Biquad b;
        b.b0 = n0 / a0; b.b1 = n1 / a0; b.b2 = n2 / a0; b.a1 = -2 * c / a0; b.a2 = (1 - al) / a0;
        b.x1 = sx1; b.x2 = sx2; b.y1 = sy1; b.y2 = sy2;
        return b;
    }
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Runs a filter over a loop twice and keeps the second pass, so the filtered loop joins without a click.
template <class F>
void FilterLoop(Buffer& b, F&& f) {
    for (float x : b) f(x);
    for (float& x : b) x = f(x);
}
template <class F>
void FilterOnce(Buffer& b, F&& f) {
    for (float& x : b) x = f(x);
}

inline float SoftClip(float x) { return std::tanh(x); }

inline double Rms(const Buffer& b) {
    double s = 0;
    for (float x : b) s += double(x) * x;
    return b.empty() ? 0.0 : std::sqrt(s / double(b.size()));
}
inline double Peak(const Buffer& b) {
    double p = 0;
    for (float x : b) p = std::max(p, double(std::fabs(x)));
    return p;
}
inline double DbToLin(double db) { return std::pow(10.0, db / 20.0); }

// Scales to an RMS level (dBFS) and keeps peaks under -1 dBFS with a soft knee.
inline void Loudness(Buffer& b, double rmsDb) {
    double r = Rms(b);
    if (r <= 0) return;
    double g = DbToLin(rmsDb) / r;
    const double ceiling = DbToLin(-1.0);
    for (float& x : b) {
        double y = x * g;
        double a = std::fabs(y);
        if (a > 0.7 * ceiling) {
            // Soft knee from 0.7 of the ceiling up to the ceiling.
            double over = (a - 0.7 * ceiling) / (0.3 * ceiling);
            a = 0.7 * ceiling + 0.3 * ceiling * std::tanh(over);
            y = y < 0 ? -a : a;
        }
        x = float(y);
    }
}
// Scales so the peak sits at peakDb.
inline void PeakNormalise(Buffer& b, double peakDb) {
    double p = Peak(b);
    if (p <= 0) return;
    double g = DbToLin(peakDb) / p;
    for (float& x : b) x = float(x * g);
}

// Fades in and out over the given seconds (one-shots start and end at silence).
inline void Fade(Buffer& b, double in, double out) {
    std::size_t ni = std::min(b.size(), Frames(in)), no = std::min(b.size(), Frames(out));
    for (std::size_t i = 0; i < ni; ++i) b[i] *= float(double(i) / double(ni));
    for (std::size_t i = 0; i < no; ++i) b[b.size() - 1 - i] *= float(double(i) / double(no));
}

// Makes a loop of n frames from a longer buffer: the tail beyond n is cross-faded into the head.
inline Buffer CrossfadeLoop(const Buffer& src, std::size_t n, std::size_t fade) {
    Buffer out(src.begin(), src.begin() + long(n));
    for (std::size_t i = 0; i < fade && n + i < src.size(); ++i) {
        double t = double(i) / double(fade);
        double a = std::sqrt(1 - t), c = std::sqrt(t);
        out[i] = float(src[n + i] * a + out[i] * c);
    }
    return out;
}

// Little-endian 16-bit PCM WAV with triangular dither.
std::string Wav(const Buffer& mono, std::uint64_t ditherSeed);
std::string Wav(const Stereo& st, std::uint64_t ditherSeed);
// Ogg Vorbis (quality 0..1) of a stereo buffer.
std::string OggVorbis(const Stereo& st, float quality, std::uint64_t serial);

inline std::uint64_t Hash(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace snd
