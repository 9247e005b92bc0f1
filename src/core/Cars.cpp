/*
 * Numbers the catalogue's cars and turns an index or save ID into data, stats, a model template, a
 * name or a lock state. Init must run before a car is used, because asset paths and the bundle
 * asset number are built from the index it assigns. Data and Stats fill a cache in each car, and
 * save ID look-ups read through Data, so one search can load several cars. ClearLoads empties
 * those caches together with the bundle's assets.
 */
#include "core/Cars.h"

#include "core/AssetBundleLoader.h"
#include "core/CarsCloudExport.h"
#include "core/Save.h"
#include "platform/io/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"

#include <algorithm>

engine::Ref<CarInfo> Cars::currentCarInfo;

// ---- PlayerCar ------------------------------------------------------------------------------------------------

std::string Cars::PlayerCar::DataPath() const {
    return "Assets/ScriptableObjects/Cars/Car" + std::to_string(index) + "_Data";
}
std::string Cars::PlayerCar::StatsPath() const {
    return "Assets/ScriptableObjects/Cars/Car" + std::to_string(index) + "_Stats";
}
std::string Cars::PlayerCar::IconPath() const { return "Assets/Sprites/CarIcons/Car" + std::to_string(index); }

// The fallback is cached like a loaded asset, so a missing file is not requested again until
// ClearLoads. It carries the index as saveID, so car 7 without an asset is still found by save ID
// 7. The cache owns the object: do not hold the pointer across ClearLoads.
CarData* Cars::PlayerCar::Data() {
    if (!data_) {
        data_ = CarData::Load(DataPath());
        if (!data_) {
            data_ = std::make_shared<CarData>();
            data_->saveID = index;
            data_->carName = "Car " + std::to_string(index);
        }
    }
    return data_.get();
}

CarStats* Cars::PlayerCar::Stats() {
    if (!stats_) {
        stats_ = CarStats::Load(StatsPath());
        if (!stats_) stats_ = std::make_shared<CarStats>();
    }
    return stats_.get();
}

std::shared_ptr<engine::Template> Cars::PlayerCar::prefab() const {
    return AssetBundleLoader::I()->LoadAsset<engine::Template>(AssetBundleLoader::AssetBundleType::Cars, index);
}

void Cars::PlayerCar::ClearLoads() {
    data_.reset();
    stats_.reset();
}

// ---- instance ---------------------------------------------------------------------------------------------------

void Cars::InitializeFromDefault() {
    // Init may safely run more than once, since it only assigns positions.
    I()->Init();
    CarsCloudExport::Register();
}

void Cars::Init() {
    for (std::size_t i = 0; i < aiRacers.size(); ++i) aiRacers[i].id = static_cast<int>(i);
    for (std::size_t i = 0; i < playerCars.size(); ++i) playerCars[i].index = static_cast<int>(i);
}

void Cars::ClearLoads() {
    for (PlayerCar& car : I()->playerCars) car.ClearLoads();
    AssetBundleLoader::I()->UnloadAssets(AssetBundleLoader::AssetBundleType::Cars);
}

// ---- look-ups ---------------------------------------------------------------------------------------------------

Cars::PlayerCar* Cars::GetPlayerCar(int index) {
    // The result points into the vector, so adding or removing cars invalidates it.
    if (index < 0 || index >= Count()) return nullptr;
    return &playerCars[static_cast<std::size_t>(index)];
}

// Loads the data of each car up to the match: if IDs equal positions, looking for 5 loads cars 0
// to 5. A result of 0 can mean a real match or none.
int Cars::GetCarIndexBySaveID(int saveID) {
    for (PlayerCar& car : playerCars) {
        if (car.Data()->saveID == saveID) return car.index;
    }
    engine::Log::Error("Couldn't find AI Car");
    return 0;
}

std::shared_ptr<engine::Template> Cars::GetCar(int saveID) {
    // Must come before the search, whose fallback 0 would index an empty vector.
    if (playerCars.empty()) {
        engine::Log::Error("Couldn't find AI Car");
        return nullptr;
    }
    return playerCars[static_cast<std::size_t>(GetCarIndexBySaveID(saveID))].prefab();
}

Cars::AIRacer Cars::GetAIRacer(int i) const {
    if (aiRacers.empty()) return AIRacer{};
    if (i < 0 || i >= static_cast<int>(aiRacers.size())) return aiRacers.front();
    return aiRacers[static_cast<std::size_t>(i)];
}

std::string Cars::GetCarName(int index) {
    // Without this return the clamp's upper bound would be -1, below its lower one. With 10 cars,
    // 12 becomes 9 and -3 becomes 0.
    if (playerCars.empty()) return {};
    index = std::clamp(index, 0, Count() - 1);
    return playerCars[static_cast<std::size_t>(index)].Data()->carName;
}

bool Cars::CarLocked(int i) {
    if (i == 0) return false;
    // Despite the key's name, a stored nonzero value means unlocked; a key never written reads 0,
    // thus locked.
    return Save::Read("CarLocked" + std::to_string(i), 0) == 0;
}

int Cars::GetUnlockedCarsAmount() {
    int n = 0;
    for (int i = 0; i < I()->Count(); ++i) {
        if (!CarLocked(i)) ++n;
    }
    return n;
}

void Cars::ApplyCarBehaviourSetting(CarHandling& car, GameSettings::BehaviorType t) { ApplyHandlingPreset(car, t); }

// ---- registration -----------------------------------------------------------------------------------------------

// A player car has no fields of its own in the document: its position is its index, its data are assets.
WRK_TYPE_NAMED(Cars::PlayerCar, "Cars.PlayerCar") {}

// The id is not a registered field; Init supplies it from the list position.
WRK_TYPE_NAMED(Cars::AIRacer, "Cars.AIRacer") {
    t.Field("name", &Cars::AIRacer::name);
    t.Field("carSettings", &Cars::AIRacer::carSettings);
}

WRK_TYPE(Cars) {
    t.Field("playerCars", &Cars::playerCars);
    t.Field("aiRacers", &Cars::aiRacers);
    t.Field("seatMaterial", &Cars::seatMaterial);
}
