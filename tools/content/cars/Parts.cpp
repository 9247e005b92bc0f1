#include "Parts.h"

#include <cmath>

namespace carmodels {
namespace {

// A ring-shaped band of quads around the x axis between two radii at one x (a flat annulus) or between two x at
// one radius; uv u is set to `u` so the wheel texture picks tyre or rim.
void Annulus(Mesh& m, double x, double r0, double r1, int sides, bool facePlusX, double u0, double u1) {
    const uint32_t base = static_cast<uint32_t>(m.pos.size());
    V3 n(facePlusX ? 1 : -1, 0, 0);
    for (int s = 0; s <= sides; ++s) {
        double a = 2 * M_PI * s / sides;
        m.Vertex({x, std::sin(a) * r0, std::cos(a) * r0}, n, u0, static_cast<double>(s) / sides);
        m.Vertex({x, std::sin(a) * r1, std::cos(a) * r1}, n, u1, static_cast<double>(s) / sides);
    }
    for (int s = 0; s < sides; ++s) {
        uint32_t a = base + 2 * s, b = a + 1, c = a + 3, d = a + 2;
        if (facePlusX) m.Quad(a, d, c, b);
        else m.Quad(a, b, c, d);
    }
}

// Tyre: a rounded profile swept around the x axis; normals point outwards.
void Tyre(Mesh& m, double halfWidth, double rOuter, double rInner, int sides) {
    const int prof = 10;
    std::vector<std::pair<double, double>> pts;  // (x, r)
    for (int k = 0; k <= prof; ++k) {
        double t = static_cast<double>(k) / prof;  // -x side wall .. tread .. +x side wall
        double a = t * M_PI;
        double x = -std::cos(a) * halfWidth;
        double bulge = std::sin(a);
        double r = rInner + (rOuter - rInner) * (0.25 + 0.75 * std::pow(bulge, 0.35));
        pts.push_back({x, r});
    }
    const uint32_t base = static_cast<uint32_t>(m.pos.size());
    for (int s = 0; s <= sides; ++s) {
        double a = 2 * M_PI * s / sides;
        for (int k = 0; k <= prof; ++k) {
            double x = pts[k].first, r = pts[k].second;
            double dx = k == 0 ? -1 : (k == prof ? 1 : 0);
            V3 radial(0, std::sin(a), std::cos(a));
            V3 n = Normalized(V3(dx, 0, 0) + radial * (1.0 - std::fabs(dx) * 0.7), V3(0, 1, 0));
            m.Vertex({x, radial.y * r, radial.z * r}, n, 0.48 * k / prof, 4.0 * s / sides);
        }
    }
    const int row = prof + 1;
    for (int s = 0; s < sides; ++s)
        for (int k = 0; k < prof; ++k) {
            uint32_t a = base + s * row + k, b = a + 1, c = a + row + 1, d = a + row;
            m.Quad(a, d, c, b);
        }
}

}  // namespace

WheelMeshes BuildWheel(int rim) {
    WheelMeshes w;
    const int sides = 28;
    const double hw = 0.09;
    Tyre(w.wheel, hw, 1.0, 0.66, sides);
    // Rim: barrel, a face on each side (the wheel reads the same from either side) with a design per option.
    const double rRim = 0.66;
    const int style = rim % 5;
    const int spokes = 4 + (rim * 3) % 5;  // 4..8
    const double depth = 0.02 + 0.01 * (rim % 3);
    for (int side : {-1, 1}) {
        const double xFace = side * (hw - depth);
        Annulus(w.wheel, side * (hw - 0.005), rRim * 0.92, rRim, sides, side > 0, 0.75, 0.75);  // lip
        if (style == 0 || style == 3) {
            // Spokes from hub to rim.
            for (int k = 0; k < spokes; ++k) {
                double a = 2 * M_PI * k / spokes + (style == 3 ? 0.2 : 0.0);
                V3 dir(0, std::sin(a), std::cos(a));
                Tube(w.wheel, V3(xFace, 0, 0) + dir * 0.14, V3(side * (hw - 0.008), 0, 0) + dir * (rRim * 0.93),
                     style == 3 ? 0.03 : 0.045, 5);
                if (style == 3) {
                    double a2 = a + 0.35;
                    V3 d2(0, std::sin(a2), std::cos(a2));
                    Tube(w.wheel, V3(xFace, 0, 0) + dir * 0.14, V3(side * (hw - 0.008), 0, 0) + d2 * (rRim * 0.93), 0.025, 5);
                }
            }
        } else if (style == 1) {
            // Solid disc with holes suggested by a darker inner ring.
            Annulus(w.wheel, xFace, 0.16, rRim * 0.92, sides, side > 0, 0.7, 0.72);
        } else if (style == 2) {
            // Mesh: many thin spokes in a lattice.
            for (int k = 0; k < 14; ++k) {
                double a = 2 * M_PI * k / 14;
                double b = a + 2 * M_PI / 7;
                V3 d1(0, std::sin(a), std::cos(a)), d2(0, std::sin(b), std::cos(b));
                Tube(w.wheel, V3(xFace, 0, 0) + d1 * 0.15, V3(side * (hw - 0.01), 0, 0) + d2 * (rRim * 0.92), 0.015, 4);
            }
        } else {
            // Deep dish: a cone from the hub out to the lip and five slots.
            Annulus(w.wheel, xFace * 0.6, 0.16, rRim * 0.5, sides, side > 0, 0.7, 0.72);
            for (int k = 0; k < 5; ++k) {
                double a = 2 * M_PI * k / 5;
                V3 dir(0, std::sin(a), std::cos(a));
                Tube(w.wheel, V3(xFace * 0.6, 0, 0) + dir * (rRim * 0.5), V3(side * (hw - 0.008), 0, 0) + dir * (rRim * 0.93), 0.06, 4);
            }
        }
        // Hub with its cap.
        CylinderX(w.wheel, side > 0 ? xFace - 0.01 : xFace - 0.02, side > 0 ? xFace + 0.02 : xFace + 0.01, 0, 0, 0.15, 14);
    }
    // Barrel inside the tyre.
    CylinderX(w.wheel, -hw + 0.01, hw - 0.01, 0, 0, rRim * 0.97, sides, false);
    for (auto& uv : w.wheel.uv) (void)uv;
    // Rim vertices use the metal part of the texture.
    const size_t tyreVerts = static_cast<size_t>(sides + 1) * 11;
    for (size_t i = tyreVerts; i < w.wheel.uv.size(); ++i) w.wheel.uv[i][0] = 0.6 + 0.3 * w.wheel.uv[i][0] * 0.1;
    w.wheel.name = "Wheel";

    // Disk inside the rim, calliper over it.
    CylinderX(w.disk, -0.015, 0.015, 0, 0, 0.5, 24);
    for (auto& uv : w.disk.uv) uv[0] = 0.62;
    w.disk.name = "BrakeDisk";
    Box(w.caliper, {0, 0.44, 0}, {0.035, 0.1, 0.16});
    w.caliper.name = "Caliper";
    // Shadow blob on the ground below the axle.
    const uint32_t c = w.shadow.Vertex({0, -0.98, 0}, {0, 1, 0}, 0.5, 0.5);
    for (int s = 0; s <= 16; ++s) {
        double a = 2 * M_PI * s / 16;
        w.shadow.Vertex({std::cos(a) * 0.16, -0.98, std::sin(a) * 0.9}, {0, 1, 0}, 0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a));
    }
    for (int s = 0; s < 16; ++s) w.shadow.Tri(c, c + 1 + s, c + 2 + s);
    w.shadow.name = "Shadow";
    return w;
}

