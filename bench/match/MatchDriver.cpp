// match_driver: runs one whole single-player match headless with every car driven by the computer, at the
// fixed physics step with a fixed frame time, and reports how it went and what it cost.
//
//   match_driver --mode demolition|race --track N --cars N --difficulty N --laps N --seed N --workers N
//                --max-seconds S [--car-stats FILE]
//
// A progress line goes to standard error now and then; the last line on standard output is one JSON object:
// sim_s, wall_s, ratio (the match once its cars are placed; loading the scene and the cars is load_s), phases
// (name -> seconds), peak_rss_mb, winner, cars (name, place, health, laps, wrecked), hash (positions, rotations,
// velocities and health of every car at the end), loose_bodies and loose_below_floor (the parts that came off,
// and those of them below the arena's floor). The same seed on the same build and machine gives the same hash.
// Exit status:
// 0 the match ended, 1 --max-seconds ran out first, 2 bad arguments (or a scene without a match manager).
// --car-stats writes what each car did (MatchCarStats.h) to FILE, one JSON object a line.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchSetup.h"
#include "MatchCarStats.h"
#include "core/GameSettings.h"
#include "core/Tracks.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "vehicle/CarComponents.h"
#include "vehicle/VehicleHooks.h"
#include "match/CompetitorRace.h"
#include "match/GameManagerBase.h"
#include "match/GameManagerRacing.h"
#include "match/PlayerBase.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Profile.h"
#include "platform/jobs/Jobs.h"
#include "platform/io/Log.h"
#include "platform/math/Random.h"
#include "platform/physics/Physics.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A scene that has not built its match manager after this many frames is broken.
constexpr int kMaxLoadFrames = 600;

struct Options {
    std::string mode = "demolition";
    int track = 0, cars = 8, difficulty = 2, laps = 2, seed = 1, workers = 1;
    double maxSeconds = 600.0;
    std::string carStats;  // file for the per-car statistics, or none
};

int Usage(const std::string& why) {
    std::cerr << "match_driver: " << why << "\n"
              << "usage: match_driver --mode demolition|race --track N --cars N --difficulty N --laps N --seed N"
                 " --workers N --max-seconds S [--car-stats FILE]\n";
    return 2;
}

bool ParseInt(const char* s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!end || *end || end == s || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

std::optional<Options> Parse(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            error = "missing value after " + a;
            return std::nullopt;
        }
        const char* v = argv[++i];
        bool ok = true;
        if (a == "--mode") {
            o.mode = v;
            ok = o.mode == "demolition" || o.mode == "race";
        } else if (a == "--track") ok = ParseInt(v, o.track) && o.track >= 0;
        else if (a == "--cars") ok = ParseInt(v, o.cars) && o.cars >= 2 && o.cars <= 8;
        else if (a == "--difficulty") ok = ParseInt(v, o.difficulty) && o.difficulty >= 0;
        else if (a == "--laps") ok = ParseInt(v, o.laps) && o.laps >= 1 && o.laps <= 50;
        else if (a == "--seed") ok = ParseInt(v, o.seed);
        else if (a == "--workers") ok = ParseInt(v, o.workers) && o.workers >= 0;
        else if (a == "--car-stats") {
            o.carStats = v;
            ok = !o.carStats.empty();
        }
        else if (a == "--max-seconds") {
            char* end = nullptr;
            o.maxSeconds = std::strtod(v, &end);
            ok = end && !*end && o.maxSeconds > 0;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
        if (!ok) {
            error = "bad value '" + std::string(v) + "' for " + a;
            return std::nullopt;
        }
    }
    return o;
}

