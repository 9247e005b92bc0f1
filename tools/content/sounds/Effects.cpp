// Car, tyre, crash and interface sounds.
#include <algorithm>

#include "Sounds.h"

namespace snd {

namespace {

// A loop of `seconds` from a generator of samples: made 0.25 s longer and cross-faded so it joins.
template <class G>
Buffer Loop(double seconds, G&& gen) {
    // The extra quarter second is source material for the join: for 2 s, n is 88200 and fade
    // 11025, so gen fills 99225 samples. CrossfadeLoop starts the result at sample n, which
    // directly follows the loop's last sample, n - 1.
    const std::size_t n = Frames(seconds), fade = Frames(0.25);
    Buffer b(n + fade);
    // Samples are asked for once each and in rising order, so a generator may carry filter state,
    // noise and phase from one call to the next.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = gen(i);
    return CrossfadeLoop(b, n, fade);
}

// Decaying modes (frequency, decay s, level) summed into b from `start`.
struct Mode { double f, decay, level; };
// Adds to what b already holds, so hits can overlap. Each mode draws one random phase, so adding
// or reordering modes shifts every later draw from rnd and changes the rest of the sound.
void AddModes(Buffer& b, std::size_t start, const std::vector<Mode>& modes, Noise& rnd) {
    for (const auto& m : modes) {
        double ph = rnd.Range(0, kTau);
        // The inner min stops the unsigned subtraction wrapping when start lies past the end; len
        // is then 0. Six decay times take a mode down to exp(-6), about 0.0025 of its level, so
        // the cut is hard to hear.
        std::size_t len = std::min(b.size() - std::min(b.size(), start), Frames(m.decay * 6));
        for (std::size_t k = 0; k < len; ++k) {
            double t = double(k) / kRate;
            b[start + k] += float(m.level * std::exp(-t / m.decay) * std::sin(kTau * m.f * t + ph));
        }
    }
}

Buffer Crash(int strength, std::uint64_t seed) {
    Noise rnd(seed);
    // Strengths 0, 1 and 2 give s = 0.6, 1.0 and 1.4, and lengths of 0.6, 1.1 and 1.6 s.
    const double s = 0.6 + 0.4 * strength;  // 0 light .. 2 heavy
    Buffer b(Frames(0.6 + 0.5 * strength));
    // Body thump: a falling low tone.
    for (std::size_t i = 0; i < std::min(b.size(), Frames(0.35)); ++i) {
        double t = double(i) / kRate;
        // As f is multiplied by the whole of t below, the heard pitch is the slope of f * t: 125
        // Hz at the start, 55 Hz at 0.05 s, and a dip to about 45 Hz at 0.1 s before it settles
        // back towards 55.
        double f = 55 + 70 * std::exp(-t / 0.05);
        b[i] += float(1.1 * s * std::exp(-t / (0.07 + 0.03 * strength)) * std::sin(kTau * f * t));
    }
    // The crunch: noise burst through a falling low-pass.
    Biquad lp = Biquad::LowPass(5000);
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        // New coefficients every 64 samples, about 1.5 ms, save work. Set keeps the filter's past
        // samples, so the sweep from 6600 towards 600 Hz doesn't restart it; the first pass
        // already replaces the 5000 Hz above.
        if (i % 64 == 0) lp.Set(0, 600 + 6000 * std::exp(-t / 0.12), 0.9);
        b[i] += lp(float(0.9 * s * std::exp(-t / (0.06 + 0.05 * strength)) * rnd.White()));
    }
    // Sheet-metal modes: inharmonic, ringing a little.
    std::vector<Mode> modes;
    // 9, 12 or 15 modes. The braces fix the order of the three draws, frequency, decay, level,
    // which repeatable output depends on.
    for (int k = 0; k < 9 + 3 * strength; ++k)
        modes.push_back({rnd.Range(240, 2600), rnd.Range(0.05, 0.18 + 0.1 * strength), rnd.Range(0.05, 0.16) * s});
    AddModes(b, 0, modes, rnd);
    // Debris: small clinks after the hit.
    for (int k = 0; k < 6 + 8 * strength; ++k) {
        std::size_t at = Frames(rnd.Range(0.05, 0.25 + 0.3 * strength));
        if (at >= b.size()) continue;
        AddModes(b, at, {{rnd.Range(1500, 5200), rnd.Range(0.008, 0.03), rnd.Range(0.04, 0.12)}}, rnd);
    }
    // Rumble and offset go before the clipper, so that tanh bends both halves of the wave alike.
    // The peak is set last because clipping and fading both change it: -5.5, -3.5 and -1.5 dBFS
    // for strengths 0 to 2.
    Biquad hp = Biquad::HighPass(35);
    FilterOnce(b, hp);
    for (float& x : b) x = SoftClip(x * 1.4f);
    Fade(b, 0.0005, 0.08);
    PeakNormalise(b, -1.5 - 2.0 * (2 - strength));
    return b;
}

Buffer Glass(std::uint64_t seed) {
    Noise rnd(seed);
    Buffer b(Frames(1.1));
    // The crack.
    Biquad hp = Biquad::HighPass(2500);
    for (std::size_t i = 0; i < Frames(0.05); ++i) {
        double t = double(i) / kRate;
        b[i] += hp(float(0.8 * std::exp(-t / 0.01) * rnd.White()));
    }
    // Shards: many short bright rings spread over the fall.
    for (int k = 0; k < 70; ++k) {
        // The power crowds shards towards the start: a draw of 0.5 gives about 0.21 s, while the
        // latest possible is 0.71 s. Even then the longest ring, 6 * 0.06 s, ends at 1.07 s,
        // inside the buffer.
        double when = 0.01 + 0.7 * std::pow(rnd.Unit(), 1.8);
        std::size_t at = Frames(when);
        // The factor 1 - when makes later shards quieter, but only in the first, lower ring of
        // each pair.
        AddModes(b, at, {{rnd.Range(2500, 9000), rnd.Range(0.01, 0.06), rnd.Range(0.03, 0.12) * (1.0 - when)},
                         {rnd.Range(4000, 11000), rnd.Range(0.005, 0.02), rnd.Range(0.02, 0.06)}}, rnd);
    }
    Fade(b, 0.0005, 0.1);
    PeakNormalise(b, -3.0);
    return b;
}

Buffer GearShift(std::uint64_t seed, double tone) {
    Noise rnd(seed);
    Buffer b(Frames(0.22));
    // Two ringing modes tied to tone, plus a fixed 95 Hz knock that both shift sounds share.
    AddModes(b, 0, {{tone, 0.03, 0.5}, {tone * 2.7, 0.015, 0.25}, {95, 0.04, 0.6}}, rnd);
    Biquad bp = Biquad::BandPass(2800, 1.2);
    for (std::size_t i = 0; i < Frames(0.02); ++i) b[i] += bp(float(0.6 * std::exp(-double(i) / kRate / 0.004) * rnd.White()));
    std::size_t second = Frames(0.07);  // the lever seating
    AddModes(b, second, {{tone * 1.3, 0.02, 0.3}}, rnd);
    Fade(b, 0.0005, 0.05);
    PeakNormalise(b, -6.0);
    return b;
}

// Zero switches a part off: grit 0 skips the grains in Roll, squeal 0 skips the tone in Skid, and
// the matching pitch is then unused.
struct Ground {
    const char* name;
    // Rolling: noise colour and grit.
    double rollLow, rollHigh, grit, gritTone;
    // Skid: tonal squeal share, squeal pitch, noise band.
    double squeal, squealF, skidBand, skidQ;
};

// The name goes into both the file name and the noise seed, so renaming a ground also changes how
// it sounds.
const Ground kGrounds[] = {
    {"Asphalt", 120, 900, 0.0, 0, 0.85, 1050, 2200, 0.9},
    {"Concrete", 150, 1300, 0.05, 3000, 0.75, 1250, 2600, 0.8},
    {"Dirt", 80, 1800, 0.55, 1600, 0.0, 0, 900, 0.6},
    {"Grass", 70, 700, 0.15, 900, 0.0, 0, 500, 0.5},
    {"Sand", 100, 2600, 0.3, 3500, 0.0, 0, 1800, 0.5},
    {"Snow", 90, 1200, 0.45, 2200, 0.2, 650, 1100, 0.7},
    {"Ice", 300, 4500, 0.0, 0, 0.35, 1600, 4200, 1.2},
};

Buffer Roll(const Ground& g, std::uint64_t seed) {
    Noise rnd(seed);
    Biquad hp = Biquad::HighPass(g.rollLow), lp = Biquad::LowPass(g.rollHigh), gb = Biquad::BandPass(g.gritTone > 0 ? g.gritTone : 1000, 1.5);
    double grain = 0;
    Buffer b = Loop(2.0, [&](std::size_t) {
        float x = lp(hp(rnd.Pink() * 2.0f));
        if (g.grit > 0) {
            // A chance of 0.004 per sample starts about 176 grains a second. Each fades by 0.985
            // per sample, to about a third in 1.5 ms, and a new one replaces the old rather than
            // adding to it.
            if (rnd.Unit() < 0.004) grain = rnd.Range(0.4, 1.0);
            grain *= 0.985;
            x += float(g.grit * gb(float(grain * rnd.White())) * 3.0);
        }
        return x;
    });
    // Loudness treats each sample on its own, with no memory, so it can't open the seam. Fade
    // would, which is why loops skip it.
    Loudness(b, -24.0);
    return b;
}

Buffer Skid(const Ground& g, std::uint64_t seed) {
    Noise rnd(seed);
    Biquad band = Biquad::BandPass(g.skidBand, g.skidQ), lp = Biquad::LowPass(6000);
    double ph = 0, wob = 0;
    Buffer b = Loop(2.0, [&](std::size_t i) {
        double t = double(i) / kRate;
        double x = (1.0 - g.squeal) * band(rnd.White()) * 2.5;
        if (g.squeal > 0) {
            // Stick-slip squeal: a tone wandering in pitch with rough amplitude.
            wob += (rnd.White() * 0.02 - wob * 0.001);
            double f = g.squealF * (1.0 + 0.03 * std::sin(kTau * 5.3 * t) + 0.02 * wob);
            // Phase is summed step by step, so a wandering f bends the pitch without jumps, and
            // the harmonics at 2 * ph and 3 * ph stay locked to it.
            ph += kTau * f / kRate;
            // Roughness between 0.5 and 1.0 at around 17 Hz, itself swayed at 3.1 Hz so that the
            // beat isn't regular.
            double am = 0.75 + 0.25 * std::sin(kTau * 17 * t + 2 * std::sin(kTau * 3.1 * t));
            x += g.squeal * am * (std::sin(ph) + 0.35 * std::sin(2 * ph + 0.4) + 0.12 * std::sin(3 * ph)) * 0.6;
            x += g.squeal * 0.15 * band(rnd.White());
        }
        return lp(float(x));
    });
    Loudness(b, -21.0);
    return b;
}

Buffer Brake(std::uint64_t seed) {
    Noise rnd(seed);
    double ph = 0;
    Buffer b = Loop(1.5, [&](std::size_t i) {
        double t = double(i) / kRate;
        // A vibrato of 0.6 percent, about 16 Hz either side of 2650.
        double f = 2650 * (1.0 + 0.006 * std::sin(kTau * 6.5 * t));
        ph += kTau * f / kRate;
        return float(0.5 * std::sin(ph) + 0.12 * std::sin(2 * ph) + 0.03 * rnd.White());
    });
    Loudness(b, -20.0);
    return b;
}

Buffer TurboLoop(double f, double hiss, std::uint64_t seed) {
    Noise rnd(seed);
    Biquad bp = Biquad::BandPass(f * 1.5, 2.0);
    double ph = 0;
    Buffer b = Loop(1.5, [&](std::size_t i) {
        double t = double(i) / kRate;
        // The 4 Hz wobble makes six whole turns in 1.5 s, and both pitches in use also complete
        // whole cycles, so the tone meets the loop's start in phase.
        ph += kTau * f * (1.0 + 0.004 * std::sin(kTau * 4 * t)) / kRate;
        return float(0.4 * std::sin(ph) + 0.1 * std::sin(2 * ph) + hiss * bp(rnd.White()));
    });
    Loudness(b, -24.0);
    return b;
}

Buffer BlowOff(double seconds, std::uint64_t seed) {
    Noise rnd(seed);
    Buffer b(Frames(seconds));
    Biquad bp = Biquad::BandPass(3000, 1.0);
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate, u = t / seconds;
        if (i % 32 == 0) bp.Set(2, 4200 - 2600 * u, 1.1);
        // Only releases longer than 0.5 s flutter. The rate is the slope of the phase, 28 - 20 *
        // u, so it slows from 28 to 8 Hz rather than to 18.
        double flutter = seconds > 0.5 ? 0.65 + 0.35 * std::sin(kTau * (28 - 10 * u) * t) : 1.0;
        // A 10 ms rise, then a fall that reaches zero at the end; u stays below 1, so the power
        // never gets a negative base.
        double env = std::min(1.0, t / 0.01) * std::pow(1.0 - u, 1.6);
        b[i] = bp(float(env * flutter * rnd.White() * 3.0));
    }
    Fade(b, 0.002, 0.05);
    PeakNormalise(b, -6.0);
    return b;
}

