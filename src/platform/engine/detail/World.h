#pragma once
// Engine-internal state shared by the implementation files of the engine core. Not for use outside it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/Backends.h"
#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

#include <nlohmann/json.hpp>

namespace engine::detail {

// Behaviours that override one per-step hook, in creation (instance id) order. Entries of freed behaviours
// are nulled and compacted away between passes.
struct HookList {
    struct Entry {
        int id;
        Behaviour* b;
    };
    std::vector<Entry> items;
    bool holes = false;
    bool unsorted = false;

    void Add(Behaviour* b) {
        int id = b->GetInstanceID();
        if (!items.empty() && items.back().id > id) unsorted = true;
        items.push_back({id, b});
    }
    void Remove(Behaviour* b) {
        int id = b->GetInstanceID();
        if (!unsorted) {
            auto it = std::lower_bound(items.begin(), items.end(), id,
                                       [](const Entry& e, int v) { return e.id < v; });
            if (it != items.end() && it->id == id && it->b == b) {
                it->b = nullptr;
                holes = true;
                return;
            }
        }
        for (auto& e : items)
            if (e.b == b) {
                e.b = nullptr;
                holes = true;
            }
    }
    void Tidy() {
        if (holes) {
            std::erase_if(items, [](const Entry& e) { return e.b == nullptr; });
            holes = false;
        }
        if (unsorted) {
            std::stable_sort(items.begin(), items.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
            unsorted = false;
        }
    }
    void Clear() {
        items.clear();
        holes = unsorted = false;
    }
};

struct DelayedDestroy {
    Ref<Object> target;
    double due;
};

struct LoadRequest {
    std::shared_ptr<SceneLoadOperation> op;
    bool immediate = false;  // LoadScene: parse and activate at this frame's end
};

struct World {
    World() = default;
    static std::uint64_t NextSerial();
    // A process that ends without Runtime::Shutdown: its objects go without hooks (no game code runs while the
    // program's statics are torn down).
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool initialized = false;
    std::uint64_t serial = NextSerial();  // renewed when the owned state goes (what was cached from it is stale)
    TimeState time;  // the clocks (Time reads the current world's)

    std::vector<std::unique_ptr<Scene>> scenes;  // loaded scenes, the persistent one not among them
    std::unique_ptr<Scene> persistent;
    Scene* active = nullptr;
    std::vector<std::string> buildList;
    std::string resourcesDir;

    HookList update, fixed, late;
    std::vector<Behaviour*> pendingStart;
    std::vector<Behaviour*> startBatch;
    int passDepth = 0;  // > 0 while a hook pass iterates the lists

    std::vector<Object*> toFree;  // marked objects (game objects and components) freed at the end of the frame
    // The batch FreeMarked is releasing (its hooks may DestroyImmediate an ancestor of an entry: the entry is
    // then nulled here, as in toFree).
    std::vector<Component*>* freeingComps = nullptr;
    std::vector<GameObject*>* freeingObjects = nullptr;
    std::vector<DelayedDestroy> delayed;

    std::vector<std::shared_ptr<CoroutineState>> tasks;
    bool tasksDirty = false;
    std::uint64_t fixedSerial = 0;  // physics steps run
    std::uint64_t endSerial = 0;    // end-of-frame passes begun
    std::uint64_t updateSerial = 0; // per-frame passes begun

    std::vector<LoadRequest> loads;

    InputBackend nullInput;
    RenderBackend nullRender;
    PhysicsHooks nullPhysics;
    InputBackend* input = nullptr;
    RenderBackend* render = nullptr;
    PhysicsHooks* physics = nullptr;

    Event<> jobsComplete;
    Event<Scene&> sceneLoaded;
    bool quitRequested = false;
    bool quitting = false;
    int targetFrameRate = 60;
    bool inFrame = false;
    bool freeing = false;  // FreeMarked is running

