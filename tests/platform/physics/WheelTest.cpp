#include <gtest/gtest.h>

#include <cmath>

#include "platform/io/Log.h"
#include "platform/physics/CarRig.h"
#include "platform/physics/PhysicsFixture.h"

namespace {

using namespace engine;
using wrk_test::CarRig;
using wrk_test::CarSpec;
using wrk_test::MakeCar;
using wrk_test::MakeFloor;

class WheelTest : public wrk_test::PhysicsTest {
protected:
    // A single wheel on a kinematic carrier: it casts and reports, but pushes nothing.
    WheelCollider* Probe(const Vector3& at, int layer = 13) {
        GameObject* carrier = GameObject::Create("Carrier");
        carrier->transform()->SetPosition(at);
        auto* rb = carrier->AddComponent<Rigidbody>();
        rb->SetIsKinematic(true);
        GameObject* w = GameObject::Create("Wheel", carrier->transform());
        w->SetLayer(layer);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->SetRadius(0.35f);
        wc->SetSuspensionDistance(0.2f);
        wc->SetMass(85.0f);
        return wc;
    }
    static float Travel(const WheelCollider& w) {
        WheelHit h;
        if (!w.GetGroundHit(h)) return -1.0f;
        float y = w.transform()->InverseTransformPoint(h.point).y;
        return (-y - w.radius()) / w.suspensionDistance();
    }
};

// The spring carries the wheel's share of the weight as a preload: every wheel rests at its target position
// whatever the mass, spring rate and travel, also with the centre of mass towards one axle, and a load added on
// top sags the car by load / (4 k).
TEST_F(WheelTest, StaticLoadRestsEveryWheelAtItsTargetPosition) {
    struct Case {
        float mass, spring, target, travel, comForward;
        float added;  // kg of a crate on the roof
    };
    const Case cases[] = {
        {1500.0f, 70000.0f, 0.5f, 0.2f, 0.0f, 0.0f},     // the calibration car
        {1500.0f, 35000.0f, 0.5f, 0.075f, 0.0f, 0.0f},   // the shortest suspension option, a soft spring
        {900.0f, 120000.0f, 0.3f, 0.3f, 0.0f, 0.0f},
        {2200.0f, 50000.0f, 0.7f, 0.15f, 0.45f, 0.0f},   // nose-heavy
        {1500.0f, 70000.0f, 0.4f, 0.25f, -0.3f, 400.0f}, // tail-heavy, with a load
    };
    const int n = int(std::size(cases));
    MakeFloor();
    std::vector<CarRig> cars;
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        CarSpec spec;
        spec.mass = c.mass;
        spec.suspensionDistance = c.travel;
        spec.spring = {c.spring, 2.0f * std::sqrt(c.spring * c.mass / 4.0f), c.target};  // about critical
        cars.push_back(MakeCar(Vector3(10.0f * float(i), 0.6f, 0.0f), Quaternion::identity(), spec));
        cars.back().body->SetCenterOfMass(Vector3(0.0f, 0.1f, c.comForward));
        if (c.added > 0.0f) {
            GameObject* crate = GameObject::Create("Crate");
            crate->transform()->SetPosition(Vector3(10.0f * float(i), 1.5f, 0.0f));  // midway between the axles
            crate->AddComponent<BoxCollider>()->SetSize(Vector3(0.8f, 0.5f, 0.8f));
            crate->AddComponent<Rigidbody>()->SetMass(c.added);
        }
    }
    Seconds(5.0f);
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "case " << i);
        const float expected = c.target * c.travel + c.added * 9.81f / (4.0f * c.spring);
        for (WheelCollider* w : cars[std::size_t(i)].wheels) {
            ASSERT_TRUE(w->isGrounded());
            float compression = (1.0f - Travel(*w)) * c.travel;
            EXPECT_NEAR(compression, expected, 0.01f * c.travel + 0.001f);
            EXPECT_NEAR(w->sprungMass(), c.mass / 4.0f, 1e-3f);
        }
        EXPECT_LT(std::fabs(cars[std::size_t(i)].root->transform()->forward().y), 0.002f) << "not level";
        EXPECT_LT(cars[std::size_t(i)].speed(), 0.02f);
    }
}

