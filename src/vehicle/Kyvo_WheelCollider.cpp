/*
 * Runs one car wheel in three stages that share the fields of the class. Creation finds the
 * physics wheel and works out which corner this is; PartStart then derives drive share and mark
 * width from the car's data. Each physics step stores the contact, slip and road speed, and the
 * frame step feeds those stored values into motor, brakes, ESP and skid marks, so commands rest on
 * the last physics contact. Friction takes a slower path: the curves are kept in fields and pushed
 * to the physics wheel only at a ground refresh.
 */
#include "vehicle/Kyvo_WheelCollider.h"

#include <array>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"
#include "vehicle/CarComponents.h"
#include "vehicle/CarData.h"
#include "vehicle/CarDynamics.h"
#include "core/GamePrefabs.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/Kyvo_Skidmarks.h"
#include "vehicle/WheelModel.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

// ---- creation -------------------------------------------------------------------------------------------

void Kyvo_WheelCollider::EnsureCreated() {
    // The flag is set before the work starts, so a later call from OnCreate or the controller
    // cannot add a second psSpawn child or a second emitter.
    if (setUp_) return;
    setUp_ = true;
    // 1.
    wheelCollider = GetComponent<engine::WheelCollider>();
    comps = GetComponentInParent<CarComponents>(true);
    // 2. The scene's skid-mark layer, made from its template when the scene has none.
    skidmarks = Kyvo_Skidmarks::I();
    if (!skidmarks) {
        if (engine::GameObject* go = engine::Object::Instantiate(GamePrefabs::I()->prefabSkidmarksMng, Vector3::zero(),
                                                                 Quaternion::identity()))
            skidmarks = go->GetComponentInChildren<Kyvo_Skidmarks>(true);
    }
    engine::WheelCollider* wc = wheelCollider.get();
    if (wc) {
        // 3, 4.
        wc->SetMass(85.0f);
        // The fields start from the physics wheel's own curves. Later refreshes replace only the
        // stiffness, so the slip points set on the physics wheel survive.
        forwardFrictionCurve = wc->forwardFriction();
        sidewaysFrictionCurve = wc->sidewaysFriction();
        wc->SetForwardFriction(forwardFrictionCurve);
        wc->SetSidewaysFriction(sidewaysFrictionCurve);
        radius = wc->radius();
        suspensionDistance = wc->suspensionDistance();
    }
    // 5.
    const Vector3 p = transform()->localPosition();
    // Must come before RefreshTyreFactors, which picks the axle by frontWheel. A wheel exactly at
    // x = 0 counts as right, one at z = 0 as rear.
    leftWheel = p.x < 0.0f;
    frontWheel = p.z > 0.0f;
    // 6.
    RefreshTyreFactors();
    // 7, 8.
    engine::GameObject* spawn = engine::GameObject::Create("psSpawn", transform());
    // Uses the radius copied above: with 0.4 the point sits 0.3 below the wheel's origin. Without
    // a physics wheel the radius is still 0 and the point falls on the origin itself.
    spawn->transform()->SetLocalPositionAndRotation(Vector3(0.0f, -0.75f * radius, 0.0f), Quaternion::identity());
    psSpawn = spawn->transform();
    psS = VehicleHooks::NewEmitter(2);
    // Stays off until Frictions sees enough slip on the ground.
    psS->enabled = false;
}

// Prefers the hub's reference, letting the hub resolve it on first use, and searches the parents
// only when that yields nothing. The result can still be null, so callers test it.
Kyvo_CarControllerV3* Kyvo_WheelCollider::controller() const {
    if (CarComponents* c = comps.get()) {
        if (!c->controller) c->Resolve();
        if (c->controller) return c->controller.get();
    }
    return GetComponentInParent<Kyvo_CarControllerV3>(true);
}

// Changes only the kept factors. They reach the physics wheel when Frictions next refreshes the
// ground; call RefreshGroundNow as well to have that happen at the next grounded step. Without a
// controller the previous factors stay.
void Kyvo_WheelCollider::RefreshTyreFactors() {
    const Kyvo_CarControllerV3* c = controller();
    if (!c) return;
    tyreFrictionFactorLong = frontWheel ? c->tyreFrictionFactorFrontLong : c->tyreFrictionFactorRearLong;
    tyreFrictionFactorLat = frontWheel ? c->tyreFrictionFactorFrontLat : c->tyreFrictionFactorRearLat;
}

