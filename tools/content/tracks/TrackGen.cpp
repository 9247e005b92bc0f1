// wrk_trackgen: generates the track scenes of the track catalogue from the layouts in layouts.json.
//
//   wrk_trackgen --catalogue <recipes/tracks.json> --layouts <layouts.json> --out <resources folder>
//
// For every demolition arena and race circuit of the catalogue it writes the track template the track loader
// instantiates ("Assets/Prefabs/Tracks_Demo/TrackDemo<i>", "Assets/Prefabs/Tracks_Race/TrackRace<i>") and the
// generic match scene named in the catalogue; for every free-drive map the scene with the whole map in it. The
// geometry goes into "Tracks/Geometry/*.trackmesh" (drawn and collided with as triangle meshes), the ground
// pictures into "Tracks/Textures", their materials into "Tracks/Materials". A circuit without a checkpoint, a
// track with fewer than 8 start positions or a route that folds over itself is refused: nothing is written and
// the tool fails. The output depends only on the recipes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Geometry.h"
#include "SceneFx.h"
#include "Thumbnail.h"
#include "common/ContentCommon.h"

using namespace content;
using namespace tracks;

namespace {

// Sets the number of start positions for arenas and circuits alike. In WriteArena it also fixes
// the spacing of the ring: 360 / 8 puts the cars 45 degrees apart, with the first at 22.5 degrees.
// Raising it crowds that ring, and in WriteCircuit it adds positions behind the same start line.
constexpr int kMinSpawnpoints = 8;
constexpr int kTriggerLayer = 2;  // "Ignore Raycast": ground and sensor rays pass through the lap triggers

ordered Vec(double x, double y, double z) { return ordered::array({R(x), R(y), R(z)}); }
ordered Vec(const V3& v) { return Vec(v.x, v.y, v.z); }
// Takes three components from the layout and adds the alpha. The at() calls throw on a colour with
// fewer than three entries, so a short array in a layout stops the run instead of giving a wrong
// colour.
ordered Col(const json& c, double a = 1.0) {
    return ordered::array({c.at(0).get<double>(), c.at(1).get<double>(), c.at(2).get<double>(), a});
}
// A reference to another object or component of the same document, by the id that its Doc handed
// out. An id from another Doc would point at the wrong object, because each document numbers from
// 1.
ordered Ref(int id) { return ordered{{"ref", id}}; }

// ---- textures -------------------------------------------------------------------------------------------------

double Hash(int x, int y, std::uint32_t seed) {
    // The casts and products wrap modulo 2^32, which is well defined for unsigned values, so
    // negative coordinates work too and the result is the same on every platform. Changing a
    // constant changes every texture and every hill built from this noise.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 24 bits and divides by 2^24 - 1, so the result runs from 0 to 1 with both ends
    // included.
    return static_cast<double>((h ^ (h >> 16)) & 0xffffff) / 16777215.0;
}
// Tileable value noise over a period of `period` cells.
double Noise(double x, double y, int period, std::uint32_t seed) {
    // floor rather than a plain cast: a cast rounds towards zero, which would put -0.5 in cell 0
    // and leave fx negative.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    double fx = x - x0, fy = y - y0;
    // Wraps the lattice point into 0..period-1, also for negative indices, where % alone gives a
    // negative remainder. With period 8, index 8 reads cell 0 and index -1 reads cell 7, so the
    // right edge of a picture meets its left edge without a seam.
    auto w = [&](int i, int j) { return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    // Smoothstep weight: its slope is zero at 0 and 1, so the blended noise shows no creases along
    // the cell borders.
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    double a = w(x0, y0), b = w(x0 + 1, y0), c = w(x0, y0 + 1), d = w(x0 + 1, y0 + 1);
    return (a + (b - a) * s(fx)) + ((c + (d - c) * s(fx)) - (a + (b - a) * s(fx))) * s(fy);
}
// Sums four octaves of Noise, each with twice the cells and half the weight of the one before. The
// weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, and dividing by that sum brings the result
// back to 0..1. The pattern repeats whenever u or v grows by 1, because each octave's period
// equals its cell count across that unit.
double Fbm(double u, double v, int base, std::uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < 4; ++o) {
        int p = base << o;
        // A seed of its own for each octave, so that the finer layers are not shrunken copies of
        // the coarse one.
        sum += amp * Noise(u * p, v * p, p, seed + o);
        norm += amp;
        amp *= 0.5;
    }
    return sum / norm;
}

// Colours are fractions of full brightness. GroundTexel centres the noise on 0.5 and doubles it,
// so a texel moves between base - vary and base + vary, and the speckle then adds at most half of
// grain either way: asphalt's 0.10 gives up to 0.05 lighter or darker.
struct Surface {
    double base[3];
    double vary[3];   // colour change at noise 1
    int scale;        // noise cells across the picture
    double grain;     // per-pixel speckle
};

const std::map<std::string, Surface>& Surfaces() {
    static const std::map<std::string, Surface> s = {
        {"Asphalt", {{0.23, 0.23, 0.24}, {0.07, 0.07, 0.07}, 8, 0.10}},
        {"Concrete", {{0.55, 0.55, 0.53}, {0.10, 0.10, 0.09}, 4, 0.05}},
        {"Dirt", {{0.42, 0.31, 0.2}, {0.14, 0.1, 0.06}, 6, 0.08}},
        {"Grass", {{0.27, 0.44, 0.18}, {0.12, 0.14, 0.06}, 8, 0.07}},
        {"Sand", {{0.76, 0.66, 0.46}, {0.1, 0.09, 0.07}, 6, 0.05}},
        {"Snow", {{0.9, 0.92, 0.96}, {0.06, 0.05, 0.03}, 4, 0.03}},
        {"Ice", {{0.68, 0.8, 0.9}, {0.1, 0.08, 0.05}, 3, 0.02}},
        {"Wood", {{0.5, 0.36, 0.2}, {0.12, 0.08, 0.05}, 2, 0.04}},
        {"Metal", {{0.45, 0.47, 0.5}, {0.12, 0.12, 0.12}, 3, 0.04}},
    };
    return s;
}

// One texel of a ground picture of `kind` at pixel (x, y), uv (u, v).
void GroundTexel(const std::string& kind, int x, int y, double u, double v, std::uint32_t seed, double (&rgb)[3]) {
    if (kind == "Kerb") {
        // Red and white bands 32 rows high. The picture is 256 rows, which makes eight bands, an
        // even number, so a red band follows a white one where the picture repeats.
        bool red = (y / 32) % 2 == 0;
        double shade = 0.92 + 0.08 * Fbm(u, v, 4, seed);
        rgb[0] = red ? 0.78 * shade : 0.93 * shade;
        rgb[1] = red ? 0.12 * shade : 0.93 * shade;
        rgb[2] = red ? 0.1 * shade : 0.93 * shade;
    } else if (kind == "Barrier") {
        // Diagonal stripes: x + y is constant along each of them. A red and white pair takes 64
        // pixels, and 256 is a multiple of 64, so the stripes join up at the picture's edges.
        bool stripe = ((x + y) / 32) % 2 == 0;
        double shade = 0.9 + 0.1 * Fbm(u, v, 4, seed);
        rgb[0] = stripe ? 0.85 * shade : 0.82 * shade;
        rgb[1] = stripe ? 0.2 * shade : 0.82 * shade;
        rgb[2] = stripe ? 0.12 * shade : 0.8 * shade;
    } else if (kind == "Lines") {  // asphalt with a painted centre line along v
        const Surface& s = Surfaces().at("Asphalt");
        double f = Fbm(u, v, s.scale, seed);
        // The speckle uses seed + 99 to stay clear of seed to seed + 3, which the four octaves of
        // Fbm take. It is centred on zero so that it does not change the average colour.
        double g = (Hash(x, y, seed + 99) - 0.5) * s.grain;
        bool paint = std::fabs(u - 0.5) < 0.012 && (y / 48) % 2 == 0;
        for (int c = 0; c < 3; ++c) rgb[c] = paint ? 0.85 : s.base[c] + (f - 0.5) * s.vary[c] * 2 + g;
    } else {
        // A kind that is neither handled above nor listed in Surfaces makes at() throw, which ends
        // the run through the handler in main. A new ground therefore needs its Surfaces entry
        // before MaterialKinds may name it.
        const Surface& s = Surfaces().at(kind);
        double f = Fbm(u, v, s.scale, seed);
        double g = (Hash(x, y, seed + 99) - 0.5) * s.grain;
        for (int c = 0; c < 3; ++c) rgb[c] = s.base[c] + (f - 0.5) * s.vary[c] * 2 + g;
        // Darkens two pixels at every 128 in both directions, so one picture shows four slabs. The
        // joints lie at the start of each slab, and a repeated picture goes on with the same
        // spacing.
        if (kind == "Concrete" && (x % 128 < 2 || y % 128 < 2))  // slab joints
            for (double& c : rgb) c *= 0.72;
        if (kind == "Wood" && (y % 64 < 2)) for (double& c : rgb) c *= 0.6;  // planks
    }
}

// Draws one 256 x 256 ground picture, writes it as PNG and returns the same pixels, so that the
// menu pictures can use them without reading the file back.
Picture WriteTexture(const fs::path& file, const std::string& kind, std::uint32_t seed) {
    const int n = 256;
    std::vector<unsigned char> px(static_cast<std::size_t>(n) * n * 3);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            double u = static_cast<double>(x) / n, v = static_cast<double>(y) / n;
            double rgb[3];
            GroundTexel(kind, x, y, u, v, seed, rgb);
            // The clamp is needed because base, noise and speckle can add up to more than 1:
            // snow's blue reaches 0.96 + 0.03 + 0.015 = 1.005. Without it the conversion to a byte
            // could wrap a bright texel round to black.
            for (int c = 0; c < 3; ++c)
                px[(static_cast<std::size_t>(y) * n + x) * 3 + c] =
                    static_cast<unsigned char>(std::lround(std::clamp(rgb[c], 0.0, 1.0) * 255.0));
        }
    }
    WriteBytesIfChanged(file, EncodePng(n, n, px));
    // The pixels are moved out here, so this has to come after EncodePng has read them.
    return Picture{n, n, std::move(px)};
}

