/*
 * Adds sound and smoke objects to a car or roof template by editing its JSON tree in place.
 * Objects and components refer to each other by fixed numeric ids, so a reference can be written
 * before its target is in the tree. The car pass hangs the audio hub on the root, then the sound
 * objects under it, and last the exhaust, whose smoke points are worked out from the pipe meshes.
 * The pipe objects and the vehicle controller must already be in the car's tree, as they are
 * looked up there and left out when absent. The roof pass stands apart and uses its own id range.
 */
#include "TemplatesFx.h"

#include <algorithm>
#include <functional>

#include "TemplateJson.h"

namespace carmodels {
namespace {

using content::ordered;
using content::R;

// Ids of the objects added here, well above those of the car's own objects.
enum Id {
    kHub = 9000,
    // In each pair the first id is the object and the next one its component: 9010 is the engine
    // sound's object, 9011 the component that the hub refers to.
    kEngineObj = 9010, kEngine,
    kShiftObj = 9020, kShift,
    kTurboObj = 9030, kTurbo,
    kSounds = 9040, kBrakeObj, kBrake, kSkidObj, kSkid, kWheelObj, kWheel,
    kExhaustObj = 9060, kExhaust, kLightObj, kLight,
    // Ids from here up are handed out one by one to the smoke points. Two meshes with at most two
    // tips each take 9070 to 9073, well short of the siren's 9100.
    kSpawns = 9070,
};


ordered Object(const std::string& name, int id) { return ordered{{"name", name}, {"id", id}}; }

// A looping, fully positional car sound, started by the hub's set-up.
ordered CarSource(const std::string& name, int objectId, int id, double minDistance, double maxDistance) {
    ordered o = Object(name, objectId);
    // No clip is named here, and playOnAwake is off, so the source stays silent until something
    // else starts it.
    o["components"] = ordered::array({ordered{{"type", "AudioSource"},
                                              {"id", id},
                                              {"outputAudioMixerGroup", "CarOpponent"},
                                              {"playOnAwake", false},
                                              {"loop", true},
                                              {"spatialBlend", 1},
                                              {"minDistance", minDistance},
                                              {"maxDistance", maxDistance}}});
    return o;
}

ordered TurboComponent() {
    using content::SmoothCurve;
    return ordered{{"type", "CarSoundControllerTurbo"},
                   {"id", kTurbo},
                   {"masterVolume", 1},
                   {"turboLoopClip", "Sounds/Turbo/Spool"},
                   {"maxRpmLoopClip", "Sounds/Turbo/SpoolMax"},
                   // The spool whistles up with the revs; loud only high in the range.
                   {"chargerVolCurve", SmoothCurve({{0.0, 0.0}, {0.3, 0.08}, {0.7, 0.32}, {1.0, 0.5}})},
                   {"chargerPitchCurve", SmoothCurve({{0.0, 0.55}, {0.5, 0.9}, {1.0, 1.35}})},
                   {"longShotTreshold", 0.8},
                   {"longShotClips", ordered::array({"Sounds/Turbo/BlowOffLong0", "Sounds/Turbo/BlowOffLong1"})},
                   {"shortShotClips", ordered::array({"Sounds/Turbo/BlowOffShort0", "Sounds/Turbo/BlowOffShort1"})},
                   {"oneShotVolCurve", SmoothCurve({{0.0, 0.05}, {0.4, 0.3}, {1.0, 0.75}})},
                   {"oneShotPitchCurve", SmoothCurve({{0.0, 0.9}, {1.0, 1.1}})}};
}

// The first object named `name` in the tree under `o` (depth first), or null.
ordered* FindObject(ordered& o, const std::string& name) {
    // The object itself is tested before its children, so a match higher in a branch wins. The
    // pointer leads into the tree, so edits through it change the document.
    if (o.value("name", "") == name) return &o;
    if (!o.contains("children")) return nullptr;
    for (ordered& c : o["children"])
        if (ordered* f = FindObject(c, name)) return f;
    return nullptr;
}

// Looks only at the components of `o` itself and does not go down into its children; null if none
// has that type.
ordered* FindComponent(ordered& o, const std::string& type) {
    if (!o.contains("components")) return nullptr;
    for (ordered& c : o["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

}  // namespace

void AddSirenFx(ordered& roof, int option) {
    // Only these two options carry lamps; the positions below are chosen between them, so another
    // option needs its own before it is let through.
    if (option != 2 && option != 5) return;
    enum { kSirenObj = 9100, kSirenSound, kFlash = 9110 };
    // Where the lamps sit on the option's model: the ends of the light bar, or the ball on the antenna.
    const V3 lamps[2] = {option == 2 ? V3(-0.38, 0.11, 0.3) : V3(0.3, 0.68, -0.35),
                         option == 2 ? V3(0.38, 0.11, 0.3) : V3(0.3, 0.68, -0.35)};
    const ordered colors[2] = {ordered::array({1, 0.08, 0.05, 1}), ordered::array({0.1, 0.25, 1, 1})};
    ordered siren = Object("Siren", kSirenObj);
    // The object starts inactive while its source has playOnAwake on, so activating the object is
    // enough to start the sound.
    siren["active"] = false;
    siren["components"] = ordered::array({ordered{{"type", "AudioSource"},
                                                  {"id", kSirenSound},
                                                  {"clip", "Sounds/Car/Siren"},
                                                  {"outputAudioMixerGroup", "Game"},
                                                  {"playOnAwake", true},
                                                  {"loop", true},
                                                  {"volume", 0.8},
                                                  {"spatialBlend", 1},
                                                  {"minDistance", 8},
                                                  {"maxDistance", 250}}});
    ordered spawners = ordered::array();
    // On option 5 both lamps share one point and differ only in colour and delay, 0 against 0.5.
    for (int k = 0; k < 2; ++k) {
        // Each lamp takes two ids: 9110 and 9111 for red, 9112 and 9113 for blue. The list for
        // PoliceSiren holds the odd ones, the spawners.
        ordered lamp = Object(k ? "FlashBlue" : "FlashRed", kFlash + 2 * k);
        lamp["transform"] = ordered{{"position", Vec(lamps[k])}};
        // Half a flash cycle apart, so the two lamps take turns.
        lamp["components"] = ordered::array({ordered{{"type", "ParticleSpawner"},
                                                     {"id", kFlash + 2 * k + 1},
                                                     {"particleIndex", 0},
                                                     {"color", colors[k]},
                                                     {"delay", 0.5 * k}}});
        siren["children"].push_back(lamp);
        spawners.push_back(Ref(kFlash + 2 * k + 1));
    }
    // The component sits on the roof's root, outside the object it switches, so it is not switched
    // off along with it.
    roof["components"].push_back(ordered{{"type", "PoliceSiren"}, {"sirenGo", Ref(kSirenObj)}, {"ps", spawners}});
    roof["children"].push_back(siren);
}

std::vector<V3> ExhaustTips(const Mesh& pipes) {
    std::vector<V3> tips;
    // Vertices at x = 0 count as the left side, so a pipe must keep to one side of the centre line
    // to be seen as one pipe.
    for (int side : {-1, 1}) {
        double zMin = 1e9;
        for (const V3& p : pipes.pos)
            if ((p.x > 0 ? 1 : -1) == side) zMin = std::min(zMin, p.z);
        // zMin still at its start value means no vertex on this side; skipping it also keeps the
        // division by n below from meeting zero.
        if (zMin > 1e8) continue;
        V3 sum;
        int n = 0;
        // The rear is towards negative z. With vertices at z -2.1 and -1.9, only those within a
        // millimetre of -2.1 are averaged, so the tip is the centre of the end ring and not of the
        // whole pipe.
        for (const V3& p : pipes.pos)
            if ((p.x > 0 ? 1 : -1) == side && p.z < zMin + 1e-3) sum = sum + p, ++n;
        tips.push_back(sum * (1.0 / n));
    }
    return tips;
}

void AddCarFx(ordered& car, const CarFx& fx) {
    // The hub on the root, beside the vehicle controller that finds it there.
    car["components"].push_back(ordered{{"type", "CarAudio"},
                                        {"id", kHub},
                                        {"engine", Ref(kEngine)},
                                        {"shift", Ref(kShift)},
                                        {"turbo", Ref(kTurbo)},
                                        {"srcBrake", Ref(kBrake)},
                                        {"srcSkid", Ref(kSkid)},
                                        {"srcWheel", Ref(kWheel)}});
    ordered engineObj = Object("EngineSound", kEngineObj);
    ordered engineComp{{"type", "CarSoundControllerEngine"}, {"id", kEngine}};
    // Without a sound name the key is left out altogether instead of being written as an empty
    // string.
    if (!fx.engineSound.empty()) engineComp["sound"] = fx.engineSound;
    engineObj["components"] = ordered::array({engineComp});
    ordered shiftObj = Object("ShiftSound", kShiftObj);
    shiftObj["components"] = ordered::array({ordered{{"type", "CarSoundControllerShifting"}, {"id", kShift}}});
    ordered turboObj = Object("TurboSound", kTurboObj);
    turboObj["components"] = ordered::array({TurboComponent()});
    // Brake squeal close by, tyres heard across an arena.
    ordered sounds = Object("Sounds", kSounds);
    sounds["children"] = ordered::array({CarSource("Brake", kBrakeObj, kBrake, 2, 40),
                                         CarSource("Skid", kSkidObj, kSkid, 5, 150),
                                         CarSource("Wheel", kWheelObj, kWheel, 3, 60)});
    // The four objects are moved into the car and must not be used after this line.
    for (ordered* o : {&engineObj, &shiftObj, &turboObj, &sounds}) car["children"].push_back(std::move(*o));

    // Exhaust points at the pipe tips, facing backwards, under the pipe objects so that only the fitted pipes smoke.
    ordered spawns = ordered::array();
    int nextSpawn = kSpawns;
    V3 lightAt;
    for (const auto& [name, mesh] : {std::pair<const char*, const Mesh*>{"ExhaustSingle", fx.exhaustSingle},
                                     std::pair<const char*, const Mesh*>{"ExhaustDual", fx.exhaustDual}}) {
        // `pipe` points into the car's tree, so the loop adds only to the pipe's own children; the
        // exhaust object joins the car's children after the loop.
        ordered* pipe = mesh ? FindObject(car, name) : nullptr;
        if (!pipe) continue;
        int k = 0;
        for (const V3& tip : ExhaustTips(*mesh)) {
            // The number in the name restarts for each mesh, as in ExhaustSinglePoint0 and
            // ExhaustDualPoint0, while the ids run on across both.
            ordered point = Object(std::string(name) + "Point" + std::to_string(k++), nextSpawn);
            // The tip is in the car's space but written as a position under the pipe object, which
            // fits as long as that object sits unturned at the car's origin.
            point["transform"] = ordered{{"position", Vec(tip)}, {"rotation", ordered::array({0, 180, 0})}};
            (*pipe)["children"].push_back(point);
            spawns.push_back(Ref(nextSpawn++));
            // The light follows the single exhaust; if that has a tip on both sides, the right
            // one, visited last, wins.
            if (std::string(name) == "ExhaustSingle") lightAt = tip;
        }
    }
    // With no smoke point there is no light or exhaust object either, and the controller's
    // `exhaust` is left as it was. The sounds are already in place by then.
    if (spawns.empty()) return;
    // A point light (the exhaust makes its light one at set-up: a template cannot name a light's kind).
    ordered light = Object("FlameLight", kLightObj);
    // A little above and behind the tip: a tip at (0.5, 0.3, -2.1) puts the light at (0.5, 0.4,
    // -2.35).
    light["transform"] = ordered{{"position", Vec(lightAt + V3(0, 0.1, -0.25))}};
    light["components"] = ordered::array({ordered{{"type", "Light"},
                                                  {"id", kLight},
                                                  {"color", ordered::array({1, 0.35, 0.1, 1})},
                                                  {"intensity", 0},
                                                  {"range", 4}}});
    ordered exhaust = Object("Exhaust", kExhaustObj);
    exhaust["components"] = ordered::array({ordered{{"type", "Kyvo_Exhaust"},
                                                    {"id", kExhaust},
                                                    {"flameLight", Ref(kLight)},
                                                    {"exhaustParticleSpawns", spawns}}});
    exhaust["children"] = ordered::array({light});
    car["children"].push_back(exhaust);
    if (ordered* controller = FindComponent(car, "Kyvo_CarControllerV3")) (*controller)["exhaust"] = Ref(kExhaust);
}

}  // namespace carmodels