void Kyvo_WheelCollider::ApplyDriveShare() {
    const Kyvo_CarControllerV3* c = controller();
    if (!c || !c->stats) return;
    // Cleared first, so offsets from an earlier rear-drive setup do not survive a change of drive
    // type.
    fowFrictionMod = 0.0f;
    sidFrictionMod = 0.0f;
    switch (c->stats->driveType) {
        case CarDriveType::AWD:
            // Shares are per wheel: on a four-wheel car AWD gives 4 x 0.5 and a single driven axle
            // 2 x 1.0, so the sum is 2 either way.
            torquePercentage = 0.5f;
            break;
        case CarDriveType::RWD:
            torquePercentage = frontWheel ? 0.0f : 1.0f;
            if (!frontWheel) {
                fowFrictionMod = c->stats->frictionModForward;
                sidFrictionMod = c->stats->frictionModSide;
            }
            break;
        case CarDriveType::FWD:
        default:
            torquePercentage = frontWheel ? 1.0f : 0.0f;
            break;
    }
}

void Kyvo_WheelCollider::PartStart() {
    CarPart::PartStart();
    // Emptied so that a repeated start does not list the other wheels twice.
    allWheelColliders.clear();
    if (Kyvo_CarControllerV3* c = controller()) {
        for (const auto& w : c->allWheelColliders)
            if (w && w.get() != this) allWheelColliders.push_back(w);
        if (const CarData* data = VehicleHooks::Visuals().Data(*c))
            skidWidth = 0.75f * (frontWheel ? data->tireWidthFront : data->tireWidthRear);
    }
    ApplyDriveShare();
    UpdateWheelModelParentTransform();
}

// Has to run again whenever wheelModel is replaced or moved to another parent, because WheelAlign
// uses the stored pivot. Without a model the pivot is null and WheelAlign places nothing.
void Kyvo_WheelCollider::UpdateWheelModelParentTransform() {
    wheelModelParentTransform = wheelModel ? wheelModel->transform()->parent() : nullptr;
}

engine::WheelFrictionCurve Kyvo_WheelCollider::SetFrictionCurves(engine::WheelFrictionCurve curve, float extremumSlip,
                                                                 float extremumValue, float asymptoteSlip,
                                                                 float asymptoteValue) {
    curve.extremumSlip = extremumSlip;
    curve.extremumValue = extremumValue;
    curve.asymptoteSlip = asymptoteSlip;
    curve.asymptoteValue = asymptoteValue;
    return curve;
}

// A missing controller also counts as over, which keeps the motor off. The speed test is strict,
// so a car at exactly maxSpeed still pulls.
bool Kyvo_WheelCollider::OverTorque() const {
    const Kyvo_CarControllerV3* c = controller();
    return !c || c->speed > c->maxSpeed || !c->engineRunning;
}

// ---- frame step ----------------------------------------------------------------------------------------

