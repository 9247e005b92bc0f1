/*
 * Turns a car's chosen options into its driving figures, and supplies the registered field tables
 * through which car data and stats are described to the engine. Each figure starts from a base
 * value in CarStats and adds what the chosen options in the shared CarCustomization catalogue
 * contribute, while tyre friction is read straight from the chosen tyre. Choices arrive as plain
 * indices, as a settings vector or as a CarData whose saved options are looked up; for weight and
 * strength the last two forms feed the first. Nothing is cached, so a changed option shows in the
 * next call.
 */
#include "vehicle/CarData.h"

#include "vehicle/CarCustomization.h"
#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"

namespace {

// Exact comparison, true only when all three components are zero. A scale of (0, 0, 2) therefore
// counts as set and is kept as it is.
bool IsZero(const engine::Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The option at index i of a list, or none when i is outside it.
template <class T>
const T* At(const std::vector<T>& list, int i) {
    // The sign is tested before the cast because a negative int turns into a huge unsigned value.
    // With three entries, 2 is found while 3 and -1 give none. The returned pointer refers into
    // the list itself, so it must not outlive a change to that vector.
    if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(i)];
}
// The option at i, option 0 when i is outside the list, none when the list is empty.
template <class T>
const T* OptionOrFirst(const std::vector<T>& list, int i) {
    // Falls back to the first option without knowing the car, unlike
    // CarCustomization::ValidOption, which tries the car's own default first. With four options,
    // index 9 yields option 0.
    if (const T* o = At(list, i)) return o;
    return list.empty() ? nullptr : &list.front();
}

// A vector too short to hold the entry reads as 0, which then selects option 0 rather than no
// option. Only the upper end is checked, so index must not be negative.
int Entry(const CarSettingsVector& s, int index) {
    return index < static_cast<int>(s.size()) ? s[static_cast<std::size_t>(index)] : 0;
}

}  // namespace

// An all-zero scale is taken as "not given" and becomes 1 on each axis, since a part scaled by
// zero would vanish.
CarData::SpoilerProps::SpoilerProps(engine::Vector3 o, engine::Vector3 s, int parent)
    : offset(o), scale(IsZero(s) ? engine::Vector3(1.0f, 1.0f, 1.0f) : s), parentIndex(parent) {}

CarData::RoofAttachmentProps::RoofAttachmentProps(engine::Vector3 o, engine::Vector3 s)
    : offset(o), scale(IsZero(s) ? engine::Vector3(1.0f, 1.0f, 1.0f) : s) {}

// The index refers to this car's own roofAttachments list, not to the catalogue list of the same
// name. An index without an entry gets a default vector.
engine::Vector3 CarData::GetRoofAttachmentOffset(int i) const {
    const RoofAttachmentProps* p = At(roofAttachments, i);
    return p ? p->offset : engine::Vector3();
}

// Falls back to unit scale, so an attachment this car has no entry for keeps its own size.
engine::Vector3 CarData::GetRoofAttachmentScale(int i) const {
    const RoofAttachmentProps* p = At(roofAttachments, i);
    return p ? p->scale : engine::Vector3(1.0f, 1.0f, 1.0f);
}

// Applies the constructors' zero-scale rule again, because a scale written directly into the
// field, as the registered fields below allow, never passes through a constructor.
void CarData::OnCreate() {
    for (SpoilerProps& p : spoilerOffsets)
        if (IsZero(p.scale)) p.scale = engine::Vector3(1.0f, 1.0f, 1.0f);
    for (RoofAttachmentProps& p : roofAttachments)
        if (IsZero(p.scale)) p.scale = engine::Vector3(1.0f, 1.0f, 1.0f);
}

std::shared_ptr<CarData> CarData::Load(const std::string& resourcePath) {
    return engine::Resources::Load<CarData>(resourcePath);
}

std::shared_ptr<CarStats> CarStats::Load(const std::string& resourcePath) {
    return engine::Resources::Load<CarStats>(resourcePath);
}

// ---- registration ---------------------------------------------------------------------------------------------

WRK_ENUM(CarDriveType) {
    e.Value("FWD", CarDriveType::FWD);
    e.Value("RWD", CarDriveType::RWD);
    e.Value("AWD", CarDriveType::AWD);
}

// The registered name differs from the C++ type name, so renaming the struct does not change the
// name that the registry knows.
WRK_TYPE_NAMED(GarageCameraTargetValues, "GarageCameraControls.CameraTargetValues") {
    t.Field("t", &GarageCameraTargetValues::t);
    t.Field("rot", &GarageCameraTargetValues::rot);
    t.Field("distance", &GarageCameraTargetValues::distance);
    t.Field("height", &GarageCameraTargetValues::height);
    t.Field("offset", &GarageCameraTargetValues::offset);
}