TEST_F(WheelTest, CastIgnoresOwnBodyAndTriggersAndFollowsTheLayerMatrix) {
    auto asphalt = std::make_shared<PhysicMaterial>("Asphalt");
    MakeFloor(0.0f, 50.0f, asphalt);
    // Every wheel hangs 0.45 above the floor: within reach (0.55).
    WheelCollider* plain = Probe(Vector3(0.0f, 0.45f, 0.0f));
    WheelCollider* ownBlock = Probe(Vector3(5.0f, 0.45f, 0.0f));
    WheelCollider* trigger = Probe(Vector3(10.0f, 0.45f, 0.0f));
    WheelCollider* layered = Probe(Vector3(15.0f, 0.45f, 0.0f));
    // A collider of the wheel's own body right below it.
    auto* own = ownBlock->transform()->parent()->gameObject();
    GameObject* ownChild = GameObject::Create("Skirt", own->transform());
    ownChild->transform()->SetLocalPosition(Vector3(0.0f, -0.3f, 0.0f));
    ownChild->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f, 0.1f, 0.5f));
    // A trigger below the third wheel.
    GameObject* t = GameObject::Create("Zone");
    t->transform()->SetPosition(Vector3(10.0f, 0.2f, 0.0f));
    auto* zone = t->AddComponent<BoxCollider>();
    zone->SetSize(Vector3(1.0f, 0.1f, 1.0f));
    zone->SetIsTrigger(true);
    // A plate without material on layer 20 below the fourth wheel.
    GameObject* p = GameObject::Create("Plate");
    p->SetLayer(20);
    p->transform()->SetPosition(Vector3(15.0f, 0.0f, 0.0f));
    auto* plate = p->AddComponent<BoxCollider>();
    plate->SetSize(Vector3(1.0f, 0.1f, 1.0f));
    Steps(2);

    WheelHit h;
    for (WheelCollider* w : {plain, ownBlock, trigger}) {
        ASSERT_TRUE(w->GetGroundHit(h));
        EXPECT_NEAR(h.point.y, 0.0f, 1e-3f);
        ASSERT_NE(h.collider.get(), nullptr);
        EXPECT_EQ(h.collider->sharedMaterial(), asphalt);
    }
    ASSERT_TRUE(layered->GetGroundHit(h));
    EXPECT_EQ(h.collider.get(), plate);
    EXPECT_EQ(h.collider->sharedMaterial(), nullptr);
    EXPECT_NEAR(h.point.y, 0.05f, 1e-3f);

    Physics::IgnoreLayerCollision(13, 20);
    Steps(1);
    ASSERT_TRUE(layered->GetGroundHit(h));
    EXPECT_EQ(h.collider->sharedMaterial(), asphalt);
}

TEST_F(WheelTest, FreeSpinFollowsMotorAndDampingAndTheBrakeHoldsItAtRest) {
    WheelCollider* w = Probe(Vector3(0.0f, 10.0f, 0.0f));  // nothing below
    const float T = 50.0f, d = 2.0f;
    const float I = 0.5f * 85.0f * 0.35f * 0.35f;
    w->SetWheelDampingRate(d);
    w->SetMotorTorque(T);
    const float tau = I / d;
    Seconds(tau);
    float omega = w->rpm() * 2.0f * float(M_PI) / 60.0f;
    EXPECT_NEAR(omega, T / d * (1.0f - std::exp(-1.0f)), 0.03f * T / d);
    Seconds(12.0f * tau);
    omega = w->rpm() * 2.0f * float(M_PI) / 60.0f;
    EXPECT_NEAR(omega, T / d, 0.01f * T / d);
    EXPECT_FALSE(w->isGrounded());

    w->SetMotorTorque(0.0f);
    w->SetBrakeTorque(500.0f);
    Seconds(1.0f);
    EXPECT_EQ(w->rpm(), 0.0f);
    // Held at zero, not pushed backwards, while the brake stays on.
    for (int i = 0; i < 20; ++i) {
        Steps(1);
        EXPECT_EQ(w->rpm(), 0.0f);
    }
    // A small motor torque below the brake torque does not turn it either.
    w->SetMotorTorque(-100.0f);
    Steps(10);
    EXPECT_EQ(w->rpm(), 0.0f);
}

