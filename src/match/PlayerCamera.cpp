/*
 * Moves the match cameras: chase, cockpit, hood and wheel views that follow the car, and an orbit
 * around a target for the end of a match. The following views reach the car, its body and its
 * controller through the manager and leave early while something they need is absent. They set
 * their pose anew each frame and add the screen shake last, since it offsets the finished
 * position. Speed widens the field of view, and a hit makes it pulse. CopyCamera lets one view
 * take over from another without a visible jump.
 */
#include "match/PlayerCamera.h"

#include <cmath>

#include "match/GameManagerBase.h"
#include "match/PlayerCameraManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "vehicle/CarComponents.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

namespace {
// Pitch read back from Euler angles runs 0..360; above 180 it is negative.
float SignedAngle(float a) { return a > 180.0f ? a - 360.0f : a; }
}  // namespace

// ---- base -------------------------------------------------------------------------------------------------------

void CameraBase::OnCreate() {
    // A camera that is already assigned is kept; the search only fills a gap.
    if (!cam) cam = gameObject()->GetComponentInChildren<Camera>(true);
}

void CameraBase::Toggle(bool on) { gameObject()->SetActive(on); }
bool CameraBase::shown() const { return gameObject()->activeSelf(); }

// This accessor and the two after it return null without a manager, so callers test the result
// before use.
Kyvo_CarControllerV3* PlayerCameraBase::controller() const { return mng ? mng->carController.get() : nullptr; }
Rigidbody* PlayerCameraBase::body() const { return mng ? mng->carRigid.get() : nullptr; }
Transform* PlayerCameraBase::carTransform() const { return mng ? mng->carTransform.get() : nullptr; }

void PlayerCameraBase::CopyCamera(PlayerCameraBase& from) {
    // The pose is copied in any case, the field of view only when both sides have a camera.
    transform()->SetPositionAndRotation(from.transform()->position(), from.transform()->rotation());
    if (cam && from.cam) cam->fieldOfView = from.cam->fieldOfView;
}

void PlayerCameraBase::Collision(const engine::Collision& collision) { Screenshake(collision.relativeVelocity.magnitude()); }

void PlayerCameraBase::Screenshake(float s) {
    // A new hit restarts the quarter second and replaces the old force. An impact of 25 gives a
    // force of 3.5, and from 50 upwards it stays at 7.
    shakeTimer = 0.25f;
    shakeForce = Mathf::Clamp(s / 50.0f, 0.0f, 1.0f) * 7.0f;
}

void PlayerCameraBase::ApplyScreenshake() {
    const float dt = Time::deltaTime();
    shakeTimer -= dt;
    if (shakeTimer > 0.0f) {
        curOffset = Vector3::MoveTowards(curOffset, offsetGoal, shakeForce * dt);
        // MoveTowards lands exactly on its goal, so the equality test works. Each new goal is
        // scaled by the seconds left, at most 0.25, which makes the shake fade out.
        if (curOffset == offsetGoal)
            offsetGoal = Vector3(Random::Range(-shakeMaxDistance, shakeMaxDistance) * shakeTimer,
                                 Random::Range(-shakeMaxDistance, shakeMaxDistance) * shakeTimer, 0.0f);
    } else {
        // Resetting the goal lets the offset glide back to rest, and once it is there the next
        // shake picks a fresh goal straight away.
        offsetGoal = Vector3::zero();
        curOffset = Vector3::MoveTowards(curOffset, Vector3::zero(), 10.0f * dt);
    }
    // The offset is in the camera's own axes and is added to the current position, so the caller
    // must have set that position in this frame; otherwise the offsets would pile up.
    transform()->SetPosition(transform()->position() + transform()->rotation() * curOffset);
}

void PlayerCameraBase::ApplyFieldOfView(float speedKmh, float rate) {
    const float dt = Time::deltaTime();
    // The pulse runs down at 5 per second, so a start value of 10 lasts two seconds.
    if (index > 0.0f) index = Mathf::Max(0.0f, index - 5.0f * dt);
    // At 75 km/h the base lies midway between the two limits. With index at 0 the cosine adds a
    // steady 5 degrees; while index runs down, the addition swings between -5 and 5.
    targetFieldOfView = Mathf::Lerp(minimumFOV, maximumFOV, speedKmh / 150.0f) + 5.0f * std::cos(index);
    if (cam) cam->fieldOfView = Mathf::Lerp(cam->fieldOfView, targetFieldOfView, rate * dt);
}

// ---- chase ------------------------------------------------------------------------------------------------------

