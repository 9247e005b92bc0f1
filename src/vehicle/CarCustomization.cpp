/*
 * Moves a car's choices between the save data, the catalogue of options and the car itself.
 * Getters read the saved number and, for options that index a list, bring it into range. List
 * setters check the number they are given, hand the entry or its index to the CarOptionTarget and,
 * if asked, write the checked number under the car's save ID. The catalogue is the single instance
 * from I(), which also holds the current plate digits. SetupLoads must number the decals and
 * wheels before their paths are used. Engines have two numberings: a position in the car's own
 * list, and a global index.
 */
#include "vehicle/CarCustomization.h"

#include "core/Save.h"
#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/math/Random.h"
#include "vehicle/CarOptionTarget.h"

#include <algorithm>
#include <sstream>

namespace {

template <class T>
int Count(const std::vector<T>& v) {
    // The size is made signed so that it compares directly with saved indices, which may be
    // negative.
    return static_cast<int>(v.size());
}

// With a count of 0 this refuses every index, which is how an empty list ends up at the fallbacks
// below.
bool InList(int i, int count) { return i >= 0 && i < count; }

// The player's plate digits as saved ("Player_Digits", three integers joined by "_", default "1_0_0").
std::array<int, 3> SavedDigits() {
    // Each piece is judged separately, and a bad or absent one keeps its default: "4_x_7" gives 4,
    // 0, 7, and "12_3" gives 1, 3, 0.
    std::array<int, 3> d{1, 0, 0};
    std::string text = Save::Read(std::string("Player_Digits"), std::string("1_0_0"));
    std::stringstream ss(text);
    std::string piece;
    for (int k = 0; k < 3 && std::getline(ss, piece, '_'); ++k) {
        try {
            std::size_t used = 0;
            int v = std::stoi(piece, &used);
            // stoi stops at the first character it can't use, so "5a" would pass as 5 without the
            // check that the whole piece was consumed.
            if (used == piece.size() && v >= 0 && v <= 9) d[static_cast<std::size_t>(k)] = v;
        } catch (...) {
        }
    }
    return d;
}

// Checks an index given to a setter; logs and falls back to the option's default when outside its list.
int CheckSetterIndex(CarOption option, int i, const CarData* car) {
    // For an empty list the answer is 0, which is not a usable index, so the setters leave before
    // calling this when their list is empty.
    const CarCustomization* cc = CarCustomization::I();
    int v = cc->ValidOption(option, i, car);
    if (v != i)
        engine::Log::Warningf("CarCustomization: option {} of kind {} is not in the catalogue; using {}", i,
                              CarOptionKey::Suffix(option), v);
    return v;
}

void Store(CarOptionTarget& car, CarOption option, int value, bool save) {
    // A target without car data has no save ID; the option is still applied to it, but nothing is
    // written.
    const CarData* data = car.OptionTargetData();
    if (save && data) CarOptionKey::Write(data->saveID, option, value);
}

}  // namespace

// ---- lazy resources ------------------------------------------------------------------------------------------

std::string DecalOption::Path() const { return "Assets/Textures/Decals/" + std::to_string(index); }
// The path is built from the entry's position in its list, so moving an entry in the catalogue
// also changes the asset it stands for.
std::string DecalOption2::Path() const { return "Assets/Textures/Decals2/" + std::to_string(index); }
std::string WheelOption::Path() const { return "Assets/Prefabs/Wheels/Wheel" + std::to_string(index); }

// ---- instance ------------------------------------------------------------------------------------------------

void CarCustomization::InitializeFromDefault() {
    // The digits come from the player's save and replace whatever the catalogue data carried in
    // currentTexDigits.
    CarCustomization* cc = I();
    cc->currentTexDigits = SavedDigits();
    cc->SetupLoads();
}

