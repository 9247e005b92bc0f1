#pragma once
// Runtime: starts and stops the engine core (scenes, loop state, resources, clocks) and owns the state of the
// engine's facilities, so that nothing of one run outlives its Shutdown.
//
//   engine::Runtime::Init();          // before anything else; loads the build list
//   ... Loop::Run(...) or Loop::Step(dt) ...
//   engine::Runtime::Shutdown();      // destroys every scene (OnDestroyed runs), drops the cache
#include <string>
#include <typeindex>

namespace engine {

class Object;
class GameObject;
class Component;
class Behaviour;
class Scene;
class Transform;

struct RuntimeOptions {
    // Folder of resources (data assets, templates, scenes, BuildSettings.json), or several separated by ':' in
    // search order; empty: Paths::ResourcesSearchPath().
    std::string resourcesDir;
    // Load BuildSettings.json from resourcesDir.
    bool loadBuildSettings = true;
    // Name of the first scene when nothing is loaded (an empty scene of that name is made).
    std::string initialSceneName = "Empty";
};

class Runtime {
public:
    static void Init(const RuntimeOptions& options = {});
    static void Shutdown();
    static bool initialized();

    // State of an engine facility that belongs to the running runtime (the physics world, the input state, ...):
    // made on first use, destroyed by Shutdown after the scenes (last made, first destroyed), so that each Init
    // starts without it and a test gets a fresh one by starting a runtime. Used with no runtime running, it
    // belongs to the provisional world that the next Init replaces.
    template <class T>
    static T& Owned() {
        if (void* p = FindOwnedState(typeid(T))) return *static_cast<T*>(p);
        T* made = new T();
        AddOwnedState(typeid(T), made, [](void* p) { delete static_cast<T*>(p); });
        return *made;
    }
    // The runtime's T when it has been made, else none.
    template <class T>
    static T* FindOwned() {
        return static_cast<T*>(FindOwnedState(typeid(T)));
    }

    // --- engine internals (not for game code) ------------------------------------------------------------------
    static int NextInstanceId();
    static void OnComponentAttached(Component& c, bool runHooks);
    static void RunCreationHooks(GameObject& root);
    static void RefreshActive(GameObject& go, bool parentActive);
    static void OnBehaviourEnabledChanged(Behaviour& b);
    static void MarkForDestroy(Object& obj);
    static void FreeNow(Object& obj);
    static void AttachToScene(GameObject& go, Scene& scene);
    static bool IsFrameRunning();

private:
    static void* FindOwnedState(std::type_index type);
    static void* AddOwnedState(std::type_index type, void* object, void (*destroy)(void*));
};

}  // namespace engine
