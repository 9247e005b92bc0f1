/*
 * Frames a target in the garage and lets the user turn, raise and zoom the view.
 * GarageCameraControls reads touches and the mouse wheel in its update and writes camOffset,
 * height, distance and posOffset on the GarageCamera, which turns them into a position and a look
 * direction in its late update. After resetTime without input, the controls steer the same fields
 * back to the framing picked by SetCameraTarget. Both components must sit on one game object,
 * because the controls look the camera up there and do nothing without it.
 */
#include "match/GarageCamera.h"

#include "core/Cars.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"

using namespace engine;

namespace {
// All four edges count as inside.
bool Inside(const Rect& r, const Vector2& p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}
}  // namespace

// ---- camera -----------------------------------------------------------------------------------------------------

void GarageCamera::OnStart() {
    if (moveToTargetAtStart) LookAtTarget();
}

void GarageCamera::OnLateUpdate() {
    if (target && update) Step();
}

void GarageCamera::Step() {
    const float dt = Time::deltaTime();
    const Vector3 t = target->position();
    const float yaw = target->eulerAngles().y + camOffset;
    // Only the height is smoothed here; yaw and distance take effect in full on each step.
    const float h = Mathf::Lerp(transform()->position().y, t.y + posOffset.y + height, heightDamping * dt);
    // f is the horizontal view direction, and the camera stands distance units behind the target
    // along it. With yaw 0 and distance 5 it stands 5 units back on z; a camOffset of 180 puts it
    // on the opposite side.
    const Vector3 f = Quaternion::Euler(0.0f, yaw, 0.0f) * Vector3::forward();
    transform()->SetPosition(Vector3(t.x + posOffset.x, h, t.z + posOffset.z) - Vector3(f.x, 0.0f, f.z) * distance);
    transform()->LookAt(t + posOffset);
    // Noise of about 0 to 1 less 0.5 swings around zero, by up to about half of m_BaseSwayAmount
    // each way. The second sample is shifted by 100 so that the two axes do not sway in step.
    bx = (Mathf::PerlinNoise(0.0f, Time::time() * m_SwaySpeed) - 0.5f) * m_BaseSwayAmount;
    by = (Mathf::PerlinNoise(0.0f, Time::time() * m_SwaySpeed + 100.0f) - 0.5f) * m_BaseSwayAmount;
    if (offsetTarget) offsetTarget->SetLocalRotation(Quaternion::Euler(bx, by, 0.0f));
}

void GarageCamera::LookAtTarget() {
    if (!target) return;
    const float hd = heightDamping, rd = rotationDamping;
    // The huge damping makes the Lerp in Step jump to the wanted height instead of easing towards
    // it. The real values are put back straight after, so later steps are smooth again.
    heightDamping = rotationDamping = 99999.0f;
    Step();
    heightDamping = hd;
    rotationDamping = rd;
}

// ---- controls ---------------------------------------------------------------------------------------------------

GarageCameraControls* GarageCameraControls::I() {
    return SceneInstance<GarageCameraControls>::Get();
}

void GarageCameraControls::SetCameraTarget(CameraTarget t) {
    currentCamTarget = t;
    // Backdates the last input so that the wait counts as over and the move to the new framing can
    // start at the next update. At time 10 with resetTime 3 this stores 6, and 4 seconds exceed
    // the 3.
    timeLastInput = Time::time() - resetTime - 1.0f;
}

void GarageCameraControls::OnStart() {
    cam = gameObject()->GetComponent<GarageCamera>();
    if (GarageCamera* c = cam.get()) {
        originalHeight = c->height;
        originalDistance = c->distance;
        originalRotDamping = c->rotationDamping;
        // Entry 0 takes its distance and height from the camera itself, so returning to it
        // restores the view the camera started with.
        camTargetVals[0].distance = c->distance;
        camTargetVals[0].height = c->height;
    }
    currentCamTarget = CameraTarget::Default;
    timeLastInput = -(resetTime + 1.0f);
}

// Returns the swipe in x and y and the zoom in z, scaled by the frame time. Only touches inside
// inputRect count; two of them pinch, and any other number swipes with the first.
Vector3 GarageCameraControls::Gesture() {
    const auto& touches = Input::touches();
    const float dt = Time::deltaTime();
    Vector3 wheel;
    const Vector2 scroll = Input::mouseScrollDelta();
    if (scroll.y != 0.0f && Inside(inputRect, Input::mousePosition()))
        wheel.z = -scroll.y * wheelSensitivity * dt;  // away from the user moves in, as pinching apart does
    if (touches.empty()) return wheel;
    std::vector<const Touch*> inside;
    for (const Touch& t : touches)
        if (Inside(inputRect, t.position)) inside.push_back(&t);
    const int count = static_cast<int>(inside.size());
    // A change in the number of fingers costs one frame: the first frame of a new gesture only takes its start.
    if (count == 0 || count != oldCount) resetS = resetZ = true;
    Vector3 result = wheel;
    if (count == 2) {
        const float dd = Vector2::Distance(inside[0]->position, inside[1]->position);
        const bool began = inside[0]->phase == TouchPhase::Began || inside[1]->phase == TouchPhase::Began;
        if (!began && !resetZ) {
            // Fingers moving apart from 100 to 130 give -30, which shortens the distance and so
            // zooms in. Changes up to minPinchDist are dropped, and since lastDistance is updated
            // anyway, slow movements do not add up.
            const float change = lastDistance - dd;
            result.z += (Mathf::Abs(change) > minPinchDist ? change : 0.0f) * dt;
        } else {
            resetZ = false;
        }
        lastDistance = dd;
    } else if (count >= 1) {
        const Touch& t = *inside[0];
        if (t.phase != TouchPhase::Began && !resetS) {
            const Vector2 delta = t.position - lastPosition;
            result.x += (Mathf::Abs(delta.x) > minSwipeDistX ? delta.x : 0.0f) * dt;
            result.y += (Mathf::Abs(delta.y) > minSwipeDistY ? delta.y : 0.0f) * dt;
        } else {
            resetS = false;
        }
        lastPosition = t.position;
    }
    oldCount = count;
    return result;
}