void CarCustomization::SetupLoads() {
    // The numbers are list positions; after entries are added, removed or moved, this has to run
    // again before Path() is right.
    for (int i = 0; i < Count(decals); ++i) decals[static_cast<std::size_t>(i)].index = i;
    for (int i = 0; i < Count(decals2); ++i) decals2[static_cast<std::size_t>(i)].index = i;
    for (int i = 0; i < Count(wheels); ++i) wheels[static_cast<std::size_t>(i)].index = i;
}

void CarCustomization::ClearLoads() {
    CarCustomization* cc = I();
    for (DecalOption& d : cc->decals) d.Clear();
    for (DecalOption2& d : cc->decals2) d.Clear();
    for (WheelOption& w : cc->wheels) w.Clear();
}

// ---- validation ----------------------------------------------------------------------------------------------

int CarCustomization::OptionCount(CarOption option, const CarData* car) const {
    // Two results mean different things to ValidOption: 0 is a list without entries, so no index
    // fits, while -1 says that the option is not an index at all and its value passes unchecked.
    switch (option) {
        case CarOption::BumperFront: return Count(bumpersFront);
        case CarOption::BumperRear: return Count(bumpersRear);
        case CarOption::Sidebar: return Count(sidebars);
        case CarOption::Spoiler: return Count(spoilers);
        case CarOption::Roof: return Count(roofAttachments);
        case CarOption::Cage: return Count(cages);
        // Engine options belong to the car, not to the catalogue, so without a car the list counts
        // as empty and ValidOption answers 0.
        case CarOption::Engine: return car ? Count(car->engineOptions) : 0;
        case CarOption::Wheels: return Count(wheels);
        case CarOption::Tyres: return Count(tyres);
        case CarOption::Brakes: return Count(brakes);
        case CarOption::Decal: return Count(decals);
        case CarOption::Decal2: return Count(decals2);
        // The four colour options share one palette, so its length bounds them all.
        case CarOption::BodyColor:
        case CarOption::WindowColor:
        case CarOption::DecalColor:
        case CarOption::WheelColor: return Count(colors);
        case CarOption::DigitDecal: return Count(backgrounds);
        case CarOption::BaseTex: return Count(baseTexs);
        // These values are plain numbers or states, so they fall through to -1.
        case CarOption::Camber:
        case CarOption::Suspension:
        case CarOption::Popup:
        case CarOption::Count: break;
    }
    return -1;
}

int CarCustomization::ValidOption(CarOption option, int value, const CarData* car) const {
    // The value is tried first, then the car's default, then 0. With 5 wheels and a default of 2,
    // a saved 7 becomes 2; if the default were 9, it would become 0. The default is checked too
    // because it may lie outside the list. An empty list also gives 0, so a caller that indexes
    // with the result has to rule that case out itself.
    int count = OptionCount(option, car);
    if (count < 0) return value;  // not an index into a list
    if (InList(value, count)) return value;
    int def = car ? CarOptionKey::Default(*car, option) : 0;
    if (InList(def, count)) return def;
    return 0;
}

