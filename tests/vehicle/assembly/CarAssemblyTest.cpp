// The generated car templates, dressed by CarInfo from a car-settings vector and driven on a flat ground: every
// body style spawns whole, merges its wheels and frame, takes the vector's stats and moves under throttle. The
// vector rules: wrong lengths, the bumper-6 rule, entries from a hostile source, the aids and the suspension.
#include <gtest/gtest.h>

#include "core/Cars.h"
#include "core/Save.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/io/Log.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "vehicle/CarInfo.h"
#include "vehicle/CarOptionKey.h"
#include "vehicle/LerpSuspensionHeight.h"
#include "vehicle/MeshMergerFrame.h"
#include "vehicle/MeshMergerWheels.h"
#include "vehicle/VehicleFixture.h"
#include "vehicle/WheelModel.h"

using namespace engine;
using vehicle_test::TestDriver;

namespace {

class CarAssemblyTest : public vehicle_test::VehicleTest {
protected:
    struct Spawned {
        GameObject* root = nullptr;
        CarInfo* info = nullptr;
        Kyvo_CarControllerV3* car = nullptr;
    };
    Spawned Spawn(int n, const Vector3& at = Vector3(0, 0.3f, 0)) {
        Spawned s;
        auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car" + std::to_string(n));
        EXPECT_TRUE(t) << "car template " << n;
        if (!t) return s;
        s.root = Object::Instantiate(*t, at, Quaternion::identity());
        s.info = s.root->GetComponent<CarInfo>();
        s.car = s.root->GetComponent<Kyvo_CarControllerV3>();
        return s;
    }
    CarSettingsVector Zero(int car) {
        CarSettingsVector v(CarInfo::CustomizationSettingsCount, 0);
        v[CarInfo::IndexCar] = car;
        return v;
    }
};

// Every body style (cars 0..6 cycle through them) spawns with its parts, merges, takes its stats and drives.
TEST_F(CarAssemblyTest, EveryBodyStyleIsDressedAndDrives) {
    vehicle_test::MakeGround();
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        Spawned s = Spawn(n, Vector3(float(n) * 12.0f, 0.3f, 0.0f));
        ASSERT_TRUE(s.info && s.car);
        ASSERT_TRUE(s.info->data) << "the template names its car data";
        CarSettingsVector v = CarInfo::GetLocalCarSettings(*s.info->data);
        s.info->ApplyCarSettings(&v, true, true, false);

        // Wheels: four visible wheels bound to the four physics wheels, merged into one skinned mesh.
        ASSERT_EQ(s.info->wheelModels().size(), 4u);
        EXPECT_EQ(s.car->FrontLeftWheelCollider->wheelModel.get(), s.info->wheelFL.get());
        EXPECT_EQ(s.car->RearRightWheelCollider->wheelModel.get(), s.info->wheelRR.get());
        ASSERT_TRUE(s.info->wm && s.info->wm->smr) << "the wheels were merged";
        ASSERT_TRUE(s.info->wm->smr->sharedMesh());
        EXPECT_GT(s.info->wm->smr->sharedMesh()->vertices().size(), 100u);
        ASSERT_TRUE(s.info->fm && s.info->fm->mR) << "the frame was merged";
        EXPECT_TRUE(s.info->fm->mR->enabled());
        // Dressing it again merges the frame once and the new wheels anew, their bones the new rims.
        MeshRenderer* frame = s.info->fm->mR.get();
        s.info->ApplyCarSettings(&v, true, true, false);
        EXPECT_EQ(s.info->fm->mR.get(), frame);
        // One wheel merge; the other skinned renderer is the merged body.
        EXPECT_TRUE(s.info->IsMerged()) << "the body was merged";
        ASSERT_EQ(s.root->GetComponentsInChildren<SkinnedMeshRenderer>(true).size(), 2u);
        for (Transform* bone : s.info->wm->smr->bones()) EXPECT_TRUE(bone) << "every bone is a live rim";
        // Stats from the vector.
        EXPECT_FLOAT_EQ(s.car->rigid->mass(), s.car->stats->GetWeight(v));
        EXPECT_FLOAT_EQ(s.car->brakeTorque, s.car->stats->GetBrakeTorque(v));
        EXPECT_FLOAT_EQ(s.info->carStrength, s.car->stats->GetStrength(v));

        auto* d = s.root->AddComponent<TestDriver>();
        d->car = s.car;
    }
    Seconds(1.5f);  // settle; the engines start
    std::vector<Kyvo_CarControllerV3*> cars = Object::FindObjectsOfType<Kyvo_CarControllerV3>();
    ASSERT_EQ(cars.size(), 7u);
    for (TestDriver* d : Object::FindObjectsOfType<TestDriver>()) d->gas = 1.0f;
    Seconds(4.0f);
    for (Kyvo_CarControllerV3* c : cars) {
        SCOPED_TRACE(c->gameObject()->name());
        const Vector3 p = c->transform()->position();
        EXPECT_GT(c->speed, 25.0f) << "km/h after four seconds of throttle";
        EXPECT_GT(c->transform()->up().y, 0.9f) << "still on its wheels";
        EXPECT_GT(p.y, -0.5f) << "above the ground";
    }
}

