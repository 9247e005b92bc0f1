/*
 * Hitches a trailer behind a car, dents and wears it by its contacts, and parts it from the car
 * when its health runs out. Setup picks template and hitch point and calls Attach, which holds the
 * body kinematic until OnStart releases it and makes a private mesh copy. After that, contacts
 * chain dent jobs on nA through handle, and EndOfFrame completes them before it uploads the
 * vertices and checks health. The stored anchors let OnReset place the trailer again, and handle
 * has to be completed before nA is freed.
 */
#include "damage/CarTrailer.h"

#include <algorithm>
#include <cmath>

#include "core/GameSettings.h"
#include "core/UtilityData.h"
#include "damage/CarHealth.h"
#include "damage/DamageHooks.h"
#include "damage/DeformJob.h"
#include "damage/MeshDeformer.h"
#include "damage/CarAccess.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Loop.h"
#include "platform/engine/Object.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/MeshData.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "vehicle/CarComponents.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarData.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/Kyvo_WheelCollider.h"
#include "vehicle/VehicleHooks.h"
#include "vehicle/WheelModel.h"

using namespace engine;

// --- pieces ----------------------------------------------------------------------------------------------------

void CarPartTrailer::OnCreate() {
    if (!coll) coll = gameObject()->GetComponent<BoxCollider>();
    // The margin is added to the full size, and the sum then serves as a half size: a collider 1
    // wide gives 1.5 to either side of its centre instead of 0.5.
    if (BoxCollider* c = coll) extents = c->size() + Vector3::one() * 0.5f;
    healthCur = healthMax;
}

void CarPartTrailer::Hit() {
    if (healthCur <= 0.0f) return;
    // With healthMax at 10 a piece takes between 5 and 10 hits to come off.
    healthCur -= static_cast<float>(Random::Range(1, 3));
    if (healthCur <= 0.0f) FallOff();
}

void CarPartTrailer::FallOff() {
    GameObject* go = gameObject();
    // Once loose, the piece needs its own working collider and body, so the collider is switched
    // on here in case it was off while the piece was mounted.
    if (BoxCollider* c = coll) c->SetEnabled(true);
    if (!go->GetComponent<Rigidbody>()) go->AddComponent<Rigidbody>();
    transform()->SetParent(nullptr, true);
    Object::Destroy(go, 10.0f);
    // The component goes at once while the object lives on for 10 seconds, so the trailer's
    // reference to this piece runs empty and later contacts skip it.
    Object::Destroy(this);
}

void CarPartTrailerHinge::Hit() {
    CarPartTrailer::Hit();
    if (destroyed()) return;  // it fell off in the base Hit
    // With healthMax at 10 this starts at 5 or below. The tests for an existing hinge and body
    // make the set-up happen once, however many hits follow.
    if (healthCur <= healthMax * 0.5f && !hinge && !gameObject()->GetComponent<Rigidbody>()) {
        Transform* parent = transform()->parent();
        // The search starts at the parent, not at the piece, so it finds the body the piece hangs
        // from rather than the one added on the next line.
        Rigidbody* parentBody = parent ? parent->gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
        gameObject()->AddComponent<Rigidbody>();
        HingeJoint* h = gameObject()->AddComponent<HingeJoint>();
        h->SetConnectedBody(parentBody);
        h->SetAxis(axis);
        h->SetLimits({l.x, l.y});
        h->SetUseLimits(true);
        hinge = h;
    }
}

void CarPartTrailerHinge::FallOff() {
    CarPartTrailer::FallOff();
    // The joint has to go as well, or the piece set loose by the base call would still be held by
    // the body it was hinged to.
    if (HingeJoint* h = hinge) Object::Destroy(h);
}

// --- the trailer -----------------------------------------------------------------------------------------------

void CarTrailer::OnCreate() {
    // The listener captures this, so its id is kept and OnDestroyed removes it; otherwise the loop
    // could call into a destroyed trailer.
    endOfFrame_ = Loop::jobsComplete().Add(this, [this] { EndOfFrame(); });
}

