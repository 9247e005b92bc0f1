/*
 * Keeps game objects in scenes, unloads scenes with their destroy hooks, and turns load requests
 * into new active scenes. The build list, the loaded scenes and the load queue are shared engine
 * state, which the SceneManager calls read and change. A load call only checks its scene and
 * queues a request; AdvanceSceneLoads later takes the front request, parses its document, builds
 * the objects detached, unloads the old scenes and attaches the new tree. A scene owns its objects
 * through objects_, while roots_ holds plain pointers, so the two lists have to be kept in step by
 * the code that moves or frees objects.
 */
#include "platform/engine/Scene.h"

#include <atomic>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/detail/World.h"
#include "platform/io/Files.h"
#include "platform/io/JsonDocument.h"
#include "platform/io/Log.h"

namespace engine {

namespace {
// Scene handles are unique in the process, across runtimes, so that a handle kept from an earlier run matches
// no scene of a later one.
int NextSceneHandle() {
    // Counting starts at 1, and the atomic keeps handles distinct even when scenes are constructed
    // on different threads.
    static std::atomic<int> next{1};
    return next++;
}
}  // namespace

using detail::W;

Scene::Scene(std::string name, int buildIndex)
    : name_(std::move(name)), buildIndex_(buildIndex), handle_(NextSceneHandle()) {}

Scene::~Scene() {
    // Normally empty here (UnloadScene frees every object with its hooks); what is left goes without hooks. The
    // roots leave the list first, so that deleting each one does not search it.
    std::vector<GameObject*> roots;
    roots.swap(roots_);
    // DeleteSubtree gets live objects, so the roots go first, last root foremost; the loop below
    // then frees whatever no root led to, again from the back.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) Internal::DeleteSubtree(**it);
    while (!objects_.empty()) objects_.pop_back();
}

// Destroyed roots can still sit in roots_ until they are freed, so the count skips them and
// matches the size of GetRootGameObjects.
int Scene::rootCount() const {
    int n = 0;
    for (GameObject* go : roots_)
        if (!go->destroyed()) ++n;
    return n;
}

// The result is a separate list: a caller may create or remove roots while walking it, though the
// pointers in it own nothing.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> r;
    for (GameObject* go : roots_)
        if (!go->destroyed()) r.push_back(go);
    return r;
}

// --- ownership --------------------------------------------------------------------------------------------------
void Internal::AdoptIntoScene(std::unique_ptr<GameObject> go, Scene& scene) {
    go->scene_ = &scene;
    go->attached_ = true;
    // slot_ is the object's index in objects_ and is taken before the push: with 5 objects held,
    // the new one gets slot 5. ReleaseFromScene relies on it to find the owner without a search.
    go->slot_ = scene.objects_.size();
    scene.objects_.push_back(std::move(go));
}

// Takes ownership back from the scene in constant time, or returns null when the object's slot
// does not hold it. The last object fills the gap: releasing slot 1 of 5 moves the object at slot
// 4 to slot 1, corrects its slot_, and drops the emptied end. roots_ is not touched here.
std::unique_ptr<GameObject> Internal::ReleaseFromScene(GameObject& go) {
    Scene* s = go.scene_;
    if (!s || go.slot_ >= s->objects_.size() || s->objects_[go.slot_].get() != &go) return nullptr;
    std::size_t slot = go.slot_;
    std::unique_ptr<GameObject> owned = std::move(s->objects_[slot]);
    // When the object was itself the last one, its slot is already an empty pointer, and writing
    // slot_ through it would dereference null.
    if (slot + 1 != s->objects_.size()) {
        s->objects_[slot] = std::move(s->objects_.back());
        s->objects_[slot]->slot_ = slot;
    }
    s->objects_.pop_back();
    go.scene_ = nullptr;
    return owned;
}

// Only ownership moves; parent links and roots_ stay as they are. Children are visited even when
// this object is already in the target scene, since they may still belong to another.
void Internal::MoveSubtreeToScene(GameObject& go, Scene& scene) {
    if (go.scene_ != &scene) {
        std::unique_ptr<GameObject> owned = ReleaseFromScene(go);
        if (owned) AdoptIntoScene(std::move(owned), scene);
    }
    for (Transform* child : go.transform_->children_) MoveSubtreeToScene(*child->gameObject(), scene);
}