int CarCustomization::SanitizeCarSettings(CarSettingsVector& s, const CarData* car) const {
    // A vector of another length is left untouched, since its entries can't be matched to the
    // indices used below. The result is then 0, the same as for a vector that needed no change.
    if (static_cast<int>(s.size()) != CarSettings::CustomizationSettingsCount) return 0;
    int changed = 0;
    // Corrects one entry in place by the same rule as the getters, and counts it only if its value
    // really changed.
    auto fix = [&](int entry, CarOption option) {
        int& v = s[static_cast<std::size_t>(entry)];
        int ok = ValidOption(option, v, car);
        if (ok != v) {
            v = ok;
            ++changed;
        }
    };
    // For entries whose range is not that of a CarOption: the caller supplies the length of the
    // range and the preferred fallback, which is itself checked before use.
    auto fixCount = [&](int entry, int count, int def) {
        int& v = s[static_cast<std::size_t>(entry)];
        if (!InList(v, count)) {
            v = InList(def, count) ? def : 0;
            ++changed;
        }
    };
    // Each entry of the vector is paired by hand with its option kind; a wrong pair would check
    // the number against the wrong list. A new entry that indexes a list needs a line here, or it
    // stays unchecked.
    fix(CarSettings::IndexWheel, CarOption::Wheels);
    fix(CarSettings::IndexBrake, CarOption::Brakes);
    fix(CarSettings::IndexTyre, CarOption::Tyres);
    // The engine entry is a global engine index.
    fixCount(CarSettings::IndexEngine, Count(engines),
             car && !car->engineOptions.empty() ? car->engineOptions.front().engineIndex : 0);
    fix(CarSettings::IndexRollcage, CarOption::Cage);
    fix(CarSettings::IndexBumperFront, CarOption::BumperFront);
    fix(CarSettings::IndexBumperRear, CarOption::BumperRear);
    fix(CarSettings::IndexSpoiler, CarOption::Spoiler);
    fix(CarSettings::IndexSidebars, CarOption::Sidebar);
    fix(CarSettings::IndexColorBody, CarOption::BodyColor);
    fix(CarSettings::IndexColorDecal, CarOption::DecalColor);
    fix(CarSettings::IndexColorWheels, CarOption::WheelColor);
    fix(CarSettings::IndexColorWindows, CarOption::WindowColor);
    fix(CarSettings::IndexDecal, CarOption::Decal);
    fix(CarSettings::IndexDecal2, CarOption::Decal2);
    fix(CarSettings::IndexDigitsDecal, CarOption::DigitDecal);
    fix(CarSettings::IndexRoofAttachment, CarOption::Roof);
    fix(CarSettings::IndexBaseTexture, CarOption::BaseTex);
    // Plate digits index the ten digit images.
    fixCount(CarSettings::IndexPlayerDigits0, 10, 0);
    // A digit outside 0 to 9 becomes 0: 12 is replaced by 0 and adds one to the count.
    fixCount(CarSettings::IndexPlayerDigits1, 10, 0);
    fixCount(CarSettings::IndexPlayerDigits2, 10, 0);
    return changed;
}

// ---- getters -------------------------------------------------------------------------------------------------

int CarCustomization::GetIndex(const CarData& car, CarOption option) {
    // The correction is made on the way out only and is not written back, so the save keeps its
    // number until a setter stores another.
    return I()->ValidOption(option, CarOptionKey::ReadRaw(car, option), &car);
}