std::uint64_t Fnv(std::uint64_t h, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
std::uint64_t HashFloats(std::uint64_t h, std::initializer_list<float> fs) {
    for (float f : fs) h = Fnv(h, &f, sizeof f);
    return h;
}

double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Sets the match up as the menus would (mode, track, difficulty, cars, laps, seed) and starts loading its scene;
// an error message for a track or difficulty that does not exist.
std::optional<std::string> StartMatch(const Options& opt) {
    const bool race = opt.mode == "race";
    const int trackCount = Tracks::I()->TrackCount(race ? Tracks::ModeRace : Tracks::ModeDemolition);
    if (opt.track >= trackCount)
        return "no track " + std::to_string(opt.track) + " (there are " + std::to_string(trackCount) + ")";
    auto& rows = GameSettings::I()->difficulties;
    if (opt.difficulty >= static_cast<int>(rows.size()))
        return "no difficulty " + std::to_string(opt.difficulty) + " (there are " + std::to_string(rows.size()) + ")";
    // The difficulty row decides the opponents; the driver asks for cars - 1 of them.
    rows[static_cast<std::size_t>(opt.difficulty)].opponents = opt.cars - 1;

    UtilityData::sceneMode = race ? UtilityData::SceneMode::Racing : UtilityData::SceneMode::Demolition;
    UtilityData::matchType = UtilityData::MatchType::Default;
    if (race) {
        UtilityData::raceTrack = opt.track;
        UtilityData::difficultyRace = opt.difficulty;
        UtilityData::laps = opt.laps;
    } else {
        UtilityData::demoTrack = opt.track;
        UtilityData::difficultyDemo = opt.difficulty;
    }
    GameManagerBase::fixedSeed = opt.seed;
    GameManagerBase::aiDrivesPlayer = true;
    Random::InitState(opt.seed);
    const Tracks::TrackContainer* track = Tracks::I()->GetTrack(race ? Tracks::ModeRace : Tracks::ModeDemolition, opt.track);
    Utility::LoadLevel(track->sceneName, UtilityData::MatchType::Default, false);
    return std::nullopt;
}

// Whether the match is over: a demolition with one car left, a race with every car across the line.
bool Ended(bool race) {
    GameManagerBase* gm = GameManagerBase::Instance();
    if (!gm || GameManagerBase::state != GameManagerBase::State::GameOver) return false;
    if (!race) return gm->activeCars.size() <= 1;
    auto* rm = dynamic_cast<GameManagerRacing*>(gm);
    if (!rm) return true;
    for (auto& c : rm->raceCars)
        if (c && c->state != CompetitorBase::State::Finished) return false;
    return true;
}

struct Run {
    double sim = 0.0, wall = 0.0;
    bool done = false;
};

// Steps the match at the fixed frame until it ends or --max-seconds of play have passed.
Run Play(const Options& opt, bool race, MatchCarStats* stats) {
    Run r;
    const auto wallStart = std::chrono::steady_clock::now();
    double lastReport = 0.0, simAtStart = -1.0;
    while (r.sim < opt.maxSeconds + 20.0) {
        Loop::Step(kFrame);
        if (GameManagerBase::state == GameManagerBase::State::Playing && simAtStart < 0) simAtStart = r.sim;
        r.sim += kFrame;
        if (stats) stats->Frame(kFrame);
        if (Ended(race)) {
            r.done = true;
            break;
        }
        if (simAtStart >= 0 && r.sim - simAtStart > opt.maxSeconds) break;
        if (r.sim - lastReport >= 30.0) {
            lastReport = r.sim;
            GameManagerBase* gm = GameManagerBase::Instance();
            std::cerr << "match_driver: " << static_cast<int>(r.sim) << " s simulated, "
                      << (gm ? gm->activeCars.size() : 0) << " cars running\n";
        }
    }
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return r;
}

// The physics world's step times, and the exclusive times of the phases the game code times where they run:
// vehicles (the controllers' steps), drivers (the player's and the computer's decisions), damage (contacts
// queued, the damage pass, health and wrecks), deformation (dents scheduled, their jobs completed and uploaded),
// effects (exhaust, car sounds, the audio mix, particles). The rest is everything else (scene logic, the HUD,
// the frame loop itself).
nlohmann::ordered_json Phases(double wall) {
    nlohmann::ordered_json phases;
    const double physics = Physics::stepTimes().total();
    double timed = physics;
    phases["physics"] = physics;
    for (const char* name : {"vehicles", "drivers", "damage", "deformation", "effects"}) {
        const double s = Profile::Seconds(name);
        phases[name] = s;
        timed += s;
    }
    phases["rest"] = wall - timed;
    return phases;
}

// One car's name, place, health, laps and wreck; its state goes into the hash.
nlohmann::ordered_json DescribeCar(const GameManagerBase& gm, Transform* car, std::uint64_t& hash) {
    const auto* hub = car->gameObject()->GetComponent<CarComponents>();
    const auto* rb = car->gameObject()->GetComponent<Rigidbody>();
    const auto* ctl = car->gameObject()->GetComponent<Kyvo_CarControllerV3>();
    const auto* comp = car->gameObject()->GetComponent<CompetitorRace>();
    const Vector3 p = car->position();
    const Quaternion q = car->rotation();
    const Vector3 v = rb ? rb->velocity() : Vector3::zero();
    const Vector3 w = rb ? rb->angularVelocity() : Vector3::zero();
    const float hp = hub ? VehicleHooks::Damage().CurrentHealth(*hub) : 0.0f;
    hash = HashFloats(hash, {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z, hp});
    int place = 0;
    for (std::size_t k = 0; k < gm.places.size(); ++k)
        if (gm.places[k].car.get() == car) place = static_cast<int>(k) + 1;
    nlohmann::ordered_json c;
    c["name"] = car->gameObject()->name();
    c["place"] = comp ? comp->position : place;
    c["health"] = hp;
    c["laps"] = comp ? comp->lap - 1 : 0;
    c["wrecked"] = ctl ? ctl->destroyed : false;
    return c;
}

// Every car, the winner, and the hash of every car's state (positions, rotations, velocities, health).
void DescribeCars(bool race, nlohmann::ordered_json& out) {
    GameManagerBase* gm = GameManagerBase::Instance();
    std::uint64_t hash = 1469598103934665603ull;
    nlohmann::ordered_json cars = nlohmann::ordered_json::array();
    std::string winner;
    if (gm) {
        if (!gm->places.empty() && gm->places[0].car) winner = gm->places[0].name;
        for (const auto& ref : gm->allCars)
            if (Transform* car = ref.get()) cars.push_back(DescribeCar(*gm, car, hash));
        auto* rm = race ? dynamic_cast<GameManagerRacing*>(gm) : nullptr;
        if (rm && !rm->raceCars.empty() && rm->raceCars[0]) winner = rm->raceCars[0]->gameObject()->name();
    }
    out["winner"] = winner;
    out["cars"] = cars;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    out["hash"] = hex;
}

// The loose bodies (wheels, panels, pieces: every dynamic body that is not a car's) and how many of them lie below
// the arena's floor (an arena's ground lies at 0 m or above).
void DescribeLooseBodies(nlohmann::ordered_json& out) {
    int loose = 0, below = 0;
    for (Rigidbody* rb : Object::FindObjectsOfType<Rigidbody>()) {
        if (rb->isKinematic() || rb->gameObject()->GetComponent<Kyvo_CarControllerV3>()) continue;
        ++loose;
        if (rb->transform()->position().y < -1.0f) ++below;
    }
    out["loose_bodies"] = loose;
    out["loose_below_floor"] = below;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto parsed = Parse(argc, argv, error);
    if (!parsed) return Usage(error);
    const Options opt = *parsed;
    const bool race = opt.mode == "race";

    // A first run of the game in a fresh data folder, headless.
    bench::GameFolders folders("match_driver");
    Runtime::Init();
    Utility::I();
    if (auto why = StartMatch(opt)) return Usage(*why);

    // The dent jobs' workers: --workers 0 is every core.
    Jobs::SetWorkerCount(opt.workers);
    Physics::ResetStepTimes();
    Profile::Reset();
    Profile::enabled = true;

    // Loading the arena (its templates and sounds) and putting the cars on it are timed apart: the match clocks,
    // simulated and wall, start on the first frame after the match manager has placed its cars.
    const auto loadStart = std::chrono::steady_clock::now();
    int loadFrames = 0;
    auto loaded = [] {
        const GameManagerBase* gm = GameManagerBase::Instance();
        return gm && !gm->allCars.empty();
    };
    while (!loaded() && loadFrames < kMaxLoadFrames) {
        Loop::Step(kFrame);
        ++loadFrames;
    }
    const double load = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    if (!loaded()) {
        std::cerr << "match_driver: the scene of " << opt.mode << " track " << opt.track
                  << " has no match manager with cars after " << loadFrames << " frames\n";
        return 2;
    }
    Physics::ResetStepTimes();
    Profile::Reset();
    MatchCarStats stats;
    const Run run = Play(opt, race, opt.carStats.empty() ? nullptr : &stats);
    Profile::enabled = false;

    nlohmann::ordered_json out;
    out["sim_s"] = run.sim;
    out["wall_s"] = run.wall;
    out["ratio"] = run.wall > 0 ? run.sim / run.wall : 0.0;
    out["load_s"] = load;
    out["phases"] = Phases(run.wall);
    out["peak_rss_mb"] = PeakRssMb();
    out["workers"] = Jobs::workerCount();
    DescribeCars(race, out);
    DescribeLooseBodies(out);

    if (!opt.carStats.empty()) {
        std::ofstream f(opt.carStats);
        for (const auto& line : stats.Lines()) f << line.dump() << "\n";
        if (!f) std::cerr << "match_driver: could not write " << opt.carStats << "\n";
    }
    Runtime::Shutdown();
    std::cout << out.dump() << std::endl;
    return run.done ? 0 : 1;
}