CarTrailer* CarTrailer::Setup(GameObject* car) {
    if (!car) return nullptr;
    auto* controller = car->GetComponent<Kyvo_CarControllerV3>();
    // The car's data: its assembly record's, else what the vehicle seam knows.
    CarInfo* info = car->GetComponent<CarInfo>();
    const CarData* data = info && info->data ? info->data.get() : nullptr;
    if (!data && controller) data = VehicleHooks::Visuals().Data(*controller);
    // 1.
    int id = data ? data->saveID : -1;
    // A car without data has id -1 and so gets the Default kind.
    auto type = (id == 17 || id == 91) ? GameSettings::TrailerType::Truck : GameSettings::TrailerType::Default;
    auto tmpl = GameSettings::GetRandomTrailer(type);
    if (!tmpl) {
        Log::Errorf("Car '{}': no trailer template of type {}", car->name(), static_cast<int>(type));
        return nullptr;
    }
    // 3. The hitch point in the car's frame.
    Vector3 hitchPoint = data ? data->trailerAnchor : Vector3::zero();
    // An anchor of exactly zero counts as not given. The hitch is then worked out from the chassis
    // mesh and the rear-left wheel.
    if (hitchPoint.sqrMagnitude() == 0.0f) {
        Transform* chassis = car->transform()->Find("Chassis/C");
        MeshCollider* mc = chassis ? chassis->gameObject()->GetComponent<MeshCollider>() : nullptr;
        Kyvo_WheelCollider* rl = controller ? controller->RearLeftWheelCollider.get() : nullptr;
        if (!mc || !mc->sharedMesh() || mc->sharedMesh()->positions.empty() || !rl) {
            Log::Errorf("Car '{}': no trailer anchor in its data and no 'Chassis/C' mesh collider and rear-left wheel "
                        "to place the hitch; it tows no trailer",
                        car->name());
            return nullptr;
        }
        // The box starts as a point at the first vertex, not at the origin, so the origin is not
        // counted as part of a mesh that lies away from it.
        Bounds b(mc->sharedMesh()->positions[0], Vector3::zero());
        for (const Vector3& p : mc->sharedMesh()->positions) b.Encapsulate(p);
        Vector3 wheel = car->transform()->InverseTransformPoint(rl->transform()->position());
        hitchPoint.x = 0.0f;
        // This is the rear end of the mesh less 0.1: a chassis at z 0 with its bounds centred at
        // 0.1 and extents of 2.2 puts the hitch at -2.2.
        hitchPoint.z = chassis->localPosition().z + b.center.z - b.extents.z - 0.1f;
        // Half the wheel radius above the wheel collider, less 0.1. A radius of 0.35 gives 0.075
        // above it; the cap of 0.4 keeps big wheels from raising the hitch by more than 0.1.
        hitchPoint.y = wheel.y + std::min(rl->radius, 0.4f) * 0.5f - 0.1f;
    }
    // 2.
    Transform* ct = car->transform();
    // This pose is provisional, 4.8 behind the car and 1 up; Attach moves the trailer to its exact
    // place before the joint is connected.
    GameObject* go = Object::Instantiate(tmpl, ct->position() - ct->forward() * 4.8f + Vector3::up(), ct->rotation());
    CarTrailer* t = go ? go->GetComponent<CarTrailer>() : nullptr;
    if (!t) {
        Log::Errorf("Car '{}': the trailer template has no CarTrailer", car->name());
        if (go) Object::Destroy(go);
        return nullptr;
    }
    // A trailer that cannot be hitched is destroyed here, so a failed Setup leaves no loose
    // trailer in the world.
    if (!t->Attach(car, hitchPoint)) {
        Object::Destroy(go);
        return nullptr;
    }
    return t;
}

// The needed components are checked before anything is changed, so on false neither the car nor
// its hub has been touched.
bool CarTrailer::Attach(GameObject* car, const Vector3& hitchPoint) {
    CarComponents* hub = car->GetComponent<CarComponents>();
    ConfigurableJoint* j = joint;
    Rigidbody* carBody = car->GetComponent<Rigidbody>();
    if (!hub || !j || !carBody) {
        Log::Errorf("Trailer '{}': needs a car with a hub and a body, and its own joint", gameObject()->name());
        return false;
    }
    cc = hub;
    hub->trailer = this;
    invincible = UtilityData::sceneMode != UtilityData::SceneMode::Demolition;
    // 4. The trailer's anchor on the car's hitch point.
    Transform* ct = car->transform();
    // The trailer takes the car's rotation, so the two offsets can be subtracted in one frame. At
    // unit scale, a hitch at z -2.2 and a joint anchor at z 1.5 put the trailer's origin at z
    // -3.7, and the two anchors coincide, so the joint starts without a pull.
    transform()->SetPositionAndRotation(ct->TransformPoint(hitchPoint - j->anchor()), ct->rotation());
    j->SetConnectedBody(carBody);
    j->SetConnectedAnchor(hitchPoint);
    anchor_ = j->anchor();
    connectedAnchor_ = hitchPoint;
    attached_ = true;
    if (Rigidbody* body = rb) {
        // The body stays kinematic until OnStart, so gravity and the joint cannot move the trailer
        // before its first frame.
        body->SetIsKinematic(true);
        if (GameObject* c = com) body->SetCenterOfMass(c->transform()->localPosition());
    }
    // 5. The chase camera moves up and back.
    if (auto* controller = car->GetComponent<Kyvo_CarControllerV3>())
        if (Transform* cam = controller->cameraTP) cam->SetLocalPosition(cam->localPosition() + Vector3{0, 1, -2});
    // 6.
    if (GameObject* h = hitch) h->transform()->SetParent(ct, true);
    TakeCarPaint(*car);
    return true;
}

