#include "core/CarsCloudExport.h"

#include "core/Cars.h"
#include "core/Save.h"
#include "core/Tracks.h"
#include "vehicle/CarCustomization.h"

#include <string>

namespace {

bool FlagSet(const std::string& key) { return Save::Read(key, 0) != 0; }

// Families indexed by list position, where position 0 is unlocked by rule.
void FamilyPass(const char* prefix, int count) {
    for (int i = 0; i < count; ++i) {
        std::string key = prefix + std::to_string(i);
        if (i == 0 || FlagSet(key)) Save::Write(key, 1);
    }
}

}  // namespace

void CarsCloudExport::UnlockPass() {
    // Cars: each catalogue position.
    const int carCount = Cars::I()->Count();
    for (int i = 0; i < carCount; ++i) {
        if (!Cars::CarLocked(i)) Save::Write("CarLocked" + std::to_string(i), 1);
    }
    // Free-drive maps: only those whose level flag reads unlocked (no free index).
    for (const Tracks::MapFreedrive& m : Tracks::I()->mapsFreedrive) {
        std::string key = "Level" + m.saveID;
        if (FlagSet(key)) Save::Write(key, 1);
    }
    const CarCustomization* cc = CarCustomization::I();
    FamilyPass("ColorLocked", static_cast<int>(cc->colors.size()));
    FamilyPass("WheelLocked", static_cast<int>(cc->wheels.size()));
    FamilyPass("DecalLocked", static_cast<int>(cc->decals.size()));
    FamilyPass("SpoilerLocked", static_cast<int>(cc->spoilers.size()));
    FamilyPass("SidebarsLocked", static_cast<int>(cc->sidebars.size()));
    FamilyPass("BumperFrontLocked", static_cast<int>(cc->bumpersFront.size()));
    FamilyPass("BumperRearLocked", static_cast<int>(cc->bumpersRear.size()));
    // Tracks: a free track reads as unlocked and gets its flag.
    const Tracks* tracks = Tracks::I();
    for (const auto& t : tracks->tracksDemo) {
        if (!Tracks::TrackLocked(Tracks::ModeDemolition, t)) Tracks::TrackUnlock(Tracks::ModeDemolition, t);
    }
    for (const auto& t : tracks->tracksRace) {
        if (!Tracks::TrackLocked(Tracks::ModeRace, t)) Tracks::TrackUnlock(Tracks::ModeRace, t);
    }
}

void CarsCloudExport::Register() { Save::SetExportUnlockPass(&CarsCloudExport::UnlockPass); }