WRK_TYPE(Engine) {
    t.Field("engineName", &Engine::engineName);
    t.Field("turbo", &Engine::turbo);
    t.Field("rpmMin", &Engine::rpmMin);
    t.Field("rpmMax", &Engine::rpmMax);
    t.Field("engineTorque", &Engine::engineTorque);
    t.Field("engineInertia", &Engine::engineInertia);
    t.Field("weight", &Engine::weight);
    t.Field("sound", &Engine::sound);
}

// This is the car's own engine entry, distinct from the catalogue's EngineOption: it holds an
// engineIndex into the global engine list instead of the engine's data.
WRK_TYPE_NAMED(CarData::EngineOption, "CarData.EngineOption") {
    t.Field("engineIndex", &CarData::EngineOption::engineIndex);
    t.Field("needsCutout", &CarData::EngineOption::needsCutout);
}

WRK_TYPE_NAMED(CarData::SpoilerProps, "CarData.SpoilerProps") {
    t.Field("offset", &CarData::SpoilerProps::offset);
    t.Field("scale", &CarData::SpoilerProps::scale);
    t.Field("parentIndex", &CarData::SpoilerProps::parentIndex);
}

WRK_TYPE_NAMED(CarData::RoofAttachmentProps, "CarData.RoofAttachmentProps") {
    t.Field("offset", &CarData::RoofAttachmentProps::offset);
    t.Field("scale", &CarData::RoofAttachmentProps::scale);
}

// The strings are independent of the member names. A member can be renamed freely while its string
// stays, but changing a string changes the registered field name.
WRK_TYPE(CarData) {
    t.Field("saveID", &CarData::saveID);
    t.Field("carName", &CarData::carName);
    t.Field("isNew", &CarData::isNew);
    t.Field("campaignExclusive", &CarData::campaignExclusive);
    t.Field("costUnlock", &CarData::costUnlock);
    t.Field("costNitro", &CarData::costNitro);
    t.Field("ratingBase", &CarData::ratingBase);
    t.Field("typeCar", &CarData::typeCar);
    t.Field("typeEngine", &CarData::typeEngine);
    t.Field("ratingDemo", &CarData::ratingDemo);
    t.Field("ratingRace", &CarData::ratingRace);
    t.Field("tireWidthFront", &CarData::tireWidthFront);
    t.Field("tireWidthRear", &CarData::tireWidthRear);
    t.Field("brakeRotFront", &CarData::brakeRotFront);
    t.Field("brakeRotRear", &CarData::brakeRotRear);
    t.Field("carHasCustomExhaustToEngineConnection", &CarData::carHasCustomExhaustToEngineConnection);
    t.Field("engineOptions", &CarData::engineOptions);
    t.Field("spoilerOffsets", &CarData::spoilerOffsets);
    t.Field("defaultWheels", &CarData::defaultWheels);
    t.Field("defaultColor", &CarData::defaultColor);
    t.Field("defaultSpoiler", &CarData::defaultSpoiler);
    t.Field("defaultRoofAttachment", &CarData::defaultRoofAttachment);
    t.Field("excludedDecals", &CarData::excludedDecals);
    t.Field("excludedAttachments", &CarData::excludedAttachments);
    t.Field("hasPopupLights", &CarData::hasPopupLights);
    t.Field("customCamValues", &CarData::customCamValues);
    t.Field("roofAttachments", &CarData::roofAttachments);
    t.Field("trailerAnchor", &CarData::trailerAnchor);
}

// The base values here are the starting points of the sums computed below.
WRK_TYPE(CarStats) {
    t.Field("baseStrength", &CarStats::baseStrength);
    t.Field("baseWeight", &CarStats::baseWeight);
    t.Field("baseMaxSpeed", &CarStats::baseMaxSpeed);
    t.Field("baseBrakeTorque", &CarStats::baseBrakeTorque);
    t.Field("baseDownForce", &CarStats::baseDownForce);
    t.Field("driveType", &CarStats::driveType);
    t.Field("steerAngle", &CarStats::steerAngle);
    t.Field("highspeedsteerAngle", &CarStats::highspeedsteerAngle);
    t.Field("highspeedsteerAngleAtspeed", &CarStats::highspeedsteerAngleAtspeed);
    t.Field("antiRollFrontHorizontal", &CarStats::antiRollFrontHorizontal);
    t.Field("antiRollRearHorizontal", &CarStats::antiRollRearHorizontal);
    t.Field("antiRollVertical", &CarStats::antiRollVertical);
    t.Field("totalGears", &CarStats::totalGears);
    t.Field("gearShiftingDelay", &CarStats::gearShiftingDelay);
    t.Field("gearShiftingThreshold", &CarStats::gearShiftingThreshold);
    t.Field("clutchInertia", &CarStats::clutchInertia);
    t.Field("speedModifier", &CarStats::speedModifier);
    t.Field("frictionModForward", &CarStats::frictionModForward);
    t.Field("frictionModSide", &CarStats::frictionModSide);
    t.Field("statUISpeedModifier", &CarStats::statUISpeedModifier);
    t.Field("bodyRollHorizontal", &CarStats::bodyRollHorizontal);
    t.Field("bodyRollVertical", &CarStats::bodyRollVertical);
}

