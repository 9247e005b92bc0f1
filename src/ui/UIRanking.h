#pragma once
// UIRanking: the ranking table of the result screen; UIRankingRank: one of its rows.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Widgets.h"

class UIRankingRank : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> txtRank, txtName, txtNameCar, txtStatus;
    // The four texts in the local player's colour (GameSettings.localPlayer) or white.
    void MarkAsPlayer(bool b);
};

class UIRanking : public engine::Behaviour {
public:
    engine::Ref<UIRankingRank> rankPrefab;
    std::vector<engine::Ref<UIRankingRank>> ranks;

    // n rows from the template under its parent, numbered "1".."n"; the template is hidden.
    void Setup(int n);
    // Row k's name, car and status (rows past the table are ignored).
    void SetRow(int k, const std::string& name, const std::string& car, const std::string& status, bool isPlayer);

    static UIRanking* I();
};