// The materials every track uses: name -> (texture kind, glossiness).
const std::vector<std::pair<std::string, std::string>>& MaterialKinds() {
    // The order matters: WriteMaterials hands out noise seeds by position, starting at 1. A new
    // entry at the end leaves the others as they are, while one in the middle changes the textures
    // of those after it. "Road" is asphalt with the centre line painted on, hence its kind
    // "Lines".
    static const std::vector<std::pair<std::string, std::string>> m = {
        {"Asphalt", "Asphalt"}, {"Road", "Lines"}, {"Concrete", "Concrete"}, {"Dirt", "Dirt"}, {"Grass", "Grass"},
        {"Sand", "Sand"}, {"Snow", "Snow"}, {"Ice", "Ice"}, {"Kerb", "Kerb"}, {"Barrier", "Barrier"},
        {"Wood", "Wood"}, {"Metal", "Metal"}};
    return m;
}

// The ground pictures by material name, for the track pictures.
std::map<std::string, Picture>& GroundPictures() {
    // Filled by WriteMaterials and read by PieceObject, which passes addresses of its entries on
    // to the thumbnail. A std::map keeps those addresses valid when other entries are added; a
    // container that moves its elements would not.
    static std::map<std::string, Picture> pictures;
    return pictures;
}

// Has to run before any track is written. PieceObject looks up the ground pictures collected here,
// and a material it does not find is drawn plain grey in the menu picture.
void WriteMaterials(const fs::path& out) {
    std::uint32_t seed = 1;
    for (const auto& [name, kind] : MaterialKinds()) {
        GroundPictures()[name] = WriteTexture(out / "Tracks" / "Textures" / (name + ".png"), kind, seed++);
        ordered m;
        m["shader"] = "Standard";
        m["colors"] = ordered{{"_Color", ordered::array({1, 1, 1, 1})}};
        // Glossiness is decided here by name, not in MaterialKinds: ice 0.8, snow 0.3 and 0.12 for
        // the rest.
        m["floats"] = ordered{{"_Glossiness", name == "Ice" ? 0.8 : (name == "Snow" ? 0.3 : 0.12)}};
        m["textures"] = ordered{{"_MainTex", "Tracks/Textures/" + name}};
        WriteIfChanged(out / "Tracks" / "Materials" / (name + ".mat.json"), m);
    }
}

// ---- documents --------------------------------------------------------------------------------------------------

// Builds an object tree with document-local ids.
struct Doc {
    // Starts at 1 and only counts up, so ids are unique within one document and depend on the
    // order of the Id() calls. Reordering those calls renumbers the objects in the written file.
    int next = 1;
    int Id() { return next++; }
};

// The physics material of a ground type (the same names; concrete drives like asphalt where no own exists).
std::string PhysicsMaterialOf(const std::string& ground) {
    // The painted road and the kerbs share asphalt's grip, and walls, wood and metal share
    // concrete's. Other grounds fall through to a physics material of their own name, so "Grass"
    // becomes "PhysicMaterials/Grass", and a new ground needs one under that name or a case here.
    if (ground == "Road" || ground == "Kerb") return "PhysicMaterials/Asphalt";
    if (ground == "Barrier" || ground == "Wood" || ground == "Metal") return "PhysicMaterials/Concrete";
    return "PhysicMaterials/" + ground;
}

// One drawn and collided part of a track. The name becomes part of the geometry file's name, so it
// must be unique within a track, or the second piece would overwrite the first one's file.
struct Piece {
    std::string name;
    std::string material;  // render material and ground type
    MeshBuilder mesh{};
    bool collide = true;
};

// Writes the piece's geometry and returns its object.
// The picture of the track being written: every piece goes into it as well.
Thumbnail& CurrentPicture() {
    // One picture shared by the whole run. PieceObject adds each piece to it, and
    // WriteTrackPicture renders and clears it, so a track must be finished with WriteTrackPicture
    // before the next one starts.
    static Thumbnail picture(320, 200);
    return picture;
}

// Does three things for a piece: writes its mesh file, adds it to the current menu picture and
// builds the object that refers to the file. The id comes back through idOut so that the caller
// can list the piece among the track's parts.
ordered PieceObject(Doc& doc, const fs::path& out, const std::string& trackName, const Piece& p, int& idOut) {
    const std::string geo = "Tracks/Geometry/" + trackName + "_" + p.name;
    WriteBytesIfChanged(out / (geo + ".trackmesh"), p.mesh.Bytes());
    auto picture = GroundPictures().find(p.material);
    // The piece named "Terrain" is drawn but does not count for the framing. It reaches far past
    // the roads, and framing on it would shrink the track to a small shape in the middle. A land
    // piece under another name would bring that back.
    CurrentPicture().Add(p.mesh, picture == GroundPictures().end() ? nullptr : &picture->second, p.name != "Terrain");
    idOut = doc.Id();
    ordered comps = ordered::array();
    comps.push_back(ordered{{"type", "TrackMesh"}, {"geometry", geo}});
    comps.push_back(ordered{{"type", "MeshFilter"}});
    comps.push_back(ordered{{"type", "MeshRenderer"}, {"materials", ordered::array({"Tracks/Materials/" + p.material})}});
    if (p.collide)
        comps.push_back(ordered{{"type", "MeshCollider"}, {"material", PhysicsMaterialOf(p.material)}});
    return ordered{{"name", p.name}, {"id", idOut}, {"layer", 0}, {"components", comps}};
}

ordered TransformOf(const V3& pos, double yaw, double pitch = 0) {
    return ordered{{"position", Vec(pos)}, {"rotation", Vec(pitch, yaw, 0)}};
}

ordered SunObject(const json& layout) {
    const json& sun = layout.at("sun");
    ordered t{{"rotation", Vec(sun.at("rotation")[0].get<double>(), sun.at("rotation")[1].get<double>(),
                                sun.at("rotation")[2].get<double>())}};
    return ordered{{"name", "Sun"},
                   {"transform", t},
                   {"components", ordered::array({ordered{{"type", "Light"},
                                                          {"color", Col(sun.at("color"))},
                                                          {"intensity", sun.at("intensity")},
                                                          {"shadows", "Soft"}}})}};
}

ordered EnvironmentObject(const json& layout) {
    ordered env{{"type", "TrackEnvironment"}, {"ambientLight", Col(layout.at("ambient"))}};
    // Fog is optional in a layout and off by default, whereas the ambient and sky colours are
    // required and throw when absent. The fog takes the sky's colour, so distant ground fades into
    // the background.
    env["fog"] = layout.value("fog", false);
    env["fogColor"] = Col(layout.at("sky"));
    return ordered{{"name", "Environment"}, {"components", ordered::array({env})}};
}

ordered SceneDataObject(const json& layout) {
    return ordered{{"name", "SceneData"},
                   {"components", ordered::array({ordered{{"type", "SceneData"},
                                                          {"cameraBackgroundColor", Col(layout.at("sky"))},
                                                          {"resetHeight", -60}}})}};
}

// A generic match scene: the scene data, the mode objects through the scene loader, the sun and the lighting.
void WriteMatchScene(const fs::path& out, const std::string& sceneName, const json& layout) {
    ordered objects = ordered::array();
    objects.push_back(SceneDataObject(layout));
    objects.push_back(EnvironmentObject(layout));
    objects.push_back(SunObject(layout));
    // Null stands for a mode this scene does not serve. Match scenes fill in racing and
    // demolition; WriteMap does the opposite and fills in free drive alone. The track's geometry
    // is not in this scene: it goes into the separate track template.
    objects.push_back(ordered{{"name", "SceneLoader"},
                              {"components", ordered::array({ordered{{"type", "SceneLoader"},
                                                                     {"objectsFreeDrive", nullptr},
                                                                     {"objectsRacing", "Prefabs/Match/ObjectsRacing"},
                                                                     {"objectsDemolition", "Prefabs/Match/ObjectsDemolition"}}})}});
    AddSceneAudio(objects);
    WriteIfChanged(out / "Scenes" / (sceneName + ".json"), ordered{{"objects", objects}});
}