void Kyvo_WheelCollider::ManualUpdate() {
    Kyvo_CarControllerV3* c = controller();
    engine::WheelCollider* wc = wheelCollider.get();
    // On this early return nothing is written, so the physics wheel keeps its last motor, steering
    // and brake commands.
    if (!c || !c->isActiveAndEnabled() || !wc || !c->stats) return;
    // 2. The visible wheel.
    WheelAlign();
    // 3. Motor.
    if (torquePercentage > 0.0f) {
        const float engineTorque = float(c->engine.engineTorque);
        float torque = c->stats->speedModifier * torquePercentage * engineTorque;
        if (c->TCS)
            torque = car_dynamics::TractionControl(torque, wc->rpm(), currentGroundHit.forwardSlip, c->TCSStrength,
                                                   engineTorque, c->TCSAct);
        // Applied after traction control, so the limiter has the last word on the torque.
        if (OverTorque()) torque = 0.0f;
        // Stays 0 when the car has no torque curves, which makes the motor torque below 0 too.
        float curve = 0.0f;
        if (!c->engineTorqueCurve.empty()) {
            // Gears outside the list use the nearest curve: with five curves, gear -1 reads index
            // 0 and gear 7 reads index 4.
            const int g = Mathf::Clamp(c->currentGear, 0, int(c->engineTorqueCurve.size()) - 1);
            // Multiplying by the direction makes the lookup speed positive in reverse: a wheel
            // speed of -20 with direction -1 reads the curve at 20.
            curve = c->engineTorqueCurve[std::size_t(g)].Evaluate(wheelRPMToSpeed * float(c->direction));
        }
        // All factors multiply, so a fully pressed clutch (1) or no gas gives zero. Torque 400,
        // clutch 0.25, boost 1, gas 0.5, curve 0.8 and direction -1 give -120.
        wc->SetMotorTorque(torque * (1.0f - c->clutchInput) * c->_boostInput() * c->_gasInput() * curve *
                           float(c->direction));
    }
    // 4. Steering.
    if (frontWheel)
        wc->SetSteerAngle(car_dynamics::FrontSteerAngle(c->_steerInput, c->driftAngle, c->applyCounterSteering,
                                                        c->currentGear, c->curMaxSteerAngle));
    // 5. Brakes, through ABS. With the handbrake pulled the front brakes keep their last torque.
    const float h = c->handbrakeInput;
    // Both brake cases go through here, so ABS judges each by the forward slip of the last physics
    // step.
    const auto brakeWithAbs = [&](float b) {
        wc->SetBrakeTorque(car_dynamics::BrakeWithAbs(b, currentGroundHit.forwardSlip, c->speed, h, c->ABS,
                                                      c->ABSThreshold, c->ABSAct));
    };
    if (h > 0.1f) {
        // While the handbrake is above 0.1 the brake pedal is not read. With brakeTorque 2000 a
        // full pull asks for 3000 on each rear wheel before ABS.
        if (!frontWheel) brakeWithAbs(h * c->brakeTorque * 1.5f);
    } else {
        // The rear axle gets half: a full pedal with brakeTorque 2000 asks for 2000 in front and
        // 1000 at the rear.
        brakeWithAbs(c->brakeTorque * Mathf::Clamp(c->_brakeInput(), 0.0f, 1.0f) * (frontWheel ? 1.0f : 0.5f));
    }
    // 6. ESP brakes single corners; it replaces the brake torque just set.
    if (c->ESP && h < 0.5f) {
        // The mirrored sign lets only one side brake. With rearSlip -0.4, brakeTorque 2000 and
        // ESPStrength 0.5 the left front wheel gets 400 and the right one 0.
        if (c->underSteering && frontWheel) {
            const float s = leftWheel ? -c->rearSlip : c->rearSlip;
            wc->SetBrakeTorque(c->brakeTorque * c->ESPStrength * Mathf::Max(0.0f, s));
        }
        // The same scheme for the rear axle, steered by the slip of the front axle.
        if (c->overSteering && !frontWheel) {
            const float s = leftWheel ? -c->frontSlip : c->frontSlip;
            wc->SetBrakeTorque(c->brakeTorque * c->ESPStrength * Mathf::Max(0.0f, s));
        }
    }
    // 7. Skid particles start at the bottom of the wheel.
    if (psS && psSpawn) {
        // The emitter record holds its own position, so it is moved along every frame. Its
        // velocity points backwards at a tenth of the start speed: 5 gives 0.5.
        psS->position = psSpawn->position();
        psS->velocity = psSpawn->forward() * (psS->startSpeed * -0.1f);
    }
    // 8. Skid marks.
    if (c->autoSkidmarks) {
        if (currentGrounded) {
            SkidMarks(c->vel);
        } else {
            // Breaks the trail, so that landing starts a new mark instead of joining the one from
            // before the jump.
            lastSkidmark = -1;
            wheelSlipAmountForward = wheelSlipAmountSideways = totalSlip = 0.0f;
        }
    }
}

