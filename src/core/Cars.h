#pragma once
// Cars: the catalogue of every car the player can own (playerCars; a car's position is its catalogue index and
// its CarData::saveID) and of the named AI racers. One instance, loaded from "ScriptableObjects/Cars" on first
// use and kept. Each car's data and stats are loaded only when first asked for and can be dropped again
// (ClearLoads) before a scene change.
#include "core/GameSettings.h"
#include "platform/engine/Asset.h"
#include "platform/engine/SharedDataAsset.h"
#include "platform/engine/Ref.h"
#include "vehicle/CarData.h"
#include "vehicle/CarSettings.h"
#include "vehicle/HandlingPresets.h"

#include <memory>
#include <string>
#include <vector>

namespace engine { class Template; }
class CarInfo;

class Cars : public engine::DataAsset, public engine::SharedDataAsset<Cars> {
public:
    // One car of the catalogue. Data, stats and icon are lazy resources with the car's index.
    class PlayerCar {
    public:
        int index = 0;

        // "Assets/ScriptableObjects/Cars/Car" + index + "_Data", loaded on first use (through the engine's
        // resources, which keep what they loaded until their unused-asset sweep). Never none: a missing asset
        // gives a default CarData (saveID = index) and a logged error.
        CarData* Data();
        // "Assets/ScriptableObjects/Cars/Car" + index + "_Stats", loaded on first use (defaults when missing).
        CarStats* Stats();
        // "Assets/Sprites/CarIcons/Car" + index (the sprite is loaded by the UI from this path).
        std::string IconPath() const;
        std::string DataPath() const;
        std::string StatsPath() const;
        // The car's model template: asset number `index` of the Cars asset bundle, loaded on every access
        // (the bundle's default asset, or none, when the bundle lacks the number).
        std::shared_ptr<engine::Template> prefab() const;

        bool DataLoaded() const { return data_ != nullptr; }
        bool StatsLoaded() const { return stats_ != nullptr; }
        void ClearLoads();  // forgets data, stats and icon (asked of the resources again on next use)

    private:
        std::shared_ptr<CarData> data_;
        std::shared_ptr<CarStats> stats_;
    };

    struct AIRacer {
        std::string name;
        int id = 0;  // its position, set at initialisation
        CarSettingsVector carSettings;
    };

    std::vector<PlayerCar> playerCars;
    std::vector<AIRacer> aiRacers;
    std::string seatMaterial;  // material path given to every car's "WRK_CarSeat"

    // The assembled car shown in the garage or in the campaign's car choice (set by those screens); reads as
    // none once that car is destroyed.
    static engine::Ref<CarInfo> currentCarInfo;

    // ---- instance -------------------------------------------------------------------------------------------
    // I(): the catalogue, loaded on first use. Never none: a missing or malformed asset gives an empty
    // catalogue and a logged error.
    static constexpr const char* kResourcePath = "ScriptableObjects/Cars";
    static constexpr const char* kWhenMissing = "the car catalogue is empty";
    static void InitializeFromDefault();  // I()->Init()
    // Gives every AI racer its position as id and every player car its position as index.
    void Init();
    // Forgets every car's loaded data, stats and icon (and lets the Cars bundle unload its assets).
    static void ClearLoads();
    void OnCreate() override { Init(); }

    int Count() const { return static_cast<int>(playerCars.size()); }
    // The car at a catalogue index; none outside the catalogue.
    PlayerCar* GetPlayerCar(int index);

    // Model template of the first car whose saveID equals the argument; when none does, logs
    // "Couldn't find AI Car" and gives the first car's template.
    std::shared_ptr<engine::Template> GetCar(int saveID);
    // Catalogue index of the first car whose saveID equals the argument; 0 (logged as above) when none does.
    int GetCarIndexBySaveID(int saveID);
    // A copy of the AI racer at position i (the first racer for positions outside the list; a default racer
    // when the list is empty).
    AIRacer GetAIRacer(int i) const;
    // CarData::carName of the car at the index clamped into 0..count-1 (empty for an empty catalogue).
    std::string GetCarName(int index);

    // False for 0; otherwise true unless the flag "CarLocked" + i is set.
    static bool CarLocked(int i);
    // How many catalogue positions 0..count-1 are not locked.
    static int GetUnlockedCarsAmount();

    // Handling preset t applied to a car's handling values (the controller's steering helper and its wheels'
    // friction curves and force points).
    static void ApplyCarBehaviourSetting(CarHandling& car, GameSettings::BehaviorType t);
};