TEST_F(WheelTest, SlipAndSteeringSigns) {
    MakeFloor();
    // Wheelspin: more torque than the grip can take.
    {
        CarRig car = MakeCar(Vector3(0.0f, 0.6f, 0.0f));
        Seconds(1.0f);
        car.Drive(4000.0f);
        Seconds(0.3f);
        WheelHit h;
        ASSERT_TRUE(car.rl().GetGroundHit(h));
        EXPECT_GT(car.rl().rpm(), 0.0f);
        EXPECT_GT(h.forwardSlip, 0.25f);
        Object::DestroyImmediate(car.root);
    }
    // Locked wheels at speed.
    {
        CarRig car = MakeCar(Vector3(20.0f, 0.6f, 0.0f));
        Seconds(1.0f);
        car.body->SetVelocity(Vector3(0.0f, 0.0f, 20.0f));
        for (WheelCollider* w : car.wheels) w->SetBrakeTorque(20000.0f);
        Steps(3);
        WheelHit h;
        ASSERT_TRUE(car.fl().GetGroundHit(h));
        EXPECT_LT(h.forwardSlip, -0.5f);
        EXPECT_EQ(car.fl().rpm(), 0.0f);
        Object::DestroyImmediate(car.root);
    }
    // Sliding to the right (+x).
    {
        CarRig car = MakeCar(Vector3(40.0f, 0.6f, 0.0f));
        Seconds(1.0f);
        car.body->SetVelocity(Vector3(3.0f, 0.0f, 0.0f));
        Steps(1);
        WheelHit h;
        ASSERT_TRUE(car.rr().GetGroundHit(h));
        EXPECT_GT(h.sidewaysSlip, 0.1f);
        Object::DestroyImmediate(car.root);
    }
    // Positive steering turns right when going forward.
    {
        CarRig car = MakeCar(Vector3(-40.0f, 0.6f, 0.0f));
        Seconds(1.0f);
        car.body->SetVelocity(Vector3(0.0f, 0.0f, 10.0f));
        for (WheelCollider* w : car.wheels) w->SetMotorTorque(0.0f);
        car.fl().SetSteerAngle(20.0f);
        car.fr().SetSteerAngle(20.0f);
        Seconds(1.0f);
        EXPECT_GT(car.root->transform()->forward().x, 0.1f);
        EXPECT_GT(car.body->angularVelocity().y, 0.1f);
    }
}

TEST_F(WheelTest, PropertiesAreValuesAndTakeEffectAtTheNextStep) {
    MakeFloor();
    WheelCollider* w = Probe(Vector3(0.0f, 0.45f, 0.0f));
    WheelFrictionCurve c = w->forwardFriction();
    c.stiffness = 3.0f;
    EXPECT_EQ(w->forwardFriction().stiffness, 1.0f);  // a read is a copy
    w->SetForwardFriction(c);
    EXPECT_EQ(w->forwardFriction(), c);
    w->SetMotorTorque(12.0f);
    w->SetBrakeTorque(7.0f);
    w->SetSteerAngle(-5.0f);
    Steps(3);
    EXPECT_EQ(w->motorTorque(), 12.0f);
    EXPECT_EQ(w->brakeTorque(), 7.0f);
    EXPECT_EQ(w->steerAngle(), -5.0f);

    // Longer travel reaches ground it could not reach before.
    GameObject* carrier = w->transform()->parent()->gameObject();
    carrier->transform()->SetPosition(Vector3(0.0f, 0.7f, 0.0f));
    Steps(1);
    EXPECT_FALSE(w->isGrounded());
    w->SetSuspensionDistance(0.5f);
    EXPECT_FALSE(w->isGrounded());
    Steps(1);
    EXPECT_TRUE(w->isGrounded());
}

