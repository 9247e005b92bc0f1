#pragma once
// What the match modes need of the cars and the catalogues beyond spawning, in one place: the checked tables of
// the opponent choice (groups, start positions), the player's customisation levels that cap the opponents', the
// instance generator of the spawning, and invincibility.
#include <string>
#include <vector>

#include "platform/math/Random.h"
#include "vehicle/CarSettings.h"

namespace engine { class Transform; }

namespace match {

// The opponents a track can start: at most one per start position after the player's (an error line names the
// cut when the difficulty asks for more).
int ClampOpponentsToStarts(int opponents, int starts, const std::string& who);
// The car ids of the player's car group (GameSettings.racingCarGroups at the group of the selected car); an
// empty group is refused with an error line and reads as no group.
std::vector<int> PlayerCarGroup();
// The customisation vector of a catalogue car as the player saved it (the levels the opponents are capped by).
CarSettingsVector LocalCarSettings(int carId);
// The car's own engine index (0 = its first engine).
int EngineIndexLocal(int carId);
// A fresh instance generator: seeded from the clock in the game, from GameManagerBase::fixedSeed when set.
engine::SystemRandom InstanceGenerator();
// Gives a spawned car its catalogue entry's handling: the controller's stats, and the engine of the car's saved
// engine option (the car assembly's part while the car models carry no assembly of their own).
void ApplyCatalogueCar(engine::Transform* car, int carId);
// Makes a car unwreckable (or wreckable again).
void SetInvincible(engine::Transform* car, bool invincible);

}  // namespace match
