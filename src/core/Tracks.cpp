/*
 * Answers questions about the track catalogue: which entry sits at a position, whether it is
 * unlocked, what its scene is called and what a place pays. Init must number the track models
 * before one is loaded, since the number is part of the model's path. A race reward runs from the
 * length source through the rounded kilometre factor into CampaignRewardRace. Unlocks go to the
 * save store, while the name table and the length source are shared static state.
 */
#include "core/Tracks.h"

#include "core/Save.h"
#include "platform/io/Log.h"
#include "platform/math/Mathf.h"
#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"

#include <fmt/format.h>

namespace {

Tracks::TrackLengthSource& LengthSource() {
    static Tracks::TrackLengthSource source;
    return source;
}

}  // namespace

std::map<std::string, std::string>& Tracks::MapNames() {
    static std::map<std::string, std::string> names;
    return names;
}

std::string Tracks::TrackContainer::SceneNameFormatted() const { return GetMapName(sceneName); }

void Tracks::FillMapNames() {
    // Fills only an empty table: if other code has put in even one name, none of these defaults
    // are added.
    if (!MapNames().empty()) return;
    MapNames() = {
        {"Salvage", "Salvage Yard"},
        {"Delmare", "Downtown Delmare"},
        {"NightDerbySpeedway", "Speedway"},
        {"ConcreteJungle", "Concrete Jungle"},
        {"WinterWorld", "Winter World"},
        {"VKT_Track", "Mountains Track"},
        {"WestsideSpeedway", "Westside Speedway"},
        {"MegaSpeedwayNight", "Mega Speedway"},
    };
}

std::string Tracks::GetMapName(const std::string& sceneName) {
    FillMapNames();
    auto it = MapNames().find(sceneName);
    return it != MapNames().end() ? it->second : sceneName;
}

void Tracks::InitializeFromDefault() {
    FillMapNames();
    I()->Init();
}

void Tracks::Init() {
    // The position picks the prefab: the third race track gets index 2 and loads "TrackRace2", so
    // reordering a list pairs its entries with other models.
    for (std::size_t i = 0; i < tracksDemo.size(); ++i) tracksDemo[i].track.index = static_cast<int>(i);
    for (std::size_t i = 0; i < tracksRace.size(); ++i) tracksRace[i].track.index = static_cast<int>(i);
}

void Tracks::ClearLoads() {
    Tracks* t = I();
    for (auto& d : t->tracksDemo) d.track.Clear();
    for (auto& r : t->tracksRace) r.track.Clear();
}

// The pointer refers into the vector and is invalid once that list is resized or reloaded.
const Tracks::TrackContainer* Tracks::GetTrack(int mode, int index) const {
    if (index < 0) return nullptr;
    auto i = static_cast<std::size_t>(index);
    if (mode == ModeDemolition) return i < tracksDemo.size() ? &tracksDemo[i] : nullptr;
    if (mode == ModeRace) return i < tracksRace.size() ? &tracksRace[i] : nullptr;
    return nullptr;
}

int Tracks::TrackCount(int mode) const {
    if (mode == ModeDemolition) return static_cast<int>(tracksDemo.size());
    if (mode == ModeRace) return static_cast<int>(tracksRace.size());
    return 0;
}

// ---- unlocks ----------------------------------------------------------------------------------------------------

std::string Tracks::TrackUnlockKey(int mode, const TrackContainer& track) {
    // Built from the name, not the position: reordering tracks keeps their unlocks, renaming one
    // loses its unlock, and two tracks of one mode with the same name share it.
    return std::to_string(mode) + "_" + track.name;
}

bool Tracks::TrackLocked(int mode, const TrackContainer& track) {
    if (track.costUnlock == 0) return false;
    return Save::Read(TrackUnlockKey(mode, track), 0) == 0;
}

bool Tracks::TrackLocked(int mode, int index) {
    const TrackContainer* t = I()->GetTrack(mode, index);
    return t ? TrackLocked(mode, *t) : true;
}

void Tracks::TrackUnlock(int mode, const TrackContainer& track) { Save::Write(TrackUnlockKey(mode, track), 1); }

void Tracks::TrackUnlock(int mode, int index) {
    // A position outside the list is ignored and nothing is saved.
    if (const TrackContainer* t = I()->GetTrack(mode, index)) TrackUnlock(mode, *t);
}

// ---- lengths and rewards ------------------------------------------------------------------------------------