void PlayerCameraTP::OnStart() {
    if (cam) cam->depth = -1.0f;
    // The first frames start from the far distance and move in from there.
    lastDistance = distanceMax;
}

void PlayerCameraTP::Toggle(bool on) {
    PlayerCameraBase::Toggle(on);
    Transform* car = carTransform();
    // Before setup there is no car to line up with, so only the object is switched. The alignment
    // below runs on switching off as well as on.
    if (!mng || !mng->setup || !car) return;
    Kyvo_CarControllerV3* c = controller();
    direction = c ? c->direction : 1;
    // Taking the car's heading at once spares the view a long swing from an old rotation; any
    // direction other than 1 faces the other way.
    currentRotation = wantedRotation =
        direction == 1 ? car->rotation() : car->rotation() * Quaternion::Euler(0.0f, 180.0f, 0.0f);
    auto* cc = car->gameObject()->GetComponent<CarComponents>();
    const GameManagerBase* gm = GameManagerBase::Instance();
    const int carId = gm ? gm->CarIdOf(car) : -1;  // the catalogue id is the car's save id
    // With a trailer the truck vectors replace the limits for good, x as minimum and y as maximum.
    if (cc && cc->trailer && (carId == 17 || carId == 91)) {  // the two truck cars
        distanceMin = truckTrailerDistance.x;
        distanceMax = truckTrailerDistance.y;
        heightMin = truckTrailerHeight.x;
        heightMax = truckTrailerHeight.y;
    }
}

void PlayerCameraTP::OnLateUpdate() {
    Transform* car = carTransform();
    Kyvo_CarControllerV3* c = controller();
    if (!mng || !mng->setup || !car || !c) return;
    // A car without a chase mount is followed at its own origin.
    Transform* mount = c->cameraTP ? c->cameraTP.get() : car;
    const float dt = Time::deltaTime();

    // 1. the car's rotation with its pitch limited to +-10 degrees
    Vector3 e = car->eulerAngles();
    // A pitch of -10 reads back as 350. Without the signed form the clamp would turn it into +10
    // and tip the view the wrong way.
    e.x = Mathf::Clamp(SignedAngle(e.x), -10.0f, 10.0f);
    const Quaternion limited = Quaternion::Euler(e);
    // 2. speed
    Rigidbody* rb = body();
    const Vector3 velocity = rb ? rb->velocity() : Vector3::zero();
    playerVelocity = car->InverseTransformDirection(velocity);
    // Converted from m/s to km/h and eased, so distance, height and field of view do not jump with
    // the body's velocity.
    speed = Mathf::Lerp(speed, velocity.magnitude() * 3.6f, 0.5f * dt);
    // 3. 4. reversing swings the camera round in front of a car reversing fast
    if (c->direction != lastDirection) direction = c->direction;
    lastDirection = c->direction;
    // The eased speed has to pass 10 km/h first, so short manoeuvres in reverse do not turn the
    // view.
    wantedRotationOffset = (direction == -1 && speed > 10.0f) ? 180.0f : 0.0f;
    // The swing gets faster with the car: about 6.7 m/s gives half the range, 90 degrees per
    // second, and a car at rest stops it where it is.
    currentRotationOffset = Mathf::MoveTowardsAngle(currentRotationOffset, wantedRotationOffset,
                                                    Mathf::Lerp(0.0f, 180.0f, velocity.magnitude() * 3.0f / 40.0f) * dt);
    // 5.
    wantedRotation = limited * Quaternion::Euler(0.0f, currentRotationOffset, 0.0f);
    // In the first second of the clock the rotation is taken over directly, so the view does not
    // start with a slow turn.
    if (Time::time() < 1.0f) currentRotation = wantedRotation;
    else currentRotation = Quaternion::Slerp(currentRotation, wantedRotation, rotationDamping * dt);
    // 6. 7.
    TPSTiltAngle = Mathf::Lerp(0.0f, TPSTiltMaximum * Mathf::Clamp(-playerVelocity.x, -1.0f, 1.0f),
                               Mathf::Abs(playerVelocity.x) / 50.0f) * TPSTiltMultiplier;
    // Speed pulls the camera back and down: at 50 km/h distance and height are both midway between
    // their limits. Each changes by at most 10 units per second.
    const float s01 = Mathf::Clamp(speed / 100.0f, 0.0f, 1.0f);
    lastDistance = Mathf::MoveTowards(lastDistance, Mathf::Lerp(distanceMin, distanceMax, s01), 10.0f * dt);
    lastHeight = Mathf::MoveTowards(lastHeight, Mathf::Lerp(heightMax, heightMin, s01), 10.0f * dt);
    // 8.
    const Vector3 mountPos = mount->position();
    // The camera backs away along the smoothed rotation, not the car's own, which is why it trails
    // behind in bends.
    transform()->SetPosition(mountPos - (currentRotation * Vector3::forward()) * lastDistance + Vector3::up() * lastHeight);
    // The sideways tilt shift needs a separate inner object. If the camera sat on this transform,
    // the local position written here would overwrite the pose just set.
    if (cam && cam->transform() != transform()) {
        Transform* inner = cam->transform();
        inner->SetLocalPosition(Vector3::Lerp(inner->localPosition(), Vector3(TPSTiltAngle / 10.0f, 0, 0),
                                              Mathf::Clamp(3.0f * dt, 0.0f, 1.0f)));
    }
    // 9.
    transform()->LookAt(mountPos);
    // The extra pitch is full at rest and falls to three quarters at 100 km/h.
    lastPitch = Mathf::MoveTowards(lastPitch, TPSPitchAngle * Mathf::Lerp(1.0f, 0.75f, speed / 100.0f), 10.0f * dt);
    lastTilt = Mathf::MoveTowards(lastTilt, -Mathf::Clamp(TPSTiltAngle, -TPSTiltMaximum, TPSTiltMaximum), 5.0f * dt);
    // Only the yaw of LookAt is kept; the pitch comes from the smoothed rotation plus lastPitch,
    // and the roll from lastTilt.
    transform()->SetEulerAngles(Vector3(SignedAngle(currentRotation.eulerAngles().x) + lastPitch,
                                        transform()->eulerAngles().y, lastTilt));
    // 10. collision kick
    if (dt > 0.0f) {
        // The kick fades towards rest while the pivot chases it at twice the rate, so a hit is
        // felt as a push and a return, not a jump. With no frame time the kick is left as it is.
        collisionPos = Vector3::Lerp(collisionPos, Vector3::zero(), Mathf::Clamp(5.0f * dt, 0.0f, 1.0f));
        collisionRot = Quaternion::Slerp(collisionRot, Quaternion::identity(), 5.0f * dt);
    }
    if (pivot) {
        pivot->SetLocalPosition(Vector3::Lerp(pivot->localPosition(), collisionPos, 10.0f * dt));
        pivot->SetLocalRotation(Quaternion::Slerp(pivot->localRotation(), collisionRot, 10.0f * dt));
    }
    // 11.
    ApplyFieldOfView(Mathf::Abs(speed), 5.0f);
    ApplyScreenshake();
}