TEST_F(CarAssemblyTest, TheVectorIsCheckedBeforeAnythingIsApplied) {
    Spawned s = Spawn(5);
    ASSERT_TRUE(s.info);
    const float massBefore = s.car->rigid->mass();
    {
        LogCapture log;
        CarSettingsVector shortVector(28, 0);
        s.info->ApplyCarSettings(&shortVector, false, true, false);
        EXPECT_EQ(log.Count("no"), 1);
        EXPECT_FALSE(s.info->wm->smr) << "nothing merged";
        EXPECT_FLOAT_EQ(s.car->rigid->mass(), massBefore);
    }
    // Bumper 6 exists only on a few cars: the others get 3, written back into the vector.
    CarSettingsVector v = Zero(5);
    v[CarInfo::IndexBumperFront] = 6;
    s.info->ApplyCarSettings(&v, false, false, false);
    EXPECT_EQ(v[CarInfo::IndexBumperFront], 3);
}

// A vector from a peer or an edited save may hold anything: the car is still dressed, every entry in range.
TEST_F(CarAssemblyTest, AHostileVectorDressesTheCarWithValidOptions) {
    Spawned s = Spawn(3);
    ASSERT_TRUE(s.info);
    for (int fill : {1 << 30, -7, 99}) {
        SCOPED_TRACE(fill);
        CarSettingsVector v(CarInfo::CustomizationSettingsCount, fill);
        LogCapture log;
        s.info->ApplyCarSettings(&v, false, fill == 99, false);
        CarCustomization* cc = CarCustomization::I();
        EXPECT_LT(v[CarInfo::IndexWheel], int(cc->wheels.size()));
        EXPECT_GE(v[CarInfo::IndexWheel], 0);
        EXPECT_LT(v[CarInfo::IndexTyre], int(cc->tyres.size()));
        EXPECT_LT(v[CarInfo::IndexColorBody], int(cc->colors.size()));
        EXPECT_GE(v[CarInfo::IndexDecal2], 0);
        EXPECT_TRUE(log.Contains("out of range"));
        EXPECT_EQ(s.info->wheelModels().size(), 4u) << "the wheels are still there";
        EXPECT_TRUE(std::isfinite(s.car->rigid->mass()) && s.car->rigid->mass() > 0.0f);
    }
}

TEST_F(CarAssemblyTest, AidsAndSuspensionFollowTheirTables) {
    Spawned s = Spawn(0);
    ASSERT_TRUE(s.info);
    struct Abs { int v; bool on; float threshold; };
    for (Abs a : {Abs{0, false, 0.5f}, Abs{1, true, 0.5f}, Abs{2, true, 0.3f}}) {
        s.info->ApplyABS(a.v);
        EXPECT_EQ(s.car->ABS, a.on) << a.v;
        EXPECT_FLOAT_EQ(s.car->ABSThreshold, a.threshold) << a.v;
    }
    s.info->ApplyTCS(2);
    EXPECT_TRUE(s.car->TCS);
    EXPECT_FLOAT_EQ(s.car->TCSStrength, 1.0f);
    s.info->ApplyESP(0);
    EXPECT_FALSE(s.car->ESP);
    s.info->ApplyESP(3);
    EXPECT_FLOAT_EQ(s.car->ESPStrength, 0.375f);

    struct Susp { float setting, metres; };
    for (Susp x : {Susp{5, 0.2f}, Susp{0, 0.1f}, Susp{-5, 0.075f}, Susp{10, 0.3f}, Susp{-2, 0.08f}})
        EXPECT_FLOAT_EQ(CarInfo::SuspensionTarget(x.setting), x.metres) << x.setting;
    // Applied at once (not eased): all four wheels, and no easer left running.
    s.info->ApplySuspension(5, false);
    for (auto* w : {s.car->FrontLeftWheelCollider.get(), s.car->RearRightWheelCollider.get()})
        EXPECT_FLOAT_EQ(w->wheelCollider->suspensionDistance(), 0.2f);
    Steps(1);
    EXPECT_FALSE(s.root->GetComponent<LerpSuspensionHeight>());
    // Eased: one metre a second.
    s.info->ApplySuspension(-5, true);
    Steps(1);
    const float d = s.car->RearRightWheelCollider->wheelCollider->suspensionDistance();
    EXPECT_NEAR(d, 0.2f - 0.02f, 1e-4f);
    Seconds(0.3f);
    EXPECT_FLOAT_EQ(s.car->FrontLeftWheelCollider->wheelCollider->suspensionDistance(), 0.075f);
    EXPECT_FALSE(s.root->GetComponent<LerpSuspensionHeight>());
}

