// wrk_car_models: generates the car models, their bolt-on parts, wheels, engines, materials, textures and the
// car templates from the car catalogue.
//
//   wrk_car_models --out <resources folder>
//
// Reads the catalogue the content tool wrote there (ScriptableObjects/Cars.json, the per-car data and the body
// numbers under Placeholders/CarModels) and writes:
//   Models/Cars/Car<n>.glb           the body parts, lights, interior, frame and cages of car n
//   Models/Parts/*.glb               bumpers, spoilers, side bars, roof attachments, engines
//   Models/Wheels/Wheel<i>.glb       rim and tyre, disk, calliper and shadow of rim option i
//   Assets/Materials/..., Assets/Textures/...
//   Assets/Prefabs/Cars/Car<n>.json  the car template (the Cars bundle's entries instantiate it)
//   Assets/Prefabs/{Wheels,Bumpers,Spoilers,Sidebars,RoofAttachments,Engines}/...  the option templates
// Everything depends only on the inputs; files are replaced only when their bytes change.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "Body.h"
#include "Glb.h"
#include "Parts.h"
#include "Templates.h"
#include "Textures.h"
#include "common/ContentCommon.h"

using namespace content;
using namespace carmodels;

namespace {

int Count(const json& cc, const char* key) { return cc.contains(key) ? static_cast<int>(cc[key].size()) : 0; }

}  // namespace

int main(int argc, char** argv) {
    fs::path out;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--out") out = argv[i + 1];
    if (out.empty()) {
        std::cerr << "usage: wrk_car_models --out <resources folder>\n";
        return 2;
    }
    try {
        const json cars = ReadJson(out / "ScriptableObjects" / "Cars.json");
        const json cc = ReadJson(out / "ScriptableObjects" / "CarCustomization.json");
        Catalogue cat;
        cat.wheels = Count(cc, "wheels");
        cat.spoilers = Count(cc, "spoilers");
        cat.roofs = Count(cc, "roofAttachments");
        cat.sidebars = Count(cc, "sidebars");
        cat.bumpersFront = Count(cc, "bumpersFront");
        cat.bumpersRear = Count(cc, "bumpersRear");
        cat.cages = Count(cc, "cages");
        cat.tyres = Count(cc, "tyres");
        cat.brakes = Count(cc, "brakes");
        cat.engines = Count(cc, "engines");
        for (const json& e : cc.at("engines")) cat.engineNeedsCutout.push_back(false), (void)e;

        int written = WriteCarTextures(out, Count(cc, "decals"), Count(cc, "decals2"), Count(cc, "backgrounds"),
                                       Count(cc, "baseTexs"), cat.tyres);
        written += WriteMaterials(out, cat, cc);
        written += WritePartModels(out, cat);
        const int carCount = static_cast<int>(cars.at("playerCars").size());
        for (int n = 0; n < carCount; ++n) {
            const json data = ReadJson(out / "Assets" / "ScriptableObjects" / "Cars" / ("Car" + std::to_string(n) + "_Data.json"));
            const json stats = ReadJson(out / "Assets" / "ScriptableObjects" / "Cars" / ("Car" + std::to_string(n) + "_Stats.json"));
            const json shape = ReadJson(out / "Placeholders" / "CarModels" / ("Car" + std::to_string(n) + ".json"));
            written += WriteCar(out, cat, n, data, stats, shape);
        }
        std::cout << "wrk_car_models: " << carCount << " cars, " << written << " files written\n";
    } catch (const std::exception& e) {
        std::cerr << "wrk_car_models: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
