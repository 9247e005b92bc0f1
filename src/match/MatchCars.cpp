/*
 * Answers the questions match setup asks about cars, using the catalogue, the settings and the
 * player's save. The functions keep no state between calls. Car ids are compared with the
 * catalogue's count before they index it, and a failed check gives a neutral result: zeros, an
 * empty list or an untouched car. A spawned car is changed through the components on its game
 * object, so it must already carry them when it is passed in.
 */
#include "match/MatchCars.h"

#include "core/Cars.h"
#include "core/GameSettings.h"
#include "core/PlayerData.h"
#include "damage/CarHealth.h"
#include "match/GameManagerBase.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/io/Log.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarData.h"
#include "vehicle/Kyvo_CarControllerV3.h"

namespace match {

int ClampOpponentsToStarts(int opponents, int starts, const std::string& who) {
    // With 6 starts the limit is 5, so a request for 8 is cut to 5; with 0 or 1 start no opponent
    // fits.
    const int most = starts > 0 ? starts - 1 : 0;
    if (opponents > most) {
        engine::Log::Errorf("{}: {} opponents asked for but the track has {} start positions; {} start", who, opponents,
                            starts, most);
        return most;
    }
    return opponents < 0 ? 0 : opponents;
}

// An empty result means "no restriction" to the caller, whether the group was absent, empty or
// held no usable id.
std::vector<int> PlayerCarGroup() {
    GameSettings* gs = GameSettings::I();
    const int g = gs->GetCarGroup(PlayerData::SelectedCar());
    if (g < 0 || g >= static_cast<int>(gs->racingCarGroups.size())) {
        engine::Log::Error("the car groups are missing; opponents drive any car");
        return {};
    }
    const std::vector<int>& cars = gs->racingCarGroups[static_cast<std::size_t>(g)].cars;
    if (cars.empty()) engine::Log::Errorf("car group {} is empty; opponents drive any car", g);
    std::vector<int> valid;
    const int count = Cars::I()->Count();
    // Ids outside the catalogue are dropped without a log line; order and duplicates are kept.
    for (int id : cars)
        if (id >= 0 && id < count) valid.push_back(id);
    return valid;
}

CarSettingsVector LocalCarSettings(int carId) {
    // An unknown car still gets a vector of full length, so a reader can index any slot and finds
    // 0.
    CarSettingsVector p(CarSettings::CustomizationSettingsCount, 0);
    Cars* cars = Cars::I();
    if (carId < 0 || carId >= cars->Count()) return p;
    const CarData& d = *cars->playerCars[static_cast<std::size_t>(carId)].Data();
    p[CarSettings::IndexCar] = carId;
    p[CarSettings::IndexTyre] = CarCustomization::GetTyreIndex(d);
    p[CarSettings::IndexBrake] = CarCustomization::GetBrakeIndex(d);
    p[CarSettings::IndexRollcage] = CarCustomization::GetCageIndex(d);
    p[CarSettings::IndexBumperFront] = CarCustomization::GetBumperFrontIndex(d);
    p[CarSettings::IndexBumperRear] = CarCustomization::GetBumperRearIndex(d);
    p[CarSettings::IndexSidebars] = CarCustomization::GetSidebarIndex(d);
    p[CarSettings::IndexEngine] = CarCustomization::GetEngineIndexLocal(d);
    return p;
}

int EngineIndexLocal(int carId) {
    Cars* cars = Cars::I();
    if (carId < 0 || carId >= cars->Count()) return 0;
    return CarCustomization::GetEngineIndexLocal(*cars->playerCars[static_cast<std::size_t>(carId)].Data());
}

void ApplyCatalogueCar(engine::Transform* car, int carId) {
    Cars* cars = Cars::I();
    auto* c = car ? car->gameObject()->GetComponent<Kyvo_CarControllerV3>() : nullptr;
    if (!c || carId < 0 || carId >= cars->Count()) return;
    Cars::PlayerCar& entry = cars->playerCars[static_cast<std::size_t>(carId)];
    const CarData& d = *entry.Data();
    // Stats and mass change together, because the weight comes from these stats and the saved
    // parts; if loading fails, both stay as they were.
    if (auto stats = CarStats::Load(entry.StatsPath())) {
        c->stats = stats;
        if (auto* rb = car->gameObject()->GetComponent<engine::Rigidbody>()) rb->SetMass(stats->GetWeight(d));
    }
    const auto& engines = CarCustomization::I()->engines;
    // The saved index picks one of the car's own options, and that option's engineIndex points
    // into the shared list. With options pointing to 4 and 9, a saved 1 gives engines[9]. Either
    // index out of range leaves the engine alone.
    const int local = CarCustomization::GetEngineIndexLocal(d);
    if (local >= 0 && local < static_cast<int>(d.engineOptions.size())) {
        const int e = d.engineOptions[static_cast<std::size_t>(local)].engineIndex;
        if (e >= 0 && e < static_cast<int>(engines.size())) c->engine = engines[static_cast<std::size_t>(e)].engine;
    }
}

engine::SystemRandom InstanceGenerator() {
    // The offset keeps this sequence apart from one seeded with fixedSeed itself. Two calls under
    // the same fixed seed return generators that repeat each other, so draw from one.
    if (GameManagerBase::fixedSeed) return engine::SystemRandom(*GameManagerBase::fixedSeed + 7919);
    return engine::SystemRandom();
}

void SetInvincible(engine::Transform* car, bool invincible) {
    if (!car) return;
    auto* health = car->gameObject()->GetComponent<CarHealth>();
    if (!health) {
        engine::Log::Errorf("{}: the car has no health to make {}", car->gameObject()->name(),
                            invincible ? "invincible" : "wreckable");
        return;
    }
    health->invincible = invincible;
}

}  // namespace match
