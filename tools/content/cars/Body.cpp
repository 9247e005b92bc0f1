#include "Body.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace carmodels {
namespace {

double Smooth(double e0, double e1, double x) {
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
double Lerp(double a, double b, double t) { return a + (b - a) * t; }

// Where the cabin sits, as fractions of the length from the front bumper, and the heights as fractions of the
// overall height. One row per style.
struct StyleShape {
    double windscreen, roofFront, roofRear, boot;  // fractions of length from the front
    double belt, nose, tail;                       // fractions of height
    double roofWidth;                              // roof half width per body half width
    double clearance;                              // body bottom, fraction of the wheel radius
    bool fourDoors;
};

StyleShape ShapeOf(Style s) {
    switch (s) {
        case Style::Hatch: return {0.30, 0.46, 0.86, 0.97, 0.56, 0.46, 0.60, 0.80, 0.55, false};
        case Style::Van: return {0.12, 0.26, 0.97, 0.995, 0.50, 0.42, 0.52, 0.86, 0.60, false};
        case Style::Saloon: return {0.31, 0.45, 0.71, 0.82, 0.55, 0.44, 0.56, 0.80, 0.50, true};
        case Style::Pickup: return {0.30, 0.40, 0.56, 0.585, 0.58, 0.50, 0.58, 0.84, 0.80, false};
        case Style::Coupe: return {0.35, 0.52, 0.70, 0.88, 0.54, 0.40, 0.55, 0.76, 0.45, false};
        case Style::Racer: return {0.37, 0.51, 0.63, 0.80, 0.50, 0.32, 0.52, 0.70, 0.35, false};
        case Style::Buggy: return {0.36, 0.47, 0.74, 0.80, 0.60, 0.50, 0.60, 0.82, 0.95, false};
    }
    return ShapeOf(Style::Saloon);
}

enum Band { kBottom, kSide, kShoulder, kGreenhouse, kRoof };

struct RingPoint {
    double x, y;
    Band band;
};

constexpr int kStations = 110;

}  // namespace

Style StyleForType(int carType) {
    switch (carType) {
        case 0: return Style::Hatch;
        case 1: return Style::Van;
        case 2: return Style::Saloon;
        case 3: return Style::Pickup;
        case 4: return Style::Coupe;
        case 5: return Style::Racer;
        default: return Style::Buggy;
    }
}

BodyOut BuildBody(const BodyParams& p) {
    BodyOut out;
    const StyleShape s = ShapeOf(p.style);
    BodyFrame& f = out.f;
    const double L = p.length, H = p.height * p.roofScale;
    f.zFront = L / 2 + p.axleShift * 0;
    f.zRear = -L / 2;
    f.zAxleF = p.wheelbase / 2 + p.axleShift;
    f.zAxleR = -p.wheelbase / 2 + p.axleShift;
    auto zAt = [&](double frac) { return f.zFront - frac * L; };
    f.zWindscreen = zAt(s.windscreen);
    f.zRoofF = zAt(s.roofFront);
    f.zRoofR = zAt(s.roofRear);
    f.zBoot = zAt(s.boot);
    f.yBottom = p.wheelRadius * s.clearance + 0.06;
    f.yBelt = H * s.belt;
    f.yRoof = H;
    f.yNose = H * s.nose;
    f.yTail = H * s.tail;
    f.halfWidth = p.width / 2;
    f.roofHalfWidth = f.halfWidth * s.roofWidth;
    const double archR = p.wheelRadius * p.archScale;
    f.doorFront = f.zAxleF - archR - 0.08;
    f.doorRear = s.fourDoors ? f.zAxleR + archR + 0.08 : std::max(f.zRoofR, f.zAxleR + archR + 0.08);
    if (p.style == Style::Van) f.doorRear = f.zWindscreen - 0.9;
    if (p.style == Style::Pickup) f.doorRear = f.zRoofR - 0.02;

    const double endRound = std::min(0.45, L * 0.09);
    const double bootDrop = p.style == Style::Pickup ? 0.0 : 0.04;

    // Belt (hood and deck) line along z.
    auto belt = [&](double z) {
        if (z > f.zWindscreen) {
            double t = (z - f.zWindscreen) / (f.zFront - f.zWindscreen);
            return Lerp(f.yBelt, f.yNose, t * t);
        }
        if (z < f.zBoot) {
            double t = (f.zBoot - z) / (f.zBoot - f.zRear);
            return Lerp(f.yBelt + bootDrop, f.yTail, t * t);
        }
        return f.yBelt + bootDrop * Smooth(f.zRoofR, f.zBoot, f.zRoofR - (z - f.zBoot));
    };
    // Greenhouse height 0..1: rises along the windscreen, falls along the rear window.
    auto cabin = [&](double z) {
        if (z >= f.zWindscreen || z <= f.zBoot) return 0.0;
        if (z > f.zRoofF) return 1.0 - Smooth(f.zRoofF, f.zWindscreen, z);
        if (z < f.zRoofR) return Smooth(f.zBoot, f.zRoofR, z);
        return 1.0;
    };
    auto arch = [&](double z) {
        double best = -1e9;
        for (double za : {f.zAxleF, f.zAxleR}) {
            double dz = z - za;
            if (std::fabs(dz) < archR) best = std::max(best, p.wheelRadius + std::sqrt(archR * archR - dz * dz));
        }
        return best;
    };
    // Plan-view rounding of the ends: 1 in the middle, 0 at the bumper tips.
    auto endFactor = [&](double z) {
        double d = std::max(0.0, std::fabs(z) - (L / 2 - endRound)) / endRound;
        return std::sqrt(std::max(0.0, 1.0 - d * d));
    };

    // Right half of a section, bottom centre to top centre.
    auto section = [&](double z) {
        const double y0 = f.yBottom, yb = belt(z);
        const double g = cabin(z);
        const double crown = 0.035;
        const double yt = yb + crown + g * (f.yRoof - yb - crown);
        const double hw = f.halfWidth, hwLow = hw * 0.95;
        const double hwTop = Lerp(hw * 0.9, f.roofHalfWidth, g);
        std::vector<RingPoint> r;
        r.push_back({0.0, y0, kBottom});
        r.push_back({hwLow * 0.35, y0, kBottom});
        r.push_back({hwLow * 0.7, y0, kBottom});
        r.push_back({hwLow * 0.9, y0 + 0.005, kBottom});
        r.push_back({hwLow * 0.98, y0 + 0.035, kSide});
        const int sideSteps = 6;
        for (int k = 0; k <= sideSteps; ++k) {
            double t = static_cast<double>(k) / sideSteps;
            double bulge = std::sin(t * M_PI) * 0.025 * hw;
            r.push_back({Lerp(hwLow, hw * 0.985, t) + bulge, Lerp(y0 + 0.09, yb - 0.03, t), kSide});
        }
        r.push_back({hw * 0.965, yb - 0.005, kShoulder});
        r.push_back({hw * 0.93, yb + 0.01, kShoulder});
        const int ghSteps = 5;
        for (int k = 1; k <= ghSteps; ++k) {
            double t = static_cast<double>(k) / ghSteps;
            r.push_back({Lerp(hw * 0.91, hwTop, t), Lerp(yb + 0.015, yt - 0.03 * g - 0.004, t), kGreenhouse});
        }
        const int roofSteps = 5;
        for (int k = 1; k <= roofSteps; ++k) {
            double t = static_cast<double>(k) / roofSteps;
            double x = hwTop * (1.0 - t);
            r.push_back({x, yt - 0.03 * g * (1 - t) * (1 - t) + 0.004 * t, kRoof});
        }
        // Arches: the lower side is lifted over the wheels.
        const double a = arch(z);
        if (a > 0) {
            for (RingPoint& q : r) {
                if (q.band == kRoof || q.band == kGreenhouse || q.band == kShoulder) continue;
                if (q.x < hw * 0.55) continue;
                double lift = std::min(a, yb - 0.06);
                if (q.y < lift) q.y = Lerp(q.y, lift, std::clamp((q.x - hw * 0.55) / (hw * 0.4), 0.0, 1.0));
            }
        }
        // Ends: narrowed in plan and drawn together in height.
        const double e = endFactor(z);
        const double yc = (y0 + yb) * 0.5;
        for (RingPoint& q : r) {
            q.x *= e;
            q.y = yc + (q.y - yc) * (0.55 + 0.45 * e);
        }
        return r;
    };

    // The grid: stations from the rear to the front, the ring right half then left half.
    std::vector<double> zs;
    for (int i = 0; i < kStations; ++i) {
        double t = static_cast<double>(i) / (kStations - 1);
        // Denser near the ends, where the shell turns.
        double u = 0.5 - 0.5 * std::cos(t * M_PI);
        zs.push_back(Lerp(f.zRear, f.zFront, Lerp(t, u, 0.35)));
    }
    std::vector<std::vector<RingPoint>> rings;
    for (double z : zs) {
        auto half = section(z);
        std::vector<RingPoint> ring = half;
        for (int k = static_cast<int>(half.size()) - 2; k >= 1; --k) ring.push_back({-half[k].x, half[k].y, half[k].band});
        rings.push_back(ring);
    }
    const int M = static_cast<int>(rings[0].size());
    const int halfN = static_cast<int>(section(0).size()) - 1;  // index of the top centre
    Mesh grid;
    for (int i = 0; i < kStations; ++i)
        for (int j = 0; j < M; ++j) {
            const RingPoint& q = rings[i][j];
            const double u = 0.25 + 0.75 * (zs[i] - f.zRear) / L;
            const double v = 0.8 * std::clamp((q.y - f.yBottom) / (f.yRoof - f.yBottom), 0.0, 1.0);
            grid.Vertex({q.x, q.y, zs[i]}, {0, 1, 0}, u, v);
        }
    auto at = [&](int i, int j) { return static_cast<uint32_t>(i * M + ((j % M) + M) % M); };
    for (int i = 0; i + 1 < kStations; ++i)
        for (int j = 0; j < M; ++j) grid.Quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    SmoothNormals(grid);

    // The shadow hull: the same shell at a tenth of its stations and half its ring points, closed at the ends. The
    // dentable body casts no shadow (it is drawn once, skinned); this stands in for it in the sun's shadow map.
    {
        std::vector<int> stations;
        for (int i = 0; i < kStations; i += 9) stations.push_back(i);
        if (stations.back() != kStations - 1) stations.push_back(kStations - 1);
        std::vector<int> ringIdx;
        for (int j = 0; j < M; j += 2) ringIdx.push_back(j);
        const int R = static_cast<int>(ringIdx.size());
        Mesh& h = out.shadowHull;
        for (int i : stations)
            for (int j : ringIdx) {
                const RingPoint& q = rings[static_cast<size_t>(i)][static_cast<size_t>(j)];
                h.Vertex({q.x, q.y, zs[static_cast<size_t>(i)]}, {0, 1, 0}, 0, 0);
            }
        const int S = static_cast<int>(stations.size());
        auto hv = [&](int i, int j) { return static_cast<uint32_t>(i * R + ((j % R) + R) % R); };
        for (int i = 0; i + 1 < S; ++i)
            for (int j = 0; j < R; ++j) h.Quad(hv(i, j), hv(i, j + 1), hv(i + 1, j + 1), hv(i + 1, j));
        // End caps: fans round each end ring's first point.
        for (int end : {0, S - 1})
            for (int j = 1; j + 1 < R; ++j) h.Tri(hv(end, 0), hv(end, j), hv(end, j + 1));
        h.name = "ShadowHull";
    }

    // Part of each quad.
    enum Part { kBody, kGlass, kHood, kHoodCutoutHole, kTrunk, kDoorL, kDoorR };
    auto partOf = [&](int i, int j) {
        const double z = 0.5 * (zs[i] + zs[i + 1]);
        const RingPoint& a = rings[i][j];
        const RingPoint& b = rings[i][(j + 1) % M];
        const Band band = std::min(a.band, b.band) == kBottom ? kBottom : std::max(a.band, b.band);
        const bool right = j < halfN;
        const double g = cabin(z);
        const bool top = band == kRoof || (band == kGreenhouse && g < 0.02);
        // Glass.
        if (band == kGreenhouse && g > 0.9) {
            const double pillar = 0.07;
            bool isPillar = z > f.zRoofF - pillar || z < f.zRoofR + pillar;
            if (ShapeOf(p.style).fourDoors && std::fabs(z - 0.5 * (f.zRoofF + f.zRoofR)) < 0.05) isPillar = true;
            if (p.style == Style::Van && std::fabs(z - f.doorRear) < 0.05) isPillar = true;
            if (!isPillar) return kGlass;
        }
        if (band == kRoof && g > 0.04 && g < 0.97) {
            const double x = std::max(std::fabs(a.x), std::fabs(b.x));
            const double hwTop = Lerp(f.halfWidth * 0.9, f.roofHalfWidth, g);
            if (x < hwTop * 0.86) return kGlass;
        }
        if (top && z > f.zWindscreen + 0.04 && z < f.zFront - endRound * 0.6) {
            const double x = std::max(std::fabs(a.x), std::fabs(b.x));
            if (x < f.halfWidth * 0.9) {
                const double zc = Lerp(f.zWindscreen, f.zFront, 0.45);
                if (x < 0.24 && std::fabs(z - zc) < 0.22) return kHoodCutoutHole;
                return kHood;
            }
        }
        if (top && z < f.zBoot - 0.04 && z > f.zRear + endRound * 0.6 && p.style != Style::Van) {
            const double x = std::max(std::fabs(a.x), std::fabs(b.x));
            if (x < f.halfWidth * 0.9) return kTrunk;
        }
        if ((band == kSide || band == kShoulder || (band == kGreenhouse && g > 0.9)) && z > f.doorRear &&
            z < f.doorFront && a.y > arch(z) + 0.02)
            return right ? kDoorR : kDoorL;
        return kBody;
    };

    // Copy quads into part meshes, each with its own vertices.
    std::map<int, std::map<uint32_t, uint32_t>> remap;
    auto emit = [&](Mesh& m, int key, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        auto& r = remap[key];
        auto get = [&](uint32_t gi) {
            auto it = r.find(gi);
            if (it != r.end()) return it->second;
            uint32_t ni = m.Vertex(grid.pos[gi], grid.nrm[gi], grid.uv[gi][0], grid.uv[gi][1]);
            r.emplace(gi, ni);
            return ni;
        };
        m.Quad(get(a), get(b), get(c), get(d));
    };
    for (int i = 0; i + 1 < kStations; ++i)
        for (int j = 0; j < M; ++j) {
            uint32_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            switch (partOf(i, j)) {
                case kBody: emit(out.body, 0, a, b, c, d); break;
                case kGlass: emit(out.glass, 1, a, b, c, d); break;
                case kHood:
                    emit(out.hood, 2, a, b, c, d);
                    emit(out.hoodCutout, 3, a, b, c, d);
                    break;
                case kHoodCutoutHole: emit(out.hood, 2, a, b, c, d); break;
                case kTrunk: emit(out.trunk, 4, a, b, c, d); break;
                case kDoorL: emit(out.doorL, 5, a, b, c, d); break;
                case kDoorR: emit(out.doorR, 6, a, b, c, d); break;
            }
        }
    out.body.name = "Body";
    out.glass.name = "Glass";
    out.hood.name = "Hood";
    out.hoodCutout.name = "HoodCutout";
    out.trunk.name = "Trunk";
    out.doorL.name = "DoorL";
    out.doorR.name = "DoorR";
    // Hinges where real ones are: the hood at the windscreen, the trunk at the rear window, doors at the front.
    out.hoodHinge.pivot = {0, belt(f.zWindscreen + 0.05), f.zWindscreen + 0.05};
    out.trunkHinge.pivot = {0, belt(f.zBoot - 0.05) + 0.02, f.zBoot - 0.05};
    out.doorLHinge.pivot = {-f.halfWidth, 0.5 * (f.yBottom + f.yBelt), f.doorFront};
    out.doorRHinge.pivot = {f.halfWidth, 0.5 * (f.yBottom + f.yBelt), f.doorFront};

    // The outermost body point near a spot, for things that sit on the surface.
    auto surfaceZ = [&](double x, double y, bool front) {
        double best = front ? -1e9 : 1e9;
        for (const V3& q : grid.pos) {
            if (std::fabs(q.x - x) > 0.12 || std::fabs(q.y - y) > 0.08) continue;
            best = front ? std::max(best, q.z) : std::min(best, q.z);
        }
        return best < -1e8 || best > 1e8 ? (front ? f.zFront : f.zRear) : best;
    };

    // Number plates: flat panels proud of the nose and the tail; their uvs cover the plate corner of the decal
    // sheet (the body's own uvs keep out of it).
    const double plateW = 0.36, plateH = 0.2;
    auto plate = [&](Mesh& m, bool front, double y) {
        const double z = surfaceZ(0, y, front) + (front ? 0.012 : -0.012);
        const double x0 = -plateW / 2, x1 = plateW / 2;
        const double u0 = 0.0, u1 = 112.0 / 512.0, v0 = 1.0 - 64.0 / 512.0, v1 = 1.0;
        V3 n(0, 0, front ? 1 : -1);
        // Seen from behind (rear plate), screen right is -x; from the front it is +x... the picture reads the
        // right way round from either side.
        uint32_t a, b, c, d;
        if (front) {
            a = m.Vertex({x1, y - plateH / 2, z}, n, u0, v0);
            b = m.Vertex({x1, y + plateH / 2, z}, n, u0, v1);
            c = m.Vertex({x0, y + plateH / 2, z}, n, u1, v1);
            d = m.Vertex({x0, y - plateH / 2, z}, n, u1, v0);
        } else {
            a = m.Vertex({x0, y - plateH / 2, z}, n, u0, v0);
            b = m.Vertex({x0, y + plateH / 2, z}, n, u0, v1);
            c = m.Vertex({x1, y + plateH / 2, z}, n, u1, v1);
            d = m.Vertex({x1, y - plateH / 2, z}, n, u1, v0);
        }
        m.Quad(a, b, c, d);
    };
    // Bumpers sit across the lower nose and tail; the front plate above the bumper where the nose is tall enough.
    const double bumperYFront = Lerp(f.yBottom, f.yNose, 0.3), bumperYRear = Lerp(f.yBottom, f.yTail, 0.3);
    const double plateYFront = std::clamp(bumperYFront + 0.2, Lerp(f.yBottom, f.yNose, 0.45), Lerp(f.yBottom, f.yNose, 0.62));
    const double plateYRear = Lerp(f.yBottom, f.yTail, 0.62);
    plate(out.plateFront, true, plateYFront);
    plate(out.plateRear, false, plateYRear);
    out.plateFront.name = "PlateFront";
    out.plateRear.name = "PlateRear";

    // Lights.
    const double lightX = f.halfWidth * 0.62;
    const double headY = Lerp(f.yBottom, f.yNose, 0.8);
    const double tailY = Lerp(f.yBottom, f.yTail, 0.85);
    for (int side : {-1, 1}) {
        const double x = side * lightX;
        if (!p.popupLights) {
            const double z = surfaceZ(x, headY, true);
            Box(out.lightsHead, {x, headY, z - 0.03}, {f.halfWidth * 0.16, 0.045, 0.05});
        } else {
            Mesh& lid = side < 0 ? out.popupL : out.popupR;
            V3& pivot = side < 0 ? out.popupPivotL : out.popupPivotR;
            const double zp = f.zFront - endRound * 0.9 - 0.2;
            pivot = {x, belt(zp) + 0.012, zp};
            // Lid flush with the hood when down; its front face is the lamp.
            Box(lid, {0, -0.02, 0.11}, {f.halfWidth * 0.17, 0.03, 0.11});
            Box(lid, {0, -0.02, 0.225}, {f.halfWidth * 0.14, 0.022, 0.008});
            lid.name = side < 0 ? "PopupLightL" : "PopupLightR";
            // Small fixed indicator lamps in the nose.
            const double z = surfaceZ(x, headY - 0.05, true);
            Box(out.lightsHead, {x, headY - 0.05, z - 0.02}, {f.halfWidth * 0.1, 0.02, 0.03});
        }
        const double zt = surfaceZ(x, tailY, false);
        Box(out.lightsTail, {x, tailY, zt + 0.03}, {f.halfWidth * 0.17, 0.05, 0.05});
        Box(out.brakeLights, {x, tailY, zt + 0.025}, {f.halfWidth * 0.175, 0.055, 0.05});
    }
    out.lightsHead.name = "HeadLights";
    out.lightsTail.name = "TailLights";
    out.brakeLights.name = "BrakeLights";

    // Interior: two seats, dashboard, steering wheel.
    const double seatZ = Lerp(f.zRoofF, f.zRoofR, 0.45);
    const double floorY = f.yBottom + 0.06;
    for (int side : {-1, 1}) {
        const double x = side * f.roofHalfWidth * 0.48;
        Box(out.seat, {x, floorY + 0.22, seatZ}, {0.22, 0.06, 0.24});
        Box(out.seat, {x, floorY + 0.5, seatZ - 0.24}, {0.22, 0.3, 0.05});
        Box(out.seat, {x, floorY + 0.86, seatZ - 0.26}, {0.12, 0.08, 0.04});
    }
    out.seat.name = "Seats";
    const double dashZ = Lerp(f.zWindscreen, f.zRoofF, 0.35);
    Box(out.dashboard, {0, f.yBelt - 0.02, dashZ}, {f.roofHalfWidth * 0.92, 0.09, 0.16});
    out.dashboard.name = "Dashboard";
    Box(out.interior, {0, floorY, seatZ}, {f.roofHalfWidth * 0.95, 0.02, 0.9});
    Box(out.interior, {0, floorY + 0.2, seatZ + 0.05}, {0.08, 0.15, 0.45});  // centre tunnel
    out.interior.name = "InteriorFloor";
    out.steeringPivot = {-f.roofHalfWidth * 0.48, f.yBelt + 0.02, dashZ - 0.28};
    {
        // Ring facing the driver (tilted back), hub and three spokes, in the pivot's frame.
        const int seg = 18;
        const double r = 0.17;
        const double tilt = 0.45;
        auto ringPoint = [&](double ang) {
            V3 q(std::cos(ang) * r, std::sin(ang) * r, 0);
            return V3(q.x, q.y * std::cos(tilt), -q.y * std::sin(tilt));
        };
        for (int k = 0; k < seg; ++k)
            Tube(out.steeringWheel, ringPoint(2 * M_PI * k / seg), ringPoint(2 * M_PI * (k + 1) / seg), 0.018, 6);
        for (double ang : {0.0, M_PI, 1.5 * M_PI}) Tube(out.steeringWheel, {0, 0, 0}, ringPoint(ang), 0.014, 5);
        Tube(out.steeringWheel, {0, 0, 0}, {0, -0.12, 0.22}, 0.025, 6);  // column
        out.steeringWheel.name = "SteeringWheel";
    }

    // Frame: floor pan, axle beams, exhausts.
    Box(out.frame, {0, f.yBottom - 0.02, 0.5 * (f.zAxleF + f.zAxleR)}, {f.halfWidth * 0.7, 0.025, p.wheelbase * 0.55});
    for (double za : {f.zAxleF, f.zAxleR}) {
        CylinderX(out.frame, -p.track / 2 + 0.12, p.track / 2 - 0.12, p.wheelRadius, za, 0.035, 8);
        Box(out.frame, {0, p.wheelRadius + 0.03, za}, {0.14, 0.08, 0.12});
    }
    out.frame.name = "Frame";
    const double exY = f.yBottom + 0.06;
    auto pipe = [&](Mesh& m, double x) {
        const double z0 = f.zRear + 0.05, z1 = f.zAxleR + 0.3;
        Tube(m, {x, exY, z1}, {x, exY, z0 - 0.06}, 0.035, 10);
        // Chrome tip: a wider short tube.
        Tube(m, {x, exY, z0 + 0.03}, {x, exY, z0 - 0.08}, 0.048, 12);
    };
    pipe(out.exhaustSingle, f.halfWidth * 0.55);
    pipe(out.exhaustDual, f.halfWidth * 0.5);
    pipe(out.exhaustDual, -f.halfWidth * 0.5);
    out.exhaustSingle.name = "ExhaustSingle";
    out.exhaustDual.name = "ExhaustDual";

    // Roll cages: 0 none, 1 main hoop, 2 hoops and roof bars, 3 full cage with braces and door bars.
    out.cages.resize(4);
    for (int level = 1; level <= 3; ++level) {
        Mesh& m = out.cages[level];
        m.name = "Cage" + std::to_string(level);
        const double x = f.roofHalfWidth - 0.06, yTop = f.yRoof - 0.06, yLow = floorY + 0.02;
        const double zMain = Lerp(f.zRoofF, f.zRoofR, 0.82), zFrontHoop = Lerp(f.zRoofF, f.zWindscreen, 0.15);
        const double rr = 0.022;
        auto hoop = [&](double z, double xTop) {
            Tube(m, {-x, yLow, z}, {-xTop, yTop, z}, rr, 8);
            Tube(m, {x, yLow, z}, {xTop, yTop, z}, rr, 8);
            Tube(m, {-xTop, yTop, z}, {xTop, yTop, z}, rr, 8);
        };
        hoop(zMain, x * 0.92);
        if (level >= 2) {
            hoop(zFrontHoop, x * 0.85);
            Tube(m, {-x * 0.92, yTop, zMain}, {-x * 0.85, yTop, zFrontHoop}, rr, 8);
            Tube(m, {x * 0.92, yTop, zMain}, {x * 0.85, yTop, zFrontHoop}, rr, 8);
        }
        if (level >= 3) {
            Tube(m, {-x * 0.92, yTop, zMain}, {x, yLow, zMain}, rr, 8);
            Tube(m, {-x, yLow + 0.25, zMain}, {-x, yLow + 0.25, zFrontHoop}, rr, 8);
            Tube(m, {x, yLow + 0.25, zMain}, {x, yLow + 0.25, zFrontHoop}, rr, 8);
            Tube(m, {-x, yLow + 0.45, zMain}, {-x, yLow + 0.1, zFrontHoop}, rr, 8);
            Tube(m, {x, yLow + 0.45, zMain}, {x, yLow + 0.1, zFrontHoop}, rr, 8);
            Tube(m, {-x * 0.92, yTop, zMain}, {-x, yLow, zMain - 0.5}, rr, 8);
            Tube(m, {x * 0.92, yTop, zMain}, {x, yLow, zMain - 0.5}, rr, 8);
        }
    }

    const double roofMid = 0.5 * (f.zRoofF + f.zRoofR);
    out.roofTop = {0, f.yRoof + 0.01, roofMid};
    out.spoilerMount = {0, belt(f.zRear + endRound + 0.1) + 0.02, f.zRear + endRound + 0.1};
    if (p.style == Style::Hatch || p.style == Style::Van)
        out.spoilerMount = {0, f.yRoof - 0.01, f.zRoofR + 0.02};
    // The engine under the hood, centred below the cut-out's hole (a blower shows through it). The engine models
    // are low (kEngineHeight from sump to air box); where the hood is lower still, the sump sinks below the floor
    // pan, up to 20 cm. The engine is not scaled: its damage box is sized in its own space.
    {
        const double zHole = Lerp(f.zWindscreen, f.zFront, 0.45);
        constexpr double kEngineHeight = 0.34, kFront = 0.36, kRear = 0.46;  // the longest engine's extent
        // Short hoods: back from the nose's rounding, the blower still under the hole.
        const double zc = zHole - 0.03 - std::clamp(zHole + kFront - (f.zFront - 2 * endRound), 0.0, 0.15);
        // The shell's top over the engine (the hood, drawn down towards the nose), lowest where the engine is.
        double hoodLow = 1e9;
        for (size_t i = 0; i < zs.size(); ++i)
            if (zs[i] >= zc - kRear - 0.05 && zs[i] <= zc + kFront + 0.05)
                for (const RingPoint& q : rings[i])
                    if (std::fabs(q.x) < 0.3 && q.y > f.yBelt * 0.5) hoodLow = std::min(hoodLow, q.y);
        const double base = std::clamp(hoodLow - 0.08 - kEngineHeight, f.yBottom - 0.2, f.yBottom + 0.05);
        out.engineBay = {0, base + 0.02, zc};
    }
    // Bumpers: the back face flush with the body where it is three quarters of its half width out, so the bar
    // meets the rounded nose and tail instead of standing in front of their tips; a little narrower than the body.
    auto surfaceZOut = [&](double xOut, double y, bool front) {
        double best = front ? -1e9 : 1e9;
        for (const V3& q : grid.pos) {
            if (std::fabs(q.x) < xOut || std::fabs(q.y - y) > 0.07) continue;
            best = front ? std::max(best, q.z) : std::min(best, q.z);
        }
        return best < -1e8 || best > 1e8 ? (front ? f.zFront : f.zRear) : best;
    };
    out.bumperWidth = 2 * f.halfWidth * 0.92;
    // The factory bumper's face (0.09 m in front of its mount) stands 2 cm proud of the body's very end.
    out.bumperFront = {0, bumperYFront, std::max(surfaceZOut(f.halfWidth * 0.75, bumperYFront, true) + 0.04, f.zFront - 0.07)};
    out.bumperRear = {0, bumperYRear, std::min(surfaceZOut(f.halfWidth * 0.75, bumperYRear, false) - 0.04, f.zRear + 0.07)};
    out.sillY = f.yBottom + 0.08;
    return out;
}

}  // namespace carmodels
