#pragma once
// Serialization: every save key of the game with its type, default and fixed name, over the text store
// (core/Save.h). All values go through Save::Read / Save::Write (file, preference mirror, cloud blob) except
// the daily free-money record, which lives in the preferences alone. Nothing here flushes.
//
// Conventions: an int key holds decimal text (text that is not a decimal int reads as the default); a flag
// holds 1 when set and any value other than 0 reads as set; keys built from an index append its decimal text
// ("ColorLocked3"), keys built from a car and an index append car, "_" and index ("TyreLocked12_2"). Unlock
// families hold the unlocked state and the ...Locked accessors answer the opposite; index 0 of every family
// but nitro is unlocked without any key.
//
// Keys owned elsewhere: "TS" (Save); "Graphics" (int, default 1) and "SpeedUnit" (int, default 0), the
// settings rows ("Steering" default 2, "PopupControls", ...); "Car_" + saveID + suffix (car options);
// campaign keys "C"+t+"_"+s+"_"+e, "CHF_"+t..., "Unlocked_T"+t; "GDPR_Consent", "GDPR_Popup"; and the
// preference-only "GPSLoggedIn", "CloudTS" and touch-layout keys; the track flags mode + "_" + track name
// (Tracks::TrackLocked / TrackUnlock).
#include <array>
#include <functional>
#include <string>

class Serialization {
public:
    // ---- money: "Money", default 50000, clamped into 0..2147483647 on every write --------------------------
    static constexpr int kDefaultMoney = 50000;
    static int GetMoney();
    // Clamps, writes, and fires the money-changed event (after the write) when the stored value changed.
    static void SetMoney(int money);
    // The money-changed event (the app root's Utility::MoneyChanged, registered at start-up).
    static void SetMoneyChangedHandler(std::function<void()> handler);
    static void NotifyMoneyChanged();

    // ---- value keys ---------------------------------------------------------------------------------------
    static int GetSelectedCamera(int defaultValue);  // "SelCam"
    static void SetSelectedCamera(int camera);
    static int GetPlayerLevel();                     // "PlayerLevel", default 1
    static int GetPlayerLevelCurLvlXP();             // "PlayerLevelCurLvlXP", default 0
    // Experience within the level / experience the next level needs (level x 100 + 100); 0 when that is 0.
    static float GetPlayerLevelProgress();
    static int GetCurrentDailyRewardStreak();        // "DailyRewardStreak", default 0
    static void SetCurrentDailyRewardStreak(int days);
    static int GetLastDayDailyRewardStreak();        // "DailyRewardStreakLastDay", default 0
    static void SetLastDayDailyRewardStreak(int day);
    static bool DidUseFreeMoneyShare();              // "FreeMoneyShare" flag
    static void UsedFreeMoneyShare();
    static int GetTCS();                             // "TCS", default 2
    static void SetTCS(int value);
    static int GetABS();                             // "ABS", default 0
    static void SetABS(int value);
    static int GetESP();                             // "ESP", default 0
    static void SetESP(int value);
    // "Player_Digits", default "1_0_0": three integers joined by "_". A missing or malformed piece reads as
    // the default's piece at that position.
    static std::array<int, 3> GetCarDigits();
    static void SetCarDigits(const std::string& digits);
    static int GetSoundLevelMusic();                 // "MusicLevel" 0..100, default 100, clamped on read and write
    static void SetSoundLevelMusic(int level);
    static int GetSoundLevelEffects();               // "EffectsLevel" 0..100, default 100, clamped likewise
    static void SetSoundLevelEffects(int level);

    // ---- unlock flags by index (index 0 free) ---------------------------------------------------------------
    static bool CarLocked(int saveID);               // "CarLocked" + saveID
    static void CarUnlock(int saveID);
    static bool ColorLocked(int i);                  // "ColorLocked" + i
    static void ColorUnlock(int i);
    static bool WheelLocked(int i);                  // "WheelLocked" + i
    static void WheelUnlock(int i);
    static bool DecalLocked(int i);                  // "DecalLocked" + i
    static void DecalUnlock(int i);
    static bool Decal2Locked(int i);                 // "Decal2Locked" + i
    static void Decal2Unlock(int i);
    static bool SpoilerLocked(int i);                // "SpoilerLocked" + i
    static void SpoilerUnlock(int i);
    static bool SidebarsLocked(int i);               // "SidebarsLocked" + i
    static void SidebarsUnlock(int i);
    static bool BumperFrontLocked(int i);            // "BumperFrontLocked" + i
    static void BumperFrontUnlock(int i);
    static bool BumperRearLocked(int i);             // "BumperRearLocked" + i
    static void BumperRearUnlock(int i);
    static bool RoofAttachmentLocked(int i);         // "RoofALocked" + i
    static void RoofAttachmentUnlock(int i);
    // Nitro is bought per car and has no free index: locked for every car, 0 included, until unlocked.
    static bool NitroLocked(int car);                // "NitroLocked" + car
    static void NitroUnlock(int car);
    // Per-car options: prefix + car + "_" + i, index 0 free.
    static bool TyresLocked(int car, int i);         // "TyreLocked"
    static void TyresUnlock(int car, int i);
    static bool BrakesLocked(int car, int i);        // "BrakesLocked"
    static void BrakesUnlock(int car, int i);
    static bool CageLocked(int car, int i);          // "CageLocked"
    static void CageUnlock(int car, int i);
    static bool EngineLocalLocked(int car, int i);   // "EngineLocked"
    static void EngineLocalUnlock(int car, int i);
    // Free-drive maps: "Level" + saveID, answered in the unlocked sense, no free index.
    static bool LevelUnlocked(const std::string& saveID);
    static void LevelUnlock(const std::string& saveID);

    // A flag key reads as set (any value other than 0; absent reads as 0).
    static bool FlagSet(const std::string& key);

    // ---- daily free-money record: preference "FreeMoney" = day + "_" + flag + "_" + count --------------------
    // day is the local day of the month; only that number is compared, so the same day of a later month
    // counts as today. A malformed record reads as "0_0_0".
    static int UsedAmountAdMoneyToday();
    static void UsedAdMoneyToday();
    // Local day of the month 1..31 (tests replace the clock; nullptr restores it).
    static void SetDayOfMonthSource(std::function<int()> source);
    static int DayOfMonth();
};