void CarTrailer::TakeCarPaint(GameObject& carObject) {
    GameObject* car = &carObject;
    // From the merged body, else the paint of the car's body part; a car not merged keeps the trailer's own
    // glass. The wheel models become the car's rim option, once.
    MeshRenderer* bodyRenderer = meshBody ? meshBody->gameObject()->GetComponent<MeshRenderer>() : nullptr;
    if (bodyRenderer && bodyRenderer->sharedMaterials().size() == 2) {
        MeshDeformer* md = CarAccess::Deformer(*car);
        std::shared_ptr<Material> paint = md ? md->PaintMaterial() : nullptr;
        std::shared_ptr<Material> glass = md && paint ? md->GlassMaterial() : nullptr;
        // Without a merged body glass stays null, and the car's paint comes from the renderer
        // under its bodyParent, if there is one.
        if (!paint)
            if (CarInfo* info = car->GetComponent<CarInfo>(); info && info->bodyParent)
                if (auto* r = info->bodyParent->GetComponent<MeshRenderer>()) paint = r->sharedMaterial();
        if (paint) {
            for (auto& r : bodyParts)
                if (MeshRenderer* p = r) p->SetSharedMaterial(paint);
            // The order of the two materials matters: paint goes in slot 0 and glass in slot 1.
            bodyRenderer->SetSharedMaterials({paint, glass ? glass : bodyRenderer->sharedMaterials()[1]});
        }
        if (!wheelsTaken_) TakeCarWheels(*car);
    }
}

void CarTrailer::TakeCarWheels(GameObject& car) {
    CarInfo* info = car.GetComponent<CarInfo>();
    CarCustomization* options = CarCustomization::I();
    // The early returns leave wheelsTaken_ false, so when Attach comes too early for the rims, the
    // call from OnStart gets another try.
    if (!info || !options || info->wheelIndex < 0 || info->wheelIndex >= static_cast<int>(options->wheels.size())) return;
    Template* rim = options->wheels[static_cast<std::size_t>(info->wheelIndex)].Prefab();
    if (!rim) return;
    // The rim's paint is that of the car's front-left wheel.
    std::shared_ptr<Material> rimPaint;
    if (WheelModel* fl = info->wheelFL; fl && fl->wheel)
        if (auto* r = fl->wheel->gameObject()->GetComponent<MeshRenderer>()) rimPaint = r->sharedMaterial();
    // The loop works on the addresses of the two members because the replaced model has to be
    // written back; OnUpdate and the replay pose whatever they refer to.
    for (Ref<GameObject>* slot : {&wml, &wmr}) {
        GameObject* old = *slot;
        if (!old) continue;
        GameObject* fresh = Object::Instantiate(*rim);
        if (!fresh) continue;
        const Vector3 scale = old->transform()->localScale();  // a copy: ReplaceWheel destroys the old model first
        GameObject* placed = CarInfo::ReplaceWheel(old, fresh, scale);
        if (WheelModel* m = placed->GetComponent<WheelModel>()) {
            if (MeshFilter* w = m->wheel; w && rimPaint)
                if (auto* r = w->gameObject()->GetComponent<MeshRenderer>()) r->SetSharedMaterial(rimPaint);
            // A towed wheel has no brake.
            if (MeshRenderer* b = m->brake) Object::Destroy(b->gameObject());
            if (MeshFilter* d = m->brakeDisk) Object::Destroy(d->gameObject());
            // The component goes last, since the brake and disk objects are read through it.
            Object::Destroy(m);
        }
        *slot = Ref<GameObject>(placed);
    }
    wheelsTaken_ = true;
}