int CarCustomization::GetBumperFrontIndex(const CarData& c) { return GetIndex(c, CarOption::BumperFront); }
int CarCustomization::GetBumperRearIndex(const CarData& c) { return GetIndex(c, CarOption::BumperRear); }
int CarCustomization::GetSidebarIndex(const CarData& c) { return GetIndex(c, CarOption::Sidebar); }
int CarCustomization::GetSpoilerIndex(const CarData& c) { return GetIndex(c, CarOption::Spoiler); }
int CarCustomization::GetRoofAttachmentIndex(const CarData& c) { return GetIndex(c, CarOption::Roof); }
int CarCustomization::GetCageIndex(const CarData& c) { return GetIndex(c, CarOption::Cage); }
int CarCustomization::GetEngineIndexLocal(const CarData& c) {
    // Clamped to the car's list, as GetEngineIndexGlobal does, so the engine screen and the car agree.
    const int n = Count(c.engineOptions);
    // This has to come before the clamp: with no engines the bounds would be 0 and -1, and
    // std::clamp requires that the lower one not exceed the upper.
    if (n == 0) return 0;
    // Out-of-range numbers go to the nearest end and not to the car's default, unlike the other
    // list options: with 3 engines a saved 5 gives 2 and a saved -1 gives 0.
    return std::clamp(CarOptionKey::ReadRaw(c, CarOption::Engine), 0, n - 1);
}
// Camber has no list, so the number comes back as it was read; the same holds for the suspension
// and the popup lights.
int CarCustomization::GetCamberIndex(const CarData& c) { return GetIndex(c, CarOption::Camber); }
int CarCustomization::GetSuspensionIndex(const CarData& c) { return GetIndex(c, CarOption::Suspension); }
int CarCustomization::GetWheelIndex(const CarData& c) { return GetIndex(c, CarOption::Wheels); }
int CarCustomization::GetTyreIndex(const CarData& c) { return GetIndex(c, CarOption::Tyres); }
int CarCustomization::GetBrakeIndex(const CarData& c) { return GetIndex(c, CarOption::Brakes); }
int CarCustomization::GetDecalIndex(const CarData& c) { return GetIndex(c, CarOption::Decal); }
int CarCustomization::GetDecal2Index(const CarData& c) { return GetIndex(c, CarOption::Decal2); }
int CarCustomization::GetBodyColorIndex(const CarData& c) { return GetIndex(c, CarOption::BodyColor); }
int CarCustomization::GetWindowColorIndex(const CarData& c) { return GetIndex(c, CarOption::WindowColor); }
int CarCustomization::GetDecalColorIndex(const CarData& c) { return GetIndex(c, CarOption::DecalColor); }
int CarCustomization::GetWheelColorIndex(const CarData& c) { return GetIndex(c, CarOption::WheelColor); }
int CarCustomization::GetPopupLightsState(const CarData& c) { return GetIndex(c, CarOption::Popup); }
int CarCustomization::GetPlayerDigitsDecal(const CarData& c) { return GetIndex(c, CarOption::DigitDecal); }
int CarCustomization::GetBaseTextureIndex(const CarData& c) { return GetIndex(c, CarOption::BaseTex); }

// ---- setters -------------------------------------------------------------------------------------------------

#define WRK_LIST_SETTER(Name, Option, List, Apply)                           \
    void CarCustomization::Name(CarOptionTarget& car, int i, bool save) {    \
        const CarData* data = car.OptionTargetData();                        \
        CarCustomization* cc = I();                                          \
        if (cc->List.empty()) return;                                        \
        int v = CheckSetterIndex(Option, i, data);                           \
        car.Apply(cc->List[static_cast<std::size_t>(v)]);                    \
        Store(car, Option, v, save);                                         \
    }

// These setters share one body. An empty list ends the call before the car or the save is touched;
// otherwise the checked index picks the entry, which is applied and then stored under the same
// index. A number that had to be corrected is therefore saved in its corrected form.
WRK_LIST_SETTER(SetBumperFront, CarOption::BumperFront, bumpersFront, ApplyBumperFront)
WRK_LIST_SETTER(SetBumperRear, CarOption::BumperRear, bumpersRear, ApplyBumperRear)
WRK_LIST_SETTER(SetSidebars, CarOption::Sidebar, sidebars, ApplySidebars)
WRK_LIST_SETTER(SetWheels, CarOption::Wheels, wheels, ApplyWheels)
WRK_LIST_SETTER(SetBrakes, CarOption::Brakes, brakes, ApplyBrakes)
#undef WRK_LIST_SETTER

void CarCustomization::SetSpoiler(CarOptionTarget& car, int i, bool save) {
    CarCustomization* cc = I();
    if (cc->spoilers.empty()) return;
    int v = CheckSetterIndex(CarOption::Spoiler, i, car.OptionTargetData());
    // The car gets the entry, its index and a flag that is true for entry 0 alone. The flag
    // follows the checked index, so a bad number that falls back to 0 sets it too.
    car.ApplySpoiler(cc->spoilers[static_cast<std::size_t>(v)], v, v == 0);
    Store(car, CarOption::Spoiler, v, save);
}

void CarCustomization::SetRoofAttachment(CarOptionTarget& car, int i, bool save) {
    CarCustomization* cc = I();
    if (cc->roofAttachments.empty()) return;
    int v = CheckSetterIndex(CarOption::Roof, i, car.OptionTargetData());
    // As with the spoiler, the index and the flag for entry 0 go along with the entry.
    car.ApplyRoofAttachment(cc->roofAttachments[static_cast<std::size_t>(v)], v, v == 0);
    Store(car, CarOption::Roof, v, save);
}