ordered Container(Doc& doc, const std::string& name, int& id) {
    // The id is drawn when the container is created, before its children get theirs, so the caller
    // can refer to it while the children are still being filled in.
    id = doc.Id();
    return ordered{{"name", name}, {"id", id}, {"children", ordered::array()}};
}

// ---- arenas ---------------------------------------------------------------------------------------------------

struct Spot { V3 pos; double yaw; };

// An upright round column (`sides` flat faces) standing on `base`, with a top.
void Column(MeshBuilder& m, const V3& base, double radius, double h, int sides) {
    const V3 up(0, 1, 0), top = base + up * h;
    for (int i = 0; i < sides; ++i) {
        // am is the angle halfway between two corners. Used as the direction of the side, it gives
        // the whole face one flat shade instead of a rounded one. With 12 sides each face spans 30
        // degrees, and the first one faces 15 degrees.
        const double a0 = 2 * M_PI * i / sides, a1 = 2 * M_PI * (i + 1) / sides, am = (a0 + a1) / 2;
        const V3 d0(std::sin(a0) * radius, 0, std::cos(a0) * radius), d1(std::sin(a1) * radius, 0, std::cos(a1) * radius);
        m.Quad(base + d0, base + d1, top + d1, top + d0, V3(std::sin(am), 0, std::cos(am)), 2.0);
        m.Triangle(top, top + d0, top + d1, up, 2.0);
    }
}

// Table jumps, round pillars (wide enough for the computer drivers' forward sensor to see one their corner
// touches) and crates set flush against the wall, so that no gap between a crate and the wall takes a car in.
template <class Height>
void ArenaObstacles(const json& a, bool round, double R0, const Height& height, std::vector<Piece>& pieces) {
    // Seeded from the layout, so the crates land in the same places on each run. The draws are
    // taken in a fixed order, angle and then size for each crate; an extra draw in between would
    // shift the crates after it.
    Rng rng(a.at("seed").get<std::uint64_t>());
    Piece ramps{"Ramps", "Metal"}, pillars{"Pillars", "Concrete"}, crates{"Crates", "Wood"};
    for (const json& r : a.at("ramps")) {
        double x = r.at("at")[0], z = r.at("at")[1];
        ramps.mesh.Ramp(V3(x, height(x, z), z), r.at("length"), r.at("width"), r.at("height"), r.at("yaw"),
                        r.at("top"), r.at("down"), r.at("flank"));
    }
    for (const json& p : a.at("pillars")) {
        double x = p.at("at")[0], z = p.at("at")[1];
        // The column starts 0.2 m below the ground at its centre and is made 0.2 m taller to
        // match. Its top stays at the layout's height, while its foot shows no gap where the bowl
        // slopes away under it.
        Column(pillars.mesh, V3(x, height(x, z) - 0.2, z), p.at("diameter").get<double>() / 2,
               p.at("height").get<double>() + 0.2, 12);
    }
    const int crateCount = a.at("crates");
    for (int c = 0; c < crateCount; ++c) {
        // Crates are spread evenly round the arena, half a step off the start, and then shifted by
        // up to 0.1 radian, about 6 degrees, so that the spacing does not look regular.
        double ang = 2 * M_PI * (c + 0.5) / crateCount + rng.Range(-0.1, 0.1);
        double s = rng.Range(1.2, 1.8);
        // Square to the wall and touching it: the crate's centre half its size in from the wall.
        V3 dir(std::sin(ang), 0, std::cos(ang));
        double yaw = YawOf(dir);
        double reach = R0;
        if (!round) {
            // Stretches the ray until it meets the square wall. For R0 = 40 and 30 degrees, dir is
            // (0.5, 0.866), so reach is 40 / 0.866 = 46.2 and the point on the wall is (23.1, 40).
            // After that dir is snapped to the nearest axis, here +z, so that the crate stands
            // square to the wall and not to the ray.
            double m = std::max(std::fabs(dir.x), std::fabs(dir.z));
            reach = R0 / m;
            dir = std::fabs(dir.x) > std::fabs(dir.z) ? V3(dir.x > 0 ? 1 : -1, 0, 0) : V3(0, 0, dir.z > 0 ? 1 : -1);
            yaw = YawOf(dir);
        }
        const V3 onWall(std::sin(ang) * reach, 0, std::cos(ang) * reach);
        // Leaves 5 cm between the crate's outer face and the wall line. For a crate of 1.6 m
        // against the wall at z = 40 the centre is at 39.15 and the outer face at 39.95.
        const V3 at = onWall - dir * (s / 2 + 0.05);
        // The box is placed by its centre, so half its size lifts it onto the ground, and the 0.1
        // sinks it slightly to hide the slope under its base.
        crates.mesh.Box(V3(at.x, height(at.x, at.z) + s / 2 - 0.1, at.z), V3(s, s, s), yaw, 1.5);
    }
    pieces.push_back(std::move(ramps));
    pieces.push_back(std::move(pillars));
    pieces.push_back(std::move(crates));
}