// Hooks may create objects while the scene goes, so roots are freed in rounds. The limit of 16
// ends the loop when hooks keep creating more; anything left then stays for the Scene destructor,
// which runs no hooks.
void Internal::UnloadScene(Scene& scene) {
    auto& w = W();
    detail::FreeingScope freeing;
    // Cleared before the hooks run, so isLoaded() already reads false inside them.
    scene.loaded_ = false;
    for (int round = 0; round < 16 && !scene.roots_.empty(); ++round) {
        // The roots leave the scene's list at once (deleting each one would otherwise search the whole list);
        // what the hooks create meanwhile collects in the list for the next round.
        std::vector<GameObject*> roots;
        roots.swap(scene.roots_);
        // Every root is marked before the first hook runs, so no hook meets a sibling tree that is
        // still unmarked.
        for (GameObject* go : roots)
            if (!go->destroyed()) MarkSubtree(*go);
        for (GameObject* go : roots) RunDestroyHooks(*go);
        // Pending frees that point into this scene go now.
        for (auto& p : w.toFree) {
            if (!p) continue;
            // The cast reads the object itself, so this pass has to come before DeleteSubtree; it
            // also comes after the hooks, to catch frees they requested. Entries are nulled rather
            // than erased, which keeps the positions of the others.
            GameObject* g = dynamic_cast<GameObject*>(p);
            if (!g)
                if (auto* c = dynamic_cast<Component*>(p)) g = c->gameObject();
            if (g && g->scene() == &scene) p = nullptr;
        }
        // Only the objects whose hooks ran; objects those hooks created go in the next round.
        for (GameObject* go : roots) DeleteSubtree(*go);
    }
}

// --- build list -------------------------------------------------------------------------------------------------
int SceneManager::sceneCountInBuildSettings() { return int(W().buildList.size()); }

std::string SceneManager::GetSceneNameByBuildIndex(int index) {
    auto& l = W().buildList;
    if (index < 0 || index >= int(l.size())) return {};
    return l[std::size_t(index)];
}

// The first match wins: in a list A, B, A the name A gives 0, and the entry at 2 can be reached
// only by its index.
int SceneManager::GetBuildIndexByName(std::string_view name) {
    auto& l = W().buildList;
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i] == name) return int(i);
    return -1;
}

bool SceneManager::LoadBuildSettings() {
    auto& w = W();
    // Cleared up front, so each failure below leaves an empty list, not the previous one. Names
    // are gathered aside and stored only when all entries pass: one bad entry rejects the whole
    // file.
    w.buildList.clear();
    std::string file = Resources::FilePath("BuildSettings", ".json");
    if (!Files::Exists(file)) return true;  // no build list: the game starts with an empty scene
    std::string text;
    FileResult r = Files::ReadAllText(file, text);
    if (!r) {
        Log::Errorf("{}: {}", file, r.message);
        return false;
    }
    std::string why;
    nlohmann::json j = JsonDocument::Parse(text, why);
    if (j.is_discarded()) {
        Log::Errorf("{}: {}", file, why);
        return false;
    }
    if (!j.is_array()) {
        Log::Errorf("{}: expected an array of scene names", file);
        return false;
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < j.size(); ++i) {
        // The type is tested first because get<std::string>() throws on a JSON value that is not a
        // string.
        if (!j[i].is_string() || j[i].get<std::string>().empty()) {
            Log::Errorf("{}: entry {} is not a scene name", file, i);
            return false;
        }
        names.push_back(j[i].get<std::string>());
    }
    w.buildList = std::move(names);
    return true;
}

void SceneManager::SetBuildList(std::vector<std::string> names) { W().buildList = std::move(names); }

// --- loaded scenes --------------------------------------------------------------------------------------------
Scene& SceneManager::GetActiveScene() {
    auto& w = W();
    if (!w.active) {
        if (!w.persistent) {
            // With neither an active nor a persistent scene, callers still get a valid reference:
            // one nameless scene that is not in the loaded list.
            static Scene none("", -1);
            return none;
        }
        return *w.persistent;
    }
    return *w.active;
}

