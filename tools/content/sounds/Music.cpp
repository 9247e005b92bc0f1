// Music: three tracks of about two minutes, each a drum machine, a bass line, a chord pad and a lead melody over
// a four-chord progression, arranged in sections (intro, groove, lead, break, groove with lead, outro).
#include <algorithm>
#include <array>

#include "Sounds.h"

namespace snd {

namespace {

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Band-limited saw and square by polyBLEP.
double Blep(double t, double dt) {
    // Just after a wrap the correction climbs from -1 at t = 0 to 0 at t = dt; just before one,
    // the next line climbs from 0 to 1. Subtracted from the saw, it spreads the drop over two
    // samples.
    if (t < dt) { t /= dt; return t + t - t * t - 1.0; }
    if (t > 1.0 - dt) { t = (t - 1.0) / dt; return t * t + t + t + 1.0; }
    return 0.0;
}
// The phase stays in [0, 1) and carries on from call to call, so a change of pitch bends the wave
// without a jump. A call to either method moves it on by one sample.
struct Osc {
    double phase = 0;
    double Saw(double f) {
        double dt = f / kRate;
        double v = 2.0 * phase - 1.0 - Blep(phase, dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
    double Square(double f) {
        double dt = f / kRate;
        double v = (phase < 0.5 ? 1.0 : -1.0) + Blep(phase, dt) - Blep(std::fmod(phase + 0.5, 1.0), dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
};

// A small stereo reverb (four combs and two all-passes a side).
class Reverb {
public:
    // The lengths are in samples. The right side's lines are 23 longer, which makes the two sides
    // differ though both get the same mono input. Process wraps its cursors by buffer size, so no
    // line may be empty.
    Reverb() {
        const int combs[4] = {1557, 1617, 1491, 1422}, alls[2] = {556, 441};
        for (int s = 0; s < 2; ++s) {
            for (int i = 0; i < 4; ++i) comb_[s][i].assign(std::size_t(combs[i] + 23 * s), 0.0f);
            for (int i = 0; i < 2; ++i) all_[s][i].assign(std::size_t(alls[i] + 23 * s), 0.0f);
        }
    }
    void Process(float in, float& l, float& r) {
        float out[2];
        for (int s = 0; s < 2; ++s) {
            float acc = 0;
            for (int i = 0; i < 4; ++i) {
                auto& buf = comb_[s][i];
                std::size_t& p = cp_[s][i];
                float y = buf[p];
                // A one-pole low-pass sits in the feedback path, so high tones fade sooner than
                // low ones. The feedback gain of 0.8 must stay below 1, or the tail would grow
                // instead of dying away.
                lp_[s][i] = y * 0.75f + lp_[s][i] * 0.25f;
                buf[p] = in + lp_[s][i] * 0.8f;
                p = (p + 1) % buf.size();
                acc += y;
            }
            for (int i = 0; i < 2; ++i) {
                auto& buf = all_[s][i];
                std::size_t& p = ap_[s][i];
                float b = buf[p];
                buf[p] = acc + b * 0.5f;
                acc = b - acc;
                p = (p + 1) % buf.size();
            }
            out[s] = acc * 0.12f;
        }
        l += out[0];
        r += out[1];
    }

private:
    std::array<std::array<std::vector<float>, 4>, 2> comb_;
    std::array<std::array<std::vector<float>, 2>, 2> all_;
    std::size_t cp_[2][4] = {}, ap_[2][2] = {};
    float lp_[2][4] = {};
};

struct Song {
    const char* file;
    double bpm;
    int root;                        // MIDI note of the key's tonic (minor key)
    std::array<int, 4> chords;       // chord roots in scale degrees (0 = i)
    std::uint64_t seed;
};

const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// Degrees may run past the seven of the scale or below zero; the shifted division rounds down so
// that d stays in 0..6. With root 57, degree 9 gives 57 + 12 + 3 = 72 and degree -1 gives 57 - 12
// + 10 = 55.
int ScaleNote(int root, int degree) {
    int oct = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    int d = degree - oct * 7;
    return root + 12 * oct + kMinor[d];
}

struct Note {
    double start, length;  // beats
    // A scale degree, not a MIDI note: the lead adds the chord's degree and turns the sum into a
    // note through ScaleNote.
    int pitch;
    double vel;
};

// Works in three passes: drums mixed as whole hits, tonal parts added sample by sample, then the
// level set. One generator serves the motif first and the drum noise after it, so a change in the
// drum pattern leaves the melody alone, while an extra draw in the motif shifts all later ones.
Stereo Render(const Song& s) {
    Noise rnd(s.seed);
    const double beat = 60.0 / s.bpm;
    // Sections in bars: intro, groove, lead, break, groove + lead, outro.
    struct Section { int bars; bool drums, bass, pad, lead, hats; };
    const Section sections[] = {{8, false, false, true, false, true},  {16, true, true, true, false, true},
                                {16, true, true, true, true, true},    {8, false, true, true, true, false},
                                {16, true, true, true, true, true},    {4, false, false, true, false, false}};
    int totalBars = 0;
    for (auto& sec : sections) totalBars += sec.bars;
    // The sections add up to 68 bars, 272 beats: at 124 bpm that is about 131.6 s, and the extra
    // 2.5 s holds the fading pad, echoes and reverb.
    const double songSeconds = totalBars * 4 * beat + 2.5;
    Stereo out(Frames(songSeconds));

    // The melody: a two-bar motif over the chord tones, varied on repeats.
    std::vector<Note> motif;
    {
        double t = 0;
        while (t < 8.0) {
            double len = rnd.Unit() < 0.6 ? 0.5 : (rnd.Unit() < 0.5 ? 1.0 : 0.25);
            if (rnd.Unit() < 0.18) { t += len; continue; }  // a rest
            int deg = int(rnd.Range(0, 8));
            motif.push_back({t, len * 0.9, deg, rnd.Range(0.7, 1.0)});
            t += len;
        }
    }

    // Drum voices rendered as one-shots into the mix.
    auto addKick = [&](double at, double vel) {
        std::size_t i0 = Frames(at);
        double ph = 0;
        for (std::size_t k = 0; k < Frames(0.35) && i0 + k < out.size(); ++k) {
            double t = double(k) / kRate;
            // The pitch drops from 135 Hz towards 45 Hz, so the phase is summed step by step; a
            // sine of frequency times time would bend wrongly while the frequency moves.
            ph += kTau * (45 + 90 * std::exp(-t / 0.03)) / kRate;
            float v = float(vel * 0.9 * std::exp(-t / 0.16) * std::sin(ph));
            out.l[i0 + k] += v;
            out.r[i0 + k] += v;
        }
    };
    auto addSnare = [&](double at, double vel) {
        std::size_t i0 = Frames(at);
        Biquad bp = Biquad::BandPass(1900, 0.7);
        for (std::size_t k = 0; k < Frames(0.25) && i0 + k < out.size(); ++k) {
            double t = double(k) / kRate;
            float v = float(vel * (0.45 * std::exp(-t / 0.12) * bp(rnd.White()) * 2.0 +
                                   0.3 * std::exp(-t / 0.05) * std::sin(kTau * 190 * t)));
            out.l[i0 + k] += v * 0.95f;
            out.r[i0 + k] += v;
        }
    };
    auto addHat = [&](double at, double vel, bool open) {
        std::size_t i0 = Frames(at);
        Biquad hp = Biquad::HighPass(7500, 0.8);
        double decay = open ? 0.12 : 0.025;
        // After five decay times the level is down to e^-5, under one percent, so the cut is
        // hardly heard: 0.125 s closed, 0.6 s open.
        for (std::size_t k = 0; k < Frames(decay * 5) && i0 + k < out.size(); ++k) {
            double t = double(k) / kRate;
            float v = float(vel * 0.22 * std::exp(-t / decay) * hp(rnd.White()));
            out.l[i0 + k] += v * 0.7f;
            out.r[i0 + k] += v;
        }
    };

    // Tonal parts are rendered per sample from the arrangement.
    Osc bassOsc, leadOsc, leadOsc2;
    std::array<Osc, 9> padOsc;
    Biquad bassLp = Biquad::LowPass(700, 1.1), padLpL = Biquad::LowPass(1600, 0.7), padLpR = Biquad::LowPass(1600, 0.7),
           leadLp = Biquad::LowPass(3200, 0.8);
    Reverb reverb;
    std::vector<float> delayL(Frames(beat * 0.75), 0.0f), delayR(Frames(beat * 0.75), 0.0f);
    std::size_t dp = 0;
    double kickEnv = 0;

    int bar0 = 0;
    for (const auto& sec : sections) {
        for (int b = 0; b < sec.bars; ++b) {
            int bar = bar0 + b;
            double barStart = bar * 4 * beat;
            if (sec.drums) {
                for (int q = 0; q < 4; ++q) addKick(barStart + q * beat, q == 0 ? 1.0 : 0.85);
                if (b % 4 == 3) addKick(barStart + 3.5 * beat, 0.6);
                addSnare(barStart + 1 * beat, 0.9);
                addSnare(barStart + 3 * beat, 1.0);
            }
            if (sec.hats)
                for (int e = 0; e < 8; ++e) addHat(barStart + e * 0.5 * beat, e % 2 ? 1.0 : 0.6, e == 7 && b % 2 == 1);
        }
        bar0 += sec.bars;
    }

    // Per-sample pass for bass, pad and lead.
    const std::size_t total = out.size();
    const double songBeats = totalBars * 4.0;
    for (std::size_t i = 0; i < total; ++i) {
        double t = double(i) / kRate;
        double bt = t / beat;
        int bar = int(bt / 4);
        float l = 0, r = 0, send = 0;
        if (bt < songBeats + 4) {
            // Past the last bar the index is held, so the tail keeps the last section and its
            // chord; inBar below uses the unheld bar and starts again from 0.
            int barC = std::min(bar, totalBars - 1);
            // Which section.
            int acc = 0;
            const Section* sec = &sections[0];
            for (const auto& x : sections) {
                if (barC < acc + x.bars) { sec = &x; break; }
                acc += x.bars;
            }
            bool tail = bt >= songBeats;
            int chordDeg = s.chords[std::size_t(barC % 4)];
            double inBar = bt - bar * 4.0;
            // Pad: the chord's triad, three detuned saws a note, slow swell.
            {
                // The swell starts from zero at each bar line and is full after 0.6 beats, so a
                // new chord enters from silence. In the tail it also decays with a time constant
                // of 1.5 beats.
                double swell = std::min(1.0, inBar / 0.6) * (tail ? std::exp(-(bt - songBeats) / 1.5) : 1.0);
                double padL = 0, padR = 0;
                // Every second scale degree builds the triad: with root 57 and chord degree 5, the
                // degrees 5, 7 and 9 give notes 65, 69 and 72.
                for (int n = 0; n < 3; ++n) {
                    double f = Midi(ScaleNote(s.root, chordDeg + 2 * n) + (n == 0 ? 0 : 0));
                    padL += padOsc[std::size_t(n * 3)].Saw(f * 0.997) + 0.5 * padOsc[std::size_t(n * 3 + 1)].Saw(f * 1.0);
                    padR += padOsc[std::size_t(n * 3 + 2)].Saw(f * 1.003) + 0.5 * padOsc[std::size_t(n * 3 + 1)].phase;
                }
                double duck = 1.0 - 0.35 * kickEnv;
                double v = 0.05 * swell * duck;
                l += float(padLpL(float(padL)) * v);
                r += float(padLpR(float(padR)) * v);
                send += float((padL + padR) * v * 0.3);
            }
            if (sec->bass && !tail) {
                // Eighth-note bass on the chord root, octave jump on the off-beats of the second half.
                double e = std::fmod(inBar, 0.5);
                int step = int(inBar / 0.5);
                int note = ScaleNote(s.root - 24, chordDeg) + ((step == 5 || step == 7) ? 12 : 0);
                double env = std::exp(-e / 0.18) * std::min(1.0, e / 0.004);
                double v = bassLp(float(bassOsc.Saw(Midi(note)))) * env * 0.32;
                l += float(v);
                r += float(v);
            }
            if (sec->lead && !tail) {
                double inMotif = std::fmod(bt, 8.0);
                int phrase = int(bt / 8.0);
                for (const auto& n : motif) {
                    if (inMotif < n.start || inMotif >= n.start + n.length) continue;
                    // The motif moves with the chord, and every fourth phrase sits two degrees
                    // higher. For root 57, chord degree 2 and pitch 1 in such a phrase, the degree
                    // is 5 and the note 69 + 8 = 77.
                    int deg = n.pitch + (phrase % 4 == 3 ? 2 : 0) + chordDeg;
                    double f = Midi(ScaleNote(s.root + 12, deg)) * (1.0 + 0.004 * std::sin(kTau * 5.5 * t));
                    double a = inMotif - n.start;
                    double env = std::min(1.0, a / 0.01) * std::exp(-a / 0.6) * std::min(1.0, (n.start + n.length - inMotif) / 0.02);
                    double v = leadLp(float(0.6 * leadOsc.Square(f) + 0.4 * leadOsc2.Saw(f * 1.005))) * env * n.vel * 0.09;
                    l += float(v * 0.9);
                    r += float(v);
                    send += float(v * 0.5);
                    break;
                }
            }
        }
        // Kick envelope for the pad's ducking (follows the kicks of the drum sections).
        {
            double ph = std::fmod(bt, 1.0);
            int barC = std::min(bar, totalBars - 1);
            int acc = 0;
            bool drums = false;
            for (const auto& x : sections) {
                if (barC < acc + x.bars) { drums = x.drums; break; }
                acc += x.bars;
            }
            // The pad of the next sample reads this value. It restarts on whole beats, so the
            // extra kick at beat 3.5 does not trigger it again.
            kickEnv = drums && bt < songBeats ? std::exp(-ph / 0.12) : 0.0;
        }
        // Echo of the lead and the reverb send.
        float dl = delayL[dp], dr = delayR[dp];
        // Both lines are read before they are written, since they share one cursor. The send
        // enters on the left only and then swaps sides: an impulse of 1 comes back as 0.6 left,
        // 0.21 right, then about 0.07 left, each 0.75 beats apart.
        delayL[dp] = send * 0.6f + dr * 0.35f;
        delayR[dp] = dl * 0.35f;
        dp = (dp + 1) % delayL.size();
        l += dl * 0.5f;
        r += dr * 0.5f;
        reverb.Process(send + (dl + dr) * 0.2f, l, r);
        out.l[i] += l;
        out.r[i] += r;
    }
    // Master: gentle saturation, then a common loudness over both channels.
    Buffer both;
    both.reserve(total * 2);
    for (std::size_t i = 0; i < total; ++i) {
        out.l[i] = SoftClip(out.l[i] * 1.2f);
        out.r[i] = SoftClip(out.r[i] * 1.2f);
        both.push_back(out.l[i]);
        both.push_back(out.r[i]);
    }
    // Loudness is measured after the saturation and over both channels together, so one gain keeps
    // the stereo balance; the floor avoids dividing by zero on silence.
    double g = DbToLin(-17.0) / std::max(1e-9, Rms(both));
    double peak = Peak(both) * g;
    // The peak limit wins over the loudness target: with RMS at -20 dB and the peak at 0 dB, the
    // gain of +3 dB is cut to -1 dB, and the track ends at -21 dB RMS.
    if (peak > DbToLin(-1.0)) g *= DbToLin(-1.0) / peak;
    for (std::size_t i = 0; i < total; ++i) {
        out.l[i] = float(out.l[i] * g);
        out.r[i] = float(out.r[i] * g);
    }
    return out;
}

}  // namespace

void MakeMusic(const content::fs::path& out, Report& report) {
    const Song songs[] = {
        {"Track0", 124, 57, {0, 5, 2, 6}, Hash("song0")},  // A minor: i VI III VII
        {"Track1", 112, 52, {0, 3, 5, 4}, Hash("song1")},  // E minor: i iv VI v
        {"Track2", 132, 50, {0, 6, 5, 6}, Hash("song2")},  // D minor: i VII VI VII
    };
    for (const auto& s : songs) report.Music(out / (std::string("Sounds/Music/") + s.file + ".ogg"), Render(s));
}

}  // namespace snd
