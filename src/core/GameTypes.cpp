/*
 * Ties text names to the enumerators of GameTypes through the type registry, one independent block
 * per enumeration. The GameSettings names used here are aliases of the same C++ types, so one
 * registration serves both spellings. The lists are kept by hand: an enumerator added to
 * GameTypes.h has no registered name until a Value is added here.
 */
#include "core/GameTypes.h"

#include "platform/engine/TypeRegistry.h"

// Registered under the names the documents have always used.
WRK_ENUM_NAMED(GameTypes::BehaviorType, "GameSettings::BehaviorType") {
    // The text is separate from the C++ identifier, so renaming an enumerator leaves its
    // registered name unchanged as long as the string stays.
    e.Value("Simulator", GameTypes::BehaviorType::Simulator).Value("Racing", GameTypes::BehaviorType::Racing)
        .Value("SemiArcade", GameTypes::BehaviorType::SemiArcade).Value("Drift", GameTypes::BehaviorType::Drift)
        .Value("Fun", GameTypes::BehaviorType::Fun).Value("Custom", GameTypes::BehaviorType::Custom);
}
WRK_ENUM_NAMED(GameTypes::CarType, "GameSettings::CarType") {
    e.Value("SubCompact", GameTypes::CarType::SubCompact).Value("Compact", GameTypes::CarType::Compact)
        .Value("Coupe", GameTypes::CarType::Coupe).Value("Heavy", GameTypes::CarType::Heavy)
        .Value("Sport", GameTypes::CarType::Sport).Value("Race", GameTypes::CarType::Race)
        .Value("Special", GameTypes::CarType::Special);
}
WRK_ENUM_NAMED(GameTypes::EngineType, "GameSettings::EngineType") {
    e.Value("Front", GameTypes::EngineType::Front).Value("Mid", GameTypes::EngineType::Mid)
        .Value("Rear", GameTypes::EngineType::Rear);
}
WRK_ENUM_NAMED(GameTypes::BaseRating, "GameSettings::BaseRating") {
    // Ratings run from lowest to highest value, not alphabetically: "C" is 0 and "S" is 3.
    e.Value("C", GameTypes::BaseRating::C).Value("B", GameTypes::BaseRating::B)
        .Value("A", GameTypes::BaseRating::A).Value("S", GameTypes::BaseRating::S);
}
WRK_ENUM_NAMED(GameTypes::TrailerType, "GameSettings::TrailerType") {
    e.Value("Default", GameTypes::TrailerType::Default).Value("Truck", GameTypes::TrailerType::Truck);
}
WRK_ENUM_NAMED(GameTypes::Reward, "GameSettings::Reward") {
    e.Value("Cash", GameTypes::Reward::Cash).Value("Token", GameTypes::Reward::Token)
        .Value("Car", GameTypes::Reward::Car).Value("Course", GameTypes::Reward::Course)
        .Value("Color", GameTypes::Reward::Color);
}
WRK_ENUM_NAMED(GameTypes::UnitsSpeed, "GameSettings::UnitsSpeed") {
    e.Value("KMH", GameTypes::UnitsSpeed::KMH).Value("MPH", GameTypes::UnitsSpeed::MPH);
}

