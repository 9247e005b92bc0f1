// wrk_content: generates the catalogue data assets from the recipes in tools/content/recipes.
//
//   wrk_content --recipes <folder> --out <assets/resources>
//
// Writes ScriptableObjects/Cars.json, Assets/ScriptableObjects/Cars/Car<n>_Data.json and Car<n>_Stats.json,
// ScriptableObjects/Tracks.json, ScriptableObjects/CarCustomization.json and one placeholder model description
// per car (Placeholders/CarModels/Car<n>.json). The output depends only on the recipes: every random draw comes
// from a generator seeded by the recipe's seed and the item's position. Files are replaced atomically and only
// when their content changes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/ContentCommon.h"

using namespace content;

namespace {

// Rounds to the nearest multiple of step, halves away from zero; step must not be 0. A nitro cost
// of 3600 with step 250 is 14.4 steps, so it becomes 14 * 250 = 3500.
int RoundTo(double v, int step) { return static_cast<int>(std::lround(v / step)) * step; }

// Vectors and colours in the engine's data form: [x, y, z] and [r, g, b, a].
ordered Vec3(double x, double y, double z) { return ordered::array({R(x), R(y), R(z)}); }
// Takes the first three entries as numbers and sets alpha to 1 itself, so a fourth entry in a
// recipe colour has no effect.
ordered Col(const json& rgb) {
    return ordered::array({rgb[0].get<double>(), rgb[1].get<double>(), rgb[2].get<double>(), 1.0});
}

// Sizes of the option lists. Customization fills them in, and MakeCar and AIRacers use them as
// upper bounds for random indices and as loop counts, so Customization has to run before either of
// them.
struct Counts {
    int colors = 0, wheels = 0, spoilers = 0, roofs = 0, sidebars = 0, bumpersFront = 0, bumpersRear = 0, cages = 0,
        tyres = 0, brakes = 0, decals = 0, decals2 = 0, engines = 0, backgrounds = 0, baseTexs = 0;
};

// ---- customisation -------------------------------------------------------------------------------------------

ordered Customization(const json& rc, Counts& n) {
    // Only the spoiler list draws from this generator, once for each spoiler after the first.
    // Changing the length of another list therefore leaves the downforce values as they were.
    Rng rng(rc.at("seed").get<std::uint64_t>());
    ordered cc;
    cc["type"] = "CarCustomization";
    // Prices grow linearly with the position: with a step of 500, entry 3 costs 1500 and entry 0
    // is free.
    auto priced = [](int i, int step) { return i == 0 ? 0 : i * step; };
    // Builds one option list from its recipe entry (`count`, `priceStep` and whatever `extra`
    // reads), stores it under the same key and returns its length for Counts. A null pathPrefix
    // means the entries get no `prefab` field. The key also names the image folder, so renaming it
    // moves the image paths too.
    auto list = [&](const char* key, const char* pathPrefix, auto extra) {
        const json& spec = rc.at(key);
        int count = spec.at("count");
        ordered arr = ordered::array();
        for (int i = 0; i < count; ++i) {
            // The position within the list from 0 to 1: five entries get 0, 0.25, 0.5, 0.75 and 1.
            // A single entry gets 0, which avoids dividing by zero.
            double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
            ordered o;
            if (pathPrefix) o["prefab"] = std::string(pathPrefix) + std::to_string(i);
            o["unlockPrice"] = priced(i, spec.at("priceStep"));
            o["image"] = std::string("Assets/Sprites/Options/") + key + "/" + std::to_string(i);
            extra(o, spec, i, t);
            arr.push_back(o);
        }
        cc[key] = arr;
        return count;
    };
    // The range is a pair [from, to]: [10, 50] at 0.25 gives 20. The pair may also run downwards,
    // and then the value falls along the list.
    auto lerp = [](const json& range, double t) { return range[0].get<double>() + (range[1].get<double>() - range[0].get<double>()) * t; };
    // Shared by the cages, side bars and both bumper lists. Weight and strength move together from
    // the start of their ranges at the first entry to the end at the last, so the dearest part
    // sits at the far end of both.
    auto armour = [&](ordered& o, const json& spec, int, double t) {
        o["weight"] = static_cast<int>(std::lround(lerp(spec.at("weight"), t)));
        o["strength"] = R(lerp(spec.at("strength"), t));
    };
    n.cages = list("cages", nullptr, armour);
    // Downforce ignores the list position and takes a random point from 0.3 of the way through the
    // range upwards, so a dearer spoiler need not press harder. Entry 0 gets none and makes no
    // draw, though it still has a prefab path.
    n.spoilers = list("spoilers", "Assets/Prefabs/Spoilers/Spoiler", [&](ordered& o, const json& spec, int i, double) {
        o["downForce"] = i == 0 ? 0.0 : R(lerp(spec.at("downForce"), rng.Range(0.3, 1.0)), 1);
    });
    // Roof attachments carry just the shared fields, hence the empty callback; the decal and wheel
    // lists do the same.
    n.roofs = list("roofAttachments", "Assets/Prefabs/RoofAttachments/Roof", [](ordered&, const json&, int, double) {});
    n.sidebars = list("sidebars", "Assets/Prefabs/Sidebars/Sidebar", armour);
    n.bumpersFront = list("bumpersFront", "Assets/Prefabs/Bumpers/Front", armour);
    n.bumpersRear = list("bumpersRear", "Assets/Prefabs/Bumpers/Rear", armour);
    n.tyres = list("tyres", nullptr, [&](ordered& o, const json& spec, int i, double t) {
        o["material"] = "Assets/Materials/Tyres/Tyre" + std::to_string(i);
        o["normal"] = "Assets/Textures/Tyres/Tyre" + std::to_string(i) + "_Normal";
        o["blurred"] = "Assets/Textures/Tyres/Tyre" + std::to_string(i) + "_Blurred";
        o["frictionFactorLat"] = R(lerp(spec.at("lat"), t), 2);
        o["frictionFactorLong"] = R(lerp(spec.at("long"), t), 2);
    });
    n.brakes = list("brakes", nullptr, [&](ordered& o, const json& spec, int i, double t) {
        // Each step enlarges the brake by 6 % in y and z while x stays 1: entry 5 is scaled by
        // 1.3.
        double s = 1.0 + 0.06 * i;
        o["scale"] = Vec3(1.0, s, s);
        o["material"] = "Assets/Materials/Brakes/Caliper" + std::to_string(i);
        o["brakeTorque"] = static_cast<int>(std::lround(lerp(spec.at("torque"), t)));
    });
    // Colours are spelled out one by one in the recipe instead of being generated from a count, so
    // they don't go through `list`. Their order matters: it sets the price and the index by which
    // cars and racers pick them.
    ordered colors = ordered::array();
    int step = rc.at("colorPriceStep");
    for (std::size_t i = 0; i < rc.at("colors").size(); ++i) {
        const json& c = rc.at("colors")[i];
        ordered o;
        o["color"] = Col(c.at("rgb"));
        o["unlockPrice"] = i == 0 ? 0 : static_cast<int>(i) * step;
        o["campaignExclusive"] = c.value("campaign", false);
        o["overrideForWheels"] = c.contains("wheel");
        // Without a `wheel` entry the body colour is repeated here, so the field holds a full
        // colour even when overrideForWheels is false.
        o["overrideColorWheel"] = Col(c.contains("wheel") ? c.at("wheel") : c.at("rgb"));
        colors.push_back(o);
    }
    cc["colors"] = colors;
    n.colors = static_cast<int>(colors.size());
    n.decals = list("decals", nullptr, [](ordered&, const json&, int, double) {});
    n.decals2 = list("decals2", nullptr, [](ordered&, const json&, int, double) {});
    n.wheels = list("wheels", nullptr, [](ordered&, const json&, int, double) {});
    // Engines are listed in the recipe too. The position sets the price and the numbers in the
    // sound, model and image paths, so inserting an engine in the middle renumbers those behind
    // it.
    ordered engines = ordered::array();
    int estep = rc.at("enginePriceStep");
    for (std::size_t i = 0; i < rc.at("engines").size(); ++i) {
        const json& e = rc.at("engines")[i];
        ordered o;
        o["exhaust"] = e.at("exhaust");
        // The recipe's `rpm` pair is split into rpmMin and rpmMax. The other values are copied
        // unchanged, and a missing key throws, which ends the run through the handler in main.
        o["engine"] = ordered{{"engineName", e.at("name")},
                              {"turbo", e.at("turbo")},
                              {"rpmMin", e.at("rpm")[0]},
                              {"rpmMax", e.at("rpm")[1]},
                              {"engineTorque", e.at("torque")},
                              {"engineInertia", e.at("inertia")},
                              {"weight", e.at("weight")},
                              {"sound", "Assets/ScriptableObjects/EngineSounds/Engine" + std::to_string(i)}};
        o["engineModel"] = "Assets/Prefabs/Engines/Engine" + std::to_string(i);
        o["unlockPrice"] = static_cast<int>(i) * estep;
        o["image"] = "Assets/Sprites/Options/engines/" + std::to_string(i);
        engines.push_back(o);
    }
    cc["engines"] = engines;
    n.engines = static_cast<int>(engines.size());
    ordered digits = ordered::array();
    for (int d = 0; d < 10; ++d) digits.push_back("Assets/Textures/Plates/Digit" + std::to_string(d));
    cc["digits"] = digits;
    cc["digitCoordX"] = rc.at("digitCoord")[0];
    cc["digitCoordY"] = rc.at("digitCoord")[1];
    cc["digitTexWidth"] = 28;
    cc["digitTexHeight"] = 50;
    ordered bgs = ordered::array();
    // The recipe gives just a number here: 3 yields Background0 to Background2. The base textures
    // below work the same way.
    n.backgrounds = rc.at("backgrounds");
    for (int b = 0; b < n.backgrounds; ++b) bgs.push_back("Assets/Textures/Plates/Background" + std::to_string(b));
    cc["backgrounds"] = bgs;
    cc["bgCoordX"] = rc.at("bgCoord")[0];
    cc["bgCoordY"] = rc.at("bgCoord")[1];
    cc["sponsorTexturePlayer"] = "Assets/Textures/Plates/PlayerPlate";
    cc["sponsorTextureAI"] = "Assets/Textures/Plates/AIPlate";
    ordered base = ordered::array();
    n.baseTexs = rc.at("baseTextures");
    for (int b = 0; b < n.baseTexs; ++b) base.push_back("Assets/Textures/CarBase/Base" + std::to_string(b));
    cc["baseTexs"] = base;
    // This is the same path as the first entry of `baseTexs`, as long as the recipe asks for at
    // least one base texture.
    cc["texBase"] = "Assets/Textures/CarBase/Base0";
    cc["texBasePolice"] = "Assets/Textures/CarBase/Police";
    cc["texDamage"] = "Assets/Textures/CarBase/Damage";
    cc["texDamageNormal"] = "Assets/Textures/CarBase/DamageNormal";
    cc["texGlass"] = "Assets/Textures/CarBase/Glass";
    cc["texTransparent"] = "Assets/Textures/CarBase/Transparent";
    return cc;
}

// ---- cars ----------------------------------------------------------------------------------------------------

struct CarOut {
    // Three separate documents for one car; main writes each of them to its own file.
    ordered data, stats, model;
    int type = 0;
};

// Throws when j is not an array of numbers; main reports that and stops.
std::vector<int> IntList(const json& j) { return j.get<std::vector<int>>(); }

// Builds car i from its class recipe. The values depend on the sequence of draws, so adding,
// removing or moving a draw changes those that follow it in the same car, but not the other cars.
// n must already be filled: the wheel count has to be above 0 and the colour count above 2, as
// both serve as divisors below.
CarOut MakeCar(const json& rc, const Counts& n, int i) {
    // Each car gets its own generator, so raising the car count leaves the existing cars alone.
    // Seed 7 and car 2 give 7 * 1000003 + 2 = 7000023.
    Rng rng(rc.at("seed").get<std::uint64_t>() * 1000003ull + static_cast<std::uint64_t>(i));
    const auto order = IntList(rc.at("classOrder"));
    // Classes repeat in the recipe's order: with seven entries, car 9 takes entry 2.
    int type = order[static_cast<std::size_t>(i) % order.size()];
    const json& cls = rc.at("classes").at(std::to_string(type));
    // Picks a value from the class's [low, high] pair. Every call uses up a draw, so a value
    // needed twice has to be kept in a variable.
    auto range = [&](const char* k) { return rng.Range(cls.at(k)[0].get<double>(), cls.at(k)[1].get<double>()); };
    CarOut out;
    out.type = type;

    const auto makers = rc.at("makers").get<std::vector<std::string>>();
    const auto models = rc.at("models").at(std::to_string(type)).get<std::vector<std::string>>();
    // The maker jumps by 7 places from car to car, while the model moves on once per full round of
    // classOrder: with seven entries, car 15 gets model 15 / 7 = 2.
    std::string name = makers[static_cast<std::size_t>(i * 7 + type) % makers.size()] + " " +
                       models[static_cast<std::size_t>(i / static_cast<int>(order.size())) % models.size()];
    // From here on the model list starts over: with seven classes and three models, from car 21.
    if (i >= static_cast<int>(order.size() * models.size())) name += " II";

    // The first car is free and skips the price draw. Other prices are rounded to 500, so 12340
    // becomes 12500.
    int price = i == 0 ? 0 : RoundTo(range("price"), 500);
    const auto engines = IntList(cls.at("engines"));
    ordered engineOptions = ordered::array();
    // One to three engines, but no more than the class lists; the class must name at least one.
    // They are taken from the front of its list, so the class's first engine is offered on every
    // car of that class.
    int engineCount = 1 + static_cast<int>(rng.Next() % std::min<std::size_t>(3, engines.size()));
    for (int e = 0; e < engineCount; ++e) {
        int g = engines[static_cast<std::size_t>(e) % engines.size()];
        engineOptions.push_back(ordered{{"engineIndex", g}, {"needsCutout", g >= 8}});
    }
    // One entry per catalogue spoiler, including entry 0, so that the spoiler's index also finds
    // its offset. The roof list below keeps the same rule.
    ordered spoilerOffsets = ordered::array();
    for (int s = 0; s < n.spoilers; ++s)
        spoilerOffsets.push_back(ordered{{"offset", Vec3(0, rng.Range(0.0, 0.04), rng.Range(-0.03, 0.03))},
                                         {"scale", Vec3(1, 1, 1)},
                                         {"parentIndex", 0}});
    ordered roofs = ordered::array();
    for (int r = 0; r < n.roofs; ++r)
        roofs.push_back(ordered{{"offset", Vec3(0, rng.Range(0.0, 0.05), 0)}, {"scale", Vec3(1, 1, 1)}});
    const auto drives = IntList(cls.at("drive"));
    const auto demo = IntList(cls.at("demo"));
    const auto race = IntList(cls.at("race"));
    const auto engineTypes = IntList(cls.at("engineType"));
    bool popup = rng.Unit() < rc.at("popupLightChance").get<double>();
    // Types 4 and 5 start with spoiler 1, 2 or 3, so the catalogue needs at least four. Other
    // types get 0 and make no draw.
    int defaultSpoiler = (type == 4 || type == 5) ? 1 + static_cast<int>(rng.Next() % 3) : 0;

    // The entries of a braced list are evaluated from left to right, so the draws happen in the
    // order written and moving a drawn entry changes later values. defaultColor leaves out the
    // last two colours. trailerAnchor is a stand-by value here, replaced once the body length is
    // known.
    out.data = ordered{
        {"type", "CarData"},
        {"saveID", i},
        {"carName", name},
        {"isNew", i >= 90},
        {"campaignExclusive", i % 31 == 30},
        {"costUnlock", price},
        {"costNitro", RoundTo(2000 + price * 0.08, 250)},
        {"ratingBase", rng.Int(cls.at("rating")[0], cls.at("rating")[1])},
        {"typeCar", type},
        {"typeEngine", rng.Pick(engineTypes)},
        {"ratingDemo", rng.Pick(demo)},
        {"ratingRace", rng.Pick(race)},
        {"tireWidthFront", R(rng.Range(0.9, 1.15), 2)},
        {"tireWidthRear", R(rng.Range(0.95, 1.3), 2)},
        {"brakeRotFront", R(rng.Range(-20, 20), 1)},
        {"brakeRotRear", R(rng.Range(-20, 20), 1)},
        {"carHasCustomExhaustToEngineConnection", i % 9 == 4},
        {"engineOptions", engineOptions},
        {"spoilerOffsets", spoilerOffsets},
        {"defaultWheels", static_cast<int>(rng.Next() % static_cast<std::uint64_t>(n.wheels))},
        {"defaultColor", static_cast<int>(rng.Next() % static_cast<std::uint64_t>(n.colors - 2))},
        {"defaultSpoiler", defaultSpoiler},
        {"defaultRoofAttachment", type == 6 ? 1 : 0},
        {"excludedDecals", i % 5 == 2 ? ordered::array({3, 7}) : ordered::array()},
        {"excludedAttachments", type == 5 ? ordered::array({2, 5}) : ordered::array()},
        {"hasPopupLights", popup},
        {"customCamValues", ordered::array()},
        {"roofAttachments", roofs},
        {"trailerAnchor", Vec3(0, 0, 0)}};
    (void)rng.Range(0.0, 0.5);  // keeps the later draws where they were

    // Drawn once and kept, because the weight, the body size, the wheel radius and the trailer
    // anchor all follow from it.
    double mass = range("mass");
    // These draws continue the sequence begun in the car data. Only type 5 draws a downforce; the
    // other types skip it and get 0.
    out.stats = ordered{{"type", "CarStats"},
                        {"baseStrength", R(range("strength"), 2)},
                        {"baseWeight", static_cast<int>(std::lround(mass / 5.0) * 5)},
                        {"baseMaxSpeed", static_cast<int>(std::lround(range("maxSpeed")))},
                        {"baseBrakeTorque", RoundTo(range("brake"), 50)},
                        {"baseDownForce", type == 5 ? R(rng.Range(300, 900), 0) : 0.0},
                        {"driveType", rng.Pick(drives)},
                        {"steerAngle", R(rng.Range(34, 42), 1)},
                        {"highspeedsteerAngle", R(rng.Range(10, 16), 1)},
                        {"highspeedsteerAngleAtspeed", 100},
                        {"antiRollFrontHorizontal", RoundTo(rng.Range(3500, 7000), 100)},
                        {"antiRollRearHorizontal", RoundTo(rng.Range(3500, 7000), 100)},
                        {"antiRollVertical", 0},
                        {"totalGears", rng.Int(cls.at("gears")[0], cls.at("gears")[1])},
                        {"gearShiftingDelay", R(rng.Range(0.25, 0.45), 2)},
                        {"gearShiftingThreshold", 0.85},
                        {"clutchInertia", 0.25},
                        {"speedModifier", R(rng.Range(0.9, 1.15), 2)},
                        {"frictionModForward", R(rng.Range(0.0, 0.2), 2)},
                        {"frictionModSide", R(rng.Range(0.0, 0.2), 2)},
                        {"statUISpeedModifier", 0},
                        {"bodyRollHorizontal", R(rng.Range(5, 9), 1)},
                        {"bodyRollVertical", R(rng.Range(8, 12), 1)}};

    // Placeholder body for the model generator: a box body on four wheels, sized by class.
    double length = 3.4 + mass / 1000.0 * 0.9, width = 1.6 + mass / 10000.0 * 2, height = type == 5 ? 1.1 : 1.35 + mass / 10000.0;
    // Trailers hitch just behind the rear bumper, at the height of their drawbars.
    out.data["trailerAnchor"] = Vec3(0, 0.45, -(length * 0.5 + 0.25));
    // A mass of 1000 in a class other than 5 gives a body 4.3 long, 1.8 wide and 1.45 high, with
    // wheelbase 2.58, track 1.53, wheel radius 0.35 and the trailer anchor at z = -2.4. The colour
    // is read back from the car data, so both documents agree.
    out.model = ordered{{"placeholder", true},
                        {"car", i},
                        {"body", Vec3(width, height, length)},
                        {"wheelbase", R(length * 0.6)},
                        {"track", R(width * 0.85)},
                        {"wheelRadius", R(0.3 + mass / 20000.0)},
                        {"color", static_cast<int>(out.data["defaultColor"])}};
    return out;
}

// All racers share one generator and are drawn in turn, so raising aiRacerCount adds racers at the
// end and keeps the earlier ones. Changing the number of cars or options can alter them all.
ordered AIRacers(const json& rc, const Counts& n, int carCount) {
    Rng rng(rc.at("seed").get<std::uint64_t>() ^ 0xA1A1A1A1ull);
    const auto first = rc.at("aiFirstNames").get<std::vector<std::string>>();
    const auto last = rc.at("aiLastNames").get<std::vector<std::string>>();
    ordered arr = ordered::array();
    int count = rc.at("aiRacerCount");
    // Gives an index from 0 to k - 1, or 0 for an empty list. An empty list uses no draw, so the
    // later slots then receive different values.
    auto below = [&](int k) { return k > 0 ? static_cast<int>(rng.Next() % static_cast<std::uint64_t>(k)) : 0; };
    for (int i = 0; i < count; ++i) {
        // The settings are identified by position alone, so the slot numbers must stay fixed.
        // Slots not drawn below keep 0.
        std::vector<int> s(29, 0);
        s[0] = below(carCount);
        s[1] = 0;
        s[2] = below(3);
        s[3] = 0;
        s[4] = below(5);
        s[5] = below(4);
        // Copies slot 5 without a draw, so the two always match.
        s[6] = s[5];
        s[7] = below(n.wheels);
        s[8] = below(n.brakes);
        s[9] = below(n.tyres);
        s[10] = below(n.engines);
        s[11] = below(n.cages);
        s[12] = below(n.bumpersFront - 1);  // bumper 6 is reserved for a few cars
        s[13] = below(n.bumpersRear);
        s[14] = below(n.spoilers);
        s[15] = below(n.sidebars);
        s[16] = below(10);
        s[17] = below(n.colors);
        s[18] = below(n.colors);
        s[19] = below(n.colors);
        s[20] = below(n.colors);
        s[21] = below(10);
        s[22] = below(10);
        s[23] = below(n.decals);
        s[24] = below(n.decals2);
        s[25] = 0;
        s[26] = 0;
        s[27] = below(n.roofs);
        s[28] = below(n.baseTexs);
        // Last names advance by three per racer, so racers with the same first name usually differ
        // in the last: with ten last names, racer 4 gets 12 % 10 = 2. All last names can come up
        // if their number is not divisible by 3. Both lists must have entries.
        arr.push_back(ordered{{"name", first[static_cast<std::size_t>(i) % first.size()] + " " +
                                           last[static_cast<std::size_t>(i * 3) % last.size()]},
                              {"carSettings", s}});
    }
    return arr;
}

// Numbering restarts at 0 with each call, so `kind` is what keeps the picture paths of the demo
// and race lists apart. Reordering a recipe list changes both the index and the pictures of its
// tracks.
ordered TrackList(const json& list, const std::string& kind) {
    ordered arr = ordered::array();
    int i = 0;
    for (const json& t : list) {
        ordered o;
        o["name"] = t.at("name");
        o["sceneName"] = t.at("sceneName");
        o["indexGlobal"] = i;
        o["image"] = "Assets/Sprites/Tracks/" + kind + std::to_string(i);
        o["minimap"] = "Assets/Sprites/Minimaps/" + kind + std::to_string(i);
        // The minimap fields and isNew may be left out of the recipe; name, sceneName and
        // costUnlock must be there, or the lookup throws.
        o["minimapScale"] = t.value("minimapScale", 100);
        o["minimapOffset"] = t.value("minimapOffset", json::array({0, 0}));
        o["costUnlock"] = t.at("costUnlock");
        o["isNew"] = t.value("isNew", false);
        arr.push_back(o);
        ++i;
    }
    return arr;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path recipes, out;
    // Options are read in pairs. A last option without a value is skipped, as is an unknown one
    // together with its value; when an option is repeated, the last one counts.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--recipes") recipes = argv[i + 1];
        else if (a == "--out") out = argv[i + 1];
    }
    // Both folders are required. Exit code 2 means wrong usage, 1 a failure while generating.
    if (recipes.empty() || out.empty()) {
        std::cerr << "usage: wrk_content --recipes <folder> --out <resources folder>\n";
        return 2;
    }
    try {
        // All three recipes are read before the first write, so if reading one throws, the output
        // folder is still untouched.
        const json rcCars = ReadJson(recipes / "cars.json");
        const json rcTracks = ReadJson(recipes / "tracks.json");
        const json rcCustom = ReadJson(recipes / "customization.json");
        const fs::path so = out / "ScriptableObjects";

        Counts n;
        // Must come before the cars and racers, since it fills n with the list sizes they draw
        // from.
        ordered cc = Customization(rcCustom, n);
        WriteIfChanged(so / "CarCustomization.json", cc);

        int carCount = rcCars.at("count");
        ordered playerCars = ordered::array();
        for (int i = 0; i < carCount; ++i) {
            CarOut car = MakeCar(rcCars, n, i);
            // The per-car assets are named "Assets/ScriptableObjects/Cars/Car<n>_Data" (and "_Stats").
            const fs::path carDir = out / "Assets" / "ScriptableObjects" / "Cars";
            WriteIfChanged(carDir / ("Car" + std::to_string(i) + "_Data.json"), car.data);
            WriteIfChanged(carDir / ("Car" + std::to_string(i) + "_Stats.json"), car.stats);
            WriteIfChanged(out / "Placeholders" / "CarModels" / ("Car" + std::to_string(i) + ".json"), car.model);
            // Only an empty object per car goes into Cars.json, so the array's length gives the
            // number of cars while their values sit in the per-car files.
            playerCars.push_back(ordered::object());
        }
        ordered cars;
        cars["type"] = "Cars";
        cars["playerCars"] = playerCars;
        cars["aiRacers"] = AIRacers(rcCars, n, carCount);
        cars["seatMaterial"] = "Assets/Materials/CarSeat";
        WriteIfChanged(so / "Cars.json", cars);

        ordered tracks;
        tracks["type"] = "Tracks";
        tracks["tracksDemo"] = TrackList(rcTracks.at("tracksDemo"), "Demo");
        tracks["tracksRace"] = TrackList(rcTracks.at("tracksRace"), "Race");
        // Unlike the demo and race tracks, free-drive maps take their saveID from the recipe, so
        // they can be reordered without changing it. Only the picture number follows the position.
        ordered maps = ordered::array();
        int m = 0;
        for (const json& t : rcTracks.at("mapsFreedrive")) {
            maps.push_back(ordered{{"name", t.at("name")},
                                   {"sceneName", t.at("sceneName")},
                                   {"costUnlock", t.at("costUnlock")},
                                   {"saveID", t.at("saveID")},
                                   {"image", "Assets/Sprites/Tracks/Freedrive" + std::to_string(m++)}});
        }
        tracks["mapsFreedrive"] = maps;
        WriteIfChanged(so / "Tracks.json", tracks);
    } catch (const std::exception& e) {
        // Files written before the error stay in place; a later run rewrites only those whose
        // content differs.
        std::cerr << "wrk_content: " << e.what() << "\n";
        return 1;
    }
    std::cout << "wrk_content: " << WrittenCount() << " files written\n";
    return 0;
}
