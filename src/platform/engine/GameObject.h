#pragma once
// GameObject: a named node of a scene with a Transform and components.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"

namespace engine {

class Collision;
class Collider;

namespace detail {
// Which per-step hooks T overrides: `&T::OnUpdate` names Behaviour's member only when no class between
// Behaviour and T declares its own. A hook declared private or protected cannot be named from here; it counts
// as overridden (the engine then calls it; nothing is missed).
template <class T, class = void>
struct InheritsUpdate : std::false_type {};
template <class T>
struct InheritsUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::OnUpdate), void (Behaviour::*)()>>>
    : std::true_type {};
template <class T, class = void>
struct InheritsFixedUpdate : std::false_type {};
template <class T>
struct InheritsFixedUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::OnFixedUpdate), void (Behaviour::*)()>>>
    : std::true_type {};
template <class T, class = void>
struct InheritsLateUpdate : std::false_type {};
template <class T>
struct InheritsLateUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::OnLateUpdate), void (Behaviour::*)()>>>
    : std::true_type {};

template <class T>
constexpr std::uint8_t HookBitsOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        std::uint8_t bits = 0;
        if (!InheritsUpdate<T>::value) bits |= kHookUpdate;
        if (!InheritsFixedUpdate<T>::value) bits |= kHookFixedUpdate;
        if (!InheritsLateUpdate<T>::value) bits |= kHookLateUpdate;
        return bits;
    }
}
}  // namespace detail

class GameObject final : public Object {
public:
    // Creates an empty, active game object in the active scene (under `parent` when given, keeping the local
    // pose at the origin). The usual way to make one from code.
    static GameObject* Create(std::string name = "New Game Object", Transform* parent = nullptr);

    ~GameObject() override;

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    // Layers 0..31 (values outside are clamped away with an error).
    int layer() const { return layer_; }
    void SetLayer(int layer);
    // This object and every descendant, inactive ones included.
    void SetLayerRecursively(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Fires OnEnable / OnDisable down the hierarchy for every component whose state changes.
    void SetActive(bool active);

    // --- components ---------------------------------------------------------------------------------------------
    // Adds a component: OnCreate runs inside the call when the object is active in the hierarchy (also for a
    // disabled behaviour), then OnEnable when active and enabled.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
        static_assert(!std::is_same_v<T, Transform>, "every game object has exactly one Transform");
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c), detail::HookBitsOf<T>(), true);
        return raw;
    }
    // Adds a component of a registered type chosen by name; nullptr (with an error line) when unknown.
    Component* AddComponent(std::string_view typeName);

    template <class T>
    T* GetComponent() const {
        if constexpr (std::is_same_v<T, Transform>) {
            return transform_;
        } else {
            for (auto& c : components_)
                if (!c->destroyed())
                    if (auto* t = dynamic_cast<T*>(c.get())) return t;
            return nullptr;
        }
    }
    template <class T>
    bool TryGetComponent(T*& out) const {
        out = GetComponent<T>();
        return out != nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> r;
        for (auto& c : components_)
            if (!c->destroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) r.push_back(t);
        return r;
    }
    // This object first, then its descendants depth-first in sibling order. Without includeInactive only
    // objects active in the hierarchy are searched.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitHierarchy(includeInactive, [&](const GameObject& go) {
            found = go.GetComponent<T>();
            return found != nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> r;
        VisitHierarchy(includeInactive, [&](const GameObject& go) {
            for (auto* t : go.GetComponents<T>()) r.push_back(t);
            return false;
        });
        return r;
    }
    // This object first, then its parents upwards.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* go = this; go; go = go->parentObject()) {
            if (!includeInactive && !go->activeInHierarchy_) continue;
            if (auto* t = go->GetComponent<T>()) return t;
        }
        return nullptr;
    }

    // Components in order (the Transform first). Valid until components are added or freed.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Changes whenever a component is added to this object, destroyed or freed; no two objects or moments share
    // a value, so a cache of component lookups keyed on it is never fooled by a new object at an old address.
    std::uint64_t componentStamp() const { return componentStamp_; }

    // --- calls from the physics layer -------------------------------------------------------------------------
    // Each runs the hook on every behaviour of this object that is active and enabled, in component order.
    void SendContactBegin(const Collision& collision);
    void SendTriggerEnter(Collider& other);
    void SendTriggerExit(Collider& other);

    GameObject* parentObject() const;

    // Engine use: adds a component; hooks run when runHooks (else the caller runs them later).
    Component* AttachComponent(std::unique_ptr<Component> component, std::uint8_t hookBits, bool runHooks);

    explicit GameObject(std::string name);  // engine use; game code calls Create or Instantiate