// Works in two stages: first it builds the meshes and positions, all standing on the one height
// function, then it writes them out as a track template and a match scene. The index is the
// arena's place in the catalogue and gives the template its name.
void WriteArena(const fs::path& out, int index, const std::string& sceneName, const json& a) {
    const std::string trackName = "TrackDemo" + std::to_string(index);
    const bool round = a.at("shape") == "round";
    const double R0 = a.at("radius"), bowl = a.at("bowl"), wallH = a.at("wallHeight");
    const double centreR = a.at("centreRadius");
    auto height = [&](double x, double z) {
        // Distance from the centre in the arena's own shape: a circle's radius, or the larger
        // coordinate for a square, so that r equals R0 along the whole wall in both cases. The
        // ground rises with its square: with a bowl of 2 and R0 = 50 it is 0.5 at r = 25 and 2 at
        // the wall. The limit of 1.2 stops the rise at 1.44 times the bowl outside the wall.
        double r = round ? std::sqrt(x * x + z * z) : std::max(std::fabs(x), std::fabs(z));
        double t = std::min(r / R0, 1.2);
        return bowl * t * t;
    };

    std::vector<Piece> pieces;
    // Ground: an outer ring of the arena's ground and a centre patch, cut by distance from the centre.
    {
        Piece ground{"Ground", a.at("ground")}, centre{"Centre", a.at("centre")};
        // The grid reaches 4 m past the wall line, and cells up to 3 m past it are kept. The floor
        // therefore runs on under the wall, and the stepped edge of the 2 m cells stays outside
        // the arena.
        const double cell = 2.0, ext = R0 + 4;
        const int n = static_cast<int>(std::ceil(2 * ext / cell));
        for (int k = 0; k < n; ++k) {
            for (int i = 0; i < n; ++i) {
                double x0 = -ext + i * cell, z0 = -ext + k * cell, x1 = x0 + cell, z1 = z0 + cell;
                double cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
                double rc = round ? std::sqrt(cx * cx + cz * cz) : std::max(std::fabs(cx), std::fabs(cz));
                if (rc > R0 + 3) continue;
                // A cell belongs to one ground or the other as a whole, decided by its middle, so
                // the edge of the centre patch follows the cells. Both meshes take their corner
                // heights from the same function, so they meet without a step.
                Piece& p = rc < centreR ? centre : ground;
                V3 q00(x0, height(x0, z0), z0), q10(x1, height(x1, z0), z0), q01(x0, height(x0, z1), z1),
                    q11(x1, height(x1, z1), z1);
                p.mesh.Quad(q00, q01, q11, q10, V3(0, 1, 0), 6.0);
            }
        }
        pieces.push_back(std::move(ground));
        pieces.push_back(std::move(centre));
    }
    // Wall round the arena, with stands behind it.
    {
        Piece wall{"Wall", "Barrier"}, stands{"Stands", "Concrete"};
        // Both shapes get 64 points. A square has 16 on each side, and the side number below is s
        // / 16, so the two figures have to change together.
        const int segs = round ? 64 : 4 * 16;
        std::vector<V3> ring, right;
        for (int s = 0; s < segs; ++s) {
            V3 p;
            if (round) {
                double ang = 2 * M_PI * s / segs;
                p = V3(std::sin(ang) * R0, 0, std::cos(ang) * R0);
            } else {
                int side = s / 16;
                // t runs from -1 to 0.875 and never reaches 1, because the far corner is the first
                // point of the next side; otherwise the corners would be doubled. Point 24, for
                // example, is on side 1 with t = 0, the middle of the wall at (R0, 0, 0).
                double t = (s % 16) / 16.0 * 2 - 1;
                const V3 corners[4] = {V3(-R0, 0, R0), V3(R0, 0, R0), V3(R0, 0, -R0), V3(-R0, 0, -R0)};
                V3 c0 = corners[side], c1 = corners[(side + 1) % 4];
                p = c0 + (c1 - c0) * ((t + 1) / 2);
            }
            p.y = height(p.x, p.z);
            ring.push_back(p);
        }
        // Walls run clockwise seen from above: right points out of the arena.
        for (int s = 0; s < segs; ++s) right.push_back(Normalized(V3(ring[s].x, 0, ring[s].z)));
        std::vector<V3> centreLine(segs, V3());
        // Wall() builds at an offset from a centre line, so each ring point is moved inwards by R0
        // along its own direction, and the offset of R0 brings it back. On a square this pulled-in
        // line is not a single point, but the wall still lands exactly on the ring. The heights
        // stay those of the ring.
        for (int s = 0; s < segs; ++s) centreLine[s] = ring[s] - right[s] * R0;  // so that offset R0 is the wall
        wall.mesh.Wall(centreLine, right, R0, 1.0, wallH + 0.0, 0.8, true);
        for (int step = 0; step < 4; ++step) {
            // Four rows of stands behind the wall, each 2.2 m further out and 1.1 m higher than
            // the one in front. The offset is measured from the same pulled-in line as the wall,
            // so the rows follow the arena's shape.
            double off = R0 + 2.5 + step * 2.2;
            std::vector<V3> ring2 = centreLine;
            for (auto& p : ring2) p.y += wallH * 0.6 + step * 1.1;
            stands.mesh.Wall(ring2, right, off, wallH * 0.6 + step * 1.1 + 1.0, 0.9, 2.2, true);
        }
        pieces.push_back(std::move(wall));
        pieces.push_back(std::move(stands));
    }
    ArenaObstacles(a, round, R0, height, pieces);

    // Start positions: a ring facing the centre (the match moves each 4 m forward), between the layout's spokes.
    std::vector<Spot> spawns;
    // The cars start on a circle at 62 percent of the radius, in square arenas too. With R0 = 50
    // that is 31 m from the centre. The 0.4 m added to the ground height below lets a car settle
    // on the bowl instead of starting inside it.
    const double spawnR = R0 * 0.62;
    for (int k = 0; k < kMinSpawnpoints; ++k) {
        double ang = 2 * M_PI * (k + 0.5) / kMinSpawnpoints;
        V3 p(std::sin(ang) * spawnR, 0, std::cos(ang) * spawnR);
        p.y = height(p.x, p.z) + 0.4;
        spawns.push_back({p, YawOf(V3(-p.x, 0, -p.z))});
    }
    // Roaming destinations of the demolition drivers, from the layout: spread so that the drivers' paths cross
    // the middle and each other, clear of the pillars and jumps.
    std::vector<V3> wps;
    for (const json& w : a.at("waypoints")) {
        double x = w[0], z = w[1];
        wps.push_back(V3(x, height(x, z) + 0.5, z));
    }
    // Checked before the pieces are written, so an arena without destinations leaves no geometry
    // or template of its own behind.
    if (wps.empty()) throw std::runtime_error("arena " + sceneName + " has no waypoints");

    Doc doc;
    // The root object and its Track component draw from the same numbering, so a reference can
    // name either without confusion.
    const int rootId = doc.Id(), trackCompId = doc.Id();
    int geoId, wpId, spId, cpId;
    ordered geo = Container(doc, "Geometry", geoId);
    // The ids of the piece objects, in the order of the pieces. The Track component lists them, so
    // a piece added to the vector shows up there without further work.
    ordered parts = ordered::array();
    for (const Piece& p : pieces) {
        int id;
        geo["children"].push_back(PieceObject(doc, out, trackName, p, id));
        parts.push_back(Ref(id));
    }
    ordered wpObj = Container(doc, "Waypoints", wpId);
    ordered wpRefs = ordered::array();
    for (std::size_t k = 0; k < wps.size(); ++k) {
        int id = doc.Id();
        wpObj["children"].push_back(ordered{{"name", "WP" + std::to_string(k)}, {"id", id}, {"transform", TransformOf(wps[k], 0)}});
        wpRefs.push_back(Ref(id));
    }
    wpObj["components"] = ordered::array({ordered{{"type", "Waypoints"}, {"wp", wpRefs}}});
    ordered spObj = Container(doc, "Spawnpoints", spId);
    ordered spRefs = ordered::array();
    for (std::size_t k = 0; k < spawns.size(); ++k) {
        int id = doc.Id();
        spObj["children"].push_back(ordered{{"name", "Spawn" + std::to_string(k)}, {"id", id},
                                            {"transform", TransformOf(spawns[k].pos, spawns[k].yaw)}});
        spRefs.push_back(Ref(id));
    }
    spObj["components"] = ordered::array({ordered{{"type", "Spawnpoints"}, {"sp", spRefs}}});
    // An arena has no lap, so this container stays empty and gets no component of its own. It is
    // still written because the Track component refers to it by id.
    ordered cpObj = Container(doc, "Checkpoints", cpId);

    ordered root{{"name", trackName}, {"id", rootId}};
    root["components"] = ordered::array({ordered{{"type", "Track"}, {"id", trackCompId}, {"parts", parts},
                                                 {"pathContainer", Ref(wpId)}, {"spawnpointContainer", Ref(spId)},
                                                 {"checkpointContainer", Ref(cpId)}}});
    root["children"] = ordered::array({geo, wpObj, spObj, cpObj});
    WriteIfChanged(out / "Assets" / "Prefabs" / "Tracks_Demo" / (trackName + ".json"), root);
    WriteMatchScene(out, sceneName, a);
}

// ---- circuits -------------------------------------------------------------------------------------------------

// Closed centripetal-free (uniform) Catmull-Rom through the control points, sampled about every `step` metres.
std::vector<V3> SampleClosedSpline(const std::vector<V3>& cp, double step) {
    // Works in two steps. Each span between control points is first sampled 64 times, which gives
    // points close together in tight spans and far apart in long ones. The dense line is then
    // walked by length and points are placed at equal distances. The curve passes through the
    // control points, and the first output point is the first control point, which makes that the
    // start line of a circuit.
    std::vector<V3> dense;
    const std::size_t n = cp.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The neighbours wrap round the list because the course is closed. Adding n before
        // subtracting 1 keeps the unsigned index from going below zero at i = 0.
        const V3 &p0 = cp[(i + n - 1) % n], &p1 = cp[i], &p2 = cp[(i + 1) % n], &p3 = cp[(i + 2) % n];
        for (int s = 0; s < 64; ++s) {
            double t = s / 64.0, t2 = t * t, t3 = t2 * t;
            dense.push_back((p1 * 2.0 + (p2 - p0) * t + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * t2 +
                             (p1 * 3.0 - p0 - p2 * 3.0 + p3) * t3) * 0.5);
        }
    }
    // Even spacing along the dense polyline.
    std::vector<double> acc(dense.size() + 1, 0.0);
    for (std::size_t i = 0; i < dense.size(); ++i) acc[i + 1] = acc[i] + Length(dense[(i + 1) % dense.size()] - dense[i]);
    const double total = acc.back();
    // Rounds to a whole number of points, so the real spacing differs slightly from step but the
    // last gap is as long as the others. A course of 1001 m with a step of 2 gets 501 points about
    // 1.998 m apart. At least 8 points come back, and the start grid in WriteCircuit, which looks
    // 4 points back, relies on that.
    const int count = std::max(8, static_cast<int>(std::round(total / step)));
    std::vector<V3> out;
    std::size_t j = 0;
    for (int k = 0; k < count; ++k) {
        double d = total * k / count;
        while (j + 1 < acc.size() && acc[j + 1] < d) ++j;
        // j is kept from one point to the next, since d only grows, so the walk passes over the
        // dense line once. The lower limit on the divisor prevents a division by zero where two
        // dense points coincide.
        double t = (d - acc[j]) / std::max(1e-9, acc[j + 1] - acc[j]);
        out.push_back(dense[j] + (dense[(j + 1) % dense.size()] - dense[j]) * t);
    }
    return out;
}