TEST_F(CarAssemblyTest, SavedChoicesMakeTheLocalVector) {
    Spawned s = Spawn(4);
    ASSERT_TRUE(s.info && s.info->data);
    const CarData& data = *s.info->data;
    CarOptionKey::Write(data.saveID, CarOption::Camber, 5);
    CarOptionKey::Write(data.saveID, CarOption::Tyres, 2);
    CarSettingsVector v = CarInfo::GetLocalCarSettings(data);
    ASSERT_EQ(int(v.size()), CarInfo::CustomizationSettingsCount);
    EXPECT_EQ(v[CarInfo::IndexCamberFront], 5);
    EXPECT_EQ(v[CarInfo::IndexCamberRear], 5);
    EXPECT_EQ(v[CarInfo::IndexTyre], 2);
    EXPECT_EQ(v[CarInfo::IndexWheel], data.defaultWheels);
    // Applying it puts the camber on every wheel and the tyre factors by drive type.
    s.info->ApplyCarSettings(&v, true, false, false);
    EXPECT_FLOAT_EQ(s.car->RearLeftWheelCollider->camber, 5.0f);
    const TyreOption& t = CarCustomization::I()->tyres[2];
    switch (s.car->stats->driveType) {
        case CarDriveType::RWD:
            EXPECT_FLOAT_EQ(s.car->tyreFrictionFactorRearLat, t.frictionFactorLat + 0.4f);
            break;
        case CarDriveType::AWD:
            EXPECT_FLOAT_EQ(s.car->tyreFrictionFactorRearLat, t.frictionFactorLat - 0.1f);
            break;
        case CarDriveType::FWD:
            EXPECT_FLOAT_EQ(s.car->tyreFrictionFactorFrontLat, t.frictionFactorLat + 0.1f);
            EXPECT_FLOAT_EQ(s.car->tyreFrictionFactorRearLat, t.frictionFactorLat);
            break;
    }
}

TEST_F(CarAssemblyTest, TheNetworkRecordCarriesTheVectorInItsFirstSlots) {
    CarSettingsVector v(CarInfo::CustomizationSettingsCount);
    for (int i = 0; i < CarInfo::CustomizationSettingsCount; ++i) v[std::size_t(i)] = i + 1;
    std::vector<int> record = CarInfo::ToNetworkRecord(v);
    ASSERT_EQ(int(record.size()), CarInfo::NetworkRecordSlots);
    EXPECT_EQ(record[28], 29);
    EXPECT_EQ(record[29], 0);
    EXPECT_EQ(CarInfo::FromNetworkRecord(record), v);
    LogCapture log;
    record.resize(30);
    EXPECT_EQ(CarInfo::FromNetworkRecord(record), v) << "read as far as it goes";
    EXPECT_EQ(log.Count("probably never happens?"), 1);
    EXPECT_EQ(CarInfo::FromNetworkRecord({1, 2, 3}), CarSettingsVector(CarInfo::CustomizationSettingsCount, 0));
}

// The sponsor plate of another car is drawn on a texture of the decal's own size, whatever the previous one was.
TEST_F(CarAssemblyTest, OtherCarsWearASponsorPlateOfTheirDecalsSize) {
    Spawned s = Spawn(2);
    ASSERT_TRUE(s.info);
    CarCustomization* cc = CarCustomization::I();
    ASSERT_FALSE(cc->decals2.empty());
    for (int t : {0, int(cc->decals2.size()) - 1}) {
        CarSettingsVector v = Zero(2);
        v[CarInfo::IndexDecal2] = t;
        v[CarInfo::IndexPlayerDigits0] = 4;
        s.info->ApplyCarSettings(&v, false, false, false);
        Texture2D* decal = cc->decals2[std::size_t(t)].Item();
        ASSERT_TRUE(decal);
        std::shared_ptr<Texture> plate;
        for (auto* r : s.root->GetComponentsInChildren<MeshRenderer>(true))
            if (auto m = r->sharedMaterial(); m && m->HasProperty("_Color0") && m->GetTexture("_DecalTex2")) {
                plate = m->GetTexture("_DecalTex2");
                break;
            }
        ASSERT_TRUE(plate) << "the paint carries the plate";
        EXPECT_EQ(plate->width(), decal->width());
        EXPECT_EQ(plate->height(), decal->height());
        EXPECT_NE(plate.get(), static_cast<Texture*>(decal)) << "a texture of its own, not the shared decal";
    }
}

}  // namespace