void CarCustomization::SetCage(CarOptionTarget& car, int i, bool save) {
    // The car is given only the index, but an empty list must still stop here, or index 0 would be
    // applied and saved for a cage that doesn't exist.
    if (I()->cages.empty()) return;
    int v = CheckSetterIndex(CarOption::Cage, i, car.OptionTargetData());
    car.ApplyCage(v);
    Store(car, CarOption::Cage, v, save);
}

void CarCustomization::SetEngineGlobal(CarOptionTarget& car, int g, bool save) {
    const CarData* data = car.OptionTargetData();
    if (!data || data->engineOptions.empty()) return;
    // Translates the global index into a position in the car's own list, since that position is
    // what the car and the save use. If the car's options carry the engine indices 4, 9 and 12,
    // then g = 9 gives j = 1. The first match wins, and an engine that the car doesn't offer gives
    // 0, the first option.
    int j = 0;
    for (std::size_t k = 0; k < data->engineOptions.size(); ++k) {
        if (data->engineOptions[k].engineIndex == g) {
            j = static_cast<int>(k);
            break;
        }
    }
    car.ApplyEngine(j);
    Store(car, CarOption::Engine, j, save);
}

void CarCustomization::SetCamber(CarOptionTarget& car, int i, bool save) {
    // No range applies to camber here: the number goes to the car and into the save exactly as
    // given.
    car.ApplyCamber(i);
    Store(car, CarOption::Camber, i, save);
}

void CarCustomization::SetSuspension(CarOptionTarget& car, int i, bool save) {
    // The car is also told whether the change is being saved, which the other Apply calls don't
    // pass on.
    car.ApplySuspension(static_cast<float>(i), save);
    Store(car, CarOption::Suspension, i, save);
}

// The -1 stands for no wheel colour given and reaches ApplyTyres as it is.
void CarCustomization::SetTyres(CarOptionTarget& car, int i, bool save) { SetTyres(car, i, -1, save); }

void CarCustomization::SetTyres(CarOptionTarget& car, int i, int wheelColor, bool save) {
    CarCustomization* cc = I();
    if (cc->tyres.empty()) return;
    const CarData* data = car.OptionTargetData();
    int v = CheckSetterIndex(CarOption::Tyres, i, data);
    int colour = wheelColor;
    // Only a colour that was really given is checked; checking -1 as well would turn it into the
    // default colour.
    if (colour >= 0) colour = CheckSetterIndex(CarOption::WheelColor, colour, data);
    car.ApplyTyres(cc->tyres[static_cast<std::size_t>(v)].material, colour);
    // Only the tyre is stored. The wheel colour serves this one call, and saving it is left to
    // SetWheelColor.
    Store(car, CarOption::Tyres, v, save);
}

void CarCustomization::SetDecal(CarOptionTarget& car, int i, bool save) {
    if (I()->decals.empty()) return;
    int v = CheckSetterIndex(CarOption::Decal, i, car.OptionTargetData());
    // Decals are applied by index, not by entry, so the check above is what keeps the number
    // inside the list.
    car.ApplyDecal(v);
    Store(car, CarOption::Decal, v, save);
}

void CarCustomization::SetDecal2(CarOptionTarget& car, int i, bool save) {
    if (I()->decals2.empty()) return;
    int v = CheckSetterIndex(CarOption::Decal2, i, car.OptionTargetData());
    car.ApplyDecal2(v);
    Store(car, CarOption::Decal2, v, save);
}

#define WRK_COLOR_SETTER(Name, Option, Apply, Pick)                          \
    void CarCustomization::Name(CarOptionTarget& car, int i, bool save) {    \
        CarCustomization* cc = I();                                          \
        if (cc->colors.empty()) return;                                      \
        int v = CheckSetterIndex(Option, i, car.OptionTargetData());         \
        const ColorOption& c = cc->colors[static_cast<std::size_t>(v)];      \
        car.Apply(Pick);                                                     \
        Store(car, Option, v, save);                                         \
    }