void CarTrailer::OnStart() {
    // Again on the first frame: the car may have been painted after the hitch.
    if (CarComponents* hub = cc) TakeCarPaint(*hub->gameObject());
    if (Rigidbody* body = rb) body->SetIsKinematic(false);
    for (WheelCollider* w : {wl.get(), wr.get()}) {
        if (!w) continue;
        w->SetBrakeTorque(0.0f);
        w->SetMotorTorque(0.01f);
    }
    if (MeshFilter* f = meshBody; f && f->sharedMesh()) {
        // Instances of one template can share a mesh, so the trailer dents a copy; writing to the
        // shared one would show this trailer's dents on the others.
        me = f->sharedMesh()->Copy();
        f->SetSharedMesh(me);
        meV = me->vertices();
        // The jobs write nA while meV is the buffer for the upload. Both come from the same
        // vertices, so their lengths match when EndOfFrame copies one into the other.
        nA = NativeArray<Vector3>(std::span<const Vector3>(meV));
    }
    healthCur = healthMax;
}

void CarTrailer::OnUpdate() {
    auto follow = [](WheelCollider* w, GameObject* model) {
        if (!w || !model) return;
        Vector3 p;
        Quaternion q;
        w->GetWorldPose(p, q);
        model->transform()->SetPositionAndRotation(p, q);
    };
    follow(wl, wml);
    follow(wr, wmr);
    float torque = 0.0f;
    if (CarComponents* hub = cc)
        if (Kyvo_CarControllerV3* car = hub->controller) {
            // Gas wins when both pedals are down. The torque is tiny and mainly carries a
            // direction; the pull itself comes from the car through the joint.
            if (car->gasInput > 0.0f)
                torque = 0.001f;
            else if (car->brakeInput > 0.0f)
                torque = -0.001f;
        }
    for (WheelCollider* w : {wl.get(), wr.get()})
        if (w) w->SetMotorTorque(torque);
}

void CarTrailer::OnContactBegin(const engine::Collision& c) {
    if (c.contacts.empty()) return;
    float q = c.relativeVelocity.sqrMagnitude();
    // Denting comes before the invincible test, so a trailer in a race still shows its damage
    // although it loses no health.
    JobDeform(c.contacts, q);
    if (!invincible) {
        // q is a squared speed: a contact at 10 m/s gives 100 and costs 0.4 health. The HUD's
        // strong flag needs a loss above 1, which means more than about 15.8 m/s.
        healthCur -= q * kHealthPerSpeedSquared;
        CarComponents* hub = cc;
        if (hub && hub->isPlayer) DamageHud::Get().TrailerDamaged(*this, q * kHealthPerSpeedSquared > 1.0f);
    }
    const Vector3& first = c.contacts[0].point;
    // The loop runs over a copy, so a change to parts during Hit could not invalidate it.
    auto pieces = parts;
    for (auto& ref : pieces) {
        CarPartTrailer* p = ref;  // a piece that fell off is gone: skipped
        if (!p || p->destroyed()) continue;
        BoxCollider* box = p->coll;
        Vector3 offset = box ? box->center() : Vector3::zero();
        // Just the first contact point is tested, but against every remaining piece; the enlarged
        // boxes can overlap, so one contact may hit several pieces.
        if (PointInOABB(first, *p->transform(), p->extents, offset)) p->Hit();
    }
}

bool CarTrailer::PointInOABB(const Vector3& point, const Transform& box, const Vector3& half, const Vector3& offset) {
    // In the box's own space the test becomes a plain range check on three axes. The bounds are
    // exclusive: with offset 0 and half 1.5, a local x of 1.4 is inside and 1.5 is not.
    Vector3 p = box.InverseTransformPoint(point);
    Vector3 lo = offset - half, hi = offset + half;
    return lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y && lo.z < p.z && p.z < hi.z;
}

void CarTrailer::JobDeform(const std::vector<ContactPoint>& contacts, float v) {
    // nA exists from OnStart on, so contacts before that leave no dent.
    if (!nA.IsCreated() || contacts.empty() || !meshBody) return;
    Vector3 p, n;
    for (const ContactPoint& c : contacts) {
        p = p + c.point;
        n = n + c.normal;
    }
    // All contacts of one collision become a single dent at their mean point. The mean normal is
    // not brought back to length 1, so contacts facing different ways give a shorter one.
    float k = 1.0f / static_cast<float>(contacts.size());
    p = p * k;
    n = n * k;
    // One NaN or infinity among the six components makes the whole sum non-finite, so a single
    // test covers them. Such a value would otherwise get into the vertices and stay there, as
    // later dents build on them.
    if (!std::isfinite(v) || v < 0.0f || !std::isfinite(p.x + p.y + p.z + n.x + n.y + n.z)) {
        Log::Errorf("Trailer '{}': dent refused", gameObject()->name());
        return;
    }
    Transform* t = meshBody->transform();
    Vector3 lp = t->InverseTransformPoint(p);
    Vector3 ln = t->InverseTransformDirection(n);
    // The limit keeps a contact from above or below from pushing the dent mostly along the body's
    // vertical axis.
    ln.y = std::clamp(ln.y, -0.5f, 0.5f);
    // The previous handle is passed as the dependency because all dents write the same array;
    // unchained jobs could run at the same time and overwrite each other's results.
    handle = DeformJob{nA.Slice(), lp, ln, DeformJob::DentAmount(v)}.Schedule(handle);
    meshDirty = true;
}

