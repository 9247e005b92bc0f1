// Engine loops: per engine family a set of seamless loops (idle; low, medium and high bands on and off the
// throttle; the rev limiter) built from the firing pulses of its cylinders, and the EngineSound asset of every
// engine of the catalogue with its volume and pitch curves over the rpm fraction.
#include <algorithm>
#include <map>

#include "Sounds.h"

namespace snd {

namespace {

struct Family {
    const char* name;
    int cylinders;
    double idleRpm, lowRpm, medRpm, highRpm;
    double f1, f2;        // exhaust resonance and bark, Hz
    double tau1, tau2;    // their decays, s
    double uneven;        // per-cylinder amplitude spread (cross-plane burble, odd-fire thrum)
    double timing;        // per-cylinder firing-time spread, share of the firing interval
    double clatter;       // diesel knock level
    double brightness;    // muffler cut-off scale
};

const Family kFamilies[] = {
    {"Triple", 3, 900, 2200, 3700, 5400, 150, 700, 0.0065, 0.0022, 0.16, 0.03, 0.0, 0.9},
    {"Four", 4, 880, 2300, 3900, 5800, 190, 850, 0.0055, 0.0018, 0.07, 0.015, 0.0, 1.0},
    {"Six", 6, 820, 2300, 4000, 6000, 210, 1000, 0.0050, 0.0016, 0.09, 0.02, 0.0, 1.1},
    {"Diesel", 6, 720, 1500, 2600, 3900, 120, 480, 0.0080, 0.0025, 0.08, 0.02, 0.35, 0.75},
    {"Eight", 8, 760, 2100, 3700, 5600, 140, 620, 0.0070, 0.0020, 0.24, 0.05, 0.0, 0.95},
    {"Twelve", 12, 1000, 2600, 4600, 7200, 260, 1300, 0.0040, 0.0012, 0.03, 0.01, 0.0, 1.25},
};

const Family& FamilyOf(const std::string& engineName) {
    auto has = [&](const char* s) { return engineName.find(s) != std::string::npos; };
    if (has("V12")) return kFamilies[5];
    if (has("V8")) return kFamilies[4];
    if (has("Diesel")) return kFamilies[3];
    if (has("V6")) return kFamilies[2];
    if (has("Putter")) return kFamilies[0];
    return kFamilies[1];
}

enum class Load { Idle, On, Off, Limiter };

// One loop at about `rpm`; the loop holds a whole number of engine cycles, and `actualRpm` is the rpm that makes
// that exact (the pitch curves use it).
Buffer EngineLoop(const Family& f, double rpm, Load load, std::uint64_t seed, double& actualRpm) {
    Noise rnd(seed);
    const double cycleT = 120.0 / rpm;
    const int cycles = std::max(2, int(std::lround(1.3 / cycleT)));
    const std::size_t n = Frames(cycles * cycleT);
    actualRpm = cycles * 120.0 * kRate / double(n);
    const double cycleFrames = double(n) / cycles;
    const double ff = actualRpm / 60.0 * f.cylinders / 2.0;  // firing frequency
    Buffer b(n, 0.0f);

    // Fixed per-cylinder character.
    std::vector<double> amp(std::size_t(f.cylinders)), shift(std::size_t(f.cylinders));
    for (int j = 0; j < f.cylinders; ++j) {
        amp[std::size_t(j)] = 1.0 + f.uneven * rnd.Range(-1, 1);
        shift[std::size_t(j)] = f.timing * rnd.Range(-1, 1);
    }
    const bool on = load == Load::On || load == Load::Limiter;
    const double cycleVar = load == Load::Idle ? 0.14 : (on ? 0.05 : 0.18);
    const double barkGain = on ? 0.85 : (load == Load::Idle ? 0.45 : 0.3);
    const double pulseGain = on ? 1.0 : (load == Load::Idle ? 0.7 : 0.55);
    const double f1 = f.f1 * (on ? 1.0 : 0.9), f2 = f.f2 * (on ? 1.1 : 0.85);
    const std::size_t len = std::size_t(6.0 * f.tau1 * kRate);
    for (int c = 0; c < cycles; ++c) {
        for (int j = 0; j < f.cylinders; ++j) {
            double slot = (double(j) + shift[std::size_t(j)]) / f.cylinders;
            double start = (c + slot) * cycleFrames;
            double a = pulseGain * amp[std::size_t(j)] * (1.0 + cycleVar * rnd.Range(-1, 1));
            // Off the throttle an occasional unburnt charge pops in the exhaust.
            bool pop = load == Load::Off && rnd.Unit() < 0.05;
            double bark = pop ? 1.6 : barkGain;
            double ph = rnd.Range(0, kTau);
            for (std::size_t k = 0; k < len; ++k) {
                double t = (double(k) + (1.0 - (start - std::floor(start)))) / kRate;
                double v = a * (std::exp(-t / f.tau1) * std::sin(kTau * f1 * t) +
                                bark * std::exp(-t / f.tau2) * std::sin(kTau * f2 * t + ph));
                std::size_t idx = (std::size_t(std::floor(start)) + k) % n;
                b[idx] += float(v);
            }
            if (f.clatter > 0) {
                for (std::size_t k = 0; k < std::size_t(0.004 * kRate); ++k) {
                    double t = double(k) / kRate;
                    std::size_t idx = (std::size_t(std::floor(start)) + k) % n;
                    b[idx] += float(f.clatter * a * std::exp(-t / 0.0009) * rnd.Range(-1, 1));
                }
            }
        }
    }
    // The firing tone and its second harmonic (whole cycles in the loop, so they join).
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        b[i] += float((on ? 0.32 : 0.22) * std::sin(kTau * ff * t) + 0.12 * std::sin(kTau * 2 * ff * t + 0.7));
    }
    // Intake and exhaust rush: band-passed noise breathing with the firing.
    {
        Buffer nz(n);
        for (auto& x : nz) x = rnd.White();
        Biquad bp = Biquad::BandPass(on ? 1400 : 700, 0.8);
        FilterLoop(nz, bp);
        double level = on ? 0.5 : (load == Load::Idle ? 0.22 : 0.3);
        for (std::size_t i = 0; i < n; ++i) {
            double t = double(i) / kRate;
            double env = 0.55 + 0.45 * std::sin(kTau * ff * t);
            b[i] += float(level * env * nz[i]);
        }
    }
    if (load == Load::Limiter) {
        // Ignition cut bouncing off the limiter: a whole number of cuts in the loop, edges smoothed over ~3 ms.
        int cuts = std::max(1, int(std::lround(double(n) / kRate * 13.0)));
        double period = double(n) / cuts;
        const double k = 1.0 - std::exp(-1.0 / (0.003 * kRate));
        double g = 1.0;
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < n; ++i) {
                double target = std::fmod(double(i), period) / period < 0.62 ? 1.0 : 0.15;
                g += (target - g) * k;
                if (pass == 1) b[i] *= float(g);
            }
        }
    }
    // Muffler, drive and DC.
    double cutoff = f.brightness * (load == Load::Idle ? 1500 : (on ? 900 + rpm * 0.55 : 600 + rpm * 0.3));
    Biquad lp1 = Biquad::LowPass(cutoff, 0.8), lp2 = Biquad::LowPass(cutoff * 1.6, 0.6);
    FilterLoop(b, lp1);
    FilterLoop(b, lp2);
    double drive = on ? 1.9 : 1.2;
    double pre = 1.0 / std::max(1e-6, Rms(b)) * 0.35;
    for (float& x : b) x = SoftClip(float(x * pre * drive)) / float(drive);
    Biquad hp = Biquad::HighPass(28, 0.7);
    FilterLoop(b, hp);
    double target = load == Load::Off ? -21.0 : (load == Load::Idle ? -19.0 : -17.0);
    Loudness(b, target);
    return b;
}

