#pragma once
// GameTypes: the enumerations and small rules that the car data, the save store, the catalogues and the match
// code share. They sit at the bottom of the game's libraries so that each of those can use them without
// depending on the others; GameSettings re-exports them under its own name (GameSettings::CarType ...).
struct GameTypes {
    enum class BehaviorType { Simulator = 0, Racing = 1, SemiArcade = 2, Drift = 3, Fun = 4, Custom = 5 };
    enum class CarType { SubCompact = 0, Compact = 1, Coupe = 2, Heavy = 3, Sport = 4, Race = 5, Special = 6 };
    enum class EngineType { Front = 0, Mid = 1, Rear = 2 };
    enum class BaseRating { C = 0, B = 1, A = 2, S = 3 };
    enum class TrailerType { Default = 0, Truck = 1 };
    enum class Reward { Cash = 0, Token = 1, Car = 2, Course = 3, Color = 4 };
    enum class UnitsSpeed { KMH = 0, MPH = 1 };

    // Experience points from one player level to the next.
    static int PlayerLevelNextLevelXP(int level) { return level * 100 + 100; }
};