    // State of other layers owned by this runtime (Runtime::Owned<T>), in the order it was made.
    struct OwnedState {
        std::type_index type;
        void* object;
        void (*destroy)(void*);
    };
    std::vector<OwnedState> owned;
    void DestroyOwned();  // last made, first destroyed
};

// The world of the running runtime: made by Runtime::Init, destroyed by Runtime::Shutdown. Used before Init (or
// after Shutdown) it is an empty one that the next Init replaces.
World& W();
// Makes `world` the current one (the clocks follow) and hands back the one that was current.
std::unique_ptr<World> SwapCurrentWorld(std::unique_ptr<World> world);

// Marks a stretch in which marked objects are being freed: DestroyImmediate on an object that is already
// marked does nothing then (the running pass frees it).
struct FreeingScope {
    bool old;
    FreeingScope() : old(W().freeing) { W().freeing = true; }
    ~FreeingScope() { W().freeing = old; }
    FreeingScope(const FreeingScope&) = delete;
    FreeingScope& operator=(const FreeingScope&) = delete;
};

// Building from documents and clones (Builder.cpp).
struct BuiltTree {
    std::vector<std::unique_ptr<GameObject>> objects;  // every built object
    std::vector<GameObject*> roots;
    std::unordered_map<const Object*, Object*> cloneMap;
    BuiltTree() = default;
    BuiltTree(BuiltTree&&) = default;
    BuiltTree& operator=(BuiltTree&&) = default;
    ~BuiltTree();
    void Discard();
};

}  // namespace engine::detail

namespace engine {

// The engine core's own access to the private state of its classes.
struct Internal {
    // Lifecycle (Lifecycle.cpp).
    static void MarkDestroyedFlag(Object& o) { o.MarkDestroyed(); }
    static void SyncEnabled(Component& c);
    static void CreateComponent(Component& c);
    static void MarkSubtree(GameObject& go);
    static void MarkComponent(Component& c);
    static bool SubtreeBusy(const GameObject& go);
    static void RunDestroyHooks(GameObject& go);
    static void RunDestroyHooks(Component& c);
    static void DeleteSubtree(GameObject& go);
    static void DeleteComponent(Component& c);
    static void FreeMarked();
    static void FlushStarts();
    static void ForgetBehaviour(Behaviour& b);
    static void RunPass(detail::HookList& list, std::uint8_t which);
    static void SetAttachedSubtree(GameObject& go, Scene* scene, bool attached);
    static void SetActiveSelfDetached(GameObject& go, bool active);
    static void LinkDetached(Transform& child, Transform& parent);
    template <class F>
    static void Call(Component& c, F&& f);
    // Logs the exception being handled (call inside a catch block).
    static void ReportHookException(Component& c, const char* hook);

    // Scene ownership (Scene.cpp).
    static void AdoptIntoScene(std::unique_ptr<GameObject> go, Scene& scene);  // one object, not its children
    static std::unique_ptr<GameObject> ReleaseFromScene(GameObject& go);
    static void MoveSubtreeToScene(GameObject& go, Scene& scene);
    static void UnloadScene(Scene& scene);
    static void AdvanceSceneLoads();
    static void SetupLoad(SceneLoadOperation& op, std::string name, int index);
    static std::vector<GameObject*>& Roots(Scene& s) { return s.roots_; }
    static std::vector<Transform*>& Children(Transform& t) { return t.children_; }

    // Tasks (Tasks.cpp).
    static void StopTasksOf(Behaviour& owner);
    static void ResumeTasks(detail::WaitKind phase);
    static void DestroyAllTasks();

    // Building (Builder.cpp). Builds detached objects from a scene's object list (isList) or one template object.
    static bool BuildFromJson(const nlohmann::json& doc, bool isList, const std::string& file,
                              detail::BuiltTree& out, std::string& error);
    static bool BuildClone(const GameObject& original, detail::BuiltTree& out, std::string& error);
    // Moves built objects into the scene (under parent when given), places the roots and runs their creation
    // hooks. Without a pose the roots keep their local pose (worldPositionStays: it is taken as the world pose).
    struct AttachPose {
        bool has = false;
        Vector3 position;
        Quaternion rotation;
        bool worldPositionStays = false;
    };
    static std::vector<GameObject*> AttachBuilt(detail::BuiltTree& tree, Scene& scene, Transform* parent,
                                                const AttachPose& pose);
    // Loads a data asset document (Resources).
    static std::shared_ptr<Asset> BuildDataAsset(const nlohmann::json& doc, const std::string& file,
                                                 const std::string& path, std::string& error);
    // Resources::Load without logging: nullptr and the reason in error.
    static std::shared_ptr<Asset> LoadQuiet(std::string_view path, const std::type_info& type, bool (*isA)(Asset*),
                                            std::string& error);
};

template <class F>
void Internal::Call(Component& c, F&& f) {
    // An exception out of a hook is logged; the frame goes on. The component counts as busy meanwhile, so that
    // DestroyImmediate from inside the hook does not free it under the running code.
    ++c.busy_;
    try {
        f();
    } catch (...) {
        ReportHookException(c, "a hook");
    }
    --c.busy_;
}

}  // namespace engine
