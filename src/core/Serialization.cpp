/*
 * Turns typed getters and setters into reads and writes of named keys in the save store. The money
 * setter compares the old and new amounts and calls one replaceable handler; the unlock families
 * build a key from an index, or from a car and an index, and write 1 to unlock. The free-money
 * record goes straight to the preferences and is judged against the day of the month, which a
 * second replaceable function can supply. Both functions are process-wide state.
 */
#include "core/Serialization.h"

#include "core/GameTypes.h"
#include "core/Save.h"
#include "platform/io/Preferences.h"

#include <charconv>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

// A function-local static is built on first use, so a handler can be registered from another
// file's static initializer, as the app root's hook does, whatever the initialization order.
std::function<void()>& MoneyChangedHandler() {
    static std::function<void()> handler;
    return handler;
}

// Empty means the system clock is used.
std::function<int()>& DaySource() {
    static std::function<int()> source;
    return source;
}

std::string Key(const char* prefix, int i) { return prefix + std::to_string(i); }
// The "_" keeps the pairs apart: car 1 with index 12 gives "1_12" and car 11 with index 2 gives
// "11_2"; without it both would end in "112".
std::string Key(const char* prefix, int car, int i) { return prefix + std::to_string(car) + "_" + std::to_string(i); }

// Index 0 of an unlock family is free.
bool LockedFreeFirst(const std::string& key, int i) { return i != 0 && !Serialization::FlagSet(key); }

