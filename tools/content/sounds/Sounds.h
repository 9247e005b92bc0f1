#pragma once
// The sound generator's parts and its report: every clip written is also measured (peak, RMS, the jump at the
// loop point for loops) so that the build log shows whether anything clips or stands out.
#include <cstdio>
#include <string>

#include "Dsp.h"

namespace snd {

struct Report {
    int written = 0, clips = 0;
    std::size_t engineIndex = 0;
    bool verbose = false;
    void Clip(const content::fs::path& p, const Buffer& b, bool loop) {
        ++clips;
        if (content::WriteBytesIfChanged(p, Wav(b, Hash(p.string())))) ++written;
        if (verbose) Print(p, b, loop);
    }
    void Music(const content::fs::path& p, const Stereo& st) {
        ++clips;
        if (content::WriteBytesIfChanged(p, OggVorbis(st, 0.45f, Hash(p.filename().string())))) ++written;
        if (verbose) Print(p, st.l, false);
    }
    void Doc(const content::fs::path& p, const content::ordered& d) {
        if (content::WriteIfChanged(p, d)) ++written;
    }
    static void Print(const content::fs::path& p, const Buffer& b, bool loop) {
        double seam = 0;
        if (loop && b.size() > 2) seam = std::fabs(double(b.front()) - double(b.back()));
        std::printf("%-48s %6.2fs peak %6.1f dBFS rms %6.1f dBFS%s\n", p.filename().string().c_str(),
                    double(b.size()) / kRate, 20 * std::log10(std::max(Peak(b), 1e-9)),
                    20 * std::log10(std::max(Rms(b), 1e-9)), loop ? (" seam " + std::to_string(seam)).c_str() : "");
    }
};

void MakeEngines(const content::json& engines, const content::fs::path& out, Report& report);
void MakeEffects(const content::fs::path& out, Report& report);
void MakeMusic(const content::fs::path& out, Report& report);

}  // namespace snd