private:
    friend class Runtime;
    friend class Transform;
    friend struct Internal;
    template <class F>
    bool VisitHierarchy(bool includeInactive, F&& f) const {
        if (!includeInactive && !activeInHierarchy_) return false;
        if (destroyed()) return false;
        if (f(*this)) return true;
        for (int i = 0; i < transform_->childCount(); ++i)
            if (transform_->GetChild(i)->gameObject()->VisitHierarchy(includeInactive, f)) return true;
        return false;
    }

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool attached_ = false;  // part of a scene (hooks may run); false while a template is being built
    std::size_t slot_ = 0;   // index in the owning scene's object list
    std::vector<std::unique_ptr<Component>> components_;
    std::uint64_t componentStamp_ = 0;
    void TouchComponents();
};

// --- Component forwards ----------------------------------------------------------------------------------------
template <class T>
T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_->GetComponentInParent<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponents() const { return gameObject_->GetComponents<T>(); }
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

// --- Object templates ------------------------------------------------------------------------------------------
namespace detail {
// Visits the game objects of the loaded scenes (active scene first, then the others, the persistent scene last)
// in hierarchy order; stops when f returns true.
bool VisitLoadedObjects(bool includeInactive, const std::function<bool(GameObject&)>& f);
// The component of `copyRoot`'s hierarchy that sits where `original` sits in the hierarchy it was cloned from.
Component* CounterpartOf(const Component& original, GameObject& copyRoot);
}  // namespace detail

template <class T>
T* Object::FindFirstObjectOfType(FindInactive inactive) {
    T* found = nullptr;
    bool all = inactive == FindInactive::Include;
    detail::VisitLoadedObjects(all, [&](GameObject& go) {
        if constexpr (std::is_same_v<T, GameObject>) {
            found = &go;
            return true;
        } else {
            for (auto& c : go.components()) {
                if (c->destroyed()) continue;
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    if constexpr (std::is_base_of_v<Behaviour, T>) {
                        if (!all && !t->enabled()) continue;
                    }
                    found = t;
                    return true;
                }
            }
            return false;
        }
    });
    return found;
}

template <class T>
std::vector<T*> Object::FindObjectsOfType(FindInactive inactive) {
    std::vector<T*> r;
    bool all = inactive == FindInactive::Include;
    detail::VisitLoadedObjects(all, [&](GameObject& go) {
        if constexpr (std::is_same_v<T, GameObject>) {
            r.push_back(&go);
        } else {
            for (auto& c : go.components()) {
                if (c->destroyed()) continue;
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    if constexpr (std::is_base_of_v<Behaviour, T>) {
                        if (!all && !t->enabled()) continue;
                    }
                    r.push_back(t);
                }
            }
        }
        return false;
    });
    return r;
}

template <class T, class>
T* Object::Instantiate(const T& original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    GameObject* copy = Instantiate(*original.gameObject(), position, rotation, parent);
    if (!copy) return nullptr;
    return dynamic_cast<T*>(detail::CounterpartOf(original, *copy));
}
template <class T, class>
T* Object::Instantiate(const T& original, Transform* parent, bool worldPositionStays) {
    GameObject* copy = Instantiate(*original.gameObject(), parent, worldPositionStays);
    if (!copy) return nullptr;
    return dynamic_cast<T*>(detail::CounterpartOf(original, *copy));
}

}  // namespace engine
