/*
 * Keeps no copy of its own: both values go through Save, which opens the store on first use.
 */
#include "core/PlayerData.h"

#include "core/Save.h"

int PlayerData::SelectedCar() { return Save::Read(SETTING_CAR, 0); }
void PlayerData::SetSelectedCar(int car) { Save::Write(SETTING_CAR, car); }
std::string PlayerData::PlayerName() { return Save::Read(SETTING_NAME, std::string("Player")); }
void PlayerData::SetPlayerName(const std::string& name) { Save::Write(SETTING_NAME, name); }