void PlayerCameraTP::Collision(const engine::Collision& collision) {
    // A hidden chase camera ignores hits, so no old kick plays when it is shown again.
    if (!isActiveAndEnabled()) return;
    PlayerCameraBase::Collision(collision);
    if (collision.contacts.empty()) return;
    const Vector3 n = collision.contacts[0].normal;
    // The steeper the contact normal, the weaker the kick: level ground, with its normal straight
    // up, gives 0, so landings do not kick, while an upright wall keeps half the relative
    // velocity.
    const Vector3 v = collision.relativeVelocity * 0.5f * (1.0f - Mathf::Abs(Vector3::Dot(Vector3::up(), n)));
    // 1 for a head-on hit, 0 for sliding along the surface.
    const float b = Mathf::Abs(Vector3::Dot(n, v.normalized()));
    // Hitting a wall head-on at 12 m/s gives 6 and passes; at 45 degrees the same speed gives
    // about 4.2 and stops here. The screen shake has already been started by then.
    if (v.magnitude() * b < 5.0f) return;
    // The impact is turned into the camera's axes and scaled down: 15 along one axis becomes 0.5,
    // which moves the pivot goal by 2.5 units. Position kicks add up over several hits, while the
    // rotation kick is replaced.
    const Vector3 l = transform()->InverseTransformDirection(v) / 30.0f;
    collisionVector = l;
    collisionPos = collisionPos - l * 5.0f;
    collisionRot = Quaternion::Euler(-10.0f * l.z, -10.0f * l.y, -10.0f * l.x);
    if (cam) targetFieldOfView = cam->fieldOfView - Mathf::Clamp(collision.relativeVelocity.magnitude(), 0.0f, 15.0f);
    // Hits that get this far have a product of at least 5, so the clamp yields 10 and the full
    // field of view pulse starts.
    index = Mathf::Clamp(b * v.magnitude() * 50.0f, 0.0f, 10.0f);
}

