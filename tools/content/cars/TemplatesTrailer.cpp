#include "TemplatesTrailer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Glb.h"
#include "TemplateJson.h"
#include "common/ContentCommon.h"

namespace carmodels {
namespace {

using content::ordered;
using content::R;


using namespace car_materials;
const char* kCrate = kEngine;

enum class Kind { Utility, Box, Caravan, Flatbed, Semi };

struct Design {
    Kind kind;
    int type, variant;
    double width, length, height;  // the body: height above the bed (the side boards' height for open beds)
    double wheelRadius, mass, health;
    double drawbar;                // from the body's front to the hitch
    bool wheelsUnder;              // wheels under the body (else beside it, under mudguards)
};

// The five trailers: three ordinary ones, two for the trucks.
const Design kDesigns[] = {
    {Kind::Utility, 0, 0, 1.50, 2.30, 0.38, 0.30, 320, 16, 0.95, false},
    {Kind::Box, 0, 1, 1.60, 2.70, 1.45, 0.32, 480, 20, 1.00, false},
    {Kind::Caravan, 0, 2, 2.00, 3.80, 1.85, 0.33, 650, 24, 1.05, false},
    {Kind::Flatbed, 1, 0, 2.30, 6.20, 0.30, 0.48, 1400, 32, 1.25, true},
    {Kind::Semi, 1, 1, 2.40, 6.60, 2.40, 0.48, 1700, 36, 1.25, true},
};

// A flat quad split into n x m cells, so that dents bend it. Corners clockwise seen from the front.
void GridQuad(Mesh& mesh, const V3& a, const V3& b, const V3& c, const V3& d, int n, int m) {
    auto at = [&](double s, double t) {
        return a * ((1 - s) * (1 - t)) + b * ((1 - s) * t) + c * (s * t) + d * (s * (1 - t));
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const double s0 = double(i) / n, s1 = double(i + 1) / n, t0 = double(j) / m, t1 = double(j + 1) / m;
            FlatQuad(mesh, at(s0, t0), at(s0, t1), at(s1, t1), at(s1, t0));
        }
}

// A closed box (centre c, half sizes h) with faces split into cells of about `cell` metres.
void GridBox(Mesh& m, const V3& c, const V3& h, double cell) {
    const V3 p[8] = {{c.x - h.x, c.y - h.y, c.z - h.z}, {c.x + h.x, c.y - h.y, c.z - h.z},
                     {c.x + h.x, c.y + h.y, c.z - h.z}, {c.x - h.x, c.y + h.y, c.z - h.z},
                     {c.x - h.x, c.y - h.y, c.z + h.z}, {c.x + h.x, c.y - h.y, c.z + h.z},
                     {c.x + h.x, c.y + h.y, c.z + h.z}, {c.x - h.x, c.y + h.y, c.z + h.z}};
    auto cells = [&](double len) { return std::max(1, static_cast<int>(std::lround(len / cell))); };
    const int nx = cells(2 * h.x), ny = cells(2 * h.y), nz = cells(2 * h.z);
    // The winding of Box: back, front, left, right, top, bottom; the cell counts follow the edges a-d and a-b.
    GridQuad(m, p[0], p[3], p[2], p[1], nx, ny);
    GridQuad(m, p[5], p[6], p[7], p[4], nx, ny);
    GridQuad(m, p[4], p[7], p[3], p[0], nz, ny);
    GridQuad(m, p[1], p[2], p[6], p[5], nz, ny);
    GridQuad(m, p[3], p[7], p[6], p[2], nx, nz);
    GridQuad(m, p[4], p[0], p[1], p[5], nx, nz);
}

// One breakable piece: its mesh in its own frame (the pivot for hinged ones) and where it sits on the trailer.
struct Piece {
    std::string name;
    Mesh mesh{};
    V3 at{};
    const char* material = kPaint;
    bool hinge = false;
    V3 axis{};
    double min = 0, max = 0;
};

// The box collider of a piece's mesh (its bounds).
void BoundsOf(const Mesh& m, V3& centre, V3& size) {
    V3 lo = m.pos[0], hi = m.pos[0];
    for (const V3& q : m.pos) {
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    centre = (lo + hi) * 0.5;
    size = {std::max(hi.x - lo.x, 0.04), std::max(hi.y - lo.y, 0.04), std::max(hi.z - lo.z, 0.04)};
}

struct Built {
    Mesh paint, glass, frame, lamps, hitch;
    std::vector<Piece> pieces;
    V3 hitBoxCentre, hitBoxSize;
    V3 anchor, com;
    double wheelX = 0;
};

Built Build(const Design& d) {
    Built b;
    const double r = d.wheelRadius, w = d.width, L = d.length;
    const double bedY = d.wheelsUnder ? 2 * r + 0.12 : r + 0.14;  // the floor's underside
    const double zc = 0.12 * L;                                   // the axle sits behind the middle: tongue weight
    const double zf = zc + L / 2, zr = zc - L / 2;
    const double floor = 0.12;
    b.wheelX = d.wheelsUnder ? w / 2 - 0.35 : w / 2 + 0.16;
    // Floor, and for closed bodies the box above it.
    GridBox(b.paint, {0, bedY + floor / 2, zc}, {w / 2, floor / 2, L / 2}, 0.3);
    double top = bedY + floor;
    switch (d.kind) {
        case Kind::Utility: {
            // A front board; sides and tailgate are pieces.
            GridBox(b.paint, {0, top + d.height / 2, zf - 0.03}, {w / 2, d.height / 2, 0.03}, 0.25);
            Piece left{"SideL"}, right{"SideR"}, gate{"Tailgate"};
            GridBox(left.mesh, {0, d.height / 2, 0}, {0.03, d.height / 2, L / 2 - 0.06}, 0.25);
            left.at = {-w / 2 + 0.03, top, zc};
            GridBox(right.mesh, {0, d.height / 2, 0}, {0.03, d.height / 2, L / 2 - 0.06}, 0.25);
            right.at = {w / 2 - 0.03, top, zc};
            // The tailgate drops open about its bottom edge.
            GridBox(gate.mesh, {0, d.height / 2, 0}, {w / 2, d.height / 2, 0.03}, 0.25);
            gate.at = {0, top, zr + 0.03};
            gate.hinge = true, gate.axis = {1, 0, 0}, gate.min = -95, gate.max = 0;
            b.pieces = {left, right, gate};
            top += d.height;
            break;
        }
        case Kind::Box:
        case Kind::Caravan:
        case Kind::Semi: {
            GridBox(b.paint, {0, top + d.height / 2, zc}, {w / 2, d.height / 2, L / 2}, 0.3);
            if (d.kind == Kind::Caravan) {
                // Windows on both sides and across the front, a roof vent and a gas locker on the drawbar.
                for (int side : {-1, 1})
                    for (double z : {zc - L * 0.28, zc + L * 0.22}) {
                        const double x = side * (w / 2 + 0.01), y0 = top + d.height * 0.45, y1 = top + d.height * 0.8;
                        const double z0 = z - 0.45, z1 = z + 0.45;
                        if (side > 0) FlatQuad(b.glass, {x, y0, z0}, {x, y1, z0}, {x, y1, z1}, {x, y0, z1});
                        else FlatQuad(b.glass, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}, {x, y0, z0});
                    }
                FlatQuad(b.glass, {w * 0.35, top + d.height * 0.5, zf + 0.01}, {w * 0.35, top + d.height * 0.78, zf + 0.01},
                         {-w * 0.35, top + d.height * 0.78, zf + 0.01}, {-w * 0.35, top + d.height * 0.5, zf + 0.01});
                Piece door{"Door"}, vent{"Vent"}, locker{"Locker"};
                // The door on the right, hinged at its front edge, opening outwards.
                GridBox(door.mesh, {0.025, d.height * 0.42, -0.33}, {0.025, d.height * 0.42, 0.33}, 0.2);
                door.at = {w / 2 + 0.005, top + 0.05, zc + 0.35};
                door.hinge = true, door.axis = {0, 1, 0}, door.min = -100, door.max = 0;
                GridBox(vent.mesh, {0, 0.08, 0}, {0.35, 0.08, 0.35}, 0.2);
                vent.at = {0, top + d.height, zc};
                GridBox(locker.mesh, {0, 0.22, 0}, {w * 0.3, 0.22, 0.22}, 0.15);
                locker.at = {0, bedY + 0.05, zf + 0.3};
                b.pieces = {door, vent, locker};
            } else {
                // A small front window (box trailer) or marker lamps (semi) as the glass; the rear doors swing
                // on their outer edges.
                if (d.kind == Kind::Box)
                    FlatQuad(b.glass, {w * 0.25, top + d.height * 0.65, zf + 0.01}, {w * 0.25, top + d.height * 0.85, zf + 0.01},
                             {-w * 0.25, top + d.height * 0.85, zf + 0.01}, {-w * 0.25, top + d.height * 0.65, zf + 0.01});
                else
                    for (int side : {-1, 1})
                        for (int k = 0; k < 4; ++k)
                            Box(b.glass, {side * (w / 2 + 0.02), top + d.height - 0.12, zr + 0.6 + k * (L - 1.2) / 3}, {0.02, 0.05, 0.08});
                Piece dl{"DoorL"}, dr{"DoorR"};
                GridBox(dl.mesh, {w / 4, d.height / 2, -0.03}, {w / 4 - 0.01, d.height / 2 - 0.02, 0.03}, 0.3);
                dl.at = {-w / 2, top, zr};
                dl.hinge = true, dl.axis = {0, 1, 0}, dl.min = 0, dl.max = 110;
                GridBox(dr.mesh, {-w / 4, d.height / 2, -0.03}, {w / 4 - 0.01, d.height / 2 - 0.02, 0.03}, 0.3);
                dr.at = {w / 2, top, zr};
                dr.hinge = true, dr.axis = {0, 1, 0}, dr.min = -110, dr.max = 0;
                b.pieces = {dl, dr};
                if (d.kind == Kind::Semi)
                    for (int side : {-1, 1}) {
                        Piece skirt{side < 0 ? "SkirtL" : "SkirtR"};
                        GridBox(skirt.mesh, {0, -0.3, 0}, {0.02, 0.3, L * 0.22}, 0.3);
                        skirt.at = {side * (w / 2 - 0.02), bedY, zc + L * 0.18};
                        b.pieces.push_back(skirt);
                    }
            }
            top += d.height;
            break;
        }
        case Kind::Flatbed: {
            // A headboard at the front and three crates on the deck.
            GridBox(b.paint, {0, top + 0.55, zf - 0.05}, {w / 2, 0.55, 0.05}, 0.3);
            const double sizes[3] = {0.55, 0.45, 0.6};
            for (int k = 0; k < 3; ++k) {
                Piece crate{"Crate" + std::to_string(k)};
                const double s = sizes[k];
                GridBox(crate.mesh, {0, s, 0}, {s, s, s}, 0.25);
                crate.at = {(k % 2 ? 0.35 : -0.3), top, zf - 1.0 - k * 1.6};
                crate.material = kCrate;
                b.pieces.push_back(crate);
            }
            top += 0.3;
            break;
        }
    }
    // Mudguards over wheels that stand beside the body.
    if (!d.wheelsUnder)
        for (int side : {-1, 1}) {
            Piece guard{side < 0 ? "GuardL" : "GuardR"};
            GridBox(guard.mesh, {0, 0, 0}, {0.13, 0.02, r + 0.12}, 0.1);
            GridBox(guard.mesh, {side * 0.11, -0.12, 0}, {0.02, 0.12, r + 0.12}, 0.1);
            guard.at = {side * b.wheelX, 2 * r + 0.06, 0};
            b.pieces.push_back(guard);
        }
    // The drawbar: two rails from the floor's front corners to the hitch at the cars' hitch height.
    const double tip = zf + d.drawbar;
    b.anchor = {0, kTrailerHitchHeight, tip};
    for (int side : {-1, 1}) Tube(b.frame, {side * std::min(0.45, w * 0.3), bedY, zf}, {0, kTrailerHitchHeight + 0.02, tip - 0.12}, 0.04, 8);
    Box(b.frame, {0, kTrailerHitchHeight + 0.02, tip - 0.1}, {0.06, 0.05, 0.12});
    // The axle under the floor.
    CylinderX(b.frame, -b.wheelX, b.wheelX, r, 0, 0.05, 8);
    // Lamps at the rear corners, with reflector lenses beside them (the body's glass).
    for (int side : {-1, 1}) {
        Box(b.lamps, {side * (w / 2 - 0.12), bedY + 0.06, zr - 0.02}, {0.1, 0.05, 0.02});
        Box(b.glass, {side * (w / 2 - 0.3), bedY + 0.06, zr - 0.02}, {0.05, 0.04, 0.015});
    }
    // The hitch that stays on the car: a plate and a ball at the drawbar's tip.
    Box(b.hitch, {0, -0.05, 0.04}, {0.07, 0.03, 0.12});
    CylinderX(b.hitch, -0.035, 0.035, 0.0, 0.0, 0.035, 8);
    // The paint sheet's corner holds the number plates: keep every face's uvs inside the body's part of the sheet.
    auto keepOffPlates = [](Mesh& m) {
        for (auto& uv : m.uv) uv = {0.3 + 0.6 * uv[0], 0.1 + 0.6 * uv[1]};
    };
    keepOffPlates(b.paint);
    for (Piece& p : b.pieces) keepOffPlates(p.mesh);
    b.hitBoxCentre = {0, (bedY + top) / 2, zc};
    b.hitBoxSize = {w, std::max(top - bedY, 0.3), L};
    b.com = {0, bedY + 0.2, zc + 0.05 * L};
    return b;
}

ordered TrailerTemplate(const Design& d, const Built& b, const std::string& mp) {
    int next = 100;
    auto id = [&] { return next++; };
    const int idJoint = 2, idBody = 3, idTrailer = 4;
    const int idCom = id(), idMeshBody = id(), idMeshFilter = id(), idHitch = id();
    const int idWheelL = id(), idWheelR = id(), idWheelModelL = id(), idWheelModelR = id();
    ordered root{{"name", "Trailer" + std::to_string(d.type) + "_" + std::to_string(d.variant)}, {"id", 1}, {"layer", 12}};
    ordered comps = ordered::array();
    comps.push_back(ordered{{"type", "Rigidbody"}, {"id", idBody}, {"mass", d.mass}, {"drag", 0.002}, {"angularDrag", 0.05}});
    comps.push_back(ordered{{"type", "BoxCollider"}, {"center", Vec(b.hitBoxCentre)}, {"size", Vec(b.hitBoxSize)}});
    // The hitch: no travel at all, the drawbar turns up to 80 degrees either way, pitches and rolls a little.
    comps.push_back(ordered{{"type", "ConfigurableJoint"},
                            {"id", idJoint},
                            {"anchor", Vec(b.anchor)},
                            {"xMotion", "Locked"},
                            {"yMotion", "Locked"},
                            {"zMotion", "Locked"},
                            {"angularXMotion", "Limited"},
                            {"lowAngularXLimit", -25},
                            {"highAngularXLimit", 25},
                            {"angularYMotion", "Limited"},
                            {"angularYLimit", 80},
                            {"angularZMotion", "Limited"},
                            {"angularZLimit", 20}});
    ordered children = ordered::array();
    auto object = [](const std::string& name, int oid, const V3& at) {
        ordered o{{"name", name}};
        if (oid) o["id"] = oid;
        o["transform"] = ordered{{"position", Vec(at)}};
        return o;
    };
    auto draw = [](ordered& o, const std::string& mesh, ordered materials, int filterId = 0, int rendererId = 0) {
        ordered f{{"type", "MeshFilter"}, {"mesh", mesh}};
        if (filterId) f["id"] = filterId;
        ordered r{{"type", "MeshRenderer"}, {"materials", std::move(materials)}};
        if (rendererId) r["id"] = rendererId;
        o["components"].push_back(f);
        o["components"].push_back(r);
    };
    ordered body = object("Body", idMeshBody, {0, 0, 0});
    draw(body, mp + "Body", ordered::array({kPaint, kGlass}), idMeshFilter);
    children.push_back(body);
    ordered frame = object("Frame", 0, {0, 0, 0});
    draw(frame, mp + "Frame", ordered::array({kDark}));
    children.push_back(frame);
    ordered lamps = object("Lamps", 0, {0, 0, 0});
    draw(lamps, mp + "Lamps", ordered::array({kTail}));
    children.push_back(lamps);
    ordered hitch = object("Hitch", idHitch, b.anchor);
    draw(hitch, mp + "Hitch", ordered::array({kChrome}));
    children.push_back(hitch);
    children.push_back(object("COM", idCom, b.com));
    // Physics wheels, free rolling, and their models (the rim templates of the car options).
    const double travel = 0.16;
    for (int side : {-1, 1}) {
        ordered wc = object(side < 0 ? "WheelL" : "WheelR", 0, {side * b.wheelX, d.wheelRadius + 0.5 * travel, 0});
        wc["layer"] = 13;
        wc["components"] = ordered::array({ordered{{"type", "WheelCollider"},
                                                   {"id", side < 0 ? idWheelL : idWheelR},
                                                   {"radius", R(d.wheelRadius, 4)},
                                                   {"mass", 15},
                                                   {"suspensionDistance", travel},
                                                   {"suspensionSpring", ordered{{"spring", R(d.mass * 60.0, 1)},
                                                                                {"damper", R(d.mass * 5.0, 1)},
                                                                                {"targetPosition", 0.5}}},
                                                   {"forceAppPointDistance", 0.2}}});
        children.push_back(wc);
        ordered model{{"template", "Assets/Prefabs/Wheels/Wheel0"},
                      {"name", side < 0 ? "WheelModelL" : "WheelModelR"},
                      {"id", side < 0 ? idWheelModelL : idWheelModelR},
                      {"transform", ordered{{"position", Vec({side * b.wheelX, d.wheelRadius, 0})},
                                            {"scale", Vec({1.0, d.wheelRadius * 0.99, d.wheelRadius * 0.99})}}}};
        children.push_back(model);
    }
    // The pieces: their colliders stay off until they fall.
    ordered parts = ordered::array(), paintParts = ordered::array();
    for (const Piece& p : b.pieces) {
        const int oid = id(), collId = id(), partId = id(), rendererId = id();
        ordered o = object(p.name, oid, p.at);
        V3 c, s;
        BoundsOf(p.mesh, c, s);
        o["components"] = ordered::array();
        draw(o, mp + p.name, ordered::array({p.material}), 0, rendererId);
        o["components"].push_back(ordered{{"type", "BoxCollider"}, {"id", collId}, {"enabled", false}, {"center", Vec(c)}, {"size", Vec(s)}});
        ordered part{{"type", p.hinge ? "CarPartTrailerHinge" : "CarPartTrailer"}, {"id", partId}, {"coll", Ref(collId)}, {"healthMax", 10}};
        if (p.hinge) {
            part["l"] = ordered::array({p.min, p.max});
            part["axis"] = Vec(p.axis);
        }
        o["components"].push_back(part);
        children.push_back(o);
        parts.push_back(Ref(partId));
        if (std::string(p.material) == kPaint) paintParts.push_back(Ref(rendererId));
    }
    comps.push_back(ordered{{"type", "CarTrailer"},
                            {"id", idTrailer},
                            {"joint", Ref(idJoint)},
                            {"rb", Ref(idBody)},
                            {"com", Ref(idCom)},
                            {"wl", Ref(idWheelL)},
                            {"wr", Ref(idWheelR)},
                            {"wml", Ref(idWheelModelL)},
                            {"wmr", Ref(idWheelModelR)},
                            {"meshBody", Ref(idMeshFilter)},
                            {"bodyParts", paintParts},
                            {"parts", parts},
                            {"hitch", Ref(idHitch)},
                            {"healthMax", d.health}});
    root["components"] = comps;
    root["children"] = children;
    return root;
}

}  // namespace

int WriteTrailers(const std::filesystem::path& res) {
    int written = 0;
    for (const Design& d : kDesigns) {
        Built b = Build(d);
        const std::string name = "Trailer" + std::to_string(d.type) + "_" + std::to_string(d.variant);
        std::vector<GlbMesh> meshes = {{"Body", {b.paint, b.glass}}, {"Frame", {b.frame}}, {"Lamps", {b.lamps}}, {"Hitch", {b.hitch}}};
        for (const Piece& p : b.pieces) meshes.push_back({p.name, {p.mesh}});
        if (WriteGlbMeshes(res / "Models" / "Trailers" / (name + ".glb"), meshes)) ++written;
        const ordered doc = TrailerTemplate(d, b, "Models/Trailers/" + name + "#");
        const auto file = res / "Assets" / "Prefabs" / "Trailers" / std::to_string(d.type) / (std::to_string(d.variant) + ".json");
        if (content::WriteIfChanged(file, doc)) ++written;
    }
    return written;
}

}  // namespace carmodels