void Tracks::SetTrackLengthSource(TrackLengthSource source) { LengthSource() = std::move(source); }

float Tracks::GetTrackLenghtInMetres(int i) {
    // Checked first, so the source is asked only for positions in the race list.
    if (i < 0 || i >= I()->TrackCount(ModeRace)) return 0.0f;
    if (!LengthSource()) return 0.0f;
    return LengthSource()(i);
}

std::string Tracks::KilometresText(float metres, int laps) {
    // Rounds to whole hundreds of metres, then scales to one decimal: 1234 m over 3 laps is 3702
    // m, 37.02 rounds to 37, and the text is "3.7km".
    float km = engine::Mathf::Round(metres * static_cast<float>(laps) / 100.0f) / 10.0f;
    return fmt::format("{}km", km);
}

std::string Tracks::GetTrackLenghtInKilometres(int i, int laps) {
    return KilometresText(GetTrackLenghtInMetres(i), laps);
}

// 2449 m gives 24.49, rounded to 24, so 2.4. A track under 50 m gives 0 and therefore pays no race
// reward.
float Tracks::RewardFactorFromMetres(float metres) { return engine::Mathf::Round(metres / 100.0f) / 10.0f; }

float Tracks::GetTrackRewardFactor(int i) { return RewardFactorFromMetres(GetTrackLenghtInMetres(i)); }

int Tracks::CampaignRewardRace(int place, int laps, float factor) {
    float a, b;
    switch (place) {
        case 1: a = 2500.0f; b = 1250.0f; break;
        case 2: a = 2000.0f; b = 1000.0f; break;
        case 3: a = 1500.0f; b = 750.0f; break;
        default: return 0;
    }
    // Divided as floats so that lap counts between the steps of five still add to the reward.
    // First place over 6 laps with factor 2.4 pays (1 x 2500 + 1250) x 2.4 = 9000; a single lap
    // pays b x factor.
    float lapsPart = static_cast<float>(laps - 1) / 5.0f;
    return engine::Mathf::RoundToInt((lapsPart * a + b) * factor);
}

int Tracks::GetCampaignGetRewardRace(int place, int laps, int track) {
    return CampaignRewardRace(place, laps, GetTrackRewardFactor(track));
}

int Tracks::GetCampaignGetRewardDemo(int place) {
    // Without this check the formula would pay 3000 for place 0 and 1000 for place 4.
    if (place < 1 || place > 3) return 0;
    return 3000 - 500 * place;
}

// ---- registration -----------------------------------------------------------------------------------------------

WRK_TYPE_NAMED(Tracks::TrackContainer, "Tracks.TrackContainer") {
    t.Field("name", &Tracks::TrackContainer::name);
    t.Field("sceneName", &Tracks::TrackContainer::sceneName);
    t.Field("indexGlobal", &Tracks::TrackContainer::indexGlobal);
    t.Field("image", &Tracks::TrackContainer::image);
    t.Field("minimap", &Tracks::TrackContainer::minimap);
    t.Field("minimapScale", &Tracks::TrackContainer::minimapScale);
    t.Field("minimapOffset", &Tracks::TrackContainer::minimapOffset);
    t.Field("costUnlock", &Tracks::TrackContainer::costUnlock);
    t.Field("isNew", &Tracks::TrackContainer::isNew);
}
// Adds no field to the base's: the track model is not registered, as its prefix comes from the
// member initializer and its index from Init.
WRK_TYPE_NAMED_BASE(Tracks::TrackContainerDemo, "Tracks.TrackContainerDemo", Tracks::TrackContainer) {}
WRK_TYPE_NAMED_BASE(Tracks::TrackContainerRace, "Tracks.TrackContainerRace", Tracks::TrackContainer) {}

WRK_TYPE_NAMED(Tracks::MapFreedrive, "Tracks.MapFreedrive") {
    t.Field("name", &Tracks::MapFreedrive::name);
    t.Field("sceneName", &Tracks::MapFreedrive::sceneName);
    t.Field("costUnlock", &Tracks::MapFreedrive::costUnlock);
    t.Field("saveID", &Tracks::MapFreedrive::saveID);
    t.Field("image", &Tracks::MapFreedrive::image);
}

WRK_TYPE(Tracks) {
    t.Field("tracksDemo", &Tracks::tracksDemo);
    t.Field("tracksRace", &Tracks::tracksRace);
    t.Field("mapsFreedrive", &Tracks::mapsFreedrive);
}