TEST_F(WheelTest, WorldPoseFollowsCompressionSteerAndSpin) {
    MakeFloor();
    WheelCollider* w = Probe(Vector3(0.0f, 0.45f, 0.0f));
    w->SetSteerAngle(15.0f);
    w->SetMotorTorque(30.0f);
    w->SetWheelDampingRate(0.0f);
    Vector3 pos;
    Quaternion rot;
    float spin = 0.0f;
    for (int i = 0; i < 10; ++i) {
        Steps(1);
        spin += w->rpm() * 6.0f * 0.02f;
    }
    w->GetWorldPose(pos, rot);
    // Extension: 0.45 - 0.35 = 0.1 below the attach point.
    EXPECT_NEAR(pos.y, 0.45f - 0.1f, 1e-3f);
    EXPECT_NEAR(pos.x, 0.0f, 1e-4f);
    Vector3 axle = rot * Vector3::right();
    Vector3 forward = rot * Vector3::forward();
    // The axle shows the steer only; the spin turns the forward axis about it.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::right(), axle, Vector3::up()), 15.0f, 0.05f);
    Quaternion expected = Quaternion::AngleAxis(15.0f, Vector3::up()) * Quaternion::AngleAxis(spin, Vector3::right());
    EXPECT_LT(Vector3::Angle(forward, expected * Vector3::forward()), 0.1f);
    EXPECT_GT(spin, 1.0f);
}

class Destroyer : public Behaviour {
public:
    Ref<GameObject> target;
    int step = 0;
    int at = 5;
    void OnFixedUpdate() override {
        if (++step == at && target.get()) Object::Destroy(target.get());
    }
};

TEST_F(WheelTest, DisabledDestroyedAndNonFiniteCommands) {
    MakeFloor();
    CarRig car = MakeCar(Vector3(0.0f, 0.6f, 0.0f));
    Seconds(1.0f);
    car.fl().SetEnabled(false);
    Steps(1);
    WheelHit h;
    EXPECT_FALSE(car.fl().isGrounded());
    EXPECT_FALSE(car.fl().GetGroundHit(h));
    EXPECT_EQ(h.collider.get(), nullptr);
    EXPECT_EQ(car.fl().rpm(), 0.0f);
    // Without that wheel's spring the corner drops onto the body.
    Seconds(1.0f);
    EXPECT_LT(car.fl().transform()->position().y, car.rr().transform()->position().y - 0.05f);
    car.fl().SetEnabled(true);
    Seconds(1.0f);
    EXPECT_TRUE(car.fl().isGrounded());

    // Destroyed from a behaviour's physics-step hook in the middle of a frame.
    auto* d = car.root->AddComponent<Destroyer>();
    d->target = Ref<GameObject>(car.fr().gameObject());
    Ref<WheelCollider> fr(&car.fr());
    Seconds(1.0f);
    EXPECT_EQ(fr.get(), nullptr);
    EXPECT_TRUE(car.fl().isGrounded());
    EXPECT_TRUE(car.rr().isGrounded());

    LogCapture log;
    car.rl().SetMotorTorque(std::nanf(""));
    car.rl().SetSteerAngle(INFINITY);
    EXPECT_EQ(car.rl().motorTorque(), 0.0f);
    EXPECT_EQ(car.rl().steerAngle(), 0.0f);
    EXPECT_TRUE(log.Contains("motorTorque"));
    EXPECT_TRUE(log.Contains("steerAngle"));
    Steps(5);
    EXPECT_TRUE(std::isfinite(car.root->transform()->position().y));
}