// Writes two transforms: the pivot takes position and steering, the wheel mesh below it takes spin
// and wobble. The physics wheel must exist, which ManualUpdate checks before the call.
void Kyvo_WheelCollider::WheelAlign() {
    engine::WheelCollider* wc = wheelCollider.get();
    const float dt = engine::Time::deltaTime();
    engine::Transform* pivot = wheelModelParentTransform.get();
    // Spin (right-hand wheel models face the other way, so they turn the other way round).
    const float rpm = wc->rpm();
    // One turn a minute is 6 degrees a second, so 500 rpm over 0.02 s adds 60 degrees.
    wheelRotation += (leftWheel ? 1.0f : -1.0f) * rpm * 6.0f * dt;
    // Keeps the angle small, so that a long drive does not wear away its float precision; the sign
    // is kept.
    wheelRotation = std::fmod(wheelRotation, 360.0f);
    engine::Transform* mesh = (wheelModel && wheelModel->wheel) ? wheelModel->wheel->transform() : nullptr;
    // The tyre's turn; it is set once, with the wobble of a damaged wheel added to its angles.
    Quaternion spin = Quaternion::AngleAxis(wheelRotation, Vector3::right());
    // Steering, shown a little behind the physics wheel. The pivot sits where the physics wheel is; its place
    // and turn are set at once.
    const float shown = Mathf::Lerp(oldSteerAngle, wc->steerAngle(), 30.0f * dt);
    // The physics wheel reports a world position while the pivot is set in local space, hence the
    // conversion through the pivot's parent. Without a parent the two are the same.
    if (pivot) {
        const Vector3 pos = wc->WorldPosition();
        engine::Transform* up = pivot->parent();
        pivot->SetLocalPositionAndRotation(up ? up->InverseTransformPoint(pos) : pos,
                                           Quaternion::AngleAxis(shown, Vector3::up()));
    }
    // Start of the next frame's blend. At 60 frames a second the weight is 0.5, so half of the
    // remaining angle closes in each frame.
    oldSteerAngle = shown;
    // Wobble of a damaged wheel.
    if (wobbleFactor > 0.0f) {
        // The wobble moves only while the wheel turns and gets no faster above 50 rpm: there, a
        // 0.02 s frame moves it by 1 degree.
        const float step = dt * Mathf::Clamp(std::fabs(rpm), 0.0f, 50.0f);
        wobble.x = Mathf::MoveTowards(wobble.x, wobbleTarget.x, step);
        wobble.y = Mathf::MoveTowards(wobble.y, wobbleTarget.y, step);
        // Exact comparison works because MoveTowards ends on the target itself. The new target is
        // random: with a maximum of 5 degrees and a factor of 0.4 it lies within 2 degrees either
        // way.
        if (wobble.x == wobbleTarget.x)
            wobbleTarget.x = engine::Random::Range(-wobbleMaxAngle, wobbleMaxAngle) * wobbleFactor;
        if (wobble.y == wobbleTarget.y)
            wobbleTarget.y = engine::Random::Range(-wobbleMaxAngle, wobbleMaxAngle) * wobbleFactor;
        if (mesh) {
            const Vector3 e = Quaternion::Normalize(spin).eulerAngles();  // the angles of the turn as kept
            // The x axis carries the spin, so the two wobble components tilt the wheel about y and
            // z.
            spin = Quaternion::Euler(Vector3(e.x, e.y + wobble.x, e.z + wobble.y));
        }
    }
    if (mesh) mesh->SetLocalRotation(spin);
}

void Kyvo_WheelCollider::SkidMarks(const Vector3& vel) {
    // The slip amounts are kept fresh on every ground (the skid emitter and the tyre sounds read them).
    wheelSlipAmountSideways = std::fabs(currentGroundHit.sidewaysSlip);
    wheelSlipAmountForward = std::fabs(currentGroundHit.forwardSlip);
    // Forward slip counts half: 0.3 sideways and 0.6 forward give 0.6.
    totalSlip = wheelSlipAmountSideways + wheelSlipAmountForward * 0.5f;
    if (!gT.skidmarks) return;
    // The same limits switch the skid particles in Frictions; change both together, or smoke and
    // marks no longer agree.
    if (wheelSlipAmountForward > 0.5f || wheelSlipAmountSideways > 0.25f) {
        // A wheel spinning on a car that hardly moves lays no mark.
        if (vel.magnitude() > 1.0f) {
            Vector3 point;
            engine::Transform* model = wheelModel ? wheelModel->transform() : nullptr;
            if (model && model->parent()) {
                // The lowest point of the shown wheel, raised by 0.01 so the mark does not sink
                // into the road. A radius of 0.35 gives 0.34 below the model's origin.
                point = model->parent()->TransformPoint(model->localPosition() -
                                                        Vector3(0.0f, radius - 0.01f, 0.0f));
            } else if (engine::WheelCollider* wc = wheelCollider.get()) {
                Quaternion rot;
                wc->GetWorldPose(point, rot);
                point -= transform()->up() * (radius - 0.01f);
            }
            // Looked up again because the layer may be absent at creation or gone since.
            if (!skidmarks) skidmarks = Kyvo_Skidmarks::I();
            std::array<engine::Vector2, 4> uv{};
            for (std::size_t i = 0; i < uv.size() && i < gT.uvCoordinates.size(); ++i) uv[i] = gT.uvCoordinates[i];
            // The returned section goes back in on the next call, which is what joins the sections
            // into a trail. Strength is the mean of both slips: 0.6 and 0.4 give 0.5.
            lastSkidmark = skidmarks ? skidmarks->AddSkidMark(point, currentGroundHit.normal,
                                                              (wheelSlipAmountForward + wheelSlipAmountSideways) * 0.5f,
                                                              lastSkidmark, uv, skidWidth)
                                     : -1;
        } else {
            lastSkidmark = -1;
        }
    } else {
        lastSkidmark = -1;
    }
}

