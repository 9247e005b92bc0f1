/*
 * Builds the cars' art assets as JSON documents and binary glTF models: materials, shared option
 * parts (wheels, bumpers, engines and the like) and one model plus one template per car. Templates
 * are assembled as nested JSON objects by a small builder, and they point at each other by path
 * and at their own members by numeric id. A car places the shared parts as nested instances by
 * indexed path, so paths and indices used for a car must match those written for the parts. The
 * three public writers share no state, and each returns how many of its writes reported true.
 */
#include "Templates.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Body.h"
#include "Glb.h"
#include "Parts.h"
#include "TemplatesFx.h"
#include "TemplateJson.h"
#include "TemplatesTrailer.h"

namespace carmodels {
namespace {

using content::ordered;
using content::R;

ordered V(double x, double y, double z) { return ordered::array({R(x, 4), R(y, 4), R(z, 4)}); }
ordered V(const V3& v) { return Vec(v); }

// One object of a template document.
struct Obj {
    ordered j;
    explicit Obj(const std::string& name, int id = 0) {
        j["name"] = name;
        // An id of 0 stands for no id and leaves the key out, so 0 can't be used for an object
        // that something refers to.
        if (id) j["id"] = id;
    }
    // Position only: with no rotation and a scale of one, the full overload below writes neither
    // of those keys.
    Obj& At(const V3& p) { return At(p, {0, 0, 0}, {1, 1, 1}); }
    // Rotation and scale are written only when they differ from the identity, so an absent key
    // means zero rotation or unit scale. A second call replaces the whole transform rather than
    // merging into it.
    Obj& At(const V3& p, const V3& rot, const V3& scale) {
        ordered t;
        t["position"] = V(p);
        if (rot.x != 0 || rot.y != 0 || rot.z != 0) t["rotation"] = V(rot);
        if (scale.x != 1 || scale.y != 1 || scale.z != 1) t["scale"] = V(scale);
        j["transform"] = t;
        return *this;
    }
    Obj& Active(bool a) {
        j["active"] = a;
        return *this;
    }
    // The first call turns the missing "components" value into an array, because push_back on a
    // JSON null does so. An object without components therefore has no such key at all.
    Obj& Comp(ordered c) {
        j["components"].push_back(std::move(c));
        return *this;
    }
    // A mesh filter and renderer drawing mesh `mesh` with one material.
    Obj& Draw(const std::string& mesh, const std::string& material, int filterId = 0, int rendererId = 0,
              bool enabled = true, bool shadows = true) {
        // Mesh references have the form "model path#mesh name", with the path lacking its .glb
        // extension. As in the constructor, ids of 0 are omitted. The filter is added before the
        // renderer, so after this call the last component is the renderer; the shadow hull in
        // WriteCar relies on that.
        ordered f{{"type", "MeshFilter"}};
        if (filterId) f["id"] = filterId;
        f["mesh"] = mesh;
        ordered r{{"type", "MeshRenderer"}};
        if (rendererId) r["id"] = rendererId;
        if (!enabled) r["enabled"] = false;
        r["materials"] = ordered::array({material});
        if (!shadows) r["shadowCastingMode"] = "Off";
        Comp(f);
        return Comp(r);
    }
    // The child is taken by value, so it must be complete before it is attached: anything added to
    // the caller's object afterwards doesn't reach the parent. This fixes the bottom-up order of
    // the calls in the writers below.
    Obj& Child(Obj c) {
        j["children"].push_back(std::move(c.j));
        return *this;
    }
};

// An instance of another template in place of an object.
ordered Nested(const std::string& path, const std::string& name, int id, const V3& pos, const V3& rot = {0, 0, 0},
               const V3& scale = {1, 1, 1}) {
    // The result goes straight into a parent's "children" array, next to ordinary objects. The id
    // belongs to this instance in the outer document, not to the ids inside the nested template.
    ordered j{{"template", path}, {"name", name}};
    if (id) j["id"] = id;
    // The temporary object serves to reuse the transform rules of At; its name is thrown away.
    Obj tmp("x");
    tmp.At(pos, rot, scale);
    j["transform"] = tmp.j["transform"];
    return j;
}

bool WriteDoc(const std::filesystem::path& file, const ordered& doc) { return content::WriteIfChanged(file, doc); }

// The axis-aligned box around a mesh's vertices (zero for an empty mesh).
struct Extent {
    V3 centre, half;
};
Extent ExtentOf(const Mesh& m) {
    // An empty mesh has no first vertex to start the minimum and maximum from.
    if (m.pos.empty()) return {};
    V3 lo = m.pos[0], hi = m.pos[0];
    for (const V3& q : m.pos) {
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    // For x running from -0.4 to 1.0 the centre is 0.3 and the half size 0.7.
    return {{0.5 * (lo.x + hi.x), 0.5 * (lo.y + hi.y), 0.5 * (lo.z + hi.z)},
            {0.5 * (hi.x - lo.x), 0.5 * (hi.y - lo.y), 0.5 * (hi.z - lo.z)}};
}

// One part of the body deformer: the mesh component `filter` on the panel `bone`, its box and sphere in the
// bone's frame (the mesh is authored in that frame).
ordered DeformerPart(const Mesh& m, int materialId, int bone, int filter, const char* type = "Normal") {
    const Extent e = ExtentOf(m);
    // The sphere shares the box's centre and reaches its corners, so it encloses all vertices but
    // may be larger than needed: half sizes of 0.6, 0.8 and 0 give a radius of 1.0.
    const double radius = std::sqrt(e.half.x * e.half.x + e.half.y * e.half.y + e.half.z * e.half.z);
    // Callers pass material 0 for paint and 1 for glass. The bone is the id of the object that
    // carries the panel, the filter that of the mesh drawn under it.
    return ordered{{"materialID", materialId},
                   {"center", V(e.centre)},
                   {"radius", R(radius, 4)},
                   {"bounds", ordered{{"center", V(e.centre)}, {"extents", V(e.half)}}},
                   {"boneMD", Ref(bone)},
                   {"type", type},
                   {"mF", Ref(filter)}};
}

// A hinged panel's swing: its hinge axis and opening range (degrees, the closed panel at 0).
struct Swing {
    V3 axis;
    double min, max;
};

// Empty groups are left out of the document, so callers pass an empty object for a group they
// don't need.
ordered Material(const std::string& shader, ordered colors, ordered textures, ordered floats = ordered::object()) {
    ordered m{{"shader", shader}};
    if (!colors.empty()) m["colors"] = colors;
    if (!textures.empty()) m["textures"] = textures;
    if (!floats.empty()) m["floats"] = floats;
    return m;
}

ordered Rgb(double r, double g, double b, double a = 1) { return ordered::array({r, g, b, a}); }

using namespace car_materials;

// Mounts and markers of the option parts, in the engine's template format.
ordered PartTemplate(const std::string& name, const std::string& mesh, const std::string& material, bool attachment) {
    // With an empty mesh name the template is a bare root. Option 0 of the spoilers and side bars
    // uses this, so that "none fitted" is still a template a car can nest.
    Obj root(name, 1);
    if (!mesh.empty()) {
        Obj part("Mesh", 2);
        part.Draw(mesh, material);
        if (attachment) part.Comp(ordered{{"type", "Attachment"}});
        root.Child(part);
    }
    return root.j;
}

}  // namespace

int WriteMaterials(const std::filesystem::path& res, const Catalogue& cat, const content::json&) {
    int n = 0;
    const auto mats = res / "Assets" / "Materials";
    // The path has no extension and is relative to the resource root. Templates use the same
    // string as their material reference, so changing a path here without changing its users
    // breaks the link.
    auto put = [&](const std::string& path, const ordered& doc) {
        if (content::WriteIfChanged(res / (path + ".mat.json"), doc)) ++n;
    };
    put(kPaint, Material("Tarnwell/Car Paint", ordered{{"_Color0", Rgb(0.8, 0.1, 0.1)}},
                         ordered{{"_MainTex", "Assets/Textures/CarBase/Base0"},
                                 {"_DamageTex", "Assets/Textures/CarBase/Damage"},
                                 {"_BumpMap", "Assets/Textures/CarBase/DamageNormal"},
                                 {"_DecalTex2", "Assets/Textures/Plates/AIPlate"}}));
    // This texture entry is an object instead of a plain path because it also carries a tiling
    // scale: one unit of the mesh's vertical texture coordinate covers a quarter of the image.
    put(kGlass, Material("Tarnwell/Car Glass", ordered{{"_Color", Rgb(0.55, 0.62, 0.7)}},
                         ordered{{"_MainTex", ordered{{"texture", "Assets/Textures/CarBase/Glass"}, {"scale", ordered::array({1, 0.25})}}}},
                         ordered{{"_GlassAlpha", 0.8}}));
    put(kInterior, Material("Standard", ordered{{"_Color", Rgb(0.16, 0.16, 0.17)}}, ordered::object()));
    put(kSeat, Material("Standard", ordered{{"_Color", Rgb(0.32, 0.12, 0.1)}}, ordered::object()));
    put(kChrome, Material("Standard", ordered{{"_Color", Rgb(0.82, 0.83, 0.86)}}, ordered::object(),
                          ordered{{"_Glossiness", 0.9}, {"_Metallic", 1.0}}));
    put(kDark, Material("Standard", ordered{{"_Color", Rgb(0.09, 0.09, 0.1)}}, ordered::object()));
    put(kEngine, Material("Standard", ordered{{"_Color", Rgb(0.35, 0.36, 0.38)}}, ordered::object()));
    put(kHead, Material("Unlit/Color", ordered{{"_Color", Rgb(1.0, 0.97, 0.86)}}, ordered::object()));
    put(kTail, Material("Unlit/Color", ordered{{"_Color", Rgb(0.7, 0.05, 0.04)}}, ordered::object()));
    put(kBrake, Material("Unlit/Color", ordered{{"_Color", Rgb(1.0, 0.12, 0.08)}}, ordered::object()));
    put("Assets/Materials/Car/WheelShadow",
        Material("Transparent", ordered::object(), ordered{{"_MainTex", "Assets/Textures/WheelShadow"}}));
    put("Assets/Materials/Skidmarks", Material("Particles", ordered{{"_Color", Rgb(1, 1, 1)}},
                                               ordered{{"_MainTex", "Assets/Textures/Skidmarks"}}));
    // The wheel templates name Tyre0 as their starting material, so the catalogue needs at least
    // one tyre for that reference to resolve; the same goes for Caliper0 below.
    for (int t = 0; t < cat.tyres; ++t)
        put("Assets/Materials/Tyres/Tyre" + std::to_string(t),
            Material("Standard", ordered{{"_Color", Rgb(1, 1, 1)}},
                     ordered{{"_MainTex", "Assets/Textures/Tyres/Tyre" + std::to_string(t)},
                             {"_BumpMap", "Assets/Textures/Tyres/Tyre" + std::to_string(t) + "_Normal"}}));
    const double caliper[][3] = {{0.12, 0.12, 0.13}, {0.75, 0.08, 0.06}, {0.9, 0.72, 0.08}, {0.1, 0.3, 0.8}, {0.1, 0.55, 0.2}};
    for (int b = 0; b < cat.brakes; ++b) {
        // The five colours repeat when there are more brakes than colours: brake 6 takes row 1,
        // the red one.
        const double* c = caliper[b % 5];
        put("Assets/Materials/Brakes/Caliper" + std::to_string(b), Material("Standard", ordered{{"_Color", Rgb(c[0], c[1], c[2])}}, ordered::object()));
    }
    (void)mats;
    return n;
}

int WritePartModels(const std::filesystem::path& res, const Catalogue& cat) {
    int n = 0;
    const auto models = res / "Models";
    const auto prefabs = res / "Assets" / "Prefabs";
    // Counts a template when its write reports true, in the same total as the model files.
    auto doc = [&](const std::filesystem::path& file, const ordered& d) {
        if (WriteDoc(file, d)) ++n;
    };
    // Wheels: one model and template per rim option.
    for (int w = 0; w < cat.wheels; ++w) {
        WheelMeshes m = BuildWheel(w);
        // All four meshes of a wheel share one model file, and the template picks them out by the
        // name after the "#". Those names have to agree with what BuildWheel calls its meshes.
        if (WriteGlb(models / "Wheels" / ("Wheel" + std::to_string(w) + ".glb"), {m.wheel, m.disk, m.caliper, m.shadow})) ++n;
        const std::string base = "Models/Wheels/Wheel" + std::to_string(w) + "#";
        Obj root("Wheel" + std::to_string(w), 1);
        // The references mix two kinds of target: 11 and 21 are the mesh filters of the rim and
        // the disk, while 32 and 42 are the renderers of the caliper and the shadow. Keep them in
        // step with the ids passed to Draw below.
        root.Comp(ordered{{"type", "WheelModel"}, {"id", 2}, {"wheel", Ref(11)}, {"brakeDisk", Ref(21)}, {"brake", Ref(32)},
                          {"shadow", Ref(42)}, {"dynamicWheel", true}});
        Obj rim("Rim", 10);
        rim.Draw(base + "Wheel", "Assets/Materials/Tyres/Tyre0", 11, 12);
        Obj disk("Disk", 20);
        disk.Draw(base + "BrakeDisk", "Assets/Materials/Tyres/Tyre0", 21, 22);
        // The disk hangs under the rim and so turns with it, while the caliper is a sibling and
        // stays put. This must come before the rim is attached to the root, which copies it.
        rim.Child(disk);
        Obj cal("Caliper", 30);
        cal.Draw(base + "Caliper", "Assets/Materials/Brakes/Caliper0", 31, 32);
        Obj shadow("Shadow", 40);
        // The painted ground shadow is itself a flat drawing of a shadow, so its renderer casts
        // none.
        shadow.Draw(base + "Shadow", "Assets/Materials/Car/WheelShadow", 41, 42, true, false);
        root.Child(rim).Child(cal).Child(shadow);
        doc(prefabs / "Wheels" / ("Wheel" + std::to_string(w) + ".json"), root.j);
    }
    // Bumpers, spoilers, side bars, roof attachments: one model file per kind, one template per option.
    std::vector<Mesh> bumpers, spoilers, bars, roofs, engines;
    // Front and rear bumpers go into one model file and are told apart by mesh name, so both loops
    // must finish before the file is written.
    for (int b = 0; b < cat.bumpersFront; ++b) bumpers.push_back(BuildBumper(b, true));
    for (int b = 0; b < cat.bumpersRear; ++b) bumpers.push_back(BuildBumper(b, false));
    for (int s = 0; s < cat.spoilers; ++s) spoilers.push_back(BuildSpoiler(s));
    for (int s = 0; s < cat.sidebars; ++s) bars.push_back(BuildSidebar(s));
    for (int r = 0; r < cat.roofs; ++r) roofs.push_back(BuildRoofAttachment(r));
    // Sized up front because BuildEngine returns the block and fills in the chrome mesh through
    // its second argument, which needs an existing element.
    std::vector<Mesh> engineChrome(cat.engines);
    for (int e = 0; e < cat.engines; ++e) engines.push_back(BuildEngine(e, engineChrome[e]));
    // Three engines give six meshes, the blocks first and the chrome parts after them. The
    // templates address them by name, so this order carries no meaning for them.
    std::vector<Mesh> engineAll = engines;
    engineAll.insert(engineAll.end(), engineChrome.begin(), engineChrome.end());
    if (WriteGlb(models / "Parts" / "Bumpers.glb", bumpers)) ++n;
    if (WriteGlb(models / "Parts" / "Spoilers.glb", spoilers)) ++n;
    if (WriteGlb(models / "Parts" / "Sidebars.glb", bars)) ++n;
    if (WriteGlb(models / "Parts" / "RoofAttachments.glb", roofs)) ++n;
    if (WriteGlb(models / "Parts" / "Engines.glb", engineAll)) ++n;
    for (int b = 0; b < cat.bumpersFront; ++b)
        doc(prefabs / "Bumpers" / ("Front" + std::to_string(b) + ".json"),
            PartTemplate("BumperFront" + std::to_string(b), "Models/Parts/Bumpers#BumperFront" + std::to_string(b), kPaint, true));
    for (int b = 0; b < cat.bumpersRear; ++b)
        doc(prefabs / "Bumpers" / ("Rear" + std::to_string(b) + ".json"),
            PartTemplate("BumperRear" + std::to_string(b), "Models/Parts/Bumpers#BumperRear" + std::to_string(b), kPaint, true));
    // Spoiler 0 gets an empty mesh name and hence a bare template, though its mesh is still built
    // and stored in the model file with the others.
    for (int s = 0; s < cat.spoilers; ++s)
        doc(prefabs / "Spoilers" / ("Spoiler" + std::to_string(s) + ".json"),
            PartTemplate("Spoiler" + std::to_string(s), s ? "Models/Parts/Spoilers#Spoiler" + std::to_string(s) : "", kPaint, true));
    for (int s = 0; s < cat.sidebars; ++s)
        doc(prefabs / "Sidebars" / ("Sidebar" + std::to_string(s) + ".json"),
            PartTemplate("Sidebar" + std::to_string(s), s ? "Models/Parts/Sidebars#Sidebar" + std::to_string(s) : "", kPaint, true));
    for (int r = 0; r < cat.roofs; ++r) {
        Obj root("Roof" + std::to_string(r), 1);
        // Roof 0 means nothing on the roof and stays without a mesh. For the rest, 4 is the mesh
        // filter and 5 the renderer, and the attachment component lists the renderer as its body
        // part.
        if (r) {
            root.Comp(ordered{{"type", "RoofAttachment"}, {"id", 3}, {"partsBody", ordered::array({Ref(5)})}, {"partsGlass", ordered::array()}});
            Obj part("Mesh", 2);
            part.Draw("Models/Parts/RoofAttachments#Roof" + std::to_string(r), r == 2 || r == 5 ? kChrome : kPaint, 4, 5);
            part.Comp(ordered{{"type", "Attachment"}});
            root.Child(part);
        }
        // Runs for each roof, the empty option included, on the root that already holds its mesh
        // and component.
        AddSirenFx(root.j, r);
        doc(prefabs / "RoofAttachments" / ("Roof" + std::to_string(r) + ".json"), root.j);
    }
    for (int e = 0; e < cat.engines; ++e) {
        Obj root("Engine" + std::to_string(e), 1);
        // Both references point at whole objects rather than components: 20 is an empty marker
        // above the block, 30 the object that draws the chrome.
        root.Comp(ordered{{"type", "CarEngineModel"}, {"id", 2}, {"fireSpawn", Ref(20)}, {"exhaustConn", Ref(30)}});
        // The engine as a damageable part: its box reaches over the engine bay to the car's nose, so a crash at
        // the front hits it and one at the rear does not.
        root.Comp(ordered{{"type", "CarPartEngine"}, {"id", 3}, {"part", "Engine"}, {"boxSizeHalf", V(0.95, 0.75, 1.25)}});
        Obj block("Block", 10);
        block.Draw("Models/Parts/Engines#Engine" + std::to_string(e), kEngine);
        Obj fire("FireSpawn", 20);
        fire.At({0, 0.6, 0.1});
        Obj conn("ExhaustConnection", 30);
        conn.Draw("Models/Parts/Engines#EngineChrome" + std::to_string(e), kChrome);
        root.Child(block).Child(fire).Child(conn);
        doc(prefabs / "Engines" / ("Engine" + std::to_string(e) + ".json"), root.j);
    }
    n += WriteTrailers(res);
    return n;
}

// Writes one car in a fixed sequence: settle the body's measurements, build its meshes and store
// the model, reserve ids, then assemble the template from root components to children. Car n draws
// its names and its random variation from n. The shape must have a "body" array of width, height
// and length, and the data must have "engineOptions", since at() throws when a key is missing;
// most other values have defaults.
int WriteCar(const std::filesystem::path& res, const Catalogue& cat, int n, const content::json& data,
             const content::json& stats, const content::json& shape) {
    int written = 0;
    BodyParams p;
    const int type = data.value("typeCar", 0);
    p.style = StyleForType(type);
    const auto& body = shape.at("body");
    p.width = body[0].get<double>();
    p.height = body[1].get<double>();
    p.length = body[2].get<double>();
    // Missing measurements follow from the body: a car 4.5 long gets a wheelbase of 2.7, and one
    // 1.8 wide a track of 1.53.
    p.wheelbase = shape.value("wheelbase", p.length * 0.6);
    p.track = shape.value("track", p.width * 0.85);
    p.wheelRadius = shape.value("wheelRadius", 0.33);
    p.popupLights = data.value("hasPopupLights", false);
    // Per-car variety on top of the catalogue's numbers.
    content::Rng rng(77000 + static_cast<uint64_t>(n));
    // The generator is seeded from the car number, and the draws happen in this order, so adding
    // one in between changes the values after it. For draws from 0 to 1 the roof scale spans 0.95
    // to 1.05, the arch scale 1.1 to 1.22 and the axle shift -0.06 to 0.06.
    p.roofScale = 0.95 + 0.1 * rng.Unit();
    p.archScale = 1.1 + 0.12 * rng.Unit();
    p.axleShift = (rng.Unit() - 0.5) * 0.12;
    // Styles push the proportions past the given numbers but keep them within a limit. A van 1.4
    // high becomes 1.89, while one 1.3 high would reach 1.755 and is raised to 1.85.
    if (p.style == Style::Racer) p.height = std::min(p.height, 1.15);
    if (p.style == Style::Van) p.height = std::max(p.height * 1.35, 1.85);
    if (p.style == Style::Pickup) p.height = std::max(p.height * 1.2, 1.65), p.wheelRadius *= 1.12;
    if (p.style == Style::Buggy) p.wheelRadius *= 1.18;
    // All parameters must be final by now. The wheels, colliders and cameras below are placed from
    // the same values and from the returned frame, so a later change would part them from the body
    // mesh.
    BodyOut b = BuildBody(p);
    const BodyFrame& f = b.f;

    // Panel meshes are written in their hinge's frame.
    auto local = [](Mesh m, const V3& pivot) {
        // The mesh arrives as a copy, so the body's own data stays in car space. With a hinge at z
        // 1.0, a vertex at 1.8 is stored as 0.8, and the panel object placed at the hinge brings
        // it back to 1.8.
        for (V3& q : m.pos) q = q - pivot;
        return m;
    };
    // The steering wheel and the pop-up lights are stored unshifted although their objects sit at
    // pivots, so BuildBody has to supply them already centred on those pivots.
    Mesh steering = b.steeringWheel;
    std::vector<Mesh> meshes = {b.body, b.glass, local(b.hood, b.hoodHinge.pivot), local(b.hoodCutout, b.hoodHinge.pivot),
                                local(b.trunk, b.trunkHinge.pivot), local(b.doorL, b.doorLHinge.pivot),
                                local(b.doorR, b.doorRHinge.pivot), b.plateFront, b.plateRear, b.lightsHead,
                                b.lightsTail, b.brakeLights, b.seat, b.dashboard, b.interior, steering, b.frame,
                                b.exhaustSingle, b.exhaustDual, b.shadowHull};
    if (p.popupLights) meshes.push_back(b.popupL), meshes.push_back(b.popupR);
    // Cage 0 is the option without a cage: its mesh is skipped here and its object below draws
    // nothing.
    for (int c = 1; c < static_cast<int>(b.cages.size()); ++c) meshes.push_back(b.cages[c]);
    const std::string carName = "Car" + std::to_string(n);
    if (WriteGlb(res / "Models" / "Cars" / (carName + ".glb"), meshes)) ++written;
    const std::string mp = "Models/Cars/" + carName + "#";

    // Ids: 1 root, 2.. root components, 100+ objects.
    int next = 100;
    // Hands out the next free object id. Ids are reserved before the objects exist because the
    // root's components refer to objects that are built much later.
    auto id = [&]() { return next++; };
    Obj root(carName, 1);
    // The declarations run from left to right, so the chassis gets 100 and the body 101. The
    // pop-up ids are taken even for cars without such lights, which keeps the ids after them the
    // same either way.
    const int idChassis = id(), idBody = id(), idInterior = id(), idFrame = id(), idBounds = id(), idExSingle = id(),
              idExDual = id(), idBumperF = id(), idBumperR = id(), idBarL = id(), idBarR = id(), idSpoiler = id(),
              idRoof = id(), idEngine = id(), idHood = id(), idPopL = id(), idPopR = id();
    // Wheel arrays are indexed front left, front right, rear left, rear right throughout this
    // function; a braced list is evaluated in order, so the ids rise in that order too.
    const int idWheelModel[4] = {id(), id(), id(), id()};
    const int idWheelCollider[4] = {id(), id(), id(), id()};
    const int idCom = id(), idCamTP = id(), idCamFP = id(), idCamHood = id(), idCamWheel = id(), idSteering = id();
    std::vector<int> cageIds;
    for (int c = 0; c < cat.cages; ++c) cageIds.push_back(id());

    ordered info{{"type", "CarInfo"}, {"id", 2}};
    // The small numbers refer to root components added further down: 3 and 4 are the two mesh
    // mergers, 5 the pop-up lights.
    info["wm"] = Ref(3);
    info["fm"] = Ref(4);
    info["wheelFL"] = Ref(idWheelModel[0]);
    info["wheelFR"] = Ref(idWheelModel[1]);
    info["wheelRL"] = Ref(idWheelModel[2]);
    info["wheelRR"] = Ref(idWheelModel[3]);
    info["engine"] = Ref(idEngine);
    info["bumperFront"] = Ref(idBumperF);
    info["bumperRear"] = Ref(idBumperR);
    info["spoiler"] = Ref(idSpoiler);
    info["barLeft"] = Ref(idBarL);
    info["barRight"] = Ref(idBarR);
    info["prntRoofAttachment"] = Ref(idRoof);
    ordered cages = ordered::array();
    for (int c : cageIds) cages.push_back(Ref(c));
    info["rollcages"] = cages;
    info["interiorParent"] = Ref(idInterior);
    info["data"] = "Assets/ScriptableObjects/Cars/" + carName + "_Data";
    info["bodyParent"] = Ref(idBody);
    // Component 5 exists only under the same condition, so without it this reference would point
    // at nothing.
    if (p.popupLights) info["lights"] = Ref(5);
    root.Comp(info);
    root.Comp(ordered{{"type", "MeshMergerWheels"}, {"id", 3}});
    root.Comp(ordered{{"type", "MeshMergerFrame"}, {"id", 4}, {"frameParent", Ref(idFrame)}, {"bounds", Ref(idBounds)},
                      {"exhaustSingle", Ref(idExSingle)}, {"exhaustDual", Ref(idExDual)}});
    if (p.popupLights)
        root.Comp(ordered{{"type", "CarPopupLights"}, {"id", 5}, {"lightParts", ordered::array({Ref(idPopL), Ref(idPopR)})},
                          {"angleDown", 0}, {"angleUp", -62}});
    const int idBodyRb = 11, idDeformer = 12;
    // The id lets the panels' hinge joints name this body as the one they hang on. The default
    // mass of 1200 is repeated where the suspension is worked out, and the two have to stay equal.
    root.Comp(ordered{{"type", "Rigidbody"}, {"id", idBodyRb}, {"mass", stats.value("baseWeight", 1200)}, {"drag", 0.002}});
    root.Comp(ordered{{"type", "CarComponents"}, {"id", 6}, {"controller", Ref(7)}});
    root.Comp(ordered{{"type", "Kyvo_CarControllerV3"},
                      {"id", 7},
                      {"stats", "Assets/ScriptableObjects/Cars/" + carName + "_Stats"},
                      {"FrontLeftWheelCollider", Ref(idWheelCollider[0])},
                      {"FrontRightWheelCollider", Ref(idWheelCollider[1])},
                      {"RearLeftWheelCollider", Ref(idWheelCollider[2])},
                      {"RearRightWheelCollider", Ref(idWheelCollider[3])},
                      {"COM", Ref(idCom)},
                      {"steeringWheel", Ref(idSteering)},
                      {"cameraTP", Ref(idCamTP)},
                      {"cameraFP", Ref(idCamFP)},
                      {"cameraHood", Ref(idCamHood)},
                      {"cameraWheel", Ref(idCamWheel)}});
    // Health and the collision queue: slot 0 is the engine's part (it comes with the engine model and is found
    // when the car starts), then the four wheels.
    ordered parts = ordered::array({nullptr});
    // With the empty slot in front, wheel w lands in slot w + 1: front left in 1, rear right in 4.
    for (int w = 0; w < 4; ++w) parts.push_back(Ref(idWheelCollider[w]));
    root.Comp(ordered{{"type", "CarHealth"}, {"id", 8}});
    root.Comp(ordered{{"type", "CarCollision"}, {"id", 9}, {"health", Ref(8)}, {"carParts", parts}});
    root.j["layer"] = 12;  // Car

    // Body and panels. Every body mesh is a part of the body deformer, which merges them into one skinned mesh
    // (paint and glass) with a bone for the body and one for each hinged panel, and dents them.
    ordered deformParts = ordered::array();
    // These hold positions in the deformer's part list, not ids. Inserting a part before the hood
    // moves them, which is why they are read from the list's size as it grows.
    ordered hoodFull = ordered::array(), hoodCutout = ordered::array();
    Obj carBody("CarBody", idBody);
    {
        // The filter's id is shared by the drawn mesh and the deformer entry, which is how the
        // deformer finds the mesh to merge. The body itself is the bone.
        const int f = id();
        carBody.Draw(mp + "Body", kPaint, f);
        deformParts.push_back(DeformerPart(b.body, 0, idBody, f));
    }
    Obj glass("Glass");
    {
        const int f = id();
        glass.Draw(mp + "Glass", kGlass, f);
        deformParts.push_back(DeformerPart(b.glass, 1, idBody, f));
    }
    carBody.Child(glass);
    // The plate's name is used both for the object and for its mesh in the model file.
    for (const auto& [plate, mesh] : {std::pair<const char*, const Mesh*>{"PlateFront", &b.plateFront}, {"PlateRear", &b.plateRear}}) {
        Obj o(plate);
        const int f = id();
        o.Draw(mp + plate, kPaint, f);
        deformParts.push_back(DeformerPart(*mesh, 0, idBody, f));
        carBody.Child(o);
    }
    // A hinged panel: the template's hinge joint to the car's body, the panel's own rigid body and the box it
    // falls off with; its hinge part reads and removes them when the car is made and swings the panel itself.
    auto panel = [&](const char* name, int pid, const V3& pivot, const Mesh& m, const char* mesh, const char* child,
                     const Swing& swing, bool door) {
        Obj o(name, pid);
        o.At(pivot);
        // Measured on the mesh in its hinge's frame, so the centre below is relative to the panel
        // object and not to the car.
        const Extent e = ExtentOf(m);
        o.Comp(ordered{{"type", "Rigidbody"}, {"mass", door ? 22 : 14}});
        // The collider takes full sizes, twice the extents, and no side goes under 0.04: a panel
        // with a half thickness of 0.01 would give 0.02 and is widened. The damage box further
        // down keeps the true half sizes.
        o.Comp(ordered{{"type", "BoxCollider"},
                       {"center", V(e.centre)},
                       {"size", V(std::max(2 * e.half.x, 0.04), std::max(2 * e.half.y, 0.04), std::max(2 * e.half.z, 0.04))}});
        o.Comp(ordered{{"type", "HingeJoint"},
                       {"connectedBody", Ref(idBodyRb)},
                       {"axis", V(swing.axis)},
                       {"useLimits", true},
                       {"limits", ordered{{"min", swing.min}, {"max", swing.max}}}});
        o.Comp(ordered{{"type", door ? "CarPartHingeJointDoor" : "CarPartHingeJoint"},
                       {"part", "Body"},
                       {"boxSizeHalf", V(e.half)}});
        Obj c(child);
        const int f = id();
        c.Draw(mp + mesh, kPaint, f);
        o.Child(c);
        // Each call appends exactly one entry to the shared part list. The child's name decides
        // its type: "HoodFull" marks the complete hood, and other names give an ordinary part.
        deformParts.push_back(DeformerPart(m, 0, pid, f, std::string(child) == "HoodFull" ? "HoodFull" : "Normal"));
        return o;
    };
    // The closed panel is at 0: the hood's front and the trunk lid's rear edge rise, the doors swing outwards.
    const Swing hoodSwing{{1, 0, 0}, -55, 0}, trunkSwing{{1, 0, 0}, 0, 55};
    // The doors extend backwards from their hinges. A positive turn about y moves such a point
    // towards -x, which is outwards on the left side, so the right door has the mirrored range.
    const Swing doorLSwing{{0, 1, 0}, 0, 70}, doorRSwing{{0, 1, 0}, -70, 0};
    const Mesh hoodMesh = local(b.hood, b.hoodHinge.pivot);
    // Must be read before the call, which appends the hood. After the body, the glass and two
    // plates, this is index 4, and the cutout then gets 5.
    hoodFull.push_back(static_cast<int>(deformParts.size()));
    Obj hood = panel("Hood", idHood, b.hoodHinge.pivot, hoodMesh, "Hood", "HoodFull", hoodSwing, false);
    {
        Obj cut("HoodCutout");
        const int f = id();
        // The renderer starts disabled, so at first the full hood is seen rather than both
        // versions in the same place.
        cut.Draw(mp + "HoodCutout", kPaint, f, 0, false);
        hoodCutout.push_back(static_cast<int>(deformParts.size()));
        deformParts.push_back(DeformerPart(local(b.hoodCutout, b.hoodHinge.pivot), 0, idHood, f, "HoodCutout"));
        // The cutout hangs under the hood panel and shares its bone, so it swings with it. It has
        // to be attached before the hood is copied into the body.
        hood.Child(cut);
    }
    carBody.Child(hood);
    // A body without a boot lid (hatchbacks, pick-ups) has no trunk panel.
    if (!b.trunk.pos.empty()) {
        const int pid = id();
        carBody.Child(panel("Trunk", pid, b.trunkHinge.pivot, local(b.trunk, b.trunkHinge.pivot), "Trunk", "TrunkPanel", trunkSwing, false));
    }
    // A missing door is an empty mesh. Skipping it avoids a joint and a collider for a panel that
    // isn't there, and its id is taken only when needed.
    if (!b.doorL.pos.empty()) {
        const int pid = id();
        carBody.Child(panel("DoorL", pid, b.doorLHinge.pivot, local(b.doorL, b.doorLHinge.pivot), "DoorL", "DoorLPanel", doorLSwing, true));
    }
    if (!b.doorR.pos.empty()) {
        const int pid = id();
        carBody.Child(panel("DoorR", pid, b.doorRHinge.pivot, local(b.doorR, b.doorRHinge.pivot), "DoorR", "DoorRPanel", doorRSwing, true));
    }
    // Added after the last panel because the part list is copied into the component here; parts
    // appended later would not be in it.
    root.Comp(ordered{{"type", "MeshDeformer"},
                      {"id", idDeformer},
                      {"meshFilterParent", Ref(idBody)},
                      {"meshParts", deformParts},
                      {"partsHoodFull", hoodFull},
                      {"partsHoodCutout", hoodCutout}});
    root.Comp(ordered{{"type", "MeshDeformerCompileJob"}});
    {
        Obj o("HeadLights");
        // The light meshes have no entry in the deformer's list, and they cast no shadow.
        o.Draw(mp + "HeadLights", kHead, 0, 0, true, false);
        carBody.Child(o);
        Obj t("TailLights");
        t.Draw(mp + "TailLights", kTail, 0, 0, true, false);
        carBody.Child(t);
        Obj br("BrakeLights");
        // Starts inactive, so the car appears with its brake lights off over the tail lights.
        br.Draw(mp + "BrakeLights", kBrake, 0, 0, true, false).Active(false);
        carBody.Child(br);
    }
    if (p.popupLights) {
        Obj l("PopupLightL", idPopL);
        l.At(b.popupPivotL).Draw(mp + "PopupLightL", kPaint);
        Obj r("PopupLightR", idPopR);
        r.At(b.popupPivotR).Draw(mp + "PopupLightR", kPaint);
        carBody.Child(l).Child(r);
    }
    const double W = 2 * f.halfWidth;
    const int defBumper = 0;
    // Bumpers are shared between cars, so the instance is stretched to this car's width along x
    // alone, leaving depth and height as modelled.
    carBody.j["children"].push_back(Nested("Assets/Prefabs/Bumpers/Front" + std::to_string(defBumper), "BumperFront", idBumperF,
                                           b.bumperFront, {0, 0, 0}, {b.bumperWidth, 1, 1}));
    carBody.j["children"].push_back(Nested("Assets/Prefabs/Bumpers/Rear" + std::to_string(defBumper), "BumperRear", idBumperR,
                                           b.bumperRear, {0, 0, 0}, {b.bumperWidth, 1, 1}));
    // The bar spans the door opening plus 0.3: an opening from -0.5 to 0.7 gives 1.5. Where the
    // opening is short or absent, 0.6 is the least length. The bar is centred between the axles,
    // not on the opening.
    const double barLen = std::max(0.6, f.doorFront - f.doorRear + 0.3);
    const double barZ = 0.5 * (f.zAxleF + f.zAxleR);
    carBody.j["children"].push_back(Nested("Assets/Prefabs/Sidebars/Sidebar0", "BarLeft", idBarL, {-f.halfWidth * 0.97, b.sillY, barZ}, {0, 0, 0}, {1, 1, barLen}));
    // The same model serves both sides; a scale of -1 in x mirrors it for the right.
    carBody.j["children"].push_back(Nested("Assets/Prefabs/Sidebars/Sidebar0", "BarRight", idBarR, {f.halfWidth * 0.97, b.sillY, barZ}, {0, 0, 0}, {-1, 1, barLen}));
    const int defSpoiler = data.value("defaultSpoiler", 0);
    // The default spoiler must be an index that the catalogue covers, or the nested template has
    // no counterpart. Its x scale sets it to 92 percent of the body's full width.
    carBody.j["children"].push_back(Nested("Assets/Prefabs/Spoilers/Spoiler" + std::to_string(defSpoiler), "Spoiler", idSpoiler,
                                           b.spoilerMount, {0, 0, 0}, {W * 0.92, 1, 1}));
    Obj roof("RoofMount", idRoof);
    roof.At(b.roofTop);
    carBody.Child(roof);

    // Frame: merged for matches; its exhausts follow the engine.
    Obj frame("Frame", idFrame);
    frame.Draw(mp + "Frame", kDark);
    Obj exS("ExhaustSingle", idExSingle);
    exS.Draw(mp + "ExhaustSingle", kChrome);
    Obj exD("ExhaustDual", idExDual);
    // Both exhausts are in the template, with the single one active at first.
    exD.Draw(mp + "ExhaustDual", kChrome).Active(false);
    Obj bounds("Bounds", idBounds);
    // The scale carries half sizes with a margin of 0.3, so a car 4.4 long gets 2.5 along z.
    bounds.At({0, 0.5 * (f.yBottom + f.yRoof), 0}, {0, 0, 0}, {f.halfWidth + 0.3, 0.5 * f.yRoof + 0.3, 0.5 * p.length + 0.3});
    frame.Child(exS).Child(exD).Child(bounds);

    Obj cagesObj("Cages");
    for (int c = 0; c < cat.cages; ++c) {
        Obj cage("Cage" + std::to_string(c), cageIds[static_cast<size_t>(c)]);
        // A catalogue cage that the body has no mesh for still becomes an object, just an empty
        // one, so each id in the root's cage list resolves. Only cage 0 starts active.
        if (c > 0 && c < static_cast<int>(b.cages.size())) cage.Draw(mp + "Cage" + std::to_string(c), kChrome);
        cage.Active(c == 0);
        cagesObj.Child(cage);
    }
    const auto& engineOptions = data.at("engineOptions");
    // The first listed option is the engine the car starts with, and an empty list falls back to
    // engine 0. The same index later picks the engine sound.
    const int engine0 = engineOptions.empty() ? 0 : engineOptions[0].value("engineIndex", 0);
    Obj chassis("Chassis", idChassis);
    // The body's shadow: the dentable body casts none, a coarse hull casts it without being drawn.
    Obj shadowHull("ShadowHull");
    // Draw adds the renderer last, so the last component is the one whose shadow mode is
    // overridden here.
    shadowHull.Draw(mp + "ShadowHull", kDark).j["components"].back()["shadowCastingMode"] = "ShadowsOnly";
    // The body and the frame are copied here and must have all their children by now; the engine
    // and the interior are added to the chassis itself afterwards.
    chassis.Child(carBody).Child(frame).Child(cagesObj).Child(Obj("Other")).Child(shadowHull);
    chassis.j["children"].push_back(Nested("Assets/Prefabs/Engines/Engine" + std::to_string(engine0), "Engine", idEngine, b.engineBay));

    Obj interior("Interior", idInterior);
    {
        Obj floor("InteriorFloor");
        floor.Draw(mp + "InteriorFloor", kInterior);
        Obj dash("Dashboard");
        dash.Draw(mp + "Dashboard", kInterior);
        Obj cockpit("Cockpit");
        Obj seat("WRK_CarSeat");
        seat.Draw(mp + "Seats", kSeat);
        Obj wheel("SteeringWheel", idSteering);
        // The mesh is centred on its pivot, so the object can be turned about its own origin to
        // steer.
        wheel.At(b.steeringPivot).Draw(mp + "SteeringWheel", kInterior);
        cockpit.Child(seat).Child(wheel);
        interior.Child(floor).Child(dash).Child(cockpit);
    }

    // Visible wheels under their steering pivots at the corners.
    Obj wheels("WheelModels");
    const int defWheel = data.value("defaultWheels", 0);
    const char* corner[4] = {"FL", "FR", "RL", "RR"};
    const char* kWheelParts[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    for (int w = 0; w < 4; ++w) {
        // Odd indices are on the right (+x) and the first two are at the front. With a track of
        // 1.5, wheel 3 sits at x 0.75 on the rear axle.
        const double x = (w % 2 ? 1 : -1) * p.track / 2, z = w < 2 ? f.zAxleF : f.zAxleR;
        const double width = (w < 2 ? data.value("tireWidthFront", 1.0) : data.value("tireWidthRear", 1.0)) * 1.1213;
        Obj pivot(std::string("Pivot_") + corner[w]);
        pivot.At({x, p.wheelRadius, z});
        // The pivot holds the corner's position and the wheel stays at its origin, so turning the
        // pivot steers the wheel in place. The wheel's width is scaled along x, its radius along y
        // and z.
        pivot.j["children"].push_back(Nested("Assets/Prefabs/Wheels/Wheel" + std::to_string(defWheel), std::string("Wheel_") + corner[w],
                                             idWheelModel[w], {0, 0, 0}, {0, 0, 0}, {width, p.wheelRadius * 0.99, p.wheelRadius * 0.99}));
        wheels.Child(pivot);
    }

    Obj collider("BodyCollider");
    // Raising the centre by 0.02 and cutting the height by 0.04 keeps the top at the roof and
    // lifts the underside by 0.04. The box also ends 0.025 short of the body at the front and at
    // the rear.
    collider.Comp(ordered{{"type", "BoxCollider"},
                          {"center", V(0, 0.5 * (f.yBottom + f.yRoof) + 0.02, 0)},
                          {"size", V(2 * f.halfWidth, f.yRoof - f.yBottom - 0.04, p.length - 0.05)}});
    // Physics wheels at the corners, hung so that the visible wheel rests at its radius at half travel.
    Obj physicsWheels("WheelColliders");
    // The springs scale with the car's mass so that heavy and light cars sink by a similar share
    // of the travel: 1200 gives a spring of 60000 and a damper of 3600.
    const double mass = stats.value("baseWeight", 1200.0);
    const double travel = 0.2;
    for (int w = 0; w < 4; ++w) {
        const double x = (w % 2 ? 1 : -1) * p.track / 2, z = w < 2 ? f.zAxleF : f.zAxleR;
        Obj o(std::string("Wheel") + corner[w]);
        // With a radius of 0.33 the mount is at 0.43; at the target position of 0.5 the wheel
        // hangs 0.1 lower, which puts its centre back at 0.33 and its tread on the ground.
        o.At({x, p.wheelRadius + 0.5 * travel, z});
        o.j["layer"] = 13;  // WheelCollider
        o.Comp(ordered{{"type", "WheelCollider"},
                       {"radius", R(p.wheelRadius, 4)},
                       {"mass", 20},
                       {"suspensionDistance", travel},
                       {"suspensionSpring", ordered{{"spring", R(mass * 50.0, 1)}, {"damper", R(mass * 3.0, 1)}, {"targetPosition", 0.5}}},
                       {"forceAppPointDistance", 0.35}});
        // The wheel is a damageable part: a crash point inside its box hits it. The box covers the wheel's corner
        // of the car, from the axle out to the bumper and past the body's side, since a crash reports the corners
        // of the touching faces, seldom the middle.
        const double tyreHalf = 0.5 * (w < 2 ? data.value("tireWidthFront", 1.0) : data.value("tireWidthRear", 1.0)) * 0.25;
        const double overhang = 0.5 * p.length - std::abs(z);
        // A car 4.4 long with an axle at 1.3 has an overhang of 0.9 and gets 1.0. The lower limit
        // keeps the box larger than the wheel; std::clamp needs it to be no more than the upper
        // one, so the radius must not exceed 0.95.
        const double boxHalfZ = std::clamp(overhang + 0.1, p.wheelRadius + 0.25, 1.2);
        // The reserved id goes to this component, not to the object, so the controller and the
        // collision list refer to the component directly.
        o.Comp(ordered{{"type", "Kyvo_WheelCollider"},
                       {"id", idWheelCollider[w]},
                       {"wheelModel", Ref(idWheelModel[w])},
                       {"part", kWheelParts[w]},
                       {"boxSizeHalf", V(tyreHalf + 0.25, p.wheelRadius + 0.25, boxHalfZ)}});
        physicsWheels.Child(o);
    }
    // Camera mounts: the point the chase camera looks at (it keeps its own distance behind and above it: over
    // the rear seats, at the height of the windows), the driver's eyes, the hood, beside the front-left wheel.
    Obj cams("Cameras");
    {
        Obj tp("CameraTP", idCamTP);
        tp.At({0, 0.5 * (f.yBottom + f.yRoof) + 0.25, -0.2 * p.length});
        Obj fp("CameraFP", idCamFP);
        // The eye point is set from the steering wheel's pivot, 0.35 above it and 0.45 behind, so
        // it follows the driver's side of the car.
        fp.At({b.steeringPivot.x, b.steeringPivot.y + 0.35, b.steeringPivot.z - 0.45});
        Obj hood("CameraHood", idCamHood);
        hood.At({0, f.yRoof - 0.1, b.steeringPivot.z + 0.6});
        Obj wheelCam("CameraWheel", idCamWheel);
        wheelCam.At({-f.halfWidth - 0.15, 0.45, f.zAxleF - 0.9});
        cams.Child(tp).Child(fp).Child(hood).Child(wheelCam);
    }
    collider.j["layer"] = 12;  // Car
    Obj com("COM", idCom);
    // The centre of mass is set low, 0.15 above the body's underside and midway between the axles:
    // a low centre makes the car less ready to roll over in turns and loads both axles evenly at
    // rest.
    com.At({0, f.yBottom + 0.15, 0.5 * (f.zAxleF + f.zAxleR)});
    // The interior has to go in before the chassis is copied into the root on the next line.
    chassis.Child(interior);
    root.Child(chassis).Child(wheels).Child(physicsWheels).Child(collider).Child(com).Child(cams);
    // Works on the finished root. The exhaust meshes are passed by address and belong to the local
    // body data, which lives until this function returns.
    AddCarFx(root.j, CarFx{"Assets/ScriptableObjects/EngineSounds/Engine" + std::to_string(engine0), &b.exhaustSingle, &b.exhaustDual});
    if (content::WriteIfChanged(res / "Assets" / "Prefabs" / "Cars" / (carName + ".json"), root.j)) ++written;
    return written;
}

}  // namespace carmodels
