/*
 * Simulates a hinged body panel that swings without a physics joint and can break off. HingeCreate
 * must come first: it copies what it needs from the joint, body and colliders and then removes
 * them. OnFixedUpdate samples the car's velocities, and OnUpdate turns them into an angle while
 * the panel is active and attached. Collision adds up damage; past dyn the swing starts, and past
 * falloff FallOff makes the panel a free body. ReplayReset closes it again, and the door type
 * narrows the limits when side bars are fitted.
 */
#include "damage/CarPartHingeJoint.h"

#include <algorithm>
#include <cmath>

#include "core/GameSettings.h"
#include "core/Utility.h"
#include "damage/CarAccess.h"
#include "damage/MeshDeformer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/VehicleHooks.h"

using namespace engine;


void CarPartHingeJoint::HingeCreate() {
    GameObject* go = gameObject();
    // 1. What the template's joint and body say.
    HingeJoint* j = go->GetComponent<HingeJoint>();
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    if (j) {
        limits = {j->limits().min, j->limits().max};
        axis = j->axis();
        rbConnected = j->connectedBody();
    }
    prntOriginal = transform()->parent();
    posOriginal = transform()->localPosition();
    if (rb) center = rb->centerOfMass();
    // A body whose mass centre the physics has not worked out yet: its only collider, a box, centres it.
    if (auto* box = go->GetComponent<BoxCollider>(); box && rb && center == Vector3::zero() && go->GetComponents<Collider>().size() == 1)
        center = box->center();
    // 2. Which velocities swing the panel; a later non-zero axis component decides the side.
    if (axis.x != 0.0f) {
        offset = center.z < 0.0f ? -1.0f : 1.0f;
        axisAffectedByVelocity.y = 1.0f;
    }
    // A panel at local x = -0.7 gets z = -1 and one at 0.7 gets z = 1, so with equal offset the
    // same forward speed swings the two sides opposite ways.
    if (axis.y != 0.0f) {
        offset = center.y < 0.0f ? -1.0f : 1.0f;
        axisAffectedByVelocity.x = 1.0f;
        axisAffectedByVelocity.z = transform()->localPosition().x < 0.0f ? -1.0f : 1.0f;
    }
    if (axis.z != 0.0f) {
        offset = center.x > 0.0f ? -1.0f : 1.0f;
        axisAffectedByVelocity.y = 1.0f;
    }
    // 4. The collider it falls off with.
    if (auto* box = go->GetComponent<BoxCollider>()) {
        cCenter = box->center();
        cSize = box->size();
    } else if (auto* mesh = go->GetComponent<MeshCollider>()) {
        collMesh = mesh->sharedMesh();
    }
    // 5. The physics joint is not used: the swing is simulated.
    if (j) Object::DestroyImmediate(j);
    if (rb) Object::DestroyImmediate(rb);
    for (Collider* c : go->GetComponents<Collider>()) Object::DestroyImmediate(c);
    if (Rigidbody* body = rbConnected) car = body->gameObject()->GetComponent<Kyvo_CarControllerV3>();
    // 3. In a match the panel waits, switched off, drawn by the combined body.
    if (VehicleHooks::Match().HasMatchManager()) go->SetActive(false);
}

void CarPartHingeJoint::OnFixedUpdate() {
    Kyvo_CarControllerV3* c = car;
    // velAng is kept in the panel's own space, but vel stays in world space, as HandleVelocity
    // converts it.
    velAng = c ? transform()->InverseTransformDirection(c->velAngular) : Vector3::zero();
    Rigidbody* body = rbConnected;
    vel = body ? body->GetPointVelocity(transform()->position()) : Vector3::zero();
    if (velAng.magnitude() < 0.05f) velAng = Vector3::zero();
    if (vel.magnitude() < 0.05f) vel = Vector3::zero();
}

Vector3 CarPartHingeJoint::HandleVelocity(const Vector3& v) const {
    Vector3 l = transform()->InverseTransformVector(v);
    // With axis (1, 0, 0), offset 1, axisAffectedByVelocity (0, 1, 0) and a panel neither rotated
    // nor scaled, a downward v of 5 gives l.y = -5, s = 5 and a result of (5, 0, 0).
    float s = -Vector3::Dot(l, axisAffectedByVelocity);
    return axis * s * offset;
}

void CarPartHingeJoint::OnUpdate() {
    if (!active || disconnected) return;
    float dt = Time::deltaTime();
    Vector3 g = HandleVelocity(Vector3::down() * gC);
    Vector3 v = HandleVelocity(vel * -0.1f);
    Vector3 spin = Vector3::Scale(velAng * 10.0f, axis);
    Vector3 target = Vector3::ClampMagnitude(v + spin, maxMagnitude);
    // The gravity term is added outside MoveTowards, so neither maxMagnitude nor the rate of 50
    // per second bounds it.
    fakedAngularVelocity = g + Vector3::MoveTowards(fakedAngularVelocity, target, 50.0f * dt);
    gC = Mathf::MoveTowards(gC, 10.0f, 10.0f * dt);
    // With a unit axis this means a turn rate above 1 about the hinge; the gravity build-up then
    // starts again from 0.
    if (spin.magnitude() > 10.0f) gC = 0.0f;
    tmp = tmp + fakedAngularVelocity * 10.0f * dt;
    float* t[3] = {&tmp.x, &tmp.y, &tmp.z};
    float* f[3] = {&fakedAngularVelocity.x, &fakedAngularVelocity.y, &fakedAngularVelocity.z};
    const float a[3] = {axis.x, axis.y, axis.z};
    for (int i = 0; i < 3; ++i) *t[i] = Mathf::Clamp(*t[i], limits.x, limits.y);
    for (int i = 0; i < 3; ++i) {
        if (a[i] == 0.0f) continue;
        // Exact comparison works because Clamp has just stored the limit itself. The panel
        // rebounds with 30 to 50 percent of its speed: 4 becomes a value between -1.2 and -2.
        if (*t[i] == limits.x || *t[i] == limits.y) {
            *f[i] = -(*f[i] * Random::Range(0.3f, 0.5f));
            gC = 0.0f;
        }
    }
    transform()->SetLocalEulerAngles(tmp);
}