// The terrain of a circuit: a grid around and inside it, each point just below the nearest centre-line point
// within `edge` metres of the line, rising into hills further away.
Piece CircuitTerrain(const std::vector<V3>& centre, double edge, const json& c) {
    Piece terrain{"Terrain", c.at("terrain")};
    const std::size_t n = centre.size();
    double minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9;
    for (const V3& p : centre) {
        minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z); maxZ = std::max(maxZ, p.z);
    }
    const double margin = 90, cell = 5;
    const double x0 = minX - margin, z0 = minZ - margin;
    const int nx = static_cast<int>(std::ceil((maxX - minX + 2 * margin) / cell));
    const int nz = static_cast<int>(std::ceil((maxZ - minZ + 2 * margin) / cell));
    // One height for each grid corner, so there is one more in each direction than there are
    // cells. Rows follow z, and a corner's index is k * (nx + 1) + i, the same layout WriteMap
    // hands to Grid().
    std::vector<double> h(static_cast<std::size_t>(nx + 1) * (nz + 1));
    const std::uint32_t seed = static_cast<std::uint32_t>(c.at("seed").get<int>());
    for (int k = 0; k <= nz; ++k) {
        for (int i = 0; i <= nx; ++i) {
            V3 p(x0 + i * cell, 0, z0 + k * cell);
            // Searches the line for the nearest point of each corner, looking at every second
            // sample, about 4 m apart, to halve the work. The squared distance is enough to
            // compare; the root is taken once afterwards. The cost is grid corners times samples,
            // so a finer cell size gets expensive quickly.
            double best = 1e18;
            std::size_t bi = 0;
            for (std::size_t s = 0; s < n; s += 2) {
                double dx = p.x - centre[s].x, dz = p.z - centre[s].z, d2 = dx * dx + dz * dz;
                if (d2 < best) { best = d2; bi = s; }
            }
            double d = std::sqrt(best);
            double t = std::clamp((d - edge) / 60.0, 0.0, 1.0);
            // Hills range from -9.1 to 16.9 m before the cut at zero below, so low noise gives
            // flat land instead of pits. They grow with the square of t over 60 m: with noise 0.6
            // the hill is 6.5 m, and 30 m outside the edge, where t is 0.5, a quarter of it, about
            // 1.6 m, is added. The noise pattern repeats after 900 m.
            double hill = (Fbm(p.x / 900.0, p.z / 900.0, 4, seed) - 0.35) * 26.0;
            // Follows the height of the nearest piece of road, 0.4 m lower, so that the land does
            // not show through the road, kerbs and runoff. Without the centre line's y the road
            // would float or sink wherever the circuit climbs.
            h[static_cast<std::size_t>(k) * (nx + 1) + i] = centre[bi].y - 0.4 + t * t * std::max(0.0, hill);
        }
    }
    terrain.mesh.Grid(x0, z0, cell, nx, nz, h, 8.0);
    return terrain;
}

