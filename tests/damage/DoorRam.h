#pragma once
// A heavy block thrown again and again at the middle of a car's closed left door, from the left, until the door
// falls off or the throws run out; the car is held still before each throw.
#include <functional>

#include "damage/CarPartHingeJoint.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace damagetest {

struct RamResult {
    int throws = 0;
    bool swung = false;  // the door swung on its hinge before it fell (or before the throws ran out)
};

// `wait` lets the world run for about 0.4 s after each throw.
inline RamResult RamDoor(engine::Transform& car, engine::Rigidbody& carBody, CarPartHingeJoint& door,
                         const std::function<void()>& wait, int maxThrows = 40) {
    using namespace engine;
    GameObject* block = GameObject::Create("Block");
    block->AddComponent<BoxCollider>()->SetSize({0.6f, 0.5f, 0.6f});
    auto* blockBody = block->AddComponent<Rigidbody>();
    blockBody->SetMass(300.0f);
    RamResult r;
    for (; r.throws < maxThrows && !door.disconnected; ++r.throws) {
        const Vector3 target = car.TransformPoint(door.posOriginal + Vector3{0, 0.1f, -0.5f});
        block->transform()->SetPositionAndRotation(target - car.right() * 2.0f, car.rotation());
        blockBody->SetVelocity(car.right() * 14.0f);
        blockBody->SetAngularVelocity(Vector3::zero());
        carBody.SetVelocity(Vector3::zero());
        carBody.SetAngularVelocity(Vector3::zero());
        wait();
        r.swung = r.swung || door.active;
    }
    return r;
}

}  // namespace damagetest