namespace {

// World-space vertices of every active mesh under an object.
std::vector<Vector3> WorldPoints(GameObject* go) {
    std::vector<Vector3> out;
    if (!go || !go->activeInHierarchy()) return out;
    if (auto* f = go->GetComponent<MeshFilter>(); f && f->sharedMesh()) {
        const Matrix4x4 m = go->transform()->localToWorldMatrix();
        for (const Vector3& v : f->sharedMesh()->vertices()) out.push_back(m.MultiplyPoint3x4(v));
    }
    for (int c = 0; c < go->transform()->childCount(); ++c) {
        std::vector<Vector3> more = WorldPoints(go->transform()->GetChild(c)->gameObject());
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

GameObject* FindNamed(GameObject* root, const std::string& name) {
    if (root->name() == name) return root;
    for (int c = 0; c < root->transform()->childCount(); ++c)
        if (GameObject* g = FindNamed(root->transform()->GetChild(c)->gameObject(), name)) return g;
    return nullptr;
}

// No point of the engine above the hood's surface over it.
void ExpectEngineUnderHood(const std::vector<Vector3>& engine, const std::vector<Vector3>& hood) {
    for (const Vector3& e : engine) {
        float surface = 1e9f;
        for (const Vector3& h : hood)
            if (std::abs(h.x - e.x) < 0.1f && std::abs(h.z - e.z) < 0.1f) surface = std::min(surface, h.y);
        if (surface < 1e8f) {
            ASSERT_LT(e.y, surface) << "the engine stands through the hood at z " << e.z << " by " << e.y - surface;
        }
    }
}

// A bumper's face a little proud of the body's end, its back inside the shell, nothing of it below the body.
void ExpectBumperMeetsBody(const std::vector<Vector3>& bumper, const std::vector<Vector3>& body, bool front) {
    ASSERT_FALSE(bumper.empty());
    const float sign = front ? 1.0f : -1.0f;  // along the car, outwards at this end
    float tip = -1e9f, bodyLow = 1e9f, outer = -1e9f, inner = 1e9f, low = 1e9f;
    for (const Vector3& b : body) {
        tip = std::max(tip, sign * b.z);
        bodyLow = std::min(bodyLow, b.y);
    }
    for (const Vector3& b : bumper) {
        outer = std::max(outer, sign * b.z);
        inner = std::min(inner, sign * b.z);
        low = std::min(low, b.y);
    }
    EXPECT_LT(outer - tip, 0.08f) << "stands out in front of the body's end";
    EXPECT_GT(outer - tip, -0.01f) << "hides inside the body";
    EXPECT_GT(tip - inner, 0.05f) << "its back reaches into the shell";
    EXPECT_GT(low, bodyLow - 0.06f) << "hangs below the body";
}

}  // namespace

// Every body style as the factory dresses it: the engine stays under the closed hood (no part of it above the
// hood's surface over its footprint), and the bumpers meet the body (their back faces reach into the shell, their
// fronts stand no more than a few centimetres proud of the nose and tail, and not below the body).
TEST_F(CarAssemblyTest, EnginesSitUnderTheHoodAndBumpersMeetTheBody) {
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        Spawned s = Spawn(n);
        ASSERT_TRUE(s.info && s.info->data);
        CarSettingsVector v = CarInfo::GetLocalCarSettings(*s.info->data);
        s.info->ApplyCarSettings(&v, true, false, false);
        const std::vector<Vector3> engine = WorldPoints(s.info->engine.get());
        const std::vector<Vector3> hood = WorldPoints(FindNamed(s.root, "HoodFull"));
        const std::vector<Vector3> body = WorldPoints(FindNamed(s.root, "CarBody"));
        ASSERT_FALSE(engine.empty());
        ASSERT_FALSE(hood.empty());
        ExpectEngineUnderHood(engine, hood);
        {
            SCOPED_TRACE("front bumper");
            ExpectBumperMeetsBody(WorldPoints(s.info->bumperFront.get()), body, true);
        }
        {
            SCOPED_TRACE("rear bumper");
            ExpectBumperMeetsBody(WorldPoints(s.info->bumperRear.get()), body, false);
        }
        Object::DestroyImmediate(s.root);
    }
}
