// Dressed-car formulas, the data records' constructors and the handling presets.
#include "core/GameSettings.h"
#include "vehicle/CatalogueTestSupport.h"

#include "vehicle/CarCustomization.h"
#include "vehicle/CarData.h"
#include "vehicle/HandlingPresets.h"

using catalogue_test::FreshStore;
using catalogue_test::SampleCar;
using catalogue_test::SmallCatalogue;

namespace {

// The base figures are set to known numbers so that each expected result is base plus catalogue
// contributions. SetUp has to install the catalogue first, since the formulas look the parts up
// there.
class CarStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CarCustomization::SetInstance(SmallCatalogue());
        stats.baseWeight = 1200.0f;
        stats.baseStrength = 1.0f;
        stats.baseDownForce = 10.0f;
        stats.baseBrakeTorque = 3000.0f;
    }
    void TearDown() override { CarCustomization::ResetInstance(); }
    FreshStore store;
    CarStats stats;
};

// Uses a new CarStats and not the fixture's, whose base values SetUp has already overwritten.
TEST_F(CarStatsTest, DefaultsOfAFreshStatsAsset) {
    CarStats s;
    EXPECT_EQ(s.baseWeight, 1500.0f);
    EXPECT_EQ(s.baseMaxSpeed, 200.0f);
    EXPECT_EQ(s.baseBrakeTorque, 3000.0f);
    EXPECT_EQ(s.driveType, CarDriveType::FWD);
    EXPECT_EQ(s.steerAngle, 40.0f);
    EXPECT_EQ(s.highspeedsteerAngle, 15.0f);
    EXPECT_EQ(s.highspeedsteerAngleAtspeed, 100.0f);
    EXPECT_EQ(s.antiRollFrontHorizontal, 5000.0f);
    EXPECT_EQ(s.gearShiftingDelay, 0.35f);
    EXPECT_EQ(s.gearShiftingThreshold, 0.85f);
    EXPECT_EQ(s.clutchInertia, 0.25f);
    EXPECT_EQ(s.bodyRollHorizontal, 7.0f);
    EXPECT_EQ(s.bodyRollVertical, 10.0f);
}

// The catalogue gives engine i a weight of 100 + 10 * i, hence 120 for engine 2. The engine adds
// weight but no strength, so the strength stays at its base of 1.0.
TEST_F(CarStatsTest, FactoryDressIsBasePlusOptionZeroAndTheEngine) {
    // side bar 0 (0 kg), bumpers 0 (0 kg), cage 0 (0 kg), first engine 2 (120 kg)
    auto carAsset = SampleCar(12);
    CarData& car = *carAsset;
    EXPECT_FLOAT_EQ(stats.GetWeight(car), 1200.0f + 120.0f);
    EXPECT_FLOAT_EQ(stats.GetStrength(car), 1.0f);
}

// The same parts are given through the saved options, the settings vector and separate arguments.
// All must give 1200 + 213 = 1413 kg and a strength of 1.83, so a change to one form has to be
// made in the others too.
TEST_F(CarStatsTest, TheThreeFormsAgree) {
    auto carAsset = SampleCar(12);
    CarData& car = *carAsset;
    Save::Write("Car_12_Sidebar", 2);   // 40 kg, 0.4
    Save::Write("Car_12_BF", 6);        // 30 kg, 0.3
    Save::Write("Car_12_BR", 1);        // 3 kg, 0.03
    Save::Write("Car_12_Cage", 1);      // 10 kg, 0.1
    Save::Write("Car_12_Engine", 1);    // engine 3: 130 kg
    // Filled with zeros, so a part that is not set below counts as option 0.
    CarSettingsVector s(29, 0);
    s[CarSettings::IndexSidebars] = 2;
    s[CarSettings::IndexBumperFront] = 6;
    s[CarSettings::IndexBumperRear] = 1;
    s[CarSettings::IndexRollcage] = 1;
    // The vector and the argument form hold the catalogue index 3, while the save above holds the
    // car's own position 1. Mixing up the two would select engine 1 with 110 kg.
    s[CarSettings::IndexEngine] = 3;
    const float weight = 1200.0f + 40 + 30 + 3 + 10 + 130;
    EXPECT_FLOAT_EQ(stats.GetWeight(s), weight);
    EXPECT_FLOAT_EQ(stats.GetWeight(car), weight);
    EXPECT_FLOAT_EQ(stats.GetWeight(2, 6, 1, 1, 3), weight);
    const float strength = 1.0f + 0.4f + 0.3f + 0.03f + 0.1f;
    EXPECT_FLOAT_EQ(stats.GetStrength(s), strength);
    EXPECT_FLOAT_EQ(stats.GetStrength(car), strength);
    // No engine argument here, because an engine adds no strength.
    EXPECT_FLOAT_EQ(stats.GetStrength(2, 6, 1, 1), strength);
}

