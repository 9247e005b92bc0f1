#pragma once
// CarCollision: a car's collision receiver (CarComponents::collision).
//
// Every new contact of the car's colliders is queued in the scene's CollisionManager (while the car is alive),
// dents the body through the car's MeshDeformer (also a wreck, also without a manager) and shakes the player's
// camera. The manager's pass then calls Damage, which hits the parts whose boxes hold a contact point and lowers
// health. Main thread only.
#include <vector>

#include "damage/CarAccess.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Collision.h"

namespace engine {
class Transform;
}
class CarHealth;
class CarPart;
class CarComponents;
class Kyvo_CarControllerV3;

class CarCollision : public engine::Behaviour {
public:
    // Part damage per point of pass damage.
    static constexpr float kPartDamageScale = 8.0f;

    engine::Ref<CarHealth> health;
    std::vector<engine::Ref<CarPart>> carParts;     // element 0: the engine slot
    engine::Vector3 lastVelocity;                  // the controller's velocity as of the latest physics step
    engine::Collision lastCollision;               // the latest accepted contact
    std::vector<engine::Ref<CarPart>> additionalCarParts;

    void OnStart() override;
    void OnFixedUpdate() override;
    void OnContactBegin(const engine::Collision& c) override;

    // Hits the parts holding a contact point (damage x 8) and every additional part, and lowers health when
    // this device decides damage. Nothing when damage <= 0 or is not finite.
    void Damage(const std::vector<engine::ContactPoint>& contacts, float damage);
    // Online client: the first part whose box holds the point and every additional part, and particles.
    void MP_Damage(const engine::Vector3& contactPoint, float damage);
    void AddAdditionalCarPart(CarPart* part);
    void RemoveAdditionalCarPart(CarPart* part);

    // Whether a world point lies strictly inside the box of half size `boxSizeHalf` centred on `box`'s origin.
    static bool PointInOABB(const engine::Vector3& point, const engine::Transform& box,
                            const engine::Vector3& boxSizeHalf);

    bool IsPlayer() const;
    // Slot 0 of carParts: the engine model's part, found under the car when the slot is empty (at the start and
    // after an engine change destroyed the old one), at most once a frame.
    CarPart* EnginePart();

private:
    int engineSearchedFrame_ = -1;
    CarHealth* Health();
    CarComponents* Hub() const;
    Kyvo_CarControllerV3* Controller();
    mutable engine::Ref<CarComponents> hub_;
    engine::Ref<Kyvo_CarControllerV3> controller_;
    CarAccess::DeformerCache deformer_;
};
