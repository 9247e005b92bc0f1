/*
 * Gives every object its id and tracks its lifetime through a flag and a shared block, made on
 * demand, that Refs read. Destroy and DestroyImmediate only decide when an object goes; marking
 * and freeing are left to Runtime.
 */
#include "platform/engine/Object.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/engine/detail/World.h"
#include "platform/io/Log.h"

namespace engine {

Object::Object() : instanceId_(Runtime::NextInstanceId()) {}

Object::~Object() {
    // Refs share ownership of the block, so it can outlive the object and still tell them the
    // target is gone.
    if (life_) {
        life_->alive = false;
        life_->freed = true;
    }
}

const std::shared_ptr<detail::Life>& Object::LifeBlock() const {
    if (!life_) {
        life_ = std::make_shared<detail::Life>();
        // A block first requested after marking starts dead, so a late Ref reads as none too.
        life_->alive = !destroyed_;
    }
    return life_;
}

void Object::MarkDestroyed() {
    destroyed_ = true;
    if (life_) life_->alive = false;
}

void Object::Destroy(Object* obj, float delaySeconds) {
    if (!obj || obj->destroyed()) return;
    if (delaySeconds > 0.0f) {
        // At game time 10.0 a delay of 2.5 is due at 12.5. The Ref reads as none if the object is
        // destroyed earlier.
        detail::W().delayed.push_back({Ref<Object>(obj), Time::timeAsDouble() + double(delaySeconds)});
        return;
    }
    Runtime::MarkForDestroy(*obj);
}

void Object::DestroyImmediate(Object* obj) {
    if (!obj) return;
    Runtime::FreeNow(*obj);
}

void Object::DontDestroyOnLoad(Object* obj) {
    if (!obj || obj->destroyed()) return;
    GameObject* go = dynamic_cast<GameObject*>(obj);
    if (!go)
        if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
    if (!go) {
        Log::Warning("DontDestroyOnLoad: only game objects and components can survive scene loads");
        return;
    }
    if (!go->scene()) return;  // still being built
    GameObject* root = go->transform()->root()->gameObject();
    auto& w = detail::W();
    if (root->scene() == w.persistent.get()) return;
    // The old scene is still read from the root here, so this comes before the move.
    std::erase(Internal::Roots(*root->scene()), root);
    Internal::MoveSubtreeToScene(*root, *w.persistent);
    Internal::Roots(*w.persistent).push_back(root);
}

}  // namespace engine