// Down force and brake torque are added to the base: 10 + 150 and 3000 + 1000. The tyre factors
// come straight from the option and have no base value: 1 + 0.1 * 2 and 1 + 0.05 * 2.
TEST_F(CarStatsTest, VectorFormulas) {
    CarSettingsVector s(29, 0);
    s[CarSettings::IndexSpoiler] = 3;  // 150
    s[CarSettings::IndexBrake] = 2;    // 1000
    s[CarSettings::IndexTyre] = 2;     // 1.2 / 1.1
    EXPECT_FLOAT_EQ(stats.GetDownForce(s), 160.0f);
    EXPECT_FLOAT_EQ(stats.GetBrakeTorque(s), 4000.0f);
    EXPECT_FLOAT_EQ(stats.GetTyreFrictionFactorLat(s), 1.2f);
    EXPECT_FLOAT_EQ(stats.GetTyreFrictionFactorLong(s), 1.1f);
}

TEST_F(CarStatsTest, EntriesOutsideTheListsCountAsOptionZero) {
    CarSettingsVector s(29, -7);
    s[CarSettings::IndexSpoiler] = 1000;
    EXPECT_FLOAT_EQ(stats.GetWeight(s), 1200.0f + 100.0f);  // engine 0 weighs 100
    EXPECT_FLOAT_EQ(stats.GetDownForce(s), 10.0f);
    EXPECT_FLOAT_EQ(stats.GetBrakeTorque(s), 3000.0f);
    EXPECT_FLOAT_EQ(stats.GetTyreFrictionFactorLat(s), 1.0f);
    // Three entries cannot hold the five parts that GetWeight adds up, so the absent ones must
    // count as option 0 without a read past the end: 1200 + 100.
    CarSettingsVector tooShort(3, 0);
    EXPECT_FLOAT_EQ(stats.GetWeight(tooShort), 1300.0f);
    // Without any entry there is no option 0 to fall back to either. Sums then keep the base
    // value, and the tyre factor becomes the neutral 1.
    CarCustomization::SetInstance(std::make_unique<CarCustomization>());  // every list empty
    EXPECT_FLOAT_EQ(stats.GetWeight(s), 1200.0f);
    EXPECT_FLOAT_EQ(stats.GetTyreFrictionFactorLong(s), 1.0f);
}

// A scale of all zeros means that none was given and would make the part vanish, so it becomes 1
// on each axis. A vector with even one nonzero component, such as (2, 0, 0), is kept as it is.
TEST(CarDataTest, ZeroScaleStandsForOne) {
    CarData::SpoilerProps sp({1, 2, 3}, {0, 0, 0}, 2);
    EXPECT_EQ(sp.scale, engine::Vector3(1, 1, 1));
    EXPECT_EQ(sp.offset, engine::Vector3(1, 2, 3));
    EXPECT_EQ(sp.parentIndex, 2);
    CarData::SpoilerProps kept({0, 0, 0}, {2, 0, 0}, 0);
    EXPECT_EQ(kept.scale, engine::Vector3(2, 0, 0));
    CarData::RoofAttachmentProps rp({0, 1, 0}, {0, 0, 0});
    EXPECT_EQ(rp.scale, engine::Vector3(1, 1, 1));
}

TEST(CarDataTest, RoofAttachmentOffsetAndScaleBeyondTheList) {
    CarData d;
    d.roofAttachments.emplace_back(engine::Vector3(0, 0.2f, 0), engine::Vector3(1.5f, 1.5f, 1.5f));
    EXPECT_EQ(d.GetRoofAttachmentOffset(0), engine::Vector3(0, 0.2f, 0));
    EXPECT_EQ(d.GetRoofAttachmentScale(0), engine::Vector3(1.5f, 1.5f, 1.5f));
    // The list has one entry, so 1 is the first index past its end, and -1 checks the lower side.
    // Both give the neutral placement: no offset and full size.
    for (int i : {1, 7, -1}) {
        EXPECT_EQ(d.GetRoofAttachmentOffset(i), engine::Vector3(0, 0, 0));
        EXPECT_EQ(d.GetRoofAttachmentScale(i), engine::Vector3(1, 1, 1));
    }
}

