#pragma once
// CarOptionKey: the per-car save keys "Car_" + CarData::saveID (decimal) + one of 21 suffixes, each holding one
// int in the save store. Car 12 keeps its rear bumper under "Car_12_BR".
#include <string>

class CarData;

enum class CarOption {
    BumperFront,  // "_BF"
    BumperRear,   // "_BR"
    Sidebar,      // "_Sidebar"
    Spoiler,      // "_Spoiler"      default CarData::defaultSpoiler
    Roof,         // "_Roof"         default CarData::defaultRoofAttachment
    Cage,         // "_Cage"
    Engine,       // "_Engine"       the car's local engine option
    Camber,       // "_Camber"
    Suspension,   // "_Susp"
    Wheels,       // "_Wheels"       default CarData::defaultWheels
    Tyres,        // "_Tyres"
    Brakes,       // "_Brakes"
    Decal,        // "_Decal"
    Decal2,       // "_Decal2"
    BodyColor,    // "_BodyColor"    default CarData::defaultColor
    WindowColor,  // "_WindowColor"
    DecalColor,   // "_DecalColor"
    WheelColor,   // "_WheelColor"
    Popup,        // "_Popup"
    DigitDecal,   // "_DigitDecal"
    BaseTex,      // "_BaseTex"
    Count
};

struct CarOptionKey {
    static constexpr int SuffixCount = static_cast<int>(CarOption::Count);  // 21

    static const char* Suffix(CarOption option);
    // "Car_" + saveID + suffix.
    static std::string Key(int saveID, CarOption option);
    // The value a car reads when it has never stored the option (its factory option or 0).
    static int Default(const CarData& car, CarOption option);
    // The stored value, or the default when absent. Not checked against any list: use the getters of
    // CarCustomization, which validate, for anything that indexes a catalogue.
    static int ReadRaw(const CarData& car, CarOption option);
    static void Write(int saveID, CarOption option, int value);
};