// ---- dressed-car formulas ---------------------------------------------------------------------------------------

float CarStats::GetWeight(int sidebar, int bumperFront, int bumperRear, int cage, int engineGlobal) const {
    // With an empty catalogue each lookup gives none, so the result is just baseWeight. Otherwise
    // each list contributes exactly one option: a base of 1000 with parts of 20, 10, 10 and 30 and
    // an engine of 150 gives 1220.
    const CarCustomization* cc = CarCustomization::I();
    float w = baseWeight;
    if (auto* o = OptionOrFirst(cc->sidebars, sidebar)) w += static_cast<float>(o->weight);
    if (auto* o = OptionOrFirst(cc->bumpersFront, bumperFront)) w += static_cast<float>(o->weight);
    if (auto* o = OptionOrFirst(cc->bumpersRear, bumperRear)) w += static_cast<float>(o->weight);
    if (auto* o = OptionOrFirst(cc->cages, cage)) w += static_cast<float>(o->weight);
    // Indexes the catalogue's engines directly, so the argument must be a global engine index, not
    // a position in the car's own engineOptions.
    if (auto* o = OptionOrFirst(cc->engines, engineGlobal)) w += o->engine.weight;
    return w;
}

// The engine entry is passed on unconverted, so the vector is expected to hold the global engine
// index.
float CarStats::GetWeight(const CarSettingsVector& s) const {
    return GetWeight(Entry(s, CarSettings::IndexSidebars), Entry(s, CarSettings::IndexBumperFront),
                     Entry(s, CarSettings::IndexBumperRear), Entry(s, CarSettings::IndexRollcage),
                     Entry(s, CarSettings::IndexEngine));
}

// Saved options go through the catalogue getters, so a bad saved index has already been replaced
// by the car's default before the sum. The engine is stored as a local option, hence the
// translation to a global index.
float CarStats::GetWeight(const CarData& car) const {
    return GetWeight(CarCustomization::GetSidebarIndex(car), CarCustomization::GetBumperFrontIndex(car),
                     CarCustomization::GetBumperRearIndex(car), CarCustomization::GetCageIndex(car),
                     CarCustomization::GetEngineIndexGlobal(car));
}

// Same scheme as GetWeight but without the engine, as engine options carry no strength value.
float CarStats::GetStrength(int sidebar, int bumperFront, int bumperRear, int cage) const {
    const CarCustomization* cc = CarCustomization::I();
    float s = baseStrength;
    if (auto* o = OptionOrFirst(cc->sidebars, sidebar)) s += o->strength;
    if (auto* o = OptionOrFirst(cc->bumpersFront, bumperFront)) s += o->strength;
    if (auto* o = OptionOrFirst(cc->bumpersRear, bumperRear)) s += o->strength;
    if (auto* o = OptionOrFirst(cc->cages, cage)) s += o->strength;
    return s;
}

float CarStats::GetStrength(const CarSettingsVector& s) const {
    return GetStrength(Entry(s, CarSettings::IndexSidebars), Entry(s, CarSettings::IndexBumperFront),
                       Entry(s, CarSettings::IndexBumperRear), Entry(s, CarSettings::IndexRollcage));
}

float CarStats::GetStrength(const CarData& car) const {
    return GetStrength(CarCustomization::GetSidebarIndex(car), CarCustomization::GetBumperFrontIndex(car),
                       CarCustomization::GetBumperRearIndex(car), CarCustomization::GetCageIndex(car));
}

// Option 0 also counts with its own downForce. With a base of 50 and spoilers giving 0 and 12,
// entry 1 yields 62, and an out-of-range entry 7 falls back to option 0 and yields 50.
float CarStats::GetDownForce(const CarSettingsVector& s) const {
    const auto* o = OptionOrFirst(CarCustomization::I()->spoilers, Entry(s, CarSettings::IndexSpoiler));
    return baseDownForce + (o ? o->downForce : 0.0f);
}

// The integer brakeTorque of the option is added on top of the base, so an empty brake list leaves
// the base alone.
float CarStats::GetBrakeTorque(const CarSettingsVector& s) const {
    const auto* o = OptionOrFirst(CarCustomization::I()->brakes, Entry(s, CarSettings::IndexBrake));
    return baseBrakeTorque + (o ? static_cast<float>(o->brakeTorque) : 0.0f);
}

// Returns the tyre's factor alone, with no base value mixed in. Without tyres the result is 1, the
// same value a TyreOption starts with.
float CarStats::GetTyreFrictionFactorLat(const CarSettingsVector& s) const {
    const auto* o = OptionOrFirst(CarCustomization::I()->tyres, Entry(s, CarSettings::IndexTyre));
    return o ? o->frictionFactorLat : 1.0f;
}

float CarStats::GetTyreFrictionFactorLong(const CarSettingsVector& s) const {
    const auto* o = OptionOrFirst(CarCustomization::I()->tyres, Entry(s, CarSettings::IndexTyre));
    return o ? o->frictionFactorLong : 1.0f;
}