// Turns the control points into an evenly spaced centre line, and everything else is indexed by
// its samples: heights, directions, corner radii, speeds, nodes, gates and start positions. With
// samples about 2 m apart, counts of samples stand for distances below, so a different step
// changes node spacing, gate places and the grid.
void WriteCircuit(const fs::path& out, int index, const std::string& sceneName, const json& c) {
    const std::string trackName = "TrackRace" + std::to_string(index);
    const double width = c.at("width"), runoff = c.at("runoff"), hills = c.at("hills");
    const double kerb = 1.0, wallH = 1.1;
    std::vector<V3> cp;
    for (const json& p : c.at("points")) cp.emplace_back(p[0].get<double>(), 0, p[1].get<double>());
    std::vector<V3> centre = SampleClosedSpline(cp, 2.0);
    const std::size_t n = centre.size();
    double L = 0;
    std::vector<double> dist(n + 1, 0.0);
    // Measured while the line is still flat, so these are distances on the ground plan. They have
    // to exist before the heights are set, because the heights depend on the share of the lap
    // covered.
    for (std::size_t i = 0; i < n; ++i) dist[i + 1] = dist[i] + Length(centre[(i + 1) % n] - centre[i]);
    L = dist[n];
    // Gentle height: flat with zero slope at the start line.
    for (std::size_t i = 0; i < n; ++i) {
        double s = dist[i] / L;
        // The first factor is 0 with zero slope at both ends of the lap, so the road meets itself
        // smoothly at the start line. The second varies the climb between 0.4 and 1. A quarter of
        // the way round the height is 0.2 of hills, halfway 0.7 and at three quarters 0.5.
        centre[i].y = hills * 0.5 * (1 - std::cos(2 * M_PI * s)) * (0.7 + 0.3 * std::sin(6 * M_PI * s));
    }
    std::vector<V3> fwd(n), right(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Direction from the previous sample to the next, which smooths it compared with a single
        // step. Dropping y keeps forward and right level, so the road is not tilted sideways and
        // the yaw comes from the plan alone.
        V3 d = centre[(i + 1) % n] - centre[(i + n - 1) % n];
        d.y = 0;
        fwd[i] = Normalized(d);
        right[i] = RightOf(fwd[i]);
    }
    // Curvature: the ribbon must not fold on the inside of a corner.
    const double half = width / 2 + kerb + runoff + 1.0;
    std::vector<double> radius(n);
    for (std::size_t i = 0; i < n; ++i) {
        V3 a = fwd[(i + n - 1) % n], b = fwd[(i + 1) % n];
        // The clamp matters because rounding can push the dot product of two unit vectors just
        // past 1, and acos would then return NaN.
        double turn = std::acos(std::clamp(Dot(a, b), -1.0, 1.0));
        // The length of the two steps around sample i, the same stretch over which the turn is
        // measured; sample 0 takes the lap's last step as its previous one. The radius is length
        // over angle: 4 m with a turn of 0.1 radian gives 40 m. A straight would divide by almost
        // zero and gets 1e9 instead.
        double ds = dist[i + 1] - dist[i] + (i > 0 ? dist[i] - dist[i - 1] : dist[n] - dist[n - 1]);
        radius[i] = turn > 1e-6 ? ds / turn : 1e9;
        if (radius[i] < half)
            throw std::runtime_error(sceneName + ": corner radius " + std::to_string(radius[i]) +
                                     " m at distance " + std::to_string(dist[i]) + " is tighter than the road's half width");
    }

    std::vector<Piece> pieces;
    {
        Piece road{"Road", "Road"}, kerbs{"Kerbs", "Kerb"}, run{"Runoff", c.at("runoffGround")}, walls{"Barriers", "Barrier"};
        // The strips share their edges and are laid without any lift, so there is neither gap nor
        // step between them. With a width of 12 and a runoff of 5 the road ends at 6 m, the kerb
        // at 7 m and the runoff at 12 m, where the barrier stands. A change to one edge has to be
        // made in its neighbour too.
        const double w2 = width / 2;
        road.mesh.Ribbon(centre, right, -w2, w2, 0.0, true, 8.0, width);
        kerbs.mesh.Ribbon(centre, right, -w2 - kerb, -w2, 0.0, true, 4.0, kerb * 4);
        kerbs.mesh.Ribbon(centre, right, w2, w2 + kerb, 0.0, true, 4.0, kerb * 4);
        run.mesh.Ribbon(centre, right, -w2 - kerb - runoff, -w2 - kerb, 0.0, true, 6.0, 6.0);
        run.mesh.Ribbon(centre, right, w2 + kerb, w2 + kerb + runoff, 0.0, true, 6.0, 6.0);
        walls.mesh.Wall(centre, right, w2 + kerb + runoff, 0.6, wallH, 0.6, true);
        walls.mesh.Wall(centre, right, -(w2 + kerb + runoff), 0.6, wallH, 0.6, true);
        pieces.push_back(std::move(road));
        pieces.push_back(std::move(kerbs));
        pieces.push_back(std::move(run));
        pieces.push_back(std::move(walls));
    }
    // Terrain around and inside the circuit, below the road's edges and rising into hills away from it.
    pieces.push_back(CircuitTerrain(centre, width / 2 + kerb + runoff + 1.5, c));

    // Route nodes every ~12 m on the centre line; target speeds from the corner radius ahead, slowed in time
    // for each corner (a braking distance of about 6 m/s^2).
    const double minSpeed = c.at("minAiSpeed"), maxSpeed = c.at("maxAiSpeed");
    const std::size_t nodeStep = 6;
    std::vector<std::size_t> nodeIdx;
    // Takes every sixth sample, starting at the start line. The gap from the last node back to the
    // first may be shorter: 500 samples give 84 nodes, the last at 498, only two samples before
    // the line.
    for (std::size_t i = 0; i < n; i += nodeStep) nodeIdx.push_back(i);
    std::vector<double> vmax(n);
    for (std::size_t i = 0; i < n; ++i) {
        double r = 1e9;
        // Takes the tightest corner within four samples either way, about 8 m, so that the slow
        // speed already holds at a corner's entry and until its exit. Adding n first keeps the
        // index from dropping below zero at the start of the lap.
        for (int w = -4; w <= 4; ++w) r = std::min(r, radius[(i + n + w) % n]);
        // Speed in km/h from v squared = a * r. A corner of 30 m gives sqrt(7.5 * 30) = 15 m/s,
        // that is 54 km/h, before the layout's limits are applied.
        double v = std::sqrt(7.5 * r) * 3.6;  // lateral grip of about 0.75 g
        vmax[i] = std::clamp(v, minSpeed, maxSpeed);
    }
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t k = 0; k < n; ++k) {
            // Runs backwards from the last sample to the first, because the speed allowed at a
            // point depends on the one after it. The first pass starts at the line before sample 0
            // has been lowered; the second carries a slow corner just after the start back into
            // the end of the lap.
            std::size_t i = (2 * n - 1 - k) % n, nx = (i + 1) % n;
            double ds = Length(centre[nx] - centre[i]);
            double vNext = vmax[nx] / 3.6;
            // The highest speed from which a car can still brake to the next sample's speed. With
            // 15 m/s next and 2 m to go it is sqrt(225 + 24) = 15.8 m/s, about 57 km/h. This is
            // always above the next speed, so the braking never pushes a sample below minSpeed.
            double allowed = std::sqrt(vNext * vNext + 2 * 6.0 * ds) * 3.6;
            vmax[i] = std::min(vmax[i], allowed);
        }

    // Checkpoints at a quarter, half and three quarters of the lap; the finish at the start line (distance 0).
    struct Gate { double at; bool finish; int index; };
    // Checkpoints count from 0 in driving order, on their own; the finish is told apart by its
    // flag and not by its index. The place is a share of the lap, from which both the sample and
    // the progress distance are worked out.
    std::vector<Gate> gates = {{0.0, true, 0}, {0.25, false, 0}, {0.5, false, 1}, {0.75, false, 2}};
    int checkpointCount = 0;
    for (const Gate& g : gates) checkpointCount += g.finish ? 0 : 1;
    if (checkpointCount == 0) throw std::runtime_error(sceneName + ": a circuit needs at least one checkpoint");

    Doc doc;
    const int rootId = doc.Id(), trackCompId = doc.Id();
    int geoId, pathId, spId, cpId;
    ordered geo = Container(doc, "Geometry", geoId);
    ordered parts = ordered::array();
    for (const Piece& p : pieces) {
        int id;
        geo["children"].push_back(PieceObject(doc, out, trackName, p, id));
        parts.push_back(Ref(id));
    }
    ordered path = Container(doc, "Route", pathId);
    ordered nodeRefs = ordered::array();
    for (std::size_t k = 0; k < nodeIdx.size(); ++k) {
        std::size_t i = nodeIdx[k];
        int id = doc.Id();
        path["children"].push_back(ordered{
            {"name", "Node - " + std::to_string(k)}, {"id", id}, {"transform", TransformOf(centre[i], YawOf(fwd[i]))},
            {"components", ordered::array({ordered{{"type", "RaceTrackNode"}, {"leftWidth", width / 2},
                                                   {"rightWidth", width / 2}, {"racingLineOffset", 0},
                                                   {"targetSpeed", R(vmax[i], 1)}}})}});
        nodeRefs.push_back(Ref(id));
    }
    // Adds up the straight lines between the nodes, including the one from the last back to the
    // first, so trackLength fits the node list written beside it rather than the finer sampled
    // line.
    double routeLength = 0;
    for (std::size_t k = 0; k < nodeIdx.size(); ++k)
        routeLength += Length(centre[nodeIdx[(k + 1) % nodeIdx.size()]] - centre[nodeIdx[k]]);
    path["components"] = ordered::array({ordered{{"type", "RaceTrack"}, {"nodes", nodeRefs},
                                                 {"trackLength", R(routeLength, 2)}, {"trackWidth", width},
                                                 {"minAiSpeed", minSpeed}, {"maxAiSpeed", maxSpeed},
                                                 {"angleOfCaution", 45}, {"minTargetDistance", 10},
                                                 {"maxTargetDistance", 50}, {"startLineDistance", 0}}});
    ordered cpObj = Container(doc, "Checkpoints", cpId);
    for (const Gate& g : gates) {
        // The final % n covers a share that rounds up to n, which is the start line again. With
        // 501 samples the first checkpoint, at 0.25, falls on sample 125.
        std::size_t i = static_cast<std::size_t>(std::round(g.at * n)) % n;
        int id = doc.Id();
        // Reaches half a metre past the barrier line on both sides, so a car cannot slip past a
        // gate along the wall. A width of 12 with a runoff of 5 gives 25 m, against barriers 24 m
        // apart.
        const double span = width + 2 * (kerb + runoff) + 1;
        cpObj["children"].push_back(ordered{
            {"name", g.finish ? std::string("Finish") : "Checkpoint " + std::to_string(g.index)}, {"id", id},
            {"layer", kTriggerLayer}, {"transform", TransformOf(centre[i] + V3(0, 2, 0), YawOf(fwd[i]))},
            {"components", ordered::array({ordered{{"type", "BoxCollider"}, {"isTrigger", true},
                                                   {"size", Vec(span, 5, 3)}},
                                           ordered{{"type", "RaceTrackTrigger"},
                                                   {"triggerType", g.finish ? "Finish" : "Checkpoint"},
                                                   {"indexCheckpoint", g.index},
                                                   {"progressDistance", R(g.at * L, 1)}}})}});
    }
    // The grid: two columns behind the start line; the race moves every second position 5 m further back.
    ordered spObj = Container(doc, "Spawnpoints", spId);
    ordered spRefs = ordered::array();
    // Counts back from the end of the lap, which lies just before the start line. The check below
    // the start positions looks at this sample and the 11 before it, about 22 m, and refuses the
    // circuit if the radius at one of them is under 150 m.
    const std::size_t gridAt = n - 4;  // 8 m behind the line
    for (int k = 0; k < kMinSpawnpoints; ++k) {
        const std::size_t i = gridAt;
        // Even positions stand 2.6 m left of the centre line, odd ones 2.6 m right and 1.5 m
        // further back, which staggers each pair. The cars face along the track and start 0.4 m
        // above it so that they settle onto the road.
        V3 p = centre[i] + right[i] * (k % 2 == 0 ? -2.6 : 2.6) - fwd[i] * ((k % 2) * 1.5) + V3(0, 0.4, 0);
        int id = doc.Id();
        spObj["children"].push_back(ordered{{"name", "Spawn" + std::to_string(k)}, {"id", id},
                                            {"transform", TransformOf(p, YawOf(fwd[i]))}});
        spRefs.push_back(Ref(id));
    }
    spObj["components"] = ordered::array({ordered{{"type", "Spawnpoints"}, {"sp", spRefs}}});
    // The grid's back rows reach 15 m + 1.5 m behind the front row: they must still be on the start straight.
    for (std::size_t back = 0; back < 12; ++back)
        if (radius[(gridAt + n - back) % n] < 150)
            throw std::runtime_error(sceneName + ": the start grid is not on a straight");

    ordered root{{"name", trackName}, {"id", rootId}};
    root["components"] = ordered::array({ordered{{"type", "Track"}, {"id", trackCompId}, {"parts", parts},
                                                 {"pathContainer", Ref(pathId)}, {"spawnpointContainer", Ref(spId)},
                                                 {"checkpointContainer", Ref(cpId)}}});
    root["children"] = ordered::array({geo, path, spObj, cpObj});
    WriteIfChanged(out / "Assets" / "Prefabs" / "Tracks_Race" / (trackName + ".json"), root);
    WriteMatchScene(out, sceneName, c);
    std::cerr << "wrk_trackgen: " << sceneName << ": lap " << std::lround(routeLength) << " m, " << nodeIdx.size()
              << " route nodes\n";
}

// ---- free-drive maps ------------------------------------------------------------------------------------------