TEST_F(WheelTest, BrakedCarComesToRestAndHoldsOnASlope) {
    // Flat: brake from 5 m/s, then it stays put.
    MakeFloor();
    CarRig car = MakeCar(Vector3(0.0f, 0.6f, 0.0f));
    Seconds(1.0f);
    car.body->SetVelocity(Vector3(0.0f, 0.0f, 5.0f));
    car.Drive(0.0f, 3000.0f, 1500.0f);
    Seconds(3.0f);
    EXPECT_LT(car.speed(), 0.02f);
    Vector3 rest = car.root->transform()->position();
    Seconds(3.0f);
    EXPECT_LT(Vector3::Distance(rest, car.root->transform()->position()), 0.01f);

    // A 10 degree slope, facing downhill, rear wheels braked (the handbrake).
    GameObject* slope = GameObject::Create("Slope");
    slope->transform()->SetPositionAndRotation(Vector3(100.0f, -0.5f, 0.0f), Quaternion::Euler(10.0f, 0.0f, 0.0f));
    slope->AddComponent<BoxCollider>()->SetSize(Vector3(40.0f, 1.0f, 80.0f));
    CarRig parked = MakeCar(Vector3(100.0f, 0.8f, 0.0f), Quaternion::Euler(10.0f, 0.0f, 0.0f));
    parked.Drive(0.0f, 0.0f, 4500.0f);
    Seconds(2.0f);
    Vector3 start = parked.root->transform()->position();
    Seconds(5.0f);
    EXPECT_LT(Vector3::Distance(start, parked.root->transform()->position()), 0.02f);
}

}  // namespace

namespace {

class WheelGroundTest : public WheelTest {};

// A parked car far from the centre of a very large box floor: the cast finds the face every step, the car
// does not creep, and it falls asleep.
TEST_F(WheelGroundTest, ACarAtRestFarOffCentreOnAHugeBoxStaysGroundedAndStill) {
    MakeFloor(0.0f, 20000.0f);
    CarRig car = MakeCar(Vector3(525.0f, 0.6f, -310.0f));
    Seconds(3.0f);
    Vector3 start = car.root->transform()->position();
    int ungrounded = 0;
    float maxLoad = 0.0f;
    for (int i = 0; i < int(60.0f / 0.02f); ++i) {
        Steps(1);
        for (WheelCollider* w : car.wheels) {
            WheelHit h;
            if (!w->GetGroundHit(h)) ++ungrounded;
            else maxLoad = std::fmax(maxLoad, h.force);
        }
    }
    EXPECT_EQ(ungrounded, 0);
    EXPECT_LT(Vector3::Distance(start, car.root->transform()->position()), 0.001f);
    EXPECT_LT(maxLoad, 1500.0f * 9.81f * 0.5f);  // no load spikes: a quarter of the weight, give or take
    EXPECT_TRUE(car.body->IsSleeping());
}

// Driving flat out across a very large box floor: every wheel keeps the ground on every step, without load
// spikes, and the car stays upright at its top speed.
TEST_F(WheelGroundTest, ACarDrivingFlatOutOnAHugeBoxKeepsTheGround) {
    MakeFloor(0.0f, 20000.0f);
    CarRig car = MakeCar(Vector3(10.0f, 0.6f, -4000.0f));
    car.body->SetDrag(0.05f);
    Seconds(1.5f);
    car.Drive(900.0f);
    int ungrounded = 0;
    float maxLoad = 0.0f, top = 0.0f;
    for (int i = 0; i < int(40.0f / 0.02f); ++i) {
        Steps(1);
        for (WheelCollider* w : car.wheels) {
            WheelHit h;
            if (!w->GetGroundHit(h)) ++ungrounded;
            else maxLoad = std::fmax(maxLoad, h.force);
        }
        top = std::fmax(top, car.forwardSpeed() * 3.6f);
    }
    EXPECT_EQ(ungrounded, 0);
    EXPECT_LT(maxLoad, 1500.0f * 9.81f * 0.5f);
    EXPECT_GT(top, 150.0f);
    EXPECT_GT(car.root->transform()->up().y, 0.99f);
}

// The cast meets spheres and capsules on their surface (a kinematic probe pushes nothing).
TEST_F(WheelGroundTest, CastMeetsSpheresAndCapsulesOnTheirSurface) {
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition(Vector3(0.0f, -50.0f, 0.0f));
    ball->AddComponent<SphereCollider>()->SetRadius(50.0f);
    GameObject* pipe = GameObject::Create("Pipe");
    pipe->transform()->SetPosition(Vector3(300.0f, -2.0f, 0.0f));
    auto* capsule = pipe->AddComponent<CapsuleCollider>();
    capsule->SetRadius(2.0f);
    capsule->SetHeight(40.0f);
    capsule->SetDirection(2);
    struct Spot {
        Vector3 at;
        float surfaceY;  // where the ground is below the attach point
    };
    const float dx = 3.0f;
    const Spot probes[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0f},
        {{dx, 0.0f, 0.0f}, std::sqrt(50.0f * 50.0f - dx * dx) - 50.0f},
        {{300.0f, 0.0f, 5.0f}, 0.0f},
        {{301.0f, 0.0f, -17.0f}, std::sqrt(3.0f) - 2.0f},
        {{300.0f, 0.0f, 19.5f}, std::sqrt(4.0f - 2.25f) - 2.0f},  // on the end cap
    };
    std::vector<WheelCollider*> wheels;
    for (const Spot& p : probes) wheels.push_back(Probe(p.at + Vector3(0.0f, p.surfaceY + 0.45f, 0.0f)));
    Steps(2);
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        SCOPED_TRACE(i);
        WheelHit h;
        ASSERT_TRUE(wheels[i]->GetGroundHit(h));
        EXPECT_NEAR(h.point.y, probes[i].surfaceY, 1e-4f);
    }
}

}  // namespace

