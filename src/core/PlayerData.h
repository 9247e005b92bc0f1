#pragma once
// PlayerData: the player's identity in the save store.
#include <string>

class PlayerData {
public:
    static constexpr const char* SETTING_CAR = "S_CAR";
    static constexpr const char* SETTING_NAME = "S_NAME";

    // The car the player drives (its position in the car catalogue), default 0.
    static int SelectedCar();
    static void SetSelectedCar(int car);
    // The name shown on the player's car and in result lists, default "Player".
    static std::string PlayerName();
    static void SetPlayerName(const std::string& name);
};
