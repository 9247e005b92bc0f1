#pragma once
// Trailer mode: a towed trailer behind every car of a demolition or race match.
//
// CarTrailer::Setup creates a trailer template behind the car and hitches it with its six-degree joint at the
// car's hitch point. The trailer is a rigid body on two physics wheels that roll freely; it dents like a body
// (one DeformJob over its own vertices per contact, each after the previous one, uploaded at the end of the
// frame), loses health from its contacts (not in a race: there it is invincible), drops its breakable pieces,
// and when its health runs out the towing car is wrecked and the joint removed (the trailer stays in the world).
// Whether trailer and car collide with each other follows the joint's enableCollision switch (off by default).
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/jobs/Jobs.h"
#include "platform/jobs/NativeArray.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine {
class BoxCollider;
class Collision;
struct ContactPoint;
class ConfigurableJoint;
class GameObject;
class HingeJoint;
class Mesh;
class MeshFilter;
class MeshRenderer;
class Rigidbody;
class Transform;
class WheelCollider;
}  // namespace engine
class CarComponents;

// A breakable piece of a trailer (not a CarPart): 1 or 2 health off per hit, falls off at 0.
class CarPartTrailer : public engine::Behaviour {
public:
    engine::Ref<engine::BoxCollider> coll;
    float healthCur = 10.0f;
    float healthMax = 10.0f;
    engine::Vector3 extents;  // the hit test's half size: the collider's size + 0.5 (generous on purpose)

    void OnCreate() override;
    virtual void Hit();
    virtual void FallOff();
};

// A piece that first swings on a hinge once it is at half health.
class CarPartTrailerHinge : public CarPartTrailer {
public:
    engine::Ref<engine::HingeJoint> hinge;
    engine::Vector2 l;        // minimum and maximum hinge angle (degrees)
    engine::Vector3 axis;

    void Hit() override;
    void FallOff() override;
};

class CarTrailer : public engine::Behaviour {
public:
    // Health lost per (m/s)^2 of a contact's relative speed.
    static constexpr float kHealthPerSpeedSquared = 0.004f;

    engine::Ref<CarComponents> cc;
    engine::Ref<engine::ConfigurableJoint> joint;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::GameObject> com;
    engine::Ref<engine::WheelCollider> wl, wr;
    engine::Ref<engine::GameObject> wml, wmr;
    engine::Ref<engine::MeshFilter> meshBody;
    std::vector<engine::Ref<engine::MeshRenderer>> bodyParts;
    bool invincible = false;
    std::vector<engine::Ref<CarPartTrailer>> parts;
    engine::Ref<engine::GameObject> hitch;
    float healthMax = 100.0f;
    float healthCur = 100.0f;

    engine::JobHandle handle;
    std::shared_ptr<engine::Mesh> me;
    std::vector<engine::Vector3> meV;
    bool meshDirty = false;
    engine::NativeArray<engine::Vector3> nA;

    // Hitches a trailer to the car whose root this is; none when the car gives no hitch point or no trailer
    // template exists (logged).
    static CarTrailer* Setup(engine::GameObject* car);
    // Hitches this trailer to `car` (the template part of Setup; tests build trailers in code).
    bool Attach(engine::GameObject* car, const engine::Vector3& hitchPoint);
    // The car was put back on the ground: the trailer goes back behind it, at rest.
    void OnReset();
    // What the trailer variant of the replay keeps of a trailer every physics step: the trailer's pose and the
    // spin of its wheel models (their local Euler x angles).
    struct ReplayFrame {
        engine::Vector3 position;
        engine::Quaternion rotation;
        float wheelSpinL = 0.0f, wheelSpinR = 0.0f;
    };
    ReplayFrame CaptureReplayFrame() const;
    // Playback: the pose, and the wheel models' local Euler angles (spin, 0, 0).
    void ApplyReplayFrame(const ReplayFrame& frame);
    // The cars became replay puppets: no joint, no body, no own behaviour.
    void ClearForReplay();
    static bool PointInOABB(const engine::Vector3& point, const engine::Transform& box, const engine::Vector3& half,
                            const engine::Vector3& offset);
    void JobDeform(const std::vector<engine::ContactPoint>& contacts, float v);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnContactBegin(const engine::Collision& c) override;
    void OnDestroyed() override;

    // The end-of-frame pass: upload a dent, break when health is gone.
    void EndOfFrame();

private:
    // The body and its paint parts take the car's paint (and glass, once the car's body is merged) and the wheel
    // models the car's rims, when the body's renderer has exactly two materials.
    void TakeCarPaint(engine::GameObject& car);
    void TakeCarWheels(engine::GameObject& car);
    bool wheelsTaken_ = false;
    engine::Vector3 anchor_, connectedAnchor_;  // kept from the hitch, for a reset after a break
    bool attached_ = false;
    engine::ListenerId endOfFrame_ = 0;
};
