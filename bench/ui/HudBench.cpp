// The main-thread cost of one frame of the in-match HUD in an 8-car race on the first circuit, headless: the race
// texts, the dashboard, the markers over the seven opponents, the radar with their icons and the canvas pass
// (layout and draw list) of the HUD; the second case adds the result screen with its 8-row ranking refreshed every
// frame, as after the player's finish. The race itself (physics, drivers) runs between the timed parts and is not
// counted. Target: under 1 ms a frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "BenchSetup.h"
#include "core/GameSettings.h"
#include "core/Tracks.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/CompetitorRace.h"
#include "match/GameManagerBase.h"
#include "match/GameManagerRacing.h"
#include "match/MatchHud.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/render/Screen.h"
#include "platform/ui/Draw.h"
#include "platform/ui/EventSystem.h"
#include "ui/UIHudWorld.h"
#include "ui/UIIngame.h"
#include "ui/UIPlayer.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Race8 {
    bench::GameFolders folders{"hud_bench"};
    GameManagerRacing* race = nullptr;
    UIIngameRacing* texts = nullptr;
    UIMobileControls* dashboard = nullptr;
    UIIngamePlayerIconsBase* markers = nullptr;
    UIMinimap* radar = nullptr;
    bool ok = false;

    Race8() {
        Runtime::Init();
        engine::Screen::SetResolution(1280, 720, false);
        Utility::I();
        auto& rows = GameSettings::I()->difficulties;
        if (rows.size() < 3) return;
        rows[2].opponents = 7;
        UtilityData::sceneMode = UtilityData::SceneMode::Racing;
        UtilityData::raceTrack = 0;
        UtilityData::difficultyRace = 2;
        UtilityData::laps = 3;
        GameManagerBase::fixedSeed = 1;
        GameManagerBase::aiDrivesPlayer = true;
        Utility::LoadLevel(Tracks::I()->GetTrack(Tracks::ModeRace, 0)->sceneName, UtilityData::MatchType::Default, false);
        for (int k = 0; k < 60 * 60 && GameManagerBase::state != GameManagerBase::State::Playing; ++k) Loop::Step(kFrame);
        race = dynamic_cast<GameManagerRacing*>(GameManagerBase::Instance());
        if (!race || GameManagerBase::state != GameManagerBase::State::Playing || race->raceCars.size() != 8) {
            std::cerr << "hud_bench: the 8-car race did not start\n";
            return;
        }
        // The computer drives the player's car, so the local driver never binds the dashboard: bind it here.
        MatchHud::Get().SetupPlayer(race->playerCarTransform()->gameObject()->GetComponent<Kyvo_CarControllerV3>());
        Loop::StepFrames(5 * 60, kFrame);  // the field spreads out along the first straight
        texts = UIIngameRacing::I();
        UIPlayer* player = UIPlayer::I();
        dashboard = player ? player->uiControls.get() : nullptr;
        markers = UIIngamePlayerIconsBase::I();
        radar = UIMinimap::I();
        // Seven opponents' markers (the computer driving the player's car adds one over it) and radar icons.
        ok = texts && dashboard && markers && radar && markers->indicators.size() >= 7 && radar->cars.size() == 7;
        if (!ok) std::cerr << "hud_bench: the race HUD is incomplete\n";
    }
    // One race for both cases: the engine is started once a process, and taken down by Release before the
    // process's statics go (objects of a live scene outlive them otherwise).
    static Race8*& Slot() {
        static Race8* r = nullptr;
        return r;
    }
    static Race8& Shared() {
        if (!Slot()) Slot() = new Race8();
        return *Slot();
    }
    static void Release() {
        if (!Slot()) return;
        Runtime::Shutdown();
        delete Slot();
        Slot() = nullptr;
    }

    // One frame of the HUD's own work (what the loop runs for it after the race has moved on).
    void HudFrame(ui::DrawList& list, bool ranking) {
        MatchHud::Get().SetRaceStatus(race->RaceStatus());
        texts->nu = 0.0f;  // the slow texts too, every frame
        texts->OnLateUpdate();
        dashboard->nextUpdate = 0.0f;
        dashboard->OnUpdate();
        markers->OnLateUpdate();
        radar->OnUpdate();
        if (ranking)
            for (std::size_t k = 0; k < race->raceCars.size(); ++k) {
                CompetitorRace* c = race->raceCars[k].get();
                MatchHud::RankingRow row{race->places[k].name, race->CarModelOf(c->transform()), "Racing",
                                         c == race->playerRaceCar.get()};
                MatchHud::Get().SetRankingRow(static_cast<int>(k), row);
            }
        list.Clear();
        ui::EventSystem::BuildDrawList(list);
        benchmark::DoNotOptimize(list.quads.data());
    }
};

void Run(benchmark::State& state, bool ranking) {
    Race8& r = Race8::Shared();
    if (!r.ok) {
        state.SkipWithError("the 8-car race HUD could not be set up");
        return;
    }
    if (ranking) {
        MatchHud::Get().ShowGameOver("Racing\nCircuit", 1, "01:00:00", 100, 0);
        MatchHud::Get().SetupRanking(8);
    }
    ui::DrawList list;
    for (auto _ : state) {
        Loop::Step(kFrame);
        const auto t0 = std::chrono::steady_clock::now();
        r.HudFrame(list, ranking);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["quads"] = static_cast<double>(list.quads.size());
    state.counters["markers"] = static_cast<double>(r.markers->indicators.size());
}

void BM_RaceHud8Cars(benchmark::State& state) { Run(state, false); }
void BM_RaceHud8CarsWithRanking(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_RaceHud8Cars)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_RaceHud8CarsWithRanking)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Race8::Release();
    return 0;
}