void CarPartHingeJoint::Collision(float d, const Vector3& /*p*/, const Vector3& /*n*/) {
    if (disconnected) return;
    // One hit adds at most 0.07: d = 0.01 adds 0.03, while d = 0.05 adds 0.07 and not 0.15.
    damage += std::min(d * 3.0f, 0.07f);
    if (damage > dyn && !active) {
        active = true;
        // At UltraLow the panel counts as active but is not switched on, and its substitute
        // collider stays as it is; damage still adds up toward falling off.
        if (CarAccess::Quality() != Utility::GraphicsQuality::UltraLow) {
            if (GameObject* c = tmpCollider) c->SetActive(false);
            gameObject()->SetActive(true);
        }
    }
    if (damage > falloff) FallOff();
}

void CarPartHingeJoint::OnCarCollision(float d, const Vector3& /*p*/, const Vector3& n) {
    if (!active || disconnected) return;
    fakedAngularVelocity = fakedAngularVelocity + HandleVelocity(n * d * 300.0f * Random::Range(0.5f, 1.0f));
}

void CarPartHingeJoint::FallOff() {
    if (disconnected) return;
    GameObject* go = gameObject();
    // 1.
    if (!go->activeSelf()) go->SetActive(true);
    if (GameObject* c = tmpCollider; c && c->activeSelf()) c->SetActive(false);
    // 2. Its group stops denting (the deformer of the car it leaves).
    disconnected = true;
    if (MeshDeformer* md = CarAccess::Deformer(*go)) md->RemoveMeshGroupFromDeformation(transform());
    // 3.
    transform()->SetParent(nullptr, true);
    if (GameObject* a = attCollider) a->SetLayer(GameSettings::layerCarPart);
    // 4. A free body moving with the car.
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    if (!rb) rb = go->AddComponent<Rigidbody>();
    if (Rigidbody* from = rbConnected) {
        rb->SetVelocity(from->velocity());
        rb->SetAngularVelocity(from->angularVelocity());
    }
    if (collMesh) {
        auto* mc = go->AddComponent<MeshCollider>();
        mc->SetConvex(true);
        mc->SetSharedMesh(collMesh);
    } else {
        auto* box = go->AddComponent<BoxCollider>();
        box->SetCenter(cCenter);
        box->SetSize(cSize);
    }
    // 5.
    switchOff_ = StartCoroutine(SwitchOffLater());
}

Task CarPartHingeJoint::SwitchOffLater() {
    co_await WaitForSeconds{10.0f};
    gameObject()->SetActive(false);
}

void CarPartHingeJoint::ReplayReset() {
    GameObject* go = gameObject();
    // A SwitchOffLater still waiting would otherwise hide the panel during a later run.
    if (go->activeSelf()) StopCoroutine(switchOff_);
    go->SetActive(false);
    damage = 0.0f;
    active = false;
    disconnected = false;
    // The swing starts again from rest, and the substitute collider stands in for the closed panel again.
    tmp = Vector3::zero();
    fakedAngularVelocity = Vector3::zero();
    gC = 0.0f;
    if (GameObject* c = tmpCollider) c->SetActive(true);
    transform()->SetParent(prntOriginal, false);
    transform()->SetLocalPosition(posOriginal);
    transform()->SetLocalRotation(Quaternion::identity());
    // FallOff adds a collider without looking for an old one, so those of the last fall must go
    // before the panel can fall again.
    if (auto* rb = go->GetComponent<Rigidbody>()) Object::DestroyImmediate(rb);
    for (Collider* c : go->GetComponents<Collider>()) Object::DestroyImmediate(c);
}

void CarPartHingeJointDoor::PartStart() {
    currentHealth = maxHealth;
    // HingeCreate overwrites the limits when there is a joint, so this narrowing lasts only if it
    // runs afterwards. Limits of (0, 70) on a door at x = -0.7 become (0, 2); on the other side
    // (-70, 0) becomes (-2, 0).
    if (CarAccess::LimitDoorRotation(*gameObject())) {
        if (transform()->localPosition().x < 0.0f)
            limits.y = 2.0f;
        else
            limits.x = -2.0f;
    }
}

WRK_TYPE_BASE(CarPartHingeJoint, CarPart) {}
WRK_TYPE_BASE(CarPartHingeJointDoor, CarPartHingeJoint) {}