// These setters choose by index but hand the car a colour value, while the save gets the index. A
// palette entry whose colour is edited therefore changes the cars that already use it. The wheels
// take the result of the option's WheelColor() and not its color field, so an entry can look
// different on wheels.
WRK_COLOR_SETTER(SetBodyColor, CarOption::BodyColor, ApplyBodyColor, c.color)
WRK_COLOR_SETTER(SetWindowColor, CarOption::WindowColor, ApplyWindowColor, c.color)
WRK_COLOR_SETTER(SetDecalColor, CarOption::DecalColor, ApplyDecalColor, c.color)
WRK_COLOR_SETTER(SetWheelColor, CarOption::WheelColor, ApplyWheelColor, c.WheelColor())
#undef WRK_COLOR_SETTER

void CarCustomization::SetPopupLightsState(CarOptionTarget& car, int i, bool save) {
    // Only 1 counts as true, yet the number is stored unchanged: 2 applies false and saves 2.
    car.ApplyPopupLights(i == 1);
    Store(car, CarOption::Popup, i, save);
}

void CarCustomization::SetDigitsPlayerDecal(CarOptionTarget& car, int i, bool save) {
    if (I()->backgrounds.empty()) return;
    int v = CheckSetterIndex(CarOption::DigitDecal, i, car.OptionTargetData());
    // Only the plate's background is chosen here; the digits are held in currentTexDigits and are
    // not part of this option.
    car.ApplyPlayerPlate(v);
    Store(car, CarOption::DigitDecal, v, save);
}

void CarCustomization::SetBaseTexture(CarOptionTarget& car, int i, bool save) {
    if (I()->baseTexs.empty()) return;
    int v = CheckSetterIndex(CarOption::BaseTex, i, car.OptionTargetData());
    car.ApplyBaseTexture(v);
    Store(car, CarOption::BaseTex, v, save);
}

// The three driving aids are passed straight to the car: the value is not checked, and nothing is
// saved here.
void CarCustomization::SetABS(CarOptionTarget& car, int v) { car.ApplyABS(v); }
void CarCustomization::SetTCS(CarOptionTarget& car, int v) { car.ApplyTCS(v); }
void CarCustomization::SetESP(CarOptionTarget& car, int v) { car.ApplyESP(v); }

// ---- engines, colours, plates ------------------------------------------------------------------------------

int CarCustomization::GetEngineIndexGlobal(const CarData& car) {
    if (car.engineOptions.empty()) return 0;
    int local = CarOptionKey::ReadRaw(car, CarOption::Engine);
    int n = Count(car.engineOptions);
    // The saved position is clamped before it is used as an index. With engine indices 4, 9 and
    // 12, a saved 7 becomes position 2 and the result is 12.
    if (local < 0) local = 0;
    if (local > n - 1) local = n - 1;
    return car.engineOptions[static_cast<std::size_t>(local)].engineIndex;
}

int CarCustomization::EngineIndexGlobalToLocal(const CarData& car, int g) {
    // The reverse of GetEngineIndexGlobal, by linear search. Unlike SetEngineGlobal it doesn't
    // fall back to the first engine: an index the car lacks is logged and gives -1, which a caller
    // must test for before indexing with it.
    for (std::size_t k = 0; k < car.engineOptions.size(); ++k) {
        if (car.engineOptions[k].engineIndex == g) return static_cast<int>(k);
    }
    engine::Log::Error("fug");
    return -1;
}

engine::Color CarCustomization::GetRandomColor() {
    const CarCustomization* cc = I();
    // Without colours there is nothing to draw from, so white is the answer.
    if (cc->colors.empty()) return engine::Color::white();
    int i = engine::Random::Range(0, Count(cc->colors));
    return cc->colors[static_cast<std::size_t>(i)].color;
}