namespace {

// Triangle meshes: the cast meets a face from its front only, at its height and with its normal, also on a
// scaled and turned mesh.
TEST_F(WheelGroundTest, CastMeetsTriangleFacesFromTheFrontOnly) {
    using engine::PhysicsMeshData;
    // A ramp rising 1 in 4 towards +z, front face up; and the same ramp with its winding reversed.
    std::vector<Vector3> pos = {{-5.0f, 0.0f, -5.0f}, {-5.0f, 2.5f, 5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 2.5f, 5.0f}};
    auto up = PhysicsMeshData::Make(pos, {0, 1, 2, 2, 1, 3});
    auto down = PhysicsMeshData::Make(pos, {0, 2, 1, 2, 3, 1});
    auto place = [](const char* name, std::shared_ptr<const PhysicsMeshData> mesh, const Vector3& at, float yaw,
                    float scale) {
        GameObject* g = GameObject::Create(name);
        g->transform()->SetPositionAndRotation(at, Quaternion::Euler(0.0f, yaw, 0.0f));
        g->transform()->SetLocalScale(Vector3(scale, scale, scale));
        g->AddComponent<MeshCollider>()->SetSharedMesh(std::move(mesh));
    };
    place("Up", up, Vector3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f);
    place("Down", down, Vector3(100.0f, 0.0f, 0.0f), 0.0f, 1.0f);
    place("Turned", up, Vector3(200.0f, 0.0f, 0.0f), 90.0f, 2.0f);  // rises towards +x, 20 m wide
    // Over the middle of each ramp (height 1.25 there); on the turned one 2 m up its slope (height 3).
    WheelCollider* onUp = Probe(Vector3(1.0f, 1.7f, 0.0f));
    WheelCollider* onDown = Probe(Vector3(101.0f, 1.7f, 0.0f));
    WheelCollider* onTurned = Probe(Vector3(202.0f, 3.45f, 3.0f));
    Steps(2);
    WheelHit h;
    ASSERT_TRUE(onUp->GetGroundHit(h));
    EXPECT_NEAR(h.point.y, 1.25f, 1e-4f);
    const float n = 1.0f / std::sqrt(1.0f + 0.0625f);
    EXPECT_NEAR(h.normal.y, n, 1e-4f);
    EXPECT_NEAR(h.normal.z, -0.25f * n, 1e-4f);
    EXPECT_FALSE(onDown->isGrounded());
    ASSERT_TRUE(onTurned->GetGroundHit(h));
    EXPECT_NEAR(h.point.y, 3.0f, 1e-4f);
    EXPECT_NEAR(h.normal.x, -0.25f * n, 1e-4f);
}

}  // namespace
