#include "vehicle/CarData.h"

#include "vehicle/CarCustomization.h"
#include "vehicle/CatalogueJson.h"

namespace {

bool IsZero(const engine::Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The option at index i of a list, or none when i is outside it.
template <class T>
const T* At(const std::vector<T>& list, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(i)];
}
// The option at i, option 0 when i is outside the list, none when the list is empty.
template <class T>
const T* OptionOrFirst(const std::vector<T>& list, int i) {
    if (const T* o = At(list, i)) return o;
    return list.empty() ? nullptr : &list.front();
}

int Entry(const CarSettingsVector& s, int index) {
    return index < static_cast<int>(s.size()) ? s[static_cast<std::size_t>(index)] : 0;
}

}  // namespace

CarData::SpoilerProps::SpoilerProps(engine::Vector3 o, engine::Vector3 s, int parent)
    : offset(o), scale(IsZero(s) ? engine::Vector3(1.0f, 1.0f, 1.0f) : s), parentIndex(parent) {}

CarData::RoofAttachmentProps::RoofAttachmentProps(engine::Vector3 o, engine::Vector3 s)
    : offset(o), scale(IsZero(s) ? engine::Vector3(1.0f, 1.0f, 1.0f) : s) {}

engine::Vector3 CarData::GetRoofAttachmentOffset(int i) const {
    const RoofAttachmentProps* p = At(roofAttachments, i);
    return p ? p->offset : engine::Vector3();
}

engine::Vector3 CarData::GetRoofAttachmentScale(int i) const {
    const RoofAttachmentProps* p = At(roofAttachments, i);
    return p ? p->scale : engine::Vector3(1.0f, 1.0f, 1.0f);
}

std::shared_ptr<CarData> CarData::Load(const std::string& resourcePath) {
    auto doc = catalogue::LoadResourceJson(resourcePath);
    if (!doc) return nullptr;
    auto d = std::make_shared<CarData>();
    catalogue::Reader r(*doc, catalogue::ResourceFile(resourcePath), "CarData");
    r.Field("saveID", d->saveID);
    r.Field("carName", d->carName);
    r.Field("isNew", d->isNew);
    r.Field("campaignExclusive", d->campaignExclusive);
    r.Field("costUnlock", d->costUnlock);
    r.Field("costNitro", d->costNitro);
    r.Field("ratingBase", d->ratingBase);
    r.Enum("typeCar", d->typeCar, 7);
    r.Enum("typeEngine", d->typeEngine, 3);
    r.Enum("ratingDemo", d->ratingDemo, 4);
    r.Enum("ratingRace", d->ratingRace, 4);
    r.Field("tireWidthFront", d->tireWidthFront);
    r.Field("tireWidthRear", d->tireWidthRear);
    r.Field("brakeRotFront", d->brakeRotFront);
    r.Field("brakeRotRear", d->brakeRotRear);
    r.Field("carHasCustomExhaustToEngineConnection", d->carHasCustomExhaustToEngineConnection);
    r.Array("engineOptions", [&](catalogue::Reader& e, int) {
        EngineOption o;
        e.Field("engineIndex", o.engineIndex);
        e.Field("needsCutout", o.needsCutout);
        d->engineOptions.push_back(o);
    });
    r.Array("spoilerOffsets", [&](catalogue::Reader& e, int) {
        engine::Vector3 offset, scale;
        int parent = 0;
        e.Field("offset", offset);
        e.Field("scale", scale);
        e.Field("parentIndex", parent);
        d->spoilerOffsets.emplace_back(offset, scale, parent);
    });
    r.Field("defaultWheels", d->defaultWheels);
    r.Field("defaultColor", d->defaultColor);
    r.Field("defaultSpoiler", d->defaultSpoiler);
    r.Field("defaultRoofAttachment", d->defaultRoofAttachment);
    r.Field("excludedDecals", d->excludedDecals);
    r.Field("excludedAttachments", d->excludedAttachments);
    r.Field("hasPopupLights", d->hasPopupLights);
    r.Array("customCamValues", [&](catalogue::Reader& e, int) {
        GarageCameraTargetValues v;
        e.Field("t", v.t);
        e.Field("rot", v.rot);
        e.Field("distance", v.distance);
        e.Field("height", v.height);
        e.Field("offset", v.offset);
        d->customCamValues.push_back(v);
    });
    r.Array("roofAttachments", [&](catalogue::Reader& e, int) {
        engine::Vector3 offset, scale;
        e.Field("offset", offset);
        e.Field("scale", scale);
        d->roofAttachments.emplace_back(offset, scale);
    });
    r.Field("trailerAnchor", d->trailerAnchor);
    return d;
}