void CarCustomization::ApplyPlayerNumber(int i, int d, CarOptionTarget* currentCar) {
    // i is the place on the plate and d the digit; a call with either out of range changes
    // nothing.
    if (i < 0 || i > 2 || d < 0 || d > 9) return;
    // The digit is set before the plate is applied, because ApplyPlayerPlate receives only the
    // background index. The change is in memory alone; "Player_Digits" is not written here.
    I()->currentTexDigits[static_cast<std::size_t>(i)] = d;
    if (currentCar && currentCar->OptionTargetData())
        currentCar->ApplyPlayerPlate(GetPlayerDigitsDecal(*currentCar->OptionTargetData()));
}

// ---- registration -------------------------------------------------------------------------------------------

WRK_ENUM(ExhaustType) {
    e.Value("HasExhaust", ExhaustType::HasExhaust);
    e.Value("Single", ExhaustType::Single);
    e.Value("Dual", ExhaustType::Dual);
}

WRK_TYPE(CageOption) {
    t.Field("unlockPrice", &CageOption::unlockPrice);
    t.Field("image", &CageOption::image);
    t.Field("weight", &CageOption::weight);
    t.Field("strength", &CageOption::strength);
}
WRK_TYPE(BumperOption) {
    t.Field("prefab", &BumperOption::prefab);
    t.Field("unlockPrice", &BumperOption::unlockPrice);
    t.Field("image", &BumperOption::image);
    t.Field("weight", &BumperOption::weight);
    t.Field("strength", &BumperOption::strength);
}
WRK_TYPE(SidebarOption) {
    t.Field("prefab", &SidebarOption::prefab);
    t.Field("unlockPrice", &SidebarOption::unlockPrice);
    t.Field("image", &SidebarOption::image);
    t.Field("weight", &SidebarOption::weight);
    t.Field("strength", &SidebarOption::strength);
}
WRK_TYPE(SpoilerOption) {
    t.Field("prefab", &SpoilerOption::prefab);
    t.Field("unlockPrice", &SpoilerOption::unlockPrice);
    t.Field("image", &SpoilerOption::image);
    t.Field("downForce", &SpoilerOption::downForce);
}
WRK_TYPE(RoofAttachmentOption) {
    t.Field("prefab", &RoofAttachmentOption::prefab);
    t.Field("unlockPrice", &RoofAttachmentOption::unlockPrice);
    t.Field("image", &RoofAttachmentOption::image);
}
WRK_TYPE(TyreOption) {
    t.Field("unlockPrice", &TyreOption::unlockPrice);
    t.Field("image", &TyreOption::image);
    t.Field("material", &TyreOption::material);
    t.Field("normal", &TyreOption::normal);
    t.Field("blurred", &TyreOption::blurred);
    t.Field("frictionFactorLat", &TyreOption::frictionFactorLat);
    t.Field("frictionFactorLong", &TyreOption::frictionFactorLong);
}
WRK_TYPE(BrakeOption) {
    t.Field("unlockPrice", &BrakeOption::unlockPrice);
    t.Field("image", &BrakeOption::image);
    t.Field("scale", &BrakeOption::scale);
    t.Field("material", &BrakeOption::material);
    t.Field("brakeTorque", &BrakeOption::brakeTorque);
}
WRK_TYPE(ColorOption) {
    t.Field("color", &ColorOption::color);
    t.Field("unlockPrice", &ColorOption::unlockPrice);
    t.Field("campaignExclusive", &ColorOption::campaignExclusive);
    t.Field("overrideForWheels", &ColorOption::overrideForWheels);
    t.Field("overrideColorWheel", &ColorOption::overrideColorWheel);
}
WRK_TYPE(EngineOption) {
    t.Field("exhaust", &EngineOption::exhaust);
    t.Field("engine", &EngineOption::engine);
    t.Field("engineModel", &EngineOption::engineModel);
    t.Field("unlockPrice", &EngineOption::unlockPrice);
    t.Field("image", &EngineOption::image);
}
WRK_TYPE(DecalOption) {
    // The index field is left out of the registration because SetupLoads derives it from the list
    // position; the same goes for the wheels.
    t.Field("unlockPrice", &DecalOption::unlockPrice);
    t.Field("image", &DecalOption::image);
}
// The second decal kind adds no fields of its own and takes the registered ones of DecalOption.
WRK_TYPE_BASE(DecalOption2, DecalOption) {}
WRK_TYPE(WheelOption) {
    t.Field("unlockPrice", &WheelOption::unlockPrice);
    t.Field("image", &WheelOption::image);
}