void PlayerCameraTP::CopyCamera(PlayerCameraBase& from) {
    if (copyPreviousCam) {
        // Between two chase cameras the whole smoothed state is carried over, so the movement goes
        // on unbroken. Any other source falls through to a fresh start from the car below.
        if (auto* tp = dynamic_cast<PlayerCameraTP*>(&from)) {
            PlayerCameraBase::CopyCamera(from);
            speed = tp->speed;
            TPSTiltAngle = tp->TPSTiltAngle;
            lastDistance = tp->lastDistance;
            lastHeight = tp->lastHeight;
            lastPitch = tp->lastPitch;
            lastTilt = tp->lastTilt;
            currentRotation = tp->currentRotation;
            wantedRotation = tp->wantedRotation;
            direction = tp->direction;
            lastDirection = tp->lastDirection;
            return;
        }
    }
    Transform* car = carTransform();
    Kyvo_CarControllerV3* c = controller();
    if (!mng || !mng->setup || !car || !c) return;
    // Setting both values keeps the next update from seeing a change of direction that did not
    // happen.
    direction = lastDirection = c->direction;
    currentRotation = wantedRotation =
        direction == 1 ? car->rotation() : car->rotation() * Quaternion::Euler(0.0f, 180.0f, 0.0f);
    // Speed starts at the car's real value instead of easing up from an old one. Distance and
    // height still move by just one frame's step.
    if (Rigidbody* rb = body()) speed = rb->velocity().magnitude() * 3.6f;
    const float s01 = Mathf::Clamp(speed / 100.0f, 0.0f, 1.0f);
    const float dt = Time::deltaTime();
    lastDistance = Mathf::MoveTowards(lastDistance, Mathf::Lerp(distanceMin, distanceMax, s01), 10.0f * dt);
    lastHeight = Mathf::MoveTowards(lastHeight, Mathf::Lerp(heightMax, heightMin, s01), 10.0f * dt);
}

// ---- cockpit, hood, wheel ---------------------------------------------------------------------------------------

void PlayerCameraFP::Toggle(bool on) {
    PlayerCameraBase::Toggle(on);
    Kyvo_CarControllerV3* c = controller();
    // The update eases the yaw from the current one, so without this jump the view would turn in
    // from wherever it was left.
    if (on && c && c->cameraFP) transform()->SetPositionAndRotation(c->cameraFP->position(), c->cameraFP->rotation());
}

void PlayerCameraFP::OnLateUpdate() {
    Kyvo_CarControllerV3* c = controller();
    Transform* car = carTransform();
    if (!c || !car || !c->cameraFP) return;
    const float dt = Time::deltaTime();
    const Vector3 v = body() ? body()->velocity() : Vector3::zero();
    speed = Mathf::Lerp(speed, v.magnitude() * 3.6f, 0.5f * dt);
    ApplyFieldOfView(speed, 3.0f);
    speed = Vector3::Dot(v, car->forward()) * 3.6f;
    const Vector3 mount = c->cameraFP->eulerAngles();
    // Full steering turns the view 15 degrees into the bend.
    wantedRotationAngle = mount.y + c->steerInput * 15.0f;
    // Only the yaw lags; position, pitch and roll stay fixed to the mount. LerpAngle takes the
    // short way round, so crossing from 359 to 0 does not spin the view.
    currentRotationAngle = Mathf::LerpAngle(transform()->eulerAngles().y, wantedRotationAngle, rotationDamping * dt);
    transform()->SetPositionAndRotation(c->cameraFP->position(), Quaternion::Euler(mount.x, currentRotationAngle, mount.z));
    ApplyScreenshake();
}

void PlayerCameraHood::OnLateUpdate() {
    Kyvo_CarControllerV3* c = controller();
    if (!c || !c->cameraHood) return;
    const Vector3 v = body() ? body()->velocity() : Vector3::zero();
    speed = Mathf::Lerp(speed, v.magnitude() * 3.6f, 0.5f * Time::deltaTime());
    // The pose is taken from the mount without damping, which also clears the shake offset of the
    // last frame.
    transform()->SetPositionAndRotation(c->cameraHood->position(), c->cameraHood->rotation());
    ApplyFieldOfView(speed, 3.0f);
    ApplyScreenshake();
}

// Works like the hood view but on the wheel mount; without one the camera stays where it is.
void PlayerCameraWheel::OnLateUpdate() {
    Kyvo_CarControllerV3* c = controller();
    if (!c || !c->cameraWheel) return;
    const Vector3 v = body() ? body()->velocity() : Vector3::zero();
    speed = Mathf::Lerp(speed, v.magnitude() * 3.6f, 0.5f * Time::deltaTime());
    transform()->SetPositionAndRotation(c->cameraWheel->position(), c->cameraWheel->rotation());
    ApplyFieldOfView(speed, 3.0f);
    ApplyScreenshake();
}