// ---- handling presets ----------------------------------------------------------------------------------------

using BT = GameSettings::BehaviorType;

// The four force point distances cover each branch of the later clamp: 0.05 is below every
// preset's minimum, 0.3 is above some of them, 0.5 is above all, and 1.4 exceeds the upper limit
// of 1. The stiffnesses 1.3 and 0.9 appear in no preset, so finding them later proves that they
// were taken over from the wheel.
CarHandling FreshHandling() {
    CarHandling h;  // helper on, strengths 0.1
    for (float fp : {0.05f, 0.3f, 0.5f, 1.4f}) {
        WheelHandling w;
        w.physicsForward = {0.4f, 1.0f, 0.8f, 0.5f, 1.3f};
        w.physicsSideways = {0.2f, 1.0f, 0.5f, 0.75f, 0.9f};
        w.forceAppPointDistance = fp;
        h.allWheelColliders.push_back(w);
    }
    return h;
}

struct PresetCase {
    BT type;
    bool helper;
    float lin, ang;
    engine::WheelFrictionCurve fwd, side;  // stiffness taken from the physics wheel
    // The lowest force point distance the preset allows.
    float fpMin;
    // True when the preset writes its curves to the physics wheel at once, false when they wait in
    // the wheel record.
    bool pushed;
};

TEST(HandlingPresetTest, ValuesOfEveryPreset) {
    const PresetCase cases[] = {
        {BT::Simulator, true, 0.1f, 0.1f, {0.2f, 1, 0.8f, 0.75f, 1.3f}, {0.25f, 1, 0.5f, 0.75f, 0.9f}, 0.1f, true},
        {BT::Racing, true, 0.25f, 0.25f, {0.2f, 1, 0.8f, 0.75f, 1.3f}, {0.3f, 1, 0.25f, 0.75f, 0.9f}, 0.25f, true},
        {BT::SemiArcade, true, 0.2f, 0.35f, {0.2f, 2, 2, 2, 1.3f}, {0.25f, 2, 2, 2, 0.9f}, 0.35f, false},
        {BT::Drift, false, 0.1f, 0.1f, {0.25f, 1, 0.8f, 0.5f, 1.3f}, {0.4f, 1, 0.5f, 0.75f, 0.9f}, 0.1f, true},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        CarHandling h = FreshHandling();
        // The preset changes the car in place, so the old distances and physics curves must be
        // copied first to compare against.
        const CarHandling before = h;
        ApplyHandlingPreset(h, c.type);
        EXPECT_EQ(h.behaviour, c.type);
        EXPECT_EQ(h.steeringHelper, c.helper);
        EXPECT_FLOAT_EQ(h.steerHelperLinearVelStrength, c.lin);
        EXPECT_FLOAT_EQ(h.steerHelperAngularVelStrength, c.ang);
        for (std::size_t k = 0; k < h.allWheelColliders.size(); ++k) {
            const WheelHandling& w = h.allWheelColliders[k];
            EXPECT_EQ(w.forwardFrictionCurve, c.fwd);
            EXPECT_EQ(w.sidewaysFrictionCurve, c.side);
            float fp = before.allWheelColliders[k].forceAppPointDistance;
            // Clamps the old distance to the range from fpMin to 1. For Racing, 0.05 becomes 0.25,
            // 0.3 and 0.5 are kept, and 1.4 becomes 1.
            EXPECT_FLOAT_EQ(w.forceAppPointDistance, fp < c.fpMin ? c.fpMin : (fp > 1.0f ? 1.0f : fp));
            EXPECT_EQ(w.curvesPending, !c.pushed);
            if (c.pushed) {
                EXPECT_EQ(w.physicsForward, c.fwd);
                EXPECT_EQ(w.physicsSideways, c.side);
            } else {
                // Curves that are still pending must not have touched the physics wheel yet.
                EXPECT_EQ(w.physicsForward, before.allWheelColliders[k].physicsForward);
            }
        }
    }
}

