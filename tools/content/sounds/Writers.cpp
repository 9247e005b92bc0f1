/*
 * Turns float samples into file bytes held in a string: 16-bit PCM WAV, or Ogg Vorbis through
 * libvorbis and libogg. For WAV a header sized from the frame count comes first, then the dithered
 * samples; for Vorbis three header packets come first, then chunks are encoded and paged as they
 * fill. The dither follows the caller's seed, so equal samples and seeds give equal WAV bytes.
 * Nothing here touches the disk.
 */
#include <vorbis/vorbisenc.h>

#include <cstring>
#include <stdexcept>

#include "Dsp.h"

namespace snd {

namespace {

void Put16(std::string& s, std::uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, std::uint16_t(v & 0xffff));
    Put16(s, std::uint16_t(v >> 16));
}

std::int16_t Quantise(float x, Noise& n) {
    double d = (n.Unit() - n.Unit()) / 32768.0;  // TPDF, one LSB
    double v = (double(x) + d) * 32767.0;
    // Dither can push a full-scale sample past the range, so the clamp has to come before the
    // narrowing to 16 bits.
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    return std::int16_t(std::lround(v));
}

std::string Header(int channels, std::size_t frames) {
    std::string s;
    const std::uint32_t data = std::uint32_t(frames * std::size_t(channels) * 2);
    s += "RIFF";
    // The RIFF size counts what follows its own field: 36 header bytes plus the data. For 1000
    // mono frames the data is 2000, this field 2036 and the file 2044 bytes.
    Put32(s, 36 + data);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, std::uint16_t(channels));
    Put32(s, kRate);
    Put32(s, std::uint32_t(kRate * channels * 2));
    Put16(s, std::uint16_t(channels * 2));
    Put16(s, 16);
    s += "data";
    Put32(s, data);
    return s;
}

}  // namespace

std::string Wav(const Buffer& mono, std::uint64_t ditherSeed) {
    Noise n(ditherSeed);
    std::string s = Header(1, mono.size());
    for (float x : mono) Put16(s, std::uint16_t(Quantise(x, n)));
    return s;
}

std::string Wav(const Stereo& st, std::uint64_t ditherSeed) {
    Noise n(ditherSeed);
    std::string s = Header(2, st.size());
    for (std::size_t i = 0; i < st.size(); ++i) {
        Put16(s, std::uint16_t(Quantise(st.l[i], n)));
        Put16(s, std::uint16_t(Quantise(st.r[i], n)));
    }
    return s;
}

std::string OggVorbis(const Stereo& st, float quality, std::uint64_t serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, kRate, quality) != 0) throw std::runtime_error("vorbis: encoder set-up failed");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "wrecklund content tool");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, int(serial & 0x7fffffff));
    std::string out;
    auto flushPages = [&](bool force) {
        ogg_page og;
        while (force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.append(reinterpret_cast<const char*>(og.header), std::size_t(og.header_len));
            out.append(reinterpret_cast<const char*>(og.body), std::size_t(og.body_len));
        }
    };
    {
        ogg_packet h, hc, hcode;
        vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
        ogg_stream_packetin(&os, &h);
        ogg_stream_packetin(&os, &hc);
        ogg_stream_packetin(&os, &hcode);
        // Vorbis in Ogg needs the audio to begin on a fresh page, so the header pages are forced
        // out here.
        flushPages(true);
    }
    const std::size_t chunk = 4096;
    std::size_t pos = 0;
    for (;;) {
        std::size_t n = std::min(chunk, st.size() - pos);
        float** buf = vorbis_analysis_buffer(&vd, int(chunk));
        for (std::size_t i = 0; i < n; ++i) {
            buf[0][i] = st.l[pos + i];
            buf[1][i] = st.r[pos + i];
        }
        // A count of 0 tells the encoder that the stream has ended, so the loop makes one empty
        // pass before it stops: 10000 frames go in as 4096, 4096, 1808 and 0.
        vorbis_analysis_wrote(&vd, int(n));
        pos += n;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                flushPages(false);
            }
        }
        if (n == 0) break;
    }
    flushPages(true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace snd
