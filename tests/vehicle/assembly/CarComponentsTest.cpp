// The small car components: the frame merge (space, mirrored parts, exhausts), pop-up lights.
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/CarPopupLights.h"
#include "vehicle/CustomizationEngineHood.h"
#include "vehicle/MeshMergerFrame.h"

using namespace engine;

namespace {

// Builds small object trees by hand and checks three car components on them without loading any
// assets. The frame merge is called directly and its result read back from the frame's mesh, the
// part renderers and the exhaust objects. The pop-up lights and the garage hood work over time, so
// those tests push the engine loop in 0.02 s steps and compare angles after a known number of
// steps. Component fields are filled in before the call or step that reads them.
class CarComponentsTest : public engine::testing::EngineFixture {};

// Each call makes a new mesh, so parts never share one. Its corners differ in x and y, which lets
// a test tell from a merged vertex which corner it was and whether it was mirrored.
std::shared_ptr<Mesh> Triangle() {
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    m->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    m->SetUVs({{0, 0}, {1, 0}, {0, 1}});
    m->SetTriangles({0, 1, 2});
    return m;
}

// A negative scale on one axis gives a mirrored part.
GameObject* Part(const char* name, Transform* parent, const Vector3& pos, const Vector3& scale) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform()->SetLocalPosition(pos);
    g->transform()->SetLocalScale(scale);
    g->AddComponent<MeshFilter>()->SetSharedMesh(Triangle());
    g->AddComponent<MeshRenderer>();
    return g;
}

TEST_F(CarComponentsTest, FrameMergeJoinsPartsInTheFrameSpaceAndKeepsMirroredFacesOutwards) {
    GameObject* car = GameObject::Create("Car");
    // The car stands off the origin so that a merge in world space would show: the left corner
    // would come out at x 9 instead of -1.
    car->transform()->SetPosition(Vector3(10, 0, 0));
    GameObject* frame = GameObject::Create("Frame", car->transform());
    frame->transform()->SetLocalPosition(Vector3(0, 1, 0));
    GameObject* left = Part("L", frame->transform(), Vector3(-1, 0, 0), Vector3(1, 1, 1));
    GameObject* right = Part("R", frame->transform(), Vector3(1, 0, 0), Vector3(-1, 1, 1));
    GameObject* single = GameObject::Create("ExhaustSingle", frame->transform());
    GameObject* dual = GameObject::Create("ExhaustDual", frame->transform());
    // Both exhausts start in the opposite state to the one expected, so Combine has to switch each
    // of them.
    dual->SetActive(false);
    GameObject* boundsObj = GameObject::Create("Bounds", frame->transform());
    boundsObj->transform()->SetLocalScale(Vector3(2, 1, 3));
    auto* m = car->AddComponent<MeshMergerFrame>();
    m->frameParent = frame->transform();
    m->bounds = boundsObj->transform();
    m->exhaustSingle = single;
    m->exhaustDual = dual;

    m->Combine(ExhaustType::Dual);
    EXPECT_FALSE(single->activeSelf());
    EXPECT_TRUE(dual->activeSelf());
    ASSERT_TRUE(m->mR);
    auto mesh = frame->GetComponent<MeshFilter>()->sharedMesh();
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->vertices().size(), 6u);
    // In the frame's space: the left part's corner at its local position.
    EXPECT_NEAR(mesh->vertices()[0].x, -1.0f, 1e-5f);
    // Vertices 3 to 5 come from the second part: 1 * -1 + 1 = 0.
    EXPECT_NEAR(mesh->vertices()[4].x, 0.0f, 1e-5f) << "the mirrored part's (1,0,0) lands at frame x 0";
    // Both triangles face the same way in frame space (the mirrored one had its winding reversed).
    auto faceZ = [&](int t) {
        const auto& v = mesh->vertices();
        const auto& i = mesh->triangles();
        Vector3 a = v[i[t * 3]], b = v[i[t * 3 + 1]], c = v[i[t * 3 + 2]];
        // The z sign gives the winding. The plain triangle yields +1; mirrored in x without
        // reversing its indices it would yield -1, making the product below negative.
        return Vector3::Cross(b - a, c - a).z;
    };
    EXPECT_GT(faceZ(0) * faceZ(1), 0.0f);
    // The source renderers go off, otherwise the parts would be drawn a second time over the
    // merged mesh.
    EXPECT_FALSE(left->GetComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(right->GetComponent<MeshRenderer>()->enabled());
    // The triangles are flat in z, so this depth can only come from the bounds object: its z scale
    // of 3 counts as a half size, giving 6.
    EXPECT_NEAR(mesh->bounds().size().z, 6.0f, 1e-5f);

    m->SetExhaust(ExhaustType::HasExhaust);
    EXPECT_FALSE(single->activeSelf());
    EXPECT_FALSE(dual->activeSelf());
}