Mesh BuildBumper(int option, bool front) {
    Mesh m;
    const double dir = front ? 1 : -1;
    switch (option) {
        case 0:  // factory moulding
            Box(m, {0, 0, 0}, {0.5, 0.09, 0.07});
            Box(m, {0, -0.05, dir * 0.05}, {0.46, 0.04, 0.04});
            break;
        case 1:  // tube bar
            CylinderX(m, -0.47, 0.47, 0.0, dir * 0.06, 0.05, 12);
            for (double x : {-0.3, 0.3}) Tube(m, {x, 0, dir * 0.06}, {x, 0, -dir * 0.06}, 0.035, 8);
            break;
        case 2:  // ram plate
            Box(m, {0, 0.02, dir * 0.06}, {0.5, 0.14, 0.04});
            for (double x : {-0.25, 0.0, 0.25}) Box(m, {x, 0.02, dir * 0.1}, {0.04, 0.12, 0.02});
            break;
        case 3:  // push bar with uprights
            CylinderX(m, -0.48, 0.48, -0.02, dir * 0.08, 0.045, 12);
            CylinderX(m, -0.3, 0.3, 0.22, dir * 0.1, 0.04, 12);
            for (double x : {-0.28, 0.28}) Tube(m, {x, -0.02, dir * 0.08}, {x, 0.24, dir * 0.1}, 0.04, 8);
            break;
        case 4:  // spiked plate
            Box(m, {0, 0, dir * 0.05}, {0.5, 0.1, 0.035});
            for (int k = 0; k < 7; ++k) {
                double x = -0.42 + 0.14 * k;
                Tube(m, {x, 0, dir * 0.08}, {x, 0, dir * 0.22}, 0.025, 6);
            }
            break;
        case 5:  // double tube
            CylinderX(m, -0.5, 0.5, 0.06, dir * 0.07, 0.04, 12);
            CylinderX(m, -0.5, 0.5, -0.07, dir * 0.07, 0.04, 12);
            break;
        default:  // plough
            for (int k = 0; k < 8; ++k) {
                double y = -0.1 + 0.05 * k;
                double z = dir * (0.1 + 0.04 * std::sin(k * 0.4));
                Box(m, {0, y, z}, {0.55, 0.03, 0.03});
            }
            for (double x : {-0.35, 0.35}) Box(m, {x, 0.05, dir * 0.02}, {0.03, 0.2, 0.08});
            break;
    }
    m.name = std::string(front ? "BumperFront" : "BumperRear") + std::to_string(option);
    return m;
}