void WriteMap(const fs::path& out, const std::string& sceneName, const json& m) {
    const double size = m.at("size"), hills = m.at("hills"), roadW = m.at("roadWidth");
    const int blocks = m.at("blocks");
    const double blockSize = m.at("blockSize"), loopR = m.at("loopRadius");
    const std::uint32_t seed = static_cast<std::uint32_t>(m.at("seed").get<int>());
    const double half = size / 2;

    // Roads as polylines: a grid of straight streets round the centre and a loop road near the edge.
    std::vector<std::vector<V3>> roads;
    // Runs parallel to roads: an entry must be added to both at the same time, since the ribbon
    // code reads closed[r] for road r.
    std::vector<bool> closed;
    const double gridHalf = blocks * blockSize / 2;
    for (int l = 0; l <= blocks; ++l) {
        double c = -gridHalf + l * blockSize;
        std::vector<V3> a, b;
        // Both the points and the tolerance matter: adding 2.0 again and again can end a hair
        // above gridHalf, and without the 1e-6 the last point, and with it the corner junction,
        // would be lost.
        for (double t = -gridHalf; t <= gridHalf + 1e-6; t += 2.0) {
            a.emplace_back(c, 0, t);
            b.emplace_back(t, 0, c);
        }
        // Streets along z get even places in the list and streets along x odd ones. The ribbons
        // below are lifted by 2 mm more on odd places, so two streets that cross do not lie in
        // exactly the same plane and flicker. Keep the pairs in this order.
        roads.push_back(a); closed.push_back(false);
        roads.push_back(b); closed.push_back(false);
    }
    {
        std::vector<V3> loop;
        const int segs = static_cast<int>(2 * M_PI * loopR / 2.0);
        for (int s = 0; s < segs; ++s) {
            double ang = 2 * M_PI * s / segs;
            loop.emplace_back(std::sin(ang) * loopR, 0, std::cos(ang) * loopR);
        }
        roads.push_back(loop); closed.push_back(true);
        // Spokes from the grid's corners out to the loop.
        for (int q = 0; q < 4; ++q) {
            double ang = M_PI / 4 + q * M_PI / 2;
            V3 d(std::sin(ang), 0, std::cos(ang));
            std::vector<V3> spoke;
            // The grid's corners lie on the diagonals at gridHalf times the square root of 2, so
            // the spokes start right on the junctions there. Points follow every 2 m, and the last
            // lies less than 2 m short of the loop's centre line, within the loop road for
            // ordinary widths.
            double r0 = gridHalf * std::sqrt(2.0);
            for (double r = r0; r <= loopR + 1e-6; r += 2.0) spoke.push_back(d * r);
            roads.push_back(spoke); closed.push_back(false);
        }
    }
    // Distance to the nearest road point, not to the line between points, which is close enough
    // with points 2 m apart. It goes through all road points for each call, and terrainHeight
    // calls it for every corner of the land grid, so map size and road length multiply.
    auto roadDistance = [&](double x, double z) {
        double best = 1e18;
        for (const auto& r : roads)
            for (const V3& p : r) best = std::min(best, (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z));
        return std::sqrt(best);
    };
    const json& lake = m.at("lake");
    auto terrainHeight = [&](double x, double z) {
        double d = roadDistance(x, z);
        // The land is flat at height 0 up to one full road width from the centre line and then
        // rises over 40 m. With hills of 10 and noise 0.6 the full height is 5 m; 20 m into the
        // rise t is 0.5 and 1.25 m remain.
        double t = std::clamp((d - roadW) / 40.0, 0.0, 1.0);
        double h = (Fbm(x / 1200.0 + 0.5, z / 1200.0 + 0.5, 4, seed) - 0.4) * hills * 2.5;
        double edge = std::max(std::fabs(x), std::fabs(z));
        // Grows over the last 30 m before the border, to 14 m: 15 m from the edge it adds 7 m. It
        // is added after the road factor, so roads do not flatten it.
        double rim = std::clamp((edge - (half - 30)) / 30.0, 0.0, 1.0) * 14.0;  // the map ends in a rim of hills
        double hl = t * t * std::max(0.0, h) + rim;
        if (!lake.is_null()) {
            double lx = x - lake.at("at")[0].get<double>(), lz = z - lake.at("at")[1].get<double>();
            // Levels the land under the lake and 12 m round it, whatever hills or rim would be
            // there. The ice lies at 0.02 m, so without this the land would stick out through it.
            if (std::sqrt(lx * lx + lz * lz) < lake.at("radius").get<double>() + 12) hl = std::min(hl, 0.0);
        }
        return hl;
    };

    std::vector<Piece> pieces;
    {
        Piece ground{"Terrain", m.at("ground")};
        const double cell = 4.0;
        const int nc = static_cast<int>(size / cell);
        std::vector<double> h(static_cast<std::size_t>(nc + 1) * (nc + 1));
        for (int k = 0; k <= nc; ++k)
            for (int i = 0; i <= nc; ++i)
                h[static_cast<std::size_t>(k) * (nc + 1) + i] = terrainHeight(-half + i * cell, -half + k * cell);
        ground.mesh.Grid(-half, -half, cell, nc, nc, h, 8.0);
        pieces.push_back(std::move(ground));
    }
    {
        Piece road{"Roads", "Road"};
        for (std::size_t r = 0; r < roads.size(); ++r) {
            std::vector<V3> right;
            const auto& pts = roads[r];
            for (std::size_t i = 0; i < pts.size(); ++i) {
                // The ends of an open road use the one neighbour they have, since the index is
                // held inside the list. The next line replaces this for the loop, where the first
                // and last points are neighbours.
                V3 d = pts[std::min(i + 1, pts.size() - 1)] - pts[i > 0 ? i - 1 : 0];
                if (closed[r]) d = pts[(i + 1) % pts.size()] - pts[(i + pts.size() - 1) % pts.size()];
                right.push_back(RightOf(Normalized(d)));
            }
            // 3 cm above the flat ground under the road (streets cross each other at the same height).
            road.mesh.Ribbon(pts, right, -roadW / 2, roadW / 2, 0.03 + 0.002 * static_cast<double>(r % 2), closed[r],
                             8.0, roadW);
        }
        pieces.push_back(std::move(road));
    }
    // The layout must have the key "lake" even for a map without one, where it is null; leaving it
    // out throws.
    if (!lake.is_null()) {
        Piece ice{"Lake", lake.at("ground")};
        const double lr = lake.at("radius");
        const V3 c(lake.at("at")[0].get<double>(), 0.02, lake.at("at")[1].get<double>());
        const int segs = 48;
        for (int s = 0; s < segs; ++s) {
            double a0 = 2 * M_PI * s / segs, a1 = 2 * M_PI * (s + 1) / segs;
            ice.mesh.Triangle(c, c + V3(std::sin(a0) * lr, 0, std::cos(a0) * lr), c + V3(std::sin(a1) * lr, 0, std::cos(a1) * lr),
                              V3(0, 1, 0), 10.0);
        }
        pieces.push_back(std::move(ice));
    }
    {
        Piece ramps{"Ramps", "Metal"};
        // One ramp on each straight street between junctions, alternating direction.
        for (int l = 0; l <= blocks; l += std::max(1, blocks)) {
            // The loop's step is the number of blocks, so l takes just the values 0 and blocks,
            // and the ramps stand on the outermost streets: with 4 blocks of 100 m at -200 and
            // 200. The lower limit of 1 on the step keeps the loop from running forever when there
            // are no blocks.
            double c = -gridHalf + l * blockSize;
            ramps.mesh.Ramp(V3(c, 0.03, -blockSize / 4), 8, 5, 1.2, 0);
            ramps.mesh.Ramp(V3(blockSize / 4, 0.03, c), 8, 5, 1.2, 270);
        }
        pieces.push_back(std::move(ramps));
    }

    Doc doc;
    ordered objects = ordered::array();
    objects.push_back(SceneDataObject(m));
    objects.push_back(EnvironmentObject(m));
    objects.push_back(SunObject(m));
    const int mapId = doc.Id();
    ordered map{{"name", "Map"}, {"id", mapId}, {"children", ordered::array()}};
    for (const Piece& p : pieces) {
        // Maps use the scene's name for their geometry files, where arenas and circuits use the
        // template's name with its index.
        int id;
        map["children"].push_back(PieceObject(doc, out, sceneName, p, id));
    }
    objects.push_back(map);
    // The start: on the first street of the grid, looking along it.
    const int spawnId = doc.Id();
    // The first street runs along z at x = -gridHalf, and yaw 0 looks along +z, so the car starts
    // 20 m past the corner junction with the street ahead of it.
    objects.push_back(ordered{{"name", "Spawnpoint"}, {"id", spawnId},
                              {"transform", TransformOf(V3(-gridHalf, 0.5, -gridHalf + 20), 0)}});
    objects.push_back(ordered{{"name", "GameManager"},
                              {"components", ordered::array({ordered{{"type", "GameManagerFreedrive"},
                                                                     {"spawnpoint", Ref(spawnId)}}})}});
    objects.push_back(ordered{{"name", "SceneLoader"},
                              {"components", ordered::array({ordered{{"type", "SceneLoader"},
                                                                     {"objectsFreeDrive", "Prefabs/Match/ObjectsFreeDrive"},
                                                                     {"objectsRacing", nullptr},
                                                                     {"objectsDemolition", nullptr}}})}});
    AddSceneAudio(objects);
    AddSceneSnow(objects, m);
    WriteIfChanged(out / "Scenes" / (sceneName + ".json"), ordered{{"objects", objects}});
}

// ---- stand-in car body and wheel ------------------------------------------------------------------------------