TEST_F(CarComponentsTest, AlreadyCombinedFramesSwitchExhaustsButMergeNothing) {
    GameObject* car = GameObject::Create("Car");
    GameObject* frame = GameObject::Create("Frame", car->transform());
    Part("P", frame->transform(), Vector3(), Vector3(1, 1, 1));
    GameObject* single = GameObject::Create("ExhaustSingle", frame->transform());
    single->SetActive(false);
    auto* m = car->AddComponent<MeshMergerFrame>();
    m->frameParent = frame->transform();
    // The bounds and the dual exhaust stay unset, so this path has to work without them.
    m->exhaustSingle = single;
    m->alreadyCombined = true;
    m->Combine(ExhaustType::Single);
    EXPECT_TRUE(single->activeSelf());
    EXPECT_FALSE(m->mR);
}

TEST_F(CarComponentsTest, PopupLightsSnapOutsideTheMenuAndTurnAt70DegreesASecondInIt) {
    GameObject* car = GameObject::Create("Car");
    GameObject* lamp = GameObject::Create("Lamp", car->transform());
    auto* l = car->AddComponent<CarPopupLights>();
    l->lightParts = {lamp->transform()};
    l->angleDown = 0;
    l->angleUp = -62;
    l->SetLights(true, true);
    for (int i = 0; i < 25; ++i) engine::Loop::Step(0.02f);
    // 25 steps of 0.02 s are 0.5 s, and 70 * 0.5 = 35 degrees.
    EXPECT_NEAR(l->current(), -35.0f, 0.05f);
    for (int i = 0; i < 25; ++i) engine::Loop::Step(0.02f);
    // Another 0.5 s would reach -70, so the turn has to stop at angleUp.
    EXPECT_NEAR(l->current(), -62.0f, 0.05f);

    l->SetLights(false, false);
    // Checked before any step: the lamp must already be down when SetLights returns.
    EXPECT_NEAR(lamp->transform()->localEulerAngles().x, 0.0f, 0.01f);
    engine::Loop::Step(0.02f);
    EXPECT_FALSE(car->GetComponent<CarPopupLights>()) << "removes itself once set outside the menu";
}

TEST_F(CarComponentsTest, GarageHoodOpensToItsWiderLimitWithoutItsHinge) {
    EXPECT_FLOAT_EQ(CustomizationEngineHood::OpenAngle(-60, 45), -60.0f);
    // With equal limits the upper one wins.
    EXPECT_FLOAT_EQ(CustomizationEngineHood::OpenAngle(-45, 45), 45.0f);
    Physics::Install();
    GameObject* car = GameObject::Create("Car");
    // Kinematic, so gravity doesn't move the car during the steps.
    car->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* hoodObj = GameObject::Create("Hood", car->transform());
    hoodObj->AddComponent<Rigidbody>();
    auto* joint = hoodObj->AddComponent<HingeJoint>();
    joint->SetAxis(Vector3(1, 0, 0));
    joint->SetLimits(JointLimits{-60.0f, 45.0f});
    auto* hood = hoodObj->AddComponent<CustomizationEngineHood>();
    engine::Loop::Step(0.02f);
    EXPECT_FALSE(hoodObj->GetComponent<HingeJoint>());
    EXPECT_FALSE(hoodObj->GetComponent<Rigidbody>());
    // The limits must be read before the hinge is removed, since the angle is still needed
    // afterwards.
    EXPECT_FLOAT_EQ(hood->targetOpen, -60.0f);
    hood->HoodOpen();
    for (int i = 0; i < 150; ++i) engine::Loop::Step(0.02f);
    EXPECT_NEAR(hood->targetCurrent, -60.0f, 0.1f);
    // DeltaAngle compares around the full circle, so 300 and -60 degrees count as equal.
    EXPECT_NEAR(Mathf::DeltaAngle(hoodObj->transform()->localEulerAngles().x, -60.0f), 0.0f, 0.2f);
    hood->HoodClose();
    for (int i = 0; i < 150; ++i) engine::Loop::Step(0.02f);
    EXPECT_NEAR(hood->targetCurrent, 0.0f, 0.1f);
}

}  // namespace