std::shared_ptr<CarStats> CarStats::Load(const std::string& resourcePath) {
    auto doc = catalogue::LoadResourceJson(resourcePath);
    if (!doc) return nullptr;
    auto s = std::make_shared<CarStats>();
    catalogue::Reader r(*doc, catalogue::ResourceFile(resourcePath), "CarStats");
    r.Field("baseStrength", s->baseStrength);
    r.Field("baseWeight", s->baseWeight);
    r.Field("baseMaxSpeed", s->baseMaxSpeed);
    r.Field("baseBrakeTorque", s->baseBrakeTorque);
    r.Field("baseDownForce", s->baseDownForce);
    r.Enum("driveType", s->driveType, 3);
    r.Field("steerAngle", s->steerAngle);
    r.Field("highspeedsteerAngle", s->highspeedsteerAngle);
    r.Field("highspeedsteerAngleAtspeed", s->highspeedsteerAngleAtspeed);
    r.Field("antiRollFrontHorizontal", s->antiRollFrontHorizontal);
    r.Field("antiRollRearHorizontal", s->antiRollRearHorizontal);
    r.Field("antiRollVertical", s->antiRollVertical);
    r.Field("totalGears", s->totalGears);
    r.Field("gearShiftingDelay", s->gearShiftingDelay);
    r.Field("gearShiftingThreshold", s->gearShiftingThreshold);
    r.Field("clutchInertia", s->clutchInertia);
    r.Field("speedModifier", s->speedModifier);
    r.Field("frictionModForward", s->frictionModForward);
    r.Field("frictionModSide", s->frictionModSide);
    r.Field("statUISpeedModifier", s->statUISpeedModifier);
    r.Field("bodyRollHorizontal", s->bodyRollHorizontal);
    r.Field("bodyRollVertical", s->bodyRollVertical);
    return s;
}

// ---- dressed-car formulas ---------------------------------------------------------------------------------------

float CarStats::GetWeight(int sidebar, int bumperFront, int bumperRear, int cage, int engineGlobal) const {
    const CarCustomization* cc = CarCustomization::I();
    float w = baseWeight;
    if (auto* o = OptionOrFirst(cc->sidebars, sidebar)) w += static_cast<float>(o->weight);
    if (auto* o = OptionOrFirst(cc->bumpersFront, bumperFront)) w += static_cast<float>(o->weight);
    if (auto* o = OptionOrFirst(cc->bumpersRear, bumperRear)) w += static_cast<float>(o->weight);
    if (auto* o = OptionOrFirst(cc->cages, cage)) w += static_cast<float>(o->weight);
    if (auto* o = OptionOrFirst(cc->engines, engineGlobal)) w += o->engine.weight;
    return w;
}

float CarStats::GetWeight(const CarSettingsVector& s) const {
    return GetWeight(Entry(s, CarSettings::IndexSidebars), Entry(s, CarSettings::IndexBumperFront),
                     Entry(s, CarSettings::IndexBumperRear), Entry(s, CarSettings::IndexRollcage),
                     Entry(s, CarSettings::IndexEngine));
}

float CarStats::GetWeight(const CarData& car) const {
    return GetWeight(CarCustomization::GetSidebarIndex(car), CarCustomization::GetBumperFrontIndex(car),
                     CarCustomization::GetBumperRearIndex(car), CarCustomization::GetCageIndex(car),
                     CarCustomization::GetEngineIndexGlobal(car));
}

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

float CarStats::GetDownForce(const CarSettingsVector& s) const {
    const auto* o = OptionOrFirst(CarCustomization::I()->spoilers, Entry(s, CarSettings::IndexSpoiler));
    return baseDownForce + (o ? o->downForce : 0.0f);
}

float CarStats::GetBrakeTorque(const CarSettingsVector& s) const {
    const auto* o = OptionOrFirst(CarCustomization::I()->brakes, Entry(s, CarSettings::IndexBrake));
    return baseBrakeTorque + (o ? static_cast<float>(o->brakeTorque) : 0.0f);
}

float CarStats::GetTyreFrictionFactorLat(const CarSettingsVector& s) const {
    const auto* o = OptionOrFirst(CarCustomization::I()->tyres, Entry(s, CarSettings::IndexTyre));
    return o ? o->frictionFactorLat : 1.0f;
}

float CarStats::GetTyreFrictionFactorLong(const CarSettingsVector& s) const {
    const auto* o = OptionOrFirst(CarCustomization::I()->tyres, Entry(s, CarSettings::IndexTyre));
    return o ? o->frictionFactorLong : 1.0f;
}
