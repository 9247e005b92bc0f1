/*
 * Maps a car and an option to one int in the save store. Reads and writes both build their key
 * through Key, so a value written for a car is found again under the same name.
 */
#include "vehicle/CarOptionKey.h"

#include "core/Save.h"
#include "vehicle/CarData.h"

namespace {

// Indexed by the CarOption value, so the order must follow the enum. Changing a string makes
// values already stored under the old key unreachable.
constexpr const char* kSuffixes[CarOptionKey::SuffixCount] = {
    "_BF",        "_BR",     "_Sidebar", "_Spoiler", "_Roof",       "_Cage",       "_Engine",
    "_Camber",    "_Susp",   "_Wheels",  "_Tyres",   "_Brakes",     "_Decal",      "_Decal2",
    "_BodyColor", "_WindowColor", "_DecalColor", "_WheelColor", "_Popup", "_DigitDecal", "_BaseTex",
};

}  // namespace

const char* CarOptionKey::Suffix(CarOption option) {
    int i = static_cast<int>(option);
    // Keeps CarOption::Count, or an int cast from outside the enum, from indexing past the table.
    return (i >= 0 && i < SuffixCount) ? kSuffixes[i] : "";
}

std::string CarOptionKey::Key(int saveID, CarOption option) {
    return "Car_" + std::to_string(saveID) + Suffix(option);
}

int CarOptionKey::Default(const CarData& car, CarOption option) {
    switch (option) {
        case CarOption::Spoiler: return car.defaultSpoiler;
        case CarOption::Roof: return car.defaultRoofAttachment;
        case CarOption::Wheels: return car.defaultWheels;
        case CarOption::BodyColor: return car.defaultColor;
        default: return 0;
    }
}

int CarOptionKey::ReadRaw(const CarData& car, CarOption option) {
    return Save::Read(Key(car.saveID, option), Default(car, option));
}

void CarOptionKey::Write(int saveID, CarOption option, int value) { Save::Write(Key(saveID, option), value); }