Mesh BuildSpoiler(int option) {
    Mesh m;
    m.name = "Spoiler" + std::to_string(option);
    if (option == 0) return m;
    const double h = 0.06 + 0.03 * (option % 4);          // riser height
    const double chord = 0.18 + 0.03 * (option % 3);
    const double span = option % 2 ? 0.5 : 0.46;
    const double tilt = 0.05 * (option % 5);
    if (option % 6 == 1) {
        // Lip on the deck.
        Box(m, {0, 0.02, -0.02}, {span, 0.02, 0.09});
        return m;
    }
    for (double x : {-span * 0.7, span * 0.7}) Box(m, {x, h / 2, 0}, {0.02, h / 2, 0.05});
    const int plies = option >= 8 ? 2 : 1;
    for (int k = 0; k < plies; ++k) {
        const double y = h + 0.02 + k * 0.08;
        Box(m, {0, y, -k * 0.05}, {span, 0.015, chord / 2});
        Box(m, {0, y + 0.01 + tilt * 0.3, -chord / 2 - k * 0.05}, {span, 0.02 + tilt * 0.3, 0.015});
    }
    if (option >= 5) {
        // End plates.
        for (double x : {-span, span}) Box(m, {x, h + 0.05, 0}, {0.01, 0.06 + 0.02 * plies, chord / 2 + 0.02});
    }
    return m;
}

Mesh BuildSidebar(int option) {
    Mesh m;
    m.name = "Sidebar" + std::to_string(option);
    if (option == 0) return m;
    // The mount sits at the left sill; bars reach out along -x, one unit long in z.
    switch (option) {
        case 1: Box(m, {-0.03, 0, 0}, {0.04, 0.06, 0.5}); break;                 // skirt
        case 2: Tube(m, {-0.06, 0, -0.5}, {-0.06, 0, 0.5}, 0.04, 10); break;     // nerf tube
        case 3:
            Tube(m, {-0.08, 0.0, -0.5}, {-0.08, 0.0, 0.5}, 0.035, 10);
            Box(m, {-0.06, -0.02, 0}, {0.08, 0.01, 0.45});                        // step
            break;
        case 4:
            Tube(m, {-0.06, 0.02, -0.5}, {-0.06, 0.02, 0.5}, 0.045, 10);
            Tube(m, {-0.06, 0.18, -0.45}, {-0.06, 0.18, 0.45}, 0.035, 10);
            for (double z : {-0.35, 0.0, 0.35}) Tube(m, {-0.06, 0.02, z}, {-0.06, 0.18, z}, 0.03, 8);
            break;
        default:
            Box(m, {-0.05, 0.05, 0}, {0.05, 0.14, 0.5});                          // armour plate
            for (double z : {-0.4, -0.2, 0.0, 0.2, 0.4}) Box(m, {-0.1, 0.05, z}, {0.01, 0.12, 0.02});
            break;
    }
    return m;
}

