// The sound generator: every clip of the game (engine loops and their EngineSound assets, car and tyre sounds,
// crashes, interface sounds, music), synthesised from seeded generators so that the same sources give the same
// bytes.
//
//   wrk_content_sounds --recipes tools/content/recipes --out <resources folder> [--verbose]
#include <cstdio>
#include <cstring>
#include <exception>

#include "Sounds.h"

int main(int argc, char** argv) {
    content::fs::path recipes, out;
    snd::Report report;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--recipes") && i + 1 < argc) recipes = argv[++i];
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
        else if (!std::strcmp(argv[i], "--verbose")) report.verbose = true;
        else {
            std::fprintf(stderr, "usage: %s --recipes DIR --out DIR [--verbose]\n", argv[0]);
            return 2;
        }
    }
    if (recipes.empty() || out.empty()) {
        std::fprintf(stderr, "usage: %s --recipes DIR --out DIR [--verbose]\n", argv[0]);
        return 2;
    }
    try {
        auto custom = content::ReadJson(recipes / "customization.json");
        snd::MakeEngines(custom.at("engines"), out, report);
        snd::MakeEffects(out, report);
        snd::MakeMusic(out, report);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wrk_content_sounds: %s\n", e.what());
        return 1;
    }
    std::printf("sounds: %d clips, %d files written\n", report.clips, report.written);
    return 0;
}
