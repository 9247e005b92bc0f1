#pragma once
// What the benchmarks and the headless driver share to start the game without a window: the build's asset
// folders, and a data and configuration folder of their own, so that a run never reads or writes the player's
// files, and a sale-list address on the loopback, so that nothing goes to the network.
//
//   bench::GameFolders folders("hud_bench");   // before Runtime::Init; removed again when it goes
//   engine::Runtime::Init();
//
//   bench::FreshCarRuntime();                  // a new runtime with physics at the fixed step, for car benches
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/io/Paths.h"
#include "platform/physics/Physics.h"
#include "vehicle/VehicleHooks.h"

namespace bench {

class GameFolders {
public:
    explicit GameFolders(const std::string& name)
        : root_(std::filesystem::temp_directory_path() / ("wrk_" + name + "_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "config");
        engine::Paths::Overrides paths;
        paths.dataDir = (root_ / "data").string();
        paths.configDir = (root_ / "config").string();
        paths.assetsDir = WRK_ASSET_DIRS;
        engine::Paths::SetOverrides(paths);
        ::setenv("WRECKLUND_SERVER_URL", "http://127.0.0.1:9/", 1);
    }
    ~GameFolders() {
        engine::Paths::ClearOverrides();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    GameFolders(const GameFolders&) = delete;
    GameFolders& operator=(const GameFolders&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

// The physics step of the car benchmarks (the game's fixed step).
constexpr float kCarStep = 0.02f;

// Stops a running runtime and starts a new one on the build's assets, in folders of the process's own, with
// physics installed at the fixed step and the vehicle's service hooks back to their defaults.
inline void FreshCarRuntime() {
    static GameFolders folders("car_bench");
    if (engine::Runtime::initialized()) engine::Runtime::Shutdown();
    engine::Runtime::Init();
    engine::Time::SetFixedDeltaTime(kCarStep);
    engine::Physics::Install();
    VehicleHooks::ResetForTests();
}

}  // namespace bench