Mesh BuildRoofAttachment(int option) {
    Mesh m;
    m.name = "Roof" + std::to_string(option);
    switch (option) {
        case 0: break;
        case 1:  // rack
            for (double x : {-0.5, 0.5}) Tube(m, {x, 0.05, -0.55}, {x, 0.05, 0.55}, 0.02, 8);
            for (double z : {-0.45, -0.15, 0.15, 0.45}) Tube(m, {-0.5, 0.05, z}, {0.5, 0.05, z}, 0.015, 6);
            for (double x : {-0.5, 0.5})
                for (double z : {-0.5, 0.5}) Box(m, {x, 0.025, z}, {0.03, 0.025, 0.04});
            break;
        case 2:  // light bar
            Box(m, {0, 0.06, 0.3}, {0.55, 0.04, 0.05});
            for (double x : {-0.4, 0.4}) Box(m, {x, 0.02, 0.3}, {0.02, 0.03, 0.02});
            break;
        case 3:  // roof box
            Box(m, {0, 0.12, -0.1}, {0.38, 0.1, 0.6});
            break;
        case 4:  // scoop
            Box(m, {0, 0.06, 0.15}, {0.16, 0.06, 0.2});
            Box(m, {0, 0.03, -0.1}, {0.14, 0.03, 0.12});
            break;
        case 5:  // antenna and mirror ball
            Tube(m, {0.3, 0, -0.3}, {0.3, 0.6, -0.35}, 0.008, 5);
            Box(m, {0.3, 0.62, -0.35}, {0.03, 0.03, 0.03});
            break;
        case 6:  // fin
            Box(m, {0, 0.12, -0.25}, {0.015, 0.12, 0.3});
            break;
        default:  // basket
            for (double x : {-0.45, 0.45}) Tube(m, {x, 0.12, -0.5}, {x, 0.12, 0.5}, 0.02, 8);
            for (double z : {-0.5, 0.5}) Tube(m, {-0.45, 0.12, z}, {0.45, 0.12, z}, 0.02, 8);
            for (double x : {-0.45, 0.45})
                for (double z : {-0.5, 0.0, 0.5}) Tube(m, {x, 0.0, z}, {x, 0.12, z}, 0.015, 6);
            Box(m, {0, 0.01, 0}, {0.45, 0.01, 0.5});
            break;
    }
    return m;
}

Mesh BuildEngine(int engine, Mesh& chrome) {
    Mesh m;
    m.name = "Engine" + std::to_string(engine);
    chrome.name = "EngineChrome" + std::to_string(engine);
    const int cylinders = engine < 3 ? 4 : (engine < 7 ? 6 : (engine == 11 ? 12 : 8));
    const bool vee = cylinders >= 6;
    const double len = 0.3 + 0.035 * cylinders;
    Box(m, {0, 0.18, 0}, {0.2, 0.16, len / 2});  // block
    Box(m, {0, 0.02, 0}, {0.17, 0.05, len / 2 - 0.03});  // sump
    if (vee) {
        for (int side : {-1, 1}) Box(m, {side * 0.16, 0.38, 0}, {0.07, 0.06, len / 2 - 0.02});
    } else {
        Box(m, {0, 0.38, 0}, {0.12, 0.06, len / 2 - 0.02});
    }
    // Air box and intake on top; big engines carry a blower that needs the cut-out hood.
    if (engine >= 8) {
        Box(chrome, {0, 0.55, 0.05}, {0.12, 0.1, 0.16});
        Box(chrome, {0, 0.7, 0.05}, {0.14, 0.04, 0.12});
    } else {
        CylinderX(chrome, -0.02, 0.02, 0.5, 0.0, 0.13, 16);
    }
    // Exhaust manifold pipes toward the back.
    for (int side : {-1, 1}) Tube(chrome, {side * 0.22, 0.2, len / 2 - 0.05}, {side * 0.22, 0.05, -len / 2 - 0.1}, 0.025, 6);
    // Built 0.66 m tall, laid out low (0.34 m without the blower) to fit under the lowest hood.
    constexpr double kLow = 0.52;
    for (Mesh* mesh : {&m, &chrome}) {
        for (V3& q : mesh->pos) q.y *= kLow;
        for (V3& n : mesh->nrm) {  // normals take the inverse of the squash
            const V3 t(n.x, n.y / kLow, n.z);
            const double len = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
            if (len > 0) n = V3(t.x / len, t.y / len, t.z / len);
        }
    }
    return m;
}

}  // namespace carmodels