content::ordered Curve(const std::vector<std::pair<double, double>>& k) { return content::SmoothCurve(k); }

// Cross-fade shape: rises from `from` to a peak at `at`, falls to 0 at `to`.
content::ordered BandVolume(double from, double at, double to, double top = 1.0) {
    return Curve({{from, 0.0}, {(from + at) / 2, 0.7 * top}, {at, top}, {(at + to) / 2, 0.7 * top}, {to, 0.0}});
}

}  // namespace

void MakeEngines(const content::json& engines, const content::fs::path& out, Report& report) {
    struct Refs {
        double idle, low, med, high;
    };
    std::map<std::string, Refs> made;
    double reverseRef = 0.0;
    {
        // Reverse-gear whine, shared by every engine: straight-cut gear mesh at 540 Hz with its harmonics.
        Noise rnd(Hash("reverse"));
        const std::size_t n = Frames(1.0);
        Buffer b(n);
        reverseRef = 540.0;
        for (std::size_t i = 0; i < n; ++i) {
            double t = double(i) / kRate;
            double am = 1.0 + 0.15 * std::sin(kTau * 6.0 * t);
            b[i] = float(am * (0.5 * std::sin(kTau * 540 * t) + 0.2 * std::sin(kTau * 1080 * t + 0.3) +
                               0.08 * std::sin(kTau * 1620 * t + 1.1)) +
                         0.04 * rnd.White());
        }
        Biquad lp = Biquad::LowPass(3000, 0.7);
        FilterLoop(b, lp);
        Loudness(b, -22.0);
        report.Clip(out / "Sounds/Engines/Reverse.wav", b, true);
    }
    for (const auto& e : engines) {
        const std::string engineName = e.at("name");
        const Family& f = FamilyOf(engineName);
        const std::string dir = std::string("Sounds/Engines/") + f.name + "/";
        if (!made.count(f.name)) {
            Refs r{};
            struct L { const char* name; double rpm; Load load; double* ref; };
            L layers[] = {{"Idle", f.idleRpm, Load::Idle, &r.idle},    {"LowOn", f.lowRpm, Load::On, &r.low},
                          {"LowOff", f.lowRpm, Load::Off, nullptr},     {"MedOn", f.medRpm, Load::On, &r.med},
                          {"MedOff", f.medRpm, Load::Off, nullptr},     {"HighOn", f.highRpm, Load::On, &r.high},
                          {"HighOff", f.highRpm, Load::Off, nullptr},   {"Max", f.highRpm, Load::Limiter, nullptr}};
            for (const auto& l : layers) {
                double actual = 0.0;
                Buffer b = EngineLoop(f, l.rpm, l.load, Hash(std::string(f.name) + l.name), actual);
                if (l.ref) *l.ref = actual;
                report.Clip(out / (dir + l.name + ".wav"), b, true);
            }
            made[f.name] = r;
        }
        const Refs& r = made[f.name];
        const double rpmMax = e.at("rpm")[1];
        const double xi = r.idle / rpmMax, xl = r.low / rpmMax, xm = r.med / rpmMax, xh = r.high / rpmMax;
        // Pitch follows the rpm: a straight line through 0 with the slope of the recording's rpm.
        auto pitch = [&](double ref) {
            double k = rpmMax / ref;
            return content::ordered::array({content::ordered::array({0.0, 0.0, content::R(k, 4), content::R(k, 4)}),
                                            content::ordered::array({1.0, content::R(k, 4), content::R(k, 4), content::R(k, 4)})});
        };
        content::ordered doc;
        doc["type"] = "EngineSound";
        doc["dopplerAmount"] = 0.8;
        doc["distanceMin"] = 4.0;
        doc["distanceMax"] = 150.0;
        for (const char* k : {"Idle", "LowOff", "LowOn", "MedOff", "MedOn", "HighOff", "HighOn", "Max"})
            doc[std::string("clip") + k] = dir + k;
        doc["clipReverse"] = "Sounds/Engines/Reverse";
        doc["idleVolCurve"] = Curve({{0.0, 1.0}, {xi, 1.0}, {(xi + xl) / 2, 0.7}, {xl, 0.0}});
        doc["idlePitchCurve"] = pitch(r.idle);
        doc["lowVolCurve"] = BandVolume(xi, xl, xm);
        doc["lowPitchCurve"] = pitch(r.low);
        doc["medVolCurve"] = BandVolume(xl, xm, xh);
        doc["medPitchCurve"] = pitch(r.med);
        doc["highVolCurve"] = Curve({{xm, 0.0}, {(xm + xh) / 2, 0.7}, {xh, 1.0}, {1.1, 1.0}});
        doc["highPitchCurve"] = pitch(r.high);
        doc["maxVolCurve"] = Curve({{0.955, 0.0}, {0.995, 1.0}});
        doc["reverseVolCurve"] = Curve({{0.0, 0.3}, {0.5, 0.55}, {1.0, 0.8}});
        doc["reversePitchCurve"] = content::ordered::array({content::ordered::array({0.0, 0.75, 0.9, 0.9}),
                                                            content::ordered::array({1.0, 1.65, 0.9, 0.9})});
        (void)reverseRef;
        const std::size_t index = report.engineIndex++;
        report.Doc(out / ("Assets/ScriptableObjects/EngineSounds/Engine" + std::to_string(index) + ".json"), doc);
    }
}

}  // namespace snd