// ---- physics step ---------------------------------------------------------------------------------------

void Kyvo_WheelCollider::ManualFixedUpdate(float /*deltaTime*/) {
    engine::WheelCollider* wc = wheelCollider.get();
    // Read before the controller check, so the contact stays current even while the controller is
    // disabled.
    currentGrounded = wc && wc->GetGroundHit(currentGroundHit);
    // Without this, traction control and ABS would go on working with the slip of the last contact
    // while the wheel is in the air.
    if (!currentGrounded) currentGroundHit = engine::WheelHit{};
    Kyvo_CarControllerV3* c = controller();
    if (!c || !c->isActiveAndEnabled() || !wc) return;
    wheelRPMToSpeed = car_dynamics::WheelRoadSpeed(wc->rpm(), radius, 2.9f, c->transform()->lossyScale().y);
    Frictions();
}

// Runs after ManualFixedUpdate has read the contact and made sure the physics wheel exists. In the
// air it silences the emitter and zeroes the slips but leaves friction as it was.
void Kyvo_WheelCollider::Frictions() {
    engine::WheelCollider* wc = wheelCollider.get();
    if (!currentGrounded) {
        if (psS) psS->enabled = false;
        wheelSlipAmountForward = wheelSlipAmountSideways = totalSlip = 0.0f;
        return;
    }
    const float now = engine::Time::time();
    if (now > nextphysMatUpdate) {
        // At a physics step of 0.02 s this means about one refresh in five steps.
        nextphysMatUpdate = now + 0.1f;
        engine::Collider* ground = currentGroundHit.collider.get();
        const GameSettings::GroundType& ground_type =
            GameSettings::I()->GetGroundType(ground ? ground->sharedMaterial().get() : nullptr);
        // Entries are told apart by address, so values edited in place in the same entry are not
        // copied while the wheel stays on it.
        if (&ground_type != groundSource_) {  // copied only when the ground changes
            gT = ground_type;
            groundSource_ = &ground_type;
        }
        if (psS && psS->id != gT.skidParticlesIndex) {
            if (ParticleService* s = VehicleHooks::Particles())
                s->ChangeTo(*psS, gT.skidParticlesIndex);
            else
                psS->id = gT.skidParticlesIndex;
        }
        // Worked out from the ground entry each time, so nothing adds up over refreshes. Stiffness
        // 1.0, tyre factor 0.9 and offset 0.1 give 1.0; the offset is not scaled by the ground.
        forwardFrictionCurve.stiffness = gT.forwardStiffness * tyreFrictionFactorLong + fowFrictionMod;
        sidewaysFrictionCurve.stiffness = gT.sidewaysStiffness * tyreFrictionFactorLat + sidFrictionMod;
        wc->SetForwardFriction(forwardFrictionCurve);
        wc->SetSidewaysFriction(sidewaysFrictionCurve);
        wc->SetWheelDampingRate(gT.damp);
    }
    wheelSlipAmountSideways = std::fabs(currentGroundHit.sidewaysSlip);
    wheelSlipAmountForward = std::fabs(currentGroundHit.forwardSlip);
    if (psS) psS->enabled = wheelSlipAmountSideways > 0.25f || wheelSlipAmountForward > 0.5f;
    if (GameSettings::behaviorType == GameSettings::BehaviorType::Drift) DriftCurves();
}