// A scene outside the loaded list, the persistent one included, is ignored without an error.
void SceneManager::SetActiveScene(Scene& scene) {
    auto& w = W();
    for (auto& s : w.scenes)
        if (s.get() == &scene) w.active = &scene;
}

int SceneManager::sceneCount() { return int(W().scenes.size()); }

Scene* SceneManager::GetSceneAt(int index) {
    auto& s = W().scenes;
    if (index < 0 || index >= int(s.size())) return nullptr;
    return s[std::size_t(index)].get();
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : W().scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

Scene& SceneManager::persistentScene() { return *W().persistent; }

Scene& SceneManager::CreateScene(std::string name) {
    auto& w = W();
    w.scenes.push_back(std::make_unique<Scene>(std::move(name), -1));
    // The pointer stays valid when the list grows, since the vector moves its unique_ptrs and not
    // the scenes.
    w.active = w.scenes.back().get();
    return *w.active;
}

Event<Scene&>& SceneManager::sceneLoaded() { return W().sceneLoaded; }

// --- loading --------------------------------------------------------------------------------------------------
namespace {
// The index must already be checked against the build list. The name is copied into the operation,
// so replacing the build list later does not redirect a queued load. An immediate request passes
// both stages in one AdvanceSceneLoads call.
std::shared_ptr<SceneLoadOperation> Request(int index, bool immediate) {
    auto& w = W();
    struct Op : SceneLoadOperation {};
    auto op = std::make_shared<SceneLoadOperation>();
    Internal::SetupLoad(*op, w.buildList[std::size_t(index)], index);
    w.loads.push_back({op, immediate});
    return op;
}
}  // namespace

// Fills private fields on behalf of Request, which as a free function is no friend of
// SceneLoadOperation.
void Internal::SetupLoad(SceneLoadOperation& op, std::string name, int index) {
    op.sceneName_ = std::move(name);
    op.buildIndex_ = index;
}

void SceneManager::LoadScene(std::string_view name) {
    int i = GetBuildIndexByName(name);
    if (i < 0) {
        Log::Errorf("LoadScene: scene '{}' is not in the build list", name);
        return;
    }
    Request(i, true);
}

void SceneManager::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Errorf("LoadScene: build index {} is out of range (build list of {})", buildIndex,
                    sceneCountInBuildSettings());
        return;
    }
    Request(buildIndex, true);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    int i = GetBuildIndexByName(name);
    if (i < 0) {
        Log::Errorf("LoadSceneAsync: scene '{}' is not in the build list", name);
        return nullptr;
    }
    return Request(i, false);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Errorf("LoadSceneAsync: build index {} is out of range (build list of {})", buildIndex,
                    sceneCountInBuildSettings());
        return nullptr;
    }
    return Request(buildIndex, false);
}

namespace {

// Reads and parses a scene file; false with the error line when it cannot be read or is not JSON.
bool ReadSceneDocument(const std::string& file, const std::string& sceneName, nlohmann::json& doc,
                       std::string& error) {
    std::string text;
    FileResult r = Files::ReadAllText(file, text);
    if (!r) {
        error = fmt::format("{}: cannot read scene '{}': {}", file, sceneName, r.message);
        return false;
    }
    std::string why;
    doc = JsonDocument::Parse(text, why);
    if (doc.is_discarded()) {
        error = fmt::format("{}: {}", file, why);
        return false;
    }
    return true;
}

// Builds the objects of a scene document ({"objects": [...]}, nothing else) without attaching them anywhere.
bool BuildSceneTree(const nlohmann::json& doc, const std::string& file, detail::BuiltTree& tree, std::string& error) {
    if (!doc.is_object()) {
        error = fmt::format("{}: expected an object with \"objects\"", file);
        return false;
    }
    // Any other key is refused, so a misspelt "object" is reported instead of loading as an empty
    // scene.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects") {
            error = fmt::format("{}: unknown key \"{}\" in the scene document", file, it.key());
            return false;
        }
    static const nlohmann::json empty = nlohmann::json::array();
    // A document without "objects" is a valid empty scene. The contains test is required, as the
    // const operator[] must not be used with a missing key.
    const nlohmann::json& objects = doc.contains("objects") ? doc["objects"] : empty;
    return Internal::BuildFromJson(objects, true, file, tree, error);
}

}  // namespace