// A police siren's wail: a horn tone rising and falling between about 650 and 1350 Hz every 4 s, a little
// overdriven as a roof speaker is.
Buffer Siren(std::uint64_t seed) {
    Noise rnd(seed);
    Biquad horn = Biquad::BandPass(1400, 0.8);
    Biquad hp = Biquad::HighPass(300);
    double ph = 0;
    Buffer b = Loop(4.0, [&](std::size_t i) {
        const double t = double(i) / kRate;
        // Starts at 650 Hz, peaks at 1350 after 2 s and is back at 650 at 4 s. The mean of 1000 Hz
        // gives 4000 whole cycles, so pitch and phase both match at the join.
        const double f = 1000 - 350 * std::cos(kTau * t / 4.0);
        ph += kTau * f / kRate;
        const double tone = std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.3 * std::sin(3 * ph) + 0.12 * std::sin(4 * ph);
        const float driven = SoftClip(float(1.6 * tone));
        return hp(float(0.7 * driven + 0.6 * horn(driven) + 0.01 * rnd.White()));
    });
    Loudness(b, -21.0);
    return b;
}

// A short tone with harmonics and an envelope (interface sounds).
Buffer Tone(double seconds, std::vector<std::pair<double, double>> partials, double attack, double decay) {
    Buffer b(Frames(seconds));
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double env = std::min(1.0, t / attack) * std::exp(-t / decay);
        double v = 0;
        for (auto [f, a] : partials) v += a * std::sin(kTau * f * t);
        b[i] = float(env * v);
    }
    // Every partial starts at zero, so no fade-in is needed; a length of 0 skips that loop in
    // Fade. The level is left to the caller.
    Fade(b, 0.0, 0.02);
    return b;
}

}  // namespace

