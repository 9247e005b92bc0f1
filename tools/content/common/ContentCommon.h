#pragma once
// Shared helpers of the content generators: a portable seeded generator, rounding that keeps documents identical
// across platforms, and atomic writes that leave a file alone when its content is unchanged.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace content {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// SplitMix64: small, portable and the same everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double Range(double a, double b) { return a + (b - a) * Unit(); }
    int Int(int a, int bInclusive) {
        return a + static_cast<int>(Next() % static_cast<std::uint64_t>(bInclusive - a + 1));
    }
    template <class T>
    const T& Pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(Next() % v.size())]; }

private:
    std::uint64_t s_;
};

// Rounded to a few decimals so the documents stay readable and identical across platforms.
inline double R(double v, int decimals = 3) {
    double m = std::pow(10.0, decimals);
    return std::round(v * m) / m;
}

json ReadJson(const fs::path& p);

// An animation curve as the engine reads it: keys [time, value, in tangent, out tangent], smooth (Catmull-Rom)
// tangents inside and flat ends.
ordered SmoothCurve(const std::vector<std::pair<double, double>>& keys);

// Writes the bytes through a temporary file of this process and a rename, unless the file already holds them.
// Returns whether the file was written. Counts every write for WrittenCount().
bool WriteBytesIfChanged(const fs::path& p, std::string_view bytes);
// The document as tab-indented JSON with a final newline.
bool WriteIfChanged(const fs::path& p, const ordered& doc);
int WrittenCount();

}  // namespace content
