#pragma once
// Runtime: starts and stops the engine core (scenes, loop state, resources, clocks).
//
//   engine::Runtime::Init();          // before anything else; loads the build list
//   ... Loop::Run(...) or Loop::Step(dt) ...
//   engine::Runtime::Shutdown();      // destroys every scene (OnDestroyed runs), drops the cache
#include <string>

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
};

}  // namespace engine
