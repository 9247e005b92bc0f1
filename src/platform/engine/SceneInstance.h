#pragma once
// SceneInstance<T>: the scene component a class reaches as T::I() (the match manager, the audio manager, ...).
// Get() is the instance that was set last, or, when none is known or it was destroyed, the first T found among
// the loaded scenes (possibly none). What is known belongs to the running runtime. The component sets itself in
// its creation handler:
//
//   TrackLoader* TrackLoader::I() { return engine::SceneInstance<TrackLoader>::Get(); }
//   void TrackLoader::OnCreate() { engine::SceneInstance<TrackLoader>::Set(this); }
#include "platform/engine/Object.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Runtime.h"

namespace engine {

template <class T>
class SceneInstance {
public:
    static T* Get(FindInactive inactive = FindInactive::Exclude) {
        Ref<T>& known = Known();
        if (!known.get()) known = Object::FindFirstObjectOfType<T>(inactive);
        return known.get();
    }
    // The instance being created replaces any earlier one.
    static void Set(T* instance) { Known() = instance; }
    // Keeps the instance already known while it lives (the first of several copies stays).
    static void SetIfNone(T* instance) {
        if (!Known().get()) Known() = instance;
    }

private:
    struct Slot {
        Ref<T> known;
    };
    // The current runtime's slot, looked up once a world.
    static Ref<T>& Known() {
        static Slot* slot = nullptr;
        static std::uint64_t world = 0;
        if (const std::uint64_t now = Runtime::worldSerial(); !slot || now != world) {
            slot = &Runtime::Owned<Slot>();
            world = now;
        }
        return slot->known;
    }
};

}  // namespace engine
