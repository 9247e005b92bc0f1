#pragma once
// Component: something attached to a game object. Behaviour: a component with an enabled flag and the
// per-frame hooks.
//
// Hook rules (details in docs/engine-core.md):
// - OnCreate runs once, synchronously, when the component exists on an object that is active in the hierarchy:
//   inside AddComponent / Instantiate / scene load, also for disabled behaviours. A component on an object that
//   is inactive at that moment gets OnCreate when the object first becomes active in the hierarchy.
// - OnEnable / OnDisable run when the component becomes / stops being active-and-enabled (object active in the
//   hierarchy and, for behaviours, enabled).
// - OnStart runs once, before the component's first OnFixedUpdate / OnUpdate, in creation order.
// - OnUpdate, OnFixedUpdate, OnLateUpdate run in creation order while the component is active and enabled.
// - OnDestroyed runs when the component is freed (end of the frame after Destroy, or in DestroyImmediate), for
//   components that got OnCreate.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Coroutine.h"
#include "platform/engine/Object.h"

namespace engine {

class Collision;  // declared by the physics layer
class Collider;   // declared by the physics layer

class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // A component is named after its game object.
    const std::string& name() const override;
    void SetName(std::string name) override;

    // Plain components are "enabled" while their object is active in the hierarchy; behaviours also need their
    // enabled flag.
    virtual bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Lifecycle hooks every component can have.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroyed() {}

private:
    friend class Runtime;
    friend class GameObject;
    friend struct Internal;
    GameObject* gameObject_ = nullptr;

protected:
    // Engine state; read through the accessors above.
    bool created_ = false;      // OnCreate ran
    bool enabledState_ = false; // OnEnable ran and OnDisable did not since
    std::uint16_t busy_ = 0;    // hooks or tasks of this component on the call stack
};

// Bits of the per-step hooks a behaviour type overrides (computed at compile time where the type is known).
enum HookBits : std::uint8_t {
    kHookUpdate = 1,
    kHookFixedUpdate = 2,
    kHookLateUpdate = 4,
    kHookAll = 7,
};

class Behaviour : public Component {
public:
    Behaviour();
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const override;

    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnFixedUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnContactBegin(const Collision& /*collision*/) {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnAppPause(bool /*paused*/) {}
    virtual void OnAppFocus(bool /*focused*/) {}
    virtual void OnAppQuit() {}

    // Timed tasks owned by this behaviour. The task runs at once up to its first wait. It ends when it returns,
    // when it is stopped, or when this behaviour is destroyed or its object deactivated (disabling the behaviour
    // alone does not stop it). Starting one on an inactive object logs an error and does nothing.
    Coroutine StartCoroutine(Task task);
    void StopCoroutine(const Coroutine& coroutine);
    void StopAllCoroutines();

    // True when the behaviour runs its per-step hooks this moment (engine use and tests).
    bool runsHooks() const { return runnable_ && started_; }

private:
    friend class Runtime;
    friend class GameObject;
    friend struct Internal;
    bool enabled_ = true;
    bool runnable_ = false;   // created, active in hierarchy, enabled, not destroyed
    bool started_ = false;    // OnStart ran
    bool pendingStart_ = false;
    std::uint8_t hookBits_ = kHookAll;
};

}  // namespace engine