WRK_TYPE(CarCustomization) {
    // Saves hold positions in these lists, so new entries belong at the end: inserting, removing
    // or moving one changes what existing saves select.
    t.Field("cages", &CarCustomization::cages);
    t.Field("spoilers", &CarCustomization::spoilers);
    t.Field("roofAttachments", &CarCustomization::roofAttachments);
    t.Field("sidebars", &CarCustomization::sidebars);
    t.Field("bumpersFront", &CarCustomization::bumpersFront);
    t.Field("bumpersRear", &CarCustomization::bumpersRear);
    t.Field("tyres", &CarCustomization::tyres);
    t.Field("brakes", &CarCustomization::brakes);
    t.Field("colors", &CarCustomization::colors);
    t.Field("decals", &CarCustomization::decals);
    t.Field("decals2", &CarCustomization::decals2);
    t.Field("wheels", &CarCustomization::wheels);
    // The engineIndex of a car's engine option counts in this list, so its order ties the cars'
    // data to the engines.
    t.Field("engines", &CarCustomization::engines);
    t.Field("digits", &CarCustomization::digits);
    t.Field("digitCoordX", &CarCustomization::digitCoordX);
    t.Field("digitCoordY", &CarCustomization::digitCoordY);
    t.Field("digitTexWidth", &CarCustomization::digitTexWidth);
    t.Field("digitTexHeight", &CarCustomization::digitTexHeight);
    t.Field("backgrounds", &CarCustomization::backgrounds);
    t.Field("bgCoordX", &CarCustomization::bgCoordX);
    t.Field("bgCoordY", &CarCustomization::bgCoordY);
    t.Field("sponsorTexturePlayer", &CarCustomization::sponsorTexturePlayer);
    t.Field("sponsorTextureAI", &CarCustomization::sponsorTextureAI);
    // Registered like the rest, but InitializeFromDefault overwrites it with the saved digits.
    t.Field("currentTexDigits", &CarCustomization::currentTexDigits);
    t.Field("baseTexs", &CarCustomization::baseTexs);
    t.Field("texBase", &CarCustomization::texBase);
    t.Field("texBasePolice", &CarCustomization::texBasePolice);
    t.Field("texDamage", &CarCustomization::texDamage);
    t.Field("texDamageNormal", &CarCustomization::texDamageNormal);
    t.Field("texGlass", &CarCustomization::texGlass);
    t.Field("texTransparent", &CarCustomization::texTransparent);
}

void CarCustomization::SetTexturePlayer(const std::string& texture, CarOptionTarget* car) {
    CarCustomization* cc = I();
    // Setting the texture already in use does nothing at all: the digits aren't read again and the
    // plate isn't applied again.
    if (texture == cc->sponsorTexturePlayer) return;
    cc->sponsorTexturePlayer = texture;
    // The saved digits replace those in memory, so a digit set through ApplyPlayerNumber but not
    // saved is lost at this point.
    cc->currentTexDigits = SavedDigits();
    // This comes last so that the new texture and digits are in place when the plate is applied.
    // Without a car both are still kept in the catalogue.
    if (car && car->OptionTargetData()) car->ApplyPlayerPlate(GetPlayerDigitsDecal(*car->OptionTargetData()));
}