// Seeds are hashed from fixed names, so each clip's noise is independent of the order of these
// calls. The last argument is true for clips built by Loop and false for the one-shots.
void MakeEffects(const content::fs::path& out, Report& report) {
    for (int k = 0; k < 3; ++k)
        report.Clip(out / ("Sounds/Crash/Crash" + std::to_string(k) + ".wav"), Crash(k, Hash("crash") + k), false);
    report.Clip(out / "Sounds/Crash/Glass.wav", Glass(Hash("glass")), false);
    report.Clip(out / "Sounds/Car/GearShift0.wav", GearShift(Hash("shift0"), 410), false);
    report.Clip(out / "Sounds/Car/GearShift1.wav", GearShift(Hash("shift1"), 520), false);
    report.Clip(out / "Sounds/Car/Brake.wav", Brake(Hash("brake")), true);
    report.Clip(out / "Sounds/Car/Siren.wav", Siren(Hash("siren")), true);
    for (const auto& g : kGrounds) {
        report.Clip(out / (std::string("Sounds/Wheels/Roll") + g.name + ".wav"), Roll(g, Hash(std::string("roll") + g.name)), true);
        report.Clip(out / (std::string("Sounds/Wheels/Skid") + g.name + ".wav"), Skid(g, Hash(std::string("skid") + g.name)), true);
    }
    report.Clip(out / "Sounds/Turbo/Spool.wav", TurboLoop(2400, 0.3, Hash("spool")), true);
    report.Clip(out / "Sounds/Turbo/SpoolMax.wav", TurboLoop(3600, 0.45, Hash("spoolmax")), true);
    report.Clip(out / "Sounds/Turbo/BlowOffShort0.wav", BlowOff(0.28, Hash("bos0")), false);
    report.Clip(out / "Sounds/Turbo/BlowOffShort1.wav", BlowOff(0.34, Hash("bos1")), false);
    // Both long releases pass the 0.5 s limit in BlowOff and flutter; the two short ones don't.
    report.Clip(out / "Sounds/Turbo/BlowOffLong0.wav", BlowOff(0.8, Hash("bol0")), false);
    report.Clip(out / "Sounds/Turbo/BlowOffLong1.wav", BlowOff(0.95, Hash("bol1")), false);

    Buffer click = Tone(0.05, {{1900, 0.5}, {3800, 0.15}}, 0.0008, 0.012);
    Loudness(click, -24.0);
    report.Clip(out / "Sounds/UI/Click.wav", click, false);
    Buffer beep = Tone(0.3, {{880, 0.6}, {1760, 0.2}, {2640, 0.06}}, 0.004, 0.12);
    Loudness(beep, -18.0);
    report.Clip(out / "Sounds/UI/CountdownBeep.wav", beep, false);
    Buffer go = Tone(0.8, {{1760, 0.45}, {2217.5, 0.3}, {2637, 0.25}, {3520, 0.08}}, 0.004, 0.3);
    Loudness(go, -17.0);
    report.Clip(out / "Sounds/UI/CountdownGo.wav", go, false);
    // Coin: two quick bell notes, B5 then E6.
    Buffer coin = Tone(0.09, {{987.8, 0.5}, {1975.5, 0.2}, {2963, 0.08}}, 0.002, 0.05);
    Buffer second = Tone(0.4, {{1318.5, 0.5}, {2637, 0.2}, {3955.5, 0.06}}, 0.002, 0.14);
    // The first note ends faded to zero and the second starts from zero, so they butt together
    // without a click. Loudness runs on the joined clip, which keeps the balance between the
    // notes.
    coin.insert(coin.end(), second.begin(), second.end());
    Loudness(coin, -19.0);
    report.Clip(out / "Sounds/UI/Coin.wav", coin, false);
}

}  // namespace snd