// Works on the front of the queue only, so requests activate in the order they were made. A failed
// one is dropped and the next is tried in the same call; a successful activation ends the call.
void Internal::AdvanceSceneLoads() {
    auto& w = W();
    while (!w.loads.empty()) {
        // A copy, not a reference: its shared pointer keeps op alive after the entry is erased
        // below, even if the caller kept no handle.
        detail::LoadRequest req = w.loads.front();
        SceneLoadOperation& op = *req.op;
        std::string file = Resources::FilePath("Scenes/" + op.sceneName_, ".json");
        // Stage 0 means the document is still to be read; stage 1 means it is parsed in prepared_,
        // so later calls do not read the file again.
        if (op.stage_ == 0) {
            std::string error;
            nlohmann::json doc;
            if (!ReadSceneDocument(file, op.sceneName_, doc, error)) {
                Log::Error(error);
                w.loads.erase(w.loads.begin());
                op.Fail(error);
                continue;
            }
            op.prepared_ = std::make_shared<nlohmann::json>(std::move(doc));
            op.stage_ = 1;
            op.SetProgress(0.9f);
            if (!req.immediate) return;  // activation at the earliest at the end of the next frame
        }
        // The request stays at the front while activation is withheld, so those queued behind it,
        // immediate ones too, wait as well.
        if (!req.immediate && !op.allowSceneActivation) return;
        // Build the new scene's objects first: a broken document leaves the current scenes as they are.
        auto& doc = *std::static_pointer_cast<nlohmann::json>(op.prepared_);
        detail::BuiltTree tree;
        std::string error;
        const bool ok = BuildSceneTree(doc, file, tree, error);
        w.loads.erase(w.loads.begin());
        if (!ok) {
            Log::Error(error);
            op.Fail(error);
            continue;
        }
        // Objects that hooks create while the old scenes go land in the scene being unloaded and go with it.
        std::vector<std::unique_ptr<Scene>> old;
        // The list is emptied first: during the destroy hooks sceneCount() is 0, and
        // GetActiveScene gives the scene being unloaded.
        old.swap(w.scenes);
        for (auto& s : old) {
            w.active = s.get();
            UnloadScene(*s);
        }
        // Reset before the old scenes are deleted, so that the active pointer never refers to a
        // freed scene.
        w.active = nullptr;
        old.clear();
        w.scenes.push_back(std::make_unique<Scene>(op.sceneName_, op.buildIndex_));
        Scene& scene = *w.scenes.back();
        // Set before AttachBuilt, so creation hooks already find the new scene as the active one.
        w.active = &scene;
        AttachBuilt(tree, scene, nullptr, {});
        w.sceneLoaded.Invoke(scene);
        op.Complete();
        return;  // one activation per frame
    }
}

namespace detail {
// Visits each parent before its children and stops with true once f returns true; false means f
// accepted nothing. The active scene comes first and the persistent one last, which decides the
// winner when several objects match.
bool VisitLoadedObjects(bool includeInactive, const std::function<bool(GameObject&)>& f) {
    auto& w = W();
    std::vector<Scene*> order;
    if (w.active) order.push_back(w.active);
    for (auto& s : w.scenes)
        if (s.get() != w.active) order.push_back(s.get());
    if (w.persistent) order.push_back(w.persistent.get());
    std::function<bool(GameObject&)> visit = [&](GameObject& go) -> bool {
        if (go.destroyed()) return false;
        // Skipping an inactive object skips its whole subtree, whose members cannot be active in
        // the hierarchy either.
        if (!includeInactive && !go.activeInHierarchy()) return false;
        if (f(go)) return true;
        Transform* t = go.transform();
        for (int i = 0; i < t->childCount(); ++i)
            if (visit(*t->GetChild(i)->gameObject())) return true;
        return false;
    };
    for (Scene* s : order)
        for (GameObject* root : s->GetRootGameObjects())
            if (visit(*root)) return true;
    return false;
}
}  // namespace detail

}  // namespace engine
