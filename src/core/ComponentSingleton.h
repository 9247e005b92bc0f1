#pragma once
// ComponentSingleton<T>: a scene component reachable through T::I(). I() is the instance that was created last,
// or, when none is known (or it was destroyed), the first T found among the loaded scenes (possibly none).
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

template <class T>
class ComponentSingleton : public engine::Behaviour {
public:
    static T* I() {
        if (!instance_.get()) instance_ = engine::Object::FindFirstObjectOfType<T>();
        return instance_.get();
    }
    // The creation handler: the instance being created replaces any earlier one. Subclasses extend it and call
    // this first.
    void OnCreate() override { instance_ = static_cast<T*>(this); }

private:
    static inline engine::Ref<T> instance_;
};