void CarTrailer::EndOfFrame() {
    if (meshDirty) {
        // The jobs must be finished before nA is read, or the upload could pick up half-written
        // vertices.
        handle.Complete();
        meshDirty = false;
        if (me && nA.IsCreated()) {
            nA.CopyTo(meV);
            me->EditVertices() = meV;
        }
    }
    // joint doubles as the once-only guard: it is cleared below, so later frames with health still
    // at zero neither call Die nor break the hitch again.
    if (healthCur <= 0.0f && joint) {
        if (CarComponents* hub = cc)
            if (CarHealth* h = hub->gameObject()->GetComponent<CarHealth>()) h->Die();
        ConfigurableJoint* j = joint;
        j->SetConnectedBody(nullptr);
        Object::Destroy(j);
        joint = nullptr;
    }
}

void CarTrailer::OnReset() {
    CarComponents* hub = cc;
    if (!hub || !attached_) return;
    Transform* ct = hub->transform();
    // This repeats the placement from Attach with the stored anchors, because the joint may be
    // gone by now.
    transform()->SetPositionAndRotation(ct->TransformPoint(connectedAnchor_ - anchor_), ct->rotation());
    if (Rigidbody* body = rb) {
        // Without clearing both velocities the trailer would carry its old motion into the new
        // place and tug at the car.
        body->SetVelocity(Vector3::zero());
        body->SetAngularVelocity(Vector3::zero());
    }
}

CarTrailer::ReplayFrame CarTrailer::CaptureReplayFrame() const {
    ReplayFrame f;
    f.position = transform()->position();
    f.rotation = transform()->rotation();
    // A missing wheel model leaves its spin at 0, and playback skips it in the same way.
    if (GameObject* m = wml) f.wheelSpinL = m->transform()->localEulerAngles().x;
    if (GameObject* m = wmr) f.wheelSpinR = m->transform()->localEulerAngles().x;
    return f;
}

void CarTrailer::ApplyReplayFrame(const ReplayFrame& f) {
    transform()->SetPositionAndRotation(f.position, f.rotation);
    if (GameObject* m = wml) m->transform()->SetLocalEulerAngles({f.wheelSpinL, 0, 0});
    if (GameObject* m = wmr) m->transform()->SetLocalEulerAngles({f.wheelSpinR, 0, 0});
}

void CarTrailer::ClearForReplay() {
    handle.Complete();
    // The joint is removed before the body it belongs to. With both references cleared, an
    // EndOfFrame that still runs finds no joint and cannot wreck the car during playback.
    if (ConfigurableJoint* j = joint) Object::Destroy(j);
    joint = nullptr;
    if (Rigidbody* body = rb) Object::Destroy(body);
    rb = nullptr;
    SetEnabled(false);
}

void CarTrailer::OnDestroyed() {
    // A job may still be writing to nA, so it has to finish before the array is disposed of below.
    handle.Complete();
    if (endOfFrame_) Loop::jobsComplete().Remove(endOfFrame_);
    endOfFrame_ = 0;
    if (nA.IsCreated()) nA.Dispose();
}

WRK_TYPE(CarPartTrailer) {
    // healthCur and extents are not registered because OnCreate works them out from healthMax and
    // the collider.
    t.Field("coll", &CarPartTrailer::coll).Field("healthMax", &CarPartTrailer::healthMax);
}
WRK_TYPE_BASE(CarPartTrailerHinge, CarPartTrailer) {
    t.Field("l", &CarPartTrailerHinge::l).Field("axis", &CarPartTrailerHinge::axis);
}
WRK_TYPE(CarTrailer) {
    t.Field("joint", &CarTrailer::joint)
        .Field("rb", &CarTrailer::rb)
        .Field("com", &CarTrailer::com)
        .Field("wl", &CarTrailer::wl)
        .Field("wr", &CarTrailer::wr)
        .Field("wml", &CarTrailer::wml)
        .Field("wmr", &CarTrailer::wmr)
        .Field("meshBody", &CarTrailer::meshBody)
        .Field("bodyParts", &CarTrailer::bodyParts)
        .Field("parts", &CarTrailer::parts)
        .Field("hitch", &CarTrailer::hitch)
        .Field("healthMax", &CarTrailer::healthMax);
}