// ---- game over orbit --------------------------------------------------------------------------------------------

void PlayerCameraGameOver::OnCreate() {
    PlayerCameraBase::OnCreate();
    // The orbit target is an object of its own, so it exists before a car is known and can be
    // attached to one later.
    cT = GameObject::Create("GameOverCamTarget")->transform();
}

void PlayerCameraGameOver::SetTargetPos(Transform* car) {
    if (!cT || !car) return;
    // Attached and zeroed, the target rides along at the car's origin; calling this again moves
    // the orbit to another car.
    cT->SetParent(car, false);
    cT->SetLocalPosition(Vector3::zero());
}

void PlayerCameraGameOver::OnLateUpdate() {
    Transform* target = cT.get();
    if (!target) return;
    const float dt = Time::deltaTime();
    const float previous = curRot;
    curRot += rotationSpeed * dt;
    // The yaw eases towards the angle from before this frame's step. curRot grows without
    // wrapping, which LerpAngle copes with by comparing angles round the circle.
    const float yaw = Mathf::LerpAngle(transform()->eulerAngles().y, previous, rotationDamping * dt);
    const float h = Mathf::Lerp(transform()->position().y, target->position().y + height, heightDamping * dt);
    Vector3 goal = target->position() - Quaternion::Euler(0.0f, yaw, 0.0f) * Vector3::forward() * distance;
    // The orbit supplies x and z only; the height has its own damping and replaces the computed y.
    goal.y = h;
    // The step is capped at 10 units per second, so a distant camera glides to the orbit instead
    // of jumping.
    transform()->SetPosition(Vector3::MoveTowards(transform()->position(), goal, 10.0f * dt));
    // The extra rotation comes in at up to 90 degrees per second. It is added after LookAt, which
    // sets the angles anew each frame, so it does not build up.
    offsetRotationCurrent = Vector3::MoveTowards(offsetRotationCurrent, offsetRotation, 90.0f * dt);
    transform()->LookAt(target->position());
    transform()->SetEulerAngles(transform()->eulerAngles() + offsetRotationCurrent);
}

void PlayerCameraGameOver::LookAtTarget() {
    // The normal rates are saved and put back around one update with extreme ones, so later frames
    // ease as before. The cap on the position step applies here too.
    const float hd = heightDamping, rd = rotationDamping;
    heightDamping = rotationDamping = 99999.0f;
    OnLateUpdate();
    heightDamping = hd;
    rotationDamping = rd;
}

// ---- registration -----------------------------------------------------------------------------------------------

WRK_TYPE(CameraBase) { t.Field("cam", &CameraBase::cam); }
WRK_TYPE_BASE(PlayerCameraBase, CameraBase) {
    t.Field("copyPreviousCam", &PlayerCameraBase::copyPreviousCam)
        .Field("minimumFOV", &PlayerCameraBase::minimumFOV)
        .Field("maximumFOV", &PlayerCameraBase::maximumFOV);
}
// Only the tuning values and the pivot are registered; the smoothed state is rebuilt while the
// camera runs.
WRK_TYPE_BASE(PlayerCameraTP, PlayerCameraBase) {
    t.Field("distanceMin", &PlayerCameraTP::distanceMin)
        .Field("distanceMax", &PlayerCameraTP::distanceMax)
        .Field("heightMin", &PlayerCameraTP::heightMin)
        .Field("heightMax", &PlayerCameraTP::heightMax)
        .Field("rotationDamping", &PlayerCameraTP::rotationDamping)
        .Field("truckTrailerDistance", &PlayerCameraTP::truckTrailerDistance)
        .Field("truckTrailerHeight", &PlayerCameraTP::truckTrailerHeight)
        .Field("pivot", &PlayerCameraTP::pivot);
}
WRK_TYPE_BASE(PlayerCameraFP, PlayerCameraBase) { t.Field("rotationDamping", &PlayerCameraFP::rotationDamping); }
WRK_TYPE_BASE(PlayerCameraHood, PlayerCameraBase) {}
WRK_TYPE_BASE(PlayerCameraWheel, PlayerCameraBase) {}
// The damping rates and the extra rotation are not among the registered fields.
WRK_TYPE_BASE(PlayerCameraGameOver, PlayerCameraBase) {
    t.Field("distance", &PlayerCameraGameOver::distance)
        .Field("height", &PlayerCameraGameOver::height)
        .Field("rotationSpeed", &PlayerCameraGameOver::rotationSpeed);
}