// The drivable stand-in cars (the bundler's car template) are drawn with these until the car models exist: a
// body with a bonnet, a cabin with a sloped screen and a boot, 4.2 m x 1.8 m; a wheel of 0.33 m radius with a hub.
void WriteCarStandIns(const fs::path& out) {
    MeshBuilder body, cabin, wheel;
    // The box is 0.55 m high and centred at 0.55, so its top is at 0.825 m, exactly where the
    // cabin's y0 begins. Move one and the other has to follow, or the cabin floats or sinks.
    body.Box(V3(0, 0.55, 0), V3(1.8, 0.55, 4.2), 0, 1.0);
    // cabin: a frustum over the middle, its screen sloped towards the front
    {
        // The suffix 0 marks the lower edge and 1 the roof; the w values are half widths. The
        // front edge moves back by 0.65 m over the cabin's height and the rear by 0.35 m, which
        // makes the screen slope more than the back. There is no floor, because the body covers
        // it.
        const double y0 = 0.825, y1 = 1.35, zb0 = -1.35, zf0 = 0.75, zb1 = -1.0, zf1 = 0.1, w0 = 0.82, w1 = 0.7;
        const V3 a(-w0, y0, zb0), b(w0, y0, zb0), c(w0, y0, zf0), d(-w0, y0, zf0);
        const V3 e(-w1, y1, zb1), f(w1, y1, zb1), g(w1, y1, zf1), h(-w1, y1, zf1);
        cabin.Quad(e, h, g, f, V3(0, 1, 0), 1.0);
        cabin.Quad(d, c, g, h, V3(0, 0.6, 1), 1.0);
        cabin.Quad(a, e, f, b, V3(0, 0.3, -1), 1.0);
        cabin.Quad(a, d, h, e, V3(-1, 0.1, 0), 1.0);
        cabin.Quad(b, f, g, c, V3(1, 0.1, 0), 1.0);
    }
    {
        const int seg = 18;
        // The wheel turns about the x axis and is centred on the origin: 0.33 m in radius and 0.24
        // m wide. Each of the 18 steps adds one strip of tread and one slice of each side face.
        const double r = 0.33, hw = 0.12;
        for (int s = 0; s < seg; ++s) {
            double a0 = 2 * M_PI * s / seg, a1 = 2 * M_PI * (s + 1) / seg;
            V3 p0(0, std::sin(a0) * r, std::cos(a0) * r), p1(0, std::sin(a1) * r, std::cos(a1) * r);
            V3 n0 = Normalized(V3(0, std::sin((a0 + a1) / 2), std::cos((a0 + a1) / 2)));
            wheel.Quad(p0 + V3(-hw, 0, 0), p1 + V3(-hw, 0, 0), p1 + V3(hw, 0, 0), p0 + V3(hw, 0, 0), n0, 0.5);
            wheel.Triangle(V3(hw, 0, 0), p0 + V3(hw, 0, 0), p1 + V3(hw, 0, 0), V3(1, 0, 0), 0.5);
            wheel.Triangle(V3(-hw, 0, 0), p0 + V3(-hw, 0, 0), p1 + V3(-hw, 0, 0), V3(-1, 0, 0), 0.5);
        }
    }
    WriteBytesIfChanged(out / "Placeholders" / "CarMeshes" / "Body.trackmesh", body.Bytes());
    WriteBytesIfChanged(out / "Placeholders" / "CarMeshes" / "Cabin.trackmesh", cabin.Bytes());
    WriteBytesIfChanged(out / "Placeholders" / "CarMeshes" / "Wheel.trackmesh", wheel.Bytes());
    // One paint per car of the catalogue, round a palette of twelve.
    static const double palette[12][3] = {{0.75, 0.1, 0.08}, {0.1, 0.3, 0.7}, {0.95, 0.75, 0.1}, {0.1, 0.55, 0.25},
                                          {0.9, 0.9, 0.88}, {0.12, 0.12, 0.14}, {0.9, 0.45, 0.05}, {0.45, 0.15, 0.6},
                                          {0.2, 0.7, 0.8}, {0.55, 0.55, 0.58}, {0.6, 0.05, 0.25}, {0.35, 0.25, 0.12}};
    for (int n = 0; n < 128; ++n) {
        // Colours repeat after twelve, so Paint13 has the same colour as Paint1. The files stay
        // separate, which gives each number from 0 to 127 a material of its own.
        const double* c = palette[n % 12];
        ordered m{{"shader", "Standard"},
                  {"colors", ordered{{"_Color", ordered::array({c[0], c[1], c[2], 1.0})}}},
                  {"floats", ordered{{"_Glossiness", 0.6}}}};
        WriteIfChanged(out / "Placeholders" / "CarMeshes" / ("Paint" + std::to_string(n) + ".mat.json"), m);
    }
    WriteIfChanged(out / "Placeholders" / "CarMeshes" / "Glass.mat.json",
                   ordered{{"shader", "Standard"}, {"colors", ordered{{"_Color", ordered::array({0.15, 0.18, 0.22, 1.0})}}},
                           {"floats", ordered{{"_Glossiness", 0.9}}}});
    WriteIfChanged(out / "Placeholders" / "CarMeshes" / "Tyre.mat.json",
                   ordered{{"shader", "Standard"}, {"colors", ordered{{"_Color", ordered::array({0.08, 0.08, 0.08, 1.0})}}},
                           {"floats", ordered{{"_Glossiness", 0.1}}}});
}

}  // namespace

V3 V3Of(const json& c) { return V3(c.at(0).get<double>(), c.at(1).get<double>(), c.at(2).get<double>()); }

// Writes the menu picture of the track just written ("Assets/Sprites/Tracks/<name>") from its pieces, under the
// layout's sun, ambient light, sky and fog, and starts the next picture empty.
void WriteTrackPicture(const fs::path& out, const std::string& name, const json& layout) {
    Thumbnail& picture = CurrentPicture();
    // Guards the order of calls: it throws if no piece has been added since the last picture was
    // cleared.
    if (picture.empty()) throw std::runtime_error("track " + name + " has no geometry to picture");
    ThumbnailLight light;
    const json& sun = layout.at("sun");
    // Only pitch and yaw are passed, since roll does not change the direction in which the sun
    // shines.
    light.sunForward = ForwardOfEuler(sun.at("rotation")[0].get<double>(), sun.at("rotation")[1].get<double>());
    // Intensity is multiplied into the sun's colour here, because the renderer takes a single
    // value for both. The ambient light goes in as it is.
    light.sunColor = V3Of(sun.at("color")) * sun.at("intensity").get<double>();
    light.ambient = V3Of(layout.at("ambient"));
    light.sky = V3Of(layout.at("sky"));
    light.fog = layout.value("fog", false);
    WriteBytesIfChanged(out / "Assets" / "Sprites" / "Tracks" / (name + ".png"), picture.RenderPng(light));
    // Without this the next track's picture would still contain this track's pieces and be framed
    // on both.
    picture.Clear();
}

// Reads the catalogue and the layouts, writes the shared materials and car parts, and then handles
// arenas, circuits and maps in turn, each followed by its menu picture. It returns 2 for missing
// arguments, 1 when something throws and 0 on success.
int main(int argc, char** argv) {
    fs::path catalogue, layouts, out;
    // Arguments are read in pairs. An option without a value at the end is not looked at, and an
    // unknown one is skipped together with its value; a required path that is missing then shows
    // up as empty below.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--catalogue") catalogue = argv[i + 1];
        else if (a == "--layouts") layouts = argv[i + 1];
        else if (a == "--out") out = argv[i + 1];
    }
    if (catalogue.empty() || layouts.empty() || out.empty()) {
        std::cerr << "usage: wrk_trackgen --catalogue <tracks.json> --layouts <layouts.json> --out <resources folder>\n";
        return 2;
    }
    try {
        const json cat = ReadJson(catalogue);
        const json lay = ReadJson(layouts);
        // Must come before the loops, since the tracks' menu pictures are drawn with the ground
        // pictures collected here.
        WriteMaterials(out);
        WriteCarStandIns(out);
        int i = 0;
        for (const json& t : cat.at("tracksDemo")) {
            const std::string scene = t.at("sceneName");
            // Checked by hand so that the message names the scene, which a failed at() would not
            // explain as clearly.
            if (!lay.at("arenas").contains(scene)) throw std::runtime_error("no arena layout for scene " + scene);
            WriteArena(out, i, scene, lay.at("arenas").at(scene));
            // The index moves on here, after WriteArena has used it, so template TrackDemo0 and
            // picture Demo0 belong to the same catalogue entry. The order of the catalogue
            // therefore decides the names.
            WriteTrackPicture(out, "Demo" + std::to_string(i++), lay.at("arenas").at(scene));
        }
        i = 0;
        for (const json& t : cat.at("tracksRace")) {
            const std::string scene = t.at("sceneName");
            if (!lay.at("circuits").contains(scene)) throw std::runtime_error("no circuit layout for scene " + scene);
            WriteCircuit(out, i, scene, lay.at("circuits").at(scene));
            WriteTrackPicture(out, "Race" + std::to_string(i++), lay.at("circuits").at(scene));
        }
        // For maps the index numbers the pictures alone; the scene and geometry files go by scene
        // name.
        i = 0;
        for (const json& t : cat.at("mapsFreedrive")) {
            const std::string scene = t.at("sceneName");
            if (!lay.at("maps").contains(scene)) throw std::runtime_error("no map layout for scene " + scene);
            WriteMap(out, scene, lay.at("maps").at(scene));
            WriteTrackPicture(out, "Freedrive" + std::to_string(i++), lay.at("maps").at(scene));
        }
    } catch (const std::exception& e) {
        // One failure ends the whole run: the tracks after it are not written.
        std::cerr << "wrk_trackgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
