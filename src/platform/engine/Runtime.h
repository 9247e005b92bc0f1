#pragma once
// Runtime: starts and stops the engine core (scenes, loop state, resources, clocks) and owns the state of the
// engine's facilities, so that nothing of one run outlives its Shutdown.
//
//   engine::Runtime::Init();          // before anything else; loads the build list
//   ... Loop::Run(...) or Loop::Step(dt) ...
//   engine::Runtime::Shutdown();      // destroys every scene (OnDestroyed runs), drops the cache
//
//   auto host = engine::Runtime::Suspend();   // a second runtime beside the first
//   engine::Runtime::Init();  ...  engine::Runtime::Shutdown();
//   engine::Runtime::Resume(host);
#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>

namespace engine {

class Object;
class GameObject;
class Component;
class Behaviour;
class Scene;
class Transform;
namespace detail {
struct World;
}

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
    // A number for the current world, never the same for two worlds of the process (to cache what Owned gives).
    static std::uint64_t worldSerial();
    // The runtime's T when it has been made, else none.
    template <class T>
    static T* FindOwned() {
        return static_cast<T*>(FindOwnedState(typeid(T)));
    }

    // Two runtimes in one process (a host and a client of a network test), one current at a time. Suspend takes
    // the running runtime aside with all it holds (scenes and objects, tasks, clocks, owned state) and leaves none
    // running, so that Init can start another; Resume makes it current again once no other runtime runs (false,
    // with an error line, otherwise). A Suspended that is dropped without Resume is shut down as Shutdown would
    // (its destroy hooks run, the current runtime is left as it is). The game's own statics (catalogues, the
    // match's settings) are the process's, not a runtime's.
    class Suspended {
    public:
        Suspended();
        Suspended(Suspended&& other) noexcept;
        Suspended& operator=(Suspended&& other) noexcept;
        ~Suspended();
        explicit operator bool() const { return world_ != nullptr; }

    private:
        friend class Runtime;
        void Drop();
        std::unique_ptr<detail::World> world_;
    };
    // None (and an error line) when no runtime runs or a frame is running.
    static Suspended Suspend();
    static bool Resume(Suspended& runtime);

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
