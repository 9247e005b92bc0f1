/*
 * Loads JSON, builds curve keys and writes generated files only when their content differs.
 * WriteIfChanged turns a document into text and passes it to WriteBytesIfChanged, where every
 * write is counted.
 */
#include "ContentCommon.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace content {

namespace {
int g_written = 0;
}

json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return json::parse(in);
}

ordered SmoothCurve(const std::vector<std::pair<double, double>>& k) {
    ordered keys = ordered::array();
    for (std::size_t i = 0; i < k.size(); ++i) {
        double slope = 0.0;
        // The slope between the two neighbours: for (0, 0), (1, 2), (3, 6) the middle key gets 6 /
        // 3 = 2. Times must increase, or this divides by zero.
        if (i > 0 && i + 1 < k.size()) slope = (k[i + 1].second - k[i - 1].second) / (k[i + 1].first - k[i - 1].first);
        keys.push_back({R(k[i].first, 4), R(k[i].second, 4), R(slope, 4), R(slope, 4)});
    }
    return keys;
}

bool WriteBytesIfChanged(const fs::path& p, std::string_view bytes) {
    {
        std::ifstream in(p, std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            if (ss.str() == bytes) return false;
        }
    }
    fs::create_directories(p.parent_path());
    // A temporary name of its own per process: two builds may run a generator at the same time.
    fs::path tmp = p;
    tmp += ".tmp" + std::to_string(static_cast<long>(getpid()));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    // Runs after the stream is closed. The temporary file is in the target's folder, so the rename
    // replaces the file in one step.
    fs::rename(tmp, p);
    ++g_written;
    return true;
}

bool WriteIfChanged(const fs::path& p, const ordered& doc) { return WriteBytesIfChanged(p, doc.dump(1, '\t') + "\n"); }

int WrittenCount() { return g_written; }

}  // namespace content