void GarageCameraControls::OnUpdate() {
    GarageCamera* c = cam.get();
    if (!c) return;
    const float dt = Time::deltaTime();
    input = Gesture();
    // Movements under the thresholds arrive as zero, so a finger resting on the screen does not
    // hold off the return to the framing.
    if (input != Vector3::zero()) {
        timeLastInput = Time::time();
        c->playerControlledRotation = true;
        // fmod keeps the angle between -360 and 360, however long the user keeps turning.
        c->camOffset = std::fmod(c->camOffset + input.x * swipeSensitivity.x, 360.0f);
        c->height = Mathf::Clamp(c->height - input.y * swipeSensitivity.y, minMaxHeight.x, minMaxHeight.y);
        c->distance = Mathf::Clamp(c->distance + input.z * pinchSensitivity, minMaxDistance.x, minMaxDistance.y);
    }
    if (Time::time() - timeLastInput > resetTime) {
        // currentCamTarget is the index into the table, so the entries must stand in the order of
        // the enum. v is a copy, so the changes below leave the table as it is.
        CameraTargetValues v = camTargetVals[static_cast<std::size_t>(currentCamTarget)];
        // custom counts only while its own target is the current one. Without it the table's
        // offset is ignored and the view centres on the target again.
        if (custom && custom->t == currentCamTarget) v = *custom;
        else v.offset = Vector3::zero();
        c->height = Mathf::MoveTowards(c->height, v.height, 3.0f * dt);
        c->distance = Mathf::MoveTowards(c->distance, v.distance, 5.0f * dt);
        // LerpAngle takes the short way round: from 350 to 10 it turns 20 degrees forward, not 340
        // back. It slows as it nears the goal, while the MoveTowards calls keep a steady speed.
        c->camOffset = Mathf::LerpAngle(c->camOffset, v.rot, 5.0f * dt);
        c->posOffset = Vector3::MoveTowards(c->posOffset, v.offset, 5.0f * dt);
        c->playerControlledRotation = false;
    }
}

WRK_ENUM(GarageCameraControls::CameraTarget) {
    using T = GarageCameraControls::CameraTarget;
    e.Value("Default", T::Default).Value("Decals", T::Decals).Value("Wheels", T::Wheels).Value("Engine", T::Engine)
        .Value("Brakes", T::Brakes).Value("Rollcage", T::Rollcage).Value("BumperFront", T::BumperFront)
        .Value("BumperRear", T::BumperRear).Value("Sidebars", T::Sidebars).Value("Spoiler", T::Spoiler)
        .Value("EngineRear", T::EngineRear);
}
WRK_TYPE_NAMED(GarageCameraControls::CameraTargetValues, "GarageCameraTargetFraming") {
    using V = GarageCameraControls::CameraTargetValues;
    t.Field("t", &V::t).Field("rot", &V::rot).Field("distance", &V::distance).Field("height", &V::height).Field("offset", &V::offset);
}
// camOffset, posOffset and playerControlledRotation are left out of the registered fields; they
// are running state that the controls write.
WRK_TYPE(GarageCamera) {
    t.Field("target", &GarageCamera::target)
        .Field("distance", &GarageCamera::distance)
        .Field("height", &GarageCamera::height)
        .Field("heightDamping", &GarageCamera::heightDamping)
        .Field("rotationDamping", &GarageCamera::rotationDamping)
        .Field("moveToTargetAtStart", &GarageCamera::moveToTargetAtStart)
        .Field("update", &GarageCamera::update)
        .Field("offsetTarget", &GarageCamera::offsetTarget);
}
WRK_TYPE(GarageCameraControls) {
    t.Field("swipeSensitivity", &GarageCameraControls::swipeSensitivity)
        .Field("minMaxHeight", &GarageCameraControls::minMaxHeight)
        .Field("minMaxDistance", &GarageCameraControls::minMaxDistance)
        .Field("resetTime", &GarageCameraControls::resetTime)
        .Field("camTargetVals", &GarageCameraControls::camTargetVals)
        .Field("inputRect", &GarageCameraControls::inputRect)
        .Field("minSwipeDistX", &GarageCameraControls::minSwipeDistX)
        .Field("minSwipeDistY", &GarageCameraControls::minSwipeDistY)
        .Field("minPinchDist", &GarageCameraControls::minPinchDist)
        .Field("pinchSensitivity", &GarageCameraControls::pinchSensitivity)
        .Field("wheelSensitivity", &GarageCameraControls::wheelSensitivity);
}
