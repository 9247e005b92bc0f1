#pragma once
// Collision: what a contact-begin callback receives. A value record: it holds handles, not raw pointers, so it
// may be copied and kept (a replay keeps it until the recorder goes away); handles read as none once their
// target is destroyed.
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vector3 point;             // world position (midway between the two surfaces)
    Vector3 normal;            // world normal, pointing from the other collider towards the receiver
    float separation = 0.0f;   // distance between the surfaces; negative when they penetrate
};

class Collision {
public:
    std::vector<ContactPoint> contacts;
    // Velocity of the other body minus the receiver's, both taken at the mean contact point with the velocities
    // from before the physics step resolved the contact. A static collider counts as still.
    Vector3 relativeVelocity;
    // Total impulse the solver applied to the receiver through this contact in the step that found it (N s).
    Vector3 impulse;

    Ref<Collider> collider;       // the other collider
    Ref<Rigidbody> rigidbody;     // the other collider's body; none for a static collider
    Ref<GameObject> gameObject;   // the other collider's own game object
    int layer = 0;                // that object's layer when the contact began
    Ref<Transform> root;          // the root of the other collider's hierarchy
    Ref<Collider> thisCollider;   // the receiver's collider that touched

    int contactCount() const { return int(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(std::size_t(i)); }
};

}  // namespace engine