// This preset only marks its curves as pending. PushPendingCurves copies them to the physics wheel
// and clears the mark; until it runs, the wheel still drives with its old curves.
TEST(HandlingPresetTest, SemiArcadeCurvesReachThePhysicsWheelAtItsNextRefresh) {
    CarHandling h = FreshHandling();
    ApplyHandlingPreset(h, BT::SemiArcade);
    for (WheelHandling& w : h.allWheelColliders) {
        w.PushPendingCurves();
        EXPECT_FALSE(w.curvesPending);
        EXPECT_EQ(w.physicsForward, (engine::WheelFrictionCurve{0.2f, 2, 2, 2, 1.3f}));
        EXPECT_EQ(w.physicsSideways, (engine::WheelFrictionCurve{0.25f, 2, 2, 2, 0.9f}));
    }
}

// The helper is switched off and its strength set to 0.05, below the minimum of the other presets,
// so any preset logic that ran by mistake would show up as a change.
TEST(HandlingPresetTest, FunAndCustomOnlyRecordTheType) {
    for (BT t : {BT::Fun, BT::Custom}) {
        CarHandling h = FreshHandling();
        h.steeringHelper = false;
        h.steerHelperLinearVelStrength = 0.05f;
        // Copied after the changes above, so it holds the exact state that must survive.
        CarHandling expected = h;
        expected.behaviour = t;
        ApplyHandlingPreset(h, t);
        EXPECT_EQ(h.behaviour, t);
        EXPECT_EQ(h.steeringHelper, false);
        EXPECT_FLOAT_EQ(h.steerHelperLinearVelStrength, 0.05f);
        for (std::size_t k = 0; k < h.allWheelColliders.size(); ++k) {
            EXPECT_EQ(h.allWheelColliders[k].forwardFrictionCurve, expected.allWheelColliders[k].forwardFrictionCurve);
            EXPECT_EQ(h.allWheelColliders[k].physicsForward, expected.allWheelColliders[k].physicsForward);
            EXPECT_FLOAT_EQ(h.allWheelColliders[k].forceAppPointDistance,
                            expected.allWheelColliders[k].forceAppPointDistance);
        }
    }
}

// Presets set values or clamp them and do not scale what they find, so a second run has nothing
// left to change. SemiArcade is the delicate case: its curves are still pending at the second run,
// and the stiffness is again read from the physics wheel.
TEST(HandlingPresetTest, APresetAppliedTwiceGivesTheSameResult) {
    for (BT t : {BT::Simulator, BT::Racing, BT::SemiArcade, BT::Drift, BT::Fun}) {
        CarHandling once = FreshHandling();
        ApplyHandlingPreset(once, t);
        CarHandling twice = once;
        ApplyHandlingPreset(twice, t);
        EXPECT_EQ(twice.steeringHelper, once.steeringHelper);
        EXPECT_FLOAT_EQ(twice.steerHelperLinearVelStrength, once.steerHelperLinearVelStrength);
        EXPECT_FLOAT_EQ(twice.steerHelperAngularVelStrength, once.steerHelperAngularVelStrength);
        for (std::size_t k = 0; k < once.allWheelColliders.size(); ++k) {
            EXPECT_EQ(twice.allWheelColliders[k].forwardFrictionCurve, once.allWheelColliders[k].forwardFrictionCurve);
            EXPECT_EQ(twice.allWheelColliders[k].sidewaysFrictionCurve, once.allWheelColliders[k].sidewaysFrictionCurve);
            EXPECT_FLOAT_EQ(twice.allWheelColliders[k].forceAppPointDistance,
                            once.allWheelColliders[k].forceAppPointDistance);
        }
    }
}

// A preset works as a range and not as an assignment: Racing has a minimum of 0.25 and a maximum
// of 1, so 3.0 drops to 1 while 0.6 stays.
TEST(HandlingPresetTest, StrengthsAboveOneAreClampedAndHighOnesKept) {
    CarHandling h = FreshHandling();
    h.steerHelperLinearVelStrength = 3.0f;
    h.steerHelperAngularVelStrength = 0.6f;
    ApplyHandlingPreset(h, BT::Racing);
    EXPECT_FLOAT_EQ(h.steerHelperLinearVelStrength, 1.0f);
    EXPECT_FLOAT_EQ(h.steerHelperAngularVelStrength, 0.6f);
}

}  // namespace