// Reshapes only the kept curves, not their stiffness. The physics wheel receives them with the
// next ground refresh in Frictions, so the effect can lag by about 0.1 s.
void Kyvo_WheelCollider::DriftCurves() {
    const Kyvo_CarControllerV3* c = controller();
    if (!c) return;
    // The x component is the car's speed along this object's right axis, that is, its sideways
    // drift.
    const Vector3 lv = transform()->InverseTransformDirection(c->vel);
    const auto v = car_dynamics::DriftCurves(lv.x, currentGroundHit.forwardSlip, frontWheel, maxForwardStiffness,
                                             minForwardStiffness, maxSidewaysStiffness, minSidewaysStiffness);
    forwardFrictionCurve.extremumValue = v.forwardExtremum;
    forwardFrictionCurve.asymptoteValue = v.forwardAsymptote;
    sidewaysFrictionCurve.extremumValue = v.sidewaysExtremum;
    sidewaysFrictionCurve.asymptoteValue = v.sidewaysAsymptote;
}

// ---- damage ------------------------------------------------------------------------------------------------

void Kyvo_WheelCollider::Hit(float damage, bool isPlayer) {
    // Comes first because the wobble and the break-off test below read currentHealth after the
    // hit.
    CarPart::Hit(damage, isPlayer);
    wobbleFactor = car_dynamics::WobbleFactor(currentHealth, maxHealth);
    if (isPlayer) VehicleHooks::Hud().DamagedPart(*this, damage > 1.0f);
    // All conditions must hold at once, and the last passes for roughly three hits in ten, so a
    // wheel without health may survive several more hits.
    if (VehicleHooks::Match().IsFreeDrive() && currentHealth == 0.0f && comps &&
        VehicleHooks::Damage().CurrentHealth(*comps) <= 5.0f && engine::Random::value() > 0.7f)
        Destroy();
}

void Kyvo_WheelCollider::Destroy() {
    if (!visibleWheel) return;
    visibleWheel = false;  // a second call in the same frame (before the object is freed) does nothing
    engine::Transform* root = transform()->root();
    // 2. The visible wheel becomes a loose part (before its own object goes, in case the model sits below it).
    if (WheelModel* model = wheelModel.get()) {
        engine::GameObject* go = model->gameObject();
        // Keeps the world pose, so the loose wheel starts exactly where it was shown.
        model->transform()->SetParent(nullptr, true);
        go->SetLayer(GameSettings::layerCarPart);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetSize(Vector3(0.25f, 0.8f, 0.8f));
        if (model->brake) model->brake->SetEnabled(false);
        if (model->shadow) model->shadow->SetEnabled(false);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        // 3.
        const float r = 10.0f + engine::Random::value();
        const float up = 0.5f * engine::Random::value();
        // Centred on the car's root, which was read before anything was detached, so the wheel is
        // thrown away from the car.
        rb->AddExplosionForce(500.0f, root->position(), r, up);
    }
    // 1. The skid emitter goes; the wheel's own object with the physics wheel is destroyed.
    VehicleHooks::ReleaseEmitter(psS);
    // Emptied here because OnDestroyed also releases the emitter when the object goes; it then
    // passes an empty pointer.
    psS.reset();
    engine::Object::Destroy(gameObject());
}

// Covers wheels that go together with their car, without Destroy having run.
void Kyvo_WheelCollider::OnDestroyed() {
    VehicleHooks::ReleaseEmitter(psS);
    psS.reset();
}

// Registers the model reference and tuning values; contact, slip and drive state are worked out at
// run time.
WRK_TYPE_BASE(Kyvo_WheelCollider, CarPart) {
    t.Field("wheelModel", &Kyvo_WheelCollider::wheelModel);
    t.Field("camber", &Kyvo_WheelCollider::camber);
    t.Field("minForwardStiffness", &Kyvo_WheelCollider::minForwardStiffness);
    t.Field("maxForwardStiffness", &Kyvo_WheelCollider::maxForwardStiffness);
    t.Field("minSidewaysStiffness", &Kyvo_WheelCollider::minSidewaysStiffness);
    t.Field("maxSidewaysStiffness", &Kyvo_WheelCollider::maxSidewaysStiffness);
    t.Field("wobbleMaxAngle", &Kyvo_WheelCollider::wobbleMaxAngle);
    t.Field("skidWidth", &Kyvo_WheelCollider::skidWidth);
}
