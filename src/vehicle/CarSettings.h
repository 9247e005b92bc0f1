#pragma once
// CarSettings: the int[29] configuration vector of one car instance (every customisation choice of the car).
// The index constants are the ones the car assembly (CarInfo) uses; they live here so that the catalogue, the
// stats formulas and the network conversion can name entries without the assembly.
#include <vector>

using CarSettingsVector = std::vector<int>;

struct CarSettings {
    static constexpr int CustomizationSettingsCount = 29;

    static constexpr int IndexCar = 0;
    static constexpr int IndexABS = 1;
    static constexpr int IndexTCS = 2;
    static constexpr int IndexESP = 3;
    static constexpr int IndexSuspension = 4;
    static constexpr int IndexCamberFront = 5;
    static constexpr int IndexCamberRear = 6;
    static constexpr int IndexWheel = 7;
    static constexpr int IndexBrake = 8;
    static constexpr int IndexTyre = 9;
    static constexpr int IndexEngine = 10;  // a global engine index (into CarCustomization::engines)
    static constexpr int IndexRollcage = 11;
    static constexpr int IndexBumperFront = 12;
    static constexpr int IndexBumperRear = 13;
    static constexpr int IndexSpoiler = 14;
    static constexpr int IndexSidebars = 15;
    static constexpr int IndexPlayerDigits0 = 16;
    static constexpr int IndexColorBody = 17;
    static constexpr int IndexColorDecal = 18;
    static constexpr int IndexColorWheels = 19;
    static constexpr int IndexColorWindows = 20;
    static constexpr int IndexPlayerDigits1 = 21;
    static constexpr int IndexPlayerDigits2 = 22;
    static constexpr int IndexDecal = 23;
    static constexpr int IndexDecal2 = 24;
    static constexpr int IndexPopupLights = 25;
    static constexpr int IndexDigitsDecal = 26;
    static constexpr int IndexRoofAttachment = 27;
    static constexpr int IndexBaseTexture = 28;
};