void SetFlag(const std::string& key) { Save::Write(key, 1); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Pieces of text split at '_'.
std::vector<std::string_view> Split(std::string_view text) {
    // The pieces are views into text and own nothing, so the caller's string must outlive them.
    // Empty pieces are kept: "5__2" gives "5", "" and "2", and empty text gives one empty piece.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find('_', start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// Succeeds only when the whole piece is one int: "12a" fails, as does a number too large for int.
// On failure out may already have been written (12 in that example), so callers must not rely on
// it keeping its old value.
bool ParseInt(std::string_view text, int& out) {
    if (text.empty() || text[0] == '+') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "FreeMoney": day, flag, count. A malformed record is "0_0_0".
std::array<int, 3> FreeMoneyRecord(const std::string& text) {
    std::array<int, 3> r{0, 0, 0};
    auto parts = Split(text);
    // Pieces after the third are ignored.
    if (parts.size() < 3) return {0, 0, 0};
    // One bad piece discards the whole record, unlike GetCarDigits; fresh zeros are returned
    // because r may be half filled by then.
    for (int i = 0; i < 3; ++i)
        if (!ParseInt(parts[static_cast<std::size_t>(i)], r[static_cast<std::size_t>(i)])) return {0, 0, 0};
    return r;
}

constexpr const char* kFreeMoneyKey = "FreeMoney";

}  // namespace

// ---- money ---------------------------------------------------------------------------------------------------

int Serialization::GetMoney() { return Save::Read("Money", kDefaultMoney); }

void Serialization::SetMoney(int money) {
    const int clamped = money < 0 ? 0 : money;  // an int is never above 2147483647
    // Must be read before the write, or the comparison below would never see a change. With 300
    // stored, SetMoney(-20) stores 0 and fires; a second SetMoney(-20) writes 0 again but stays
    // silent. On a new save the old amount is the default, so setting 50000 does not fire either.
    const int stored = GetMoney();
    Save::Write("Money", clamped);
    if (clamped != stored) NotifyMoneyChanged();
}

void Serialization::SetMoneyChangedHandler(std::function<void()> handler) { MoneyChangedHandler() = std::move(handler); }

void Serialization::NotifyMoneyChanged() {
    // Runs the handler synchronously, inside SetMoney when called from there; with no handler set
    // the event is dropped.
    if (auto& handler = MoneyChangedHandler()) handler();
}

// ---- value keys ----------------------------------------------------------------------------------------------

int Serialization::GetSelectedCamera(int defaultValue) { return Save::Read("SelCam", defaultValue); }
void Serialization::SetSelectedCamera(int camera) { Save::Write("SelCam", camera); }
int Serialization::GetPlayerLevel() { return Save::Read("PlayerLevel", 1); }
int Serialization::GetPlayerLevelCurLvlXP() { return Save::Read("PlayerLevelCurLvlXP", 0); }

float Serialization::GetPlayerLevelProgress() {
    // Level 4 with 125 points gives 125 / 500 = 0.25. The result is not capped, so points beyond
    // the need give more than 1.
    const int next = GameTypes::PlayerLevelNextLevelXP(GetPlayerLevel());
    if (next == 0) return 0.0f;  // a stored level of -1
    return static_cast<float>(GetPlayerLevelCurLvlXP()) / static_cast<float>(next);
}

int Serialization::GetCurrentDailyRewardStreak() { return Save::Read("DailyRewardStreak", 0); }
void Serialization::SetCurrentDailyRewardStreak(int days) { Save::Write("DailyRewardStreak", days); }
int Serialization::GetLastDayDailyRewardStreak() { return Save::Read("DailyRewardStreakLastDay", 0); }
void Serialization::SetLastDayDailyRewardStreak(int day) { Save::Write("DailyRewardStreakLastDay", day); }
bool Serialization::DidUseFreeMoneyShare() { return FlagSet("FreeMoneyShare"); }
void Serialization::UsedFreeMoneyShare() { SetFlag("FreeMoneyShare"); }
int Serialization::GetTCS() { return Save::Read("TCS", 2); }
void Serialization::SetTCS(int value) { Save::Write("TCS", value); }
int Serialization::GetABS() { return Save::Read("ABS", 0); }
void Serialization::SetABS(int value) { Save::Write("ABS", value); }
int Serialization::GetESP() { return Save::Read("ESP", 0); }
void Serialization::SetESP(int value) { Save::Write("ESP", value); }

std::array<int, 3> Serialization::GetCarDigits() {
    std::array<int, 3> digits{1, 0, 0};
    const std::string stored = Save::Read("Player_Digits", std::string("1_0_0"));
    auto parts = Split(stored);
    for (std::size_t i = 0; i < 3 && i < parts.size(); ++i) {
        // Parsed into a temporary because ParseInt can write its output and still fail. "7_5x_3"
        // thus gives 7, 0, 3, and "7" alone gives 7, 0, 0.
        int v = 0;
        if (ParseInt(parts[i], v)) digits[i] = v;
    }
    return digits;
}

// Stores the text unchecked; bad pieces are replaced when read.
void Serialization::SetCarDigits(const std::string& digits) { Save::Write("Player_Digits", digits); }

// Clamping on read as well covers a stored value outside the range: 250 reads as 100.
int Serialization::GetSoundLevelMusic() { return Clamp(Save::Read("MusicLevel", 100), 0, 100); }
void Serialization::SetSoundLevelMusic(int level) { Save::Write("MusicLevel", Clamp(level, 0, 100)); }
int Serialization::GetSoundLevelEffects() { return Clamp(Save::Read("EffectsLevel", 100), 0, 100); }
void Serialization::SetSoundLevelEffects(int level) { Save::Write("EffectsLevel", Clamp(level, 0, 100)); }

// ---- unlock flags --------------------------------------------------------------------------------------------

bool Serialization::FlagSet(const std::string& key) { return Save::Read(key, 0) != 0; }

// The key says "Locked" but holds 1 once the car is unlocked; the helper turns that round, and
// answers for car 0 without reading the save.
bool Serialization::CarLocked(int saveID) { return LockedFreeFirst(Key("CarLocked", saveID), saveID); }
void Serialization::CarUnlock(int saveID) { SetFlag(Key("CarLocked", saveID)); }
bool Serialization::ColorLocked(int i) { return LockedFreeFirst(Key("ColorLocked", i), i); }
void Serialization::ColorUnlock(int i) { SetFlag(Key("ColorLocked", i)); }
bool Serialization::WheelLocked(int i) { return LockedFreeFirst(Key("WheelLocked", i), i); }
void Serialization::WheelUnlock(int i) { SetFlag(Key("WheelLocked", i)); }
bool Serialization::DecalLocked(int i) { return LockedFreeFirst(Key("DecalLocked", i), i); }
void Serialization::DecalUnlock(int i) { SetFlag(Key("DecalLocked", i)); }
bool Serialization::Decal2Locked(int i) { return LockedFreeFirst(Key("Decal2Locked", i), i); }
void Serialization::Decal2Unlock(int i) { SetFlag(Key("Decal2Locked", i)); }
bool Serialization::SpoilerLocked(int i) { return LockedFreeFirst(Key("SpoilerLocked", i), i); }
void Serialization::SpoilerUnlock(int i) { SetFlag(Key("SpoilerLocked", i)); }
bool Serialization::SidebarsLocked(int i) { return LockedFreeFirst(Key("SidebarsLocked", i), i); }
void Serialization::SidebarsUnlock(int i) { SetFlag(Key("SidebarsLocked", i)); }
bool Serialization::BumperFrontLocked(int i) { return LockedFreeFirst(Key("BumperFrontLocked", i), i); }
void Serialization::BumperFrontUnlock(int i) { SetFlag(Key("BumperFrontLocked", i)); }
bool Serialization::BumperRearLocked(int i) { return LockedFreeFirst(Key("BumperRearLocked", i), i); }
void Serialization::BumperRearUnlock(int i) { SetFlag(Key("BumperRearLocked", i)); }
// The key text differs from the method name and must stay as it is, or unlocks already saved would
// no longer be found.
bool Serialization::RoofAttachmentLocked(int i) { return LockedFreeFirst(Key("RoofALocked", i), i); }
void Serialization::RoofAttachmentUnlock(int i) { SetFlag(Key("RoofALocked", i)); }
// Reads the flag directly instead of using LockedFreeFirst, whose free index 0 would here give car
// 0 its nitro.
bool Serialization::NitroLocked(int car) { return !FlagSet(Key("NitroLocked", car)); }
void Serialization::NitroUnlock(int car) { SetFlag(Key("NitroLocked", car)); }
// The free index is the option, not the car: option 0 is free on each car, while option 1 of car 0
// stays locked until its flag is set.
bool Serialization::TyresLocked(int car, int i) { return LockedFreeFirst(Key("TyreLocked", car, i), i); }
void Serialization::TyresUnlock(int car, int i) { SetFlag(Key("TyreLocked", car, i)); }
bool Serialization::BrakesLocked(int car, int i) { return LockedFreeFirst(Key("BrakesLocked", car, i), i); }
void Serialization::BrakesUnlock(int car, int i) { SetFlag(Key("BrakesLocked", car, i)); }
bool Serialization::CageLocked(int car, int i) { return LockedFreeFirst(Key("CageLocked", car, i), i); }
void Serialization::CageUnlock(int car, int i) { SetFlag(Key("CageLocked", car, i)); }
bool Serialization::EngineLocalLocked(int car, int i) { return LockedFreeFirst(Key("EngineLocked", car, i), i); }
void Serialization::EngineLocalUnlock(int car, int i) { SetFlag(Key("EngineLocked", car, i)); }
bool Serialization::LevelUnlocked(const std::string& saveID) { return FlagSet("Level" + saveID); }
void Serialization::LevelUnlock(const std::string& saveID) { SetFlag("Level" + saveID); }

// ---- daily free money ----------------------------------------------------------------------------------------

void Serialization::SetDayOfMonthSource(std::function<int()> source) { DaySource() = std::move(source); }

int Serialization::DayOfMonth() {
    // A set source replaces the clock entirely, and its value is returned without a range check.
    if (auto& source = DaySource()) return source();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mday;
}

int Serialization::UsedAmountAdMoneyToday() {
    if (!engine::Preferences::HasKey(kFreeMoneyKey)) return 0;
    // Day 0 in the default matches no calendar day, so a malformed record also counts as unused.
    auto [day, flag, count] = FreeMoneyRecord(engine::Preferences::GetString(kFreeMoneyKey, "0_0_0"));
    // A record of another day reads as 0 but is not erased; UsedAdMoneyToday overwrites it at the
    // next use.
    return day == DayOfMonth() ? count : 0;
}

void Serialization::UsedAdMoneyToday() {
    auto [day, flag, count] = FreeMoneyRecord(engine::Preferences::GetString(kFreeMoneyKey, "0_0_0"));
    const int today = DayOfMonth();
    const bool sameDay = day == today;
    // On day 14, "14_0_2" becomes "14_0_3"; on day 15 it becomes "15_0_1", as a new day restarts
    // the count at 1 and drops the flag. The count stops at 2147483647 because adding 1 there
    // would overflow an int.
    engine::Preferences::SetString(kFreeMoneyKey, std::to_string(today) + "_" + std::to_string(sameDay ? flag : 0) + "_" +
                                                      std::to_string(sameDay ? (count < 2147483647 ? count + 1 : count) : 1));
}
