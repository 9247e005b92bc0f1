// Components, behaviours and game objects: creation, enabling, destruction and freeing.
#include <algorithm>

#include <array>
#include <atomic>
#include <typeinfo>
#include <unordered_set>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/detail/World.h"
#include "platform/io/Log.h"

namespace engine {

using detail::W;

namespace {
// A list of handles taken before hooks run, so that hooks may add or destroy components and children meanwhile.
// Contact and activation hooks run many times a frame in a crash: lists of up to kInline handles stay on the
// stack.
template <class T>
class Snapshot {
public:
    // 24 handles still fit in inline_; the 25th moves the whole list to the heap.
    static constexpr std::size_t kInline = 24;
    explicit Snapshot(std::size_t n) : n_(n) {
        if (n > kInline) heap_.resize(n);
    }
    // n_ is fixed at construction, so each access picks the same storage. A default-constructed
    // handle stays in slots that are not filled.
    Ref<T>& operator[](std::size_t i) { return n_ > kInline ? heap_[i] : inline_[i]; }
    Ref<T>* begin() { return n_ > kInline ? heap_.data() : inline_; }
    Ref<T>* end() { return begin() + n_; }

private:
    std::size_t n_;
    Ref<T> inline_[kInline];
    std::vector<Ref<T>> heap_;
};

// The component as a behaviour, or nullptr. Contact hooks ask this of every component of a car several times a
// frame in a crash; a failing dynamic_cast compares type names along the whole base chain, so the answer is kept
// for each dynamic type (a type's answer never changes).
Behaviour* AsBehaviour(Component* c) {
    // A null component is accepted because a snapshot handle may have lost its target by the time
    // it is read.
    if (!c) return nullptr;
    struct Known {
        const std::type_info* type;
        bool behaviour;
    };
    // One table per thread, so no lock is needed. It holds the first 64 dynamic types met; later
    // types are still answered correctly, by a dynamic_cast on each call.
    static thread_local std::array<Known, 64> known{};
    static thread_local std::size_t count = 0;
    const std::type_info* type = &typeid(*c);
    // Types are compared by type_info address. A match makes the static_cast valid, because the
    // dynamic_cast of an earlier component of the same type has already succeeded.
    for (std::size_t i = 0; i < count; ++i)
        if (known[i].type == type) return known[i].behaviour ? static_cast<Behaviour*>(c) : nullptr;
    auto* b = dynamic_cast<Behaviour*>(c);
    if (count < known.size()) known[count++] = {type, b != nullptr};
    return b;
}

// Hooks may grow or shrink components_ while the caller iterates, which would invalidate iterators
// into it; the handles stay usable and are checked one by one.
Snapshot<Component> SnapshotComponents(const GameObject& go) {
    const auto& components = go.components();
    Snapshot<Component> r(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) r[i] = Ref<Component>(components[i].get());
    return r;
}
Snapshot<GameObject> SnapshotChildren(const GameObject& go) {
    Transform* t = go.transform();
    Snapshot<GameObject> r(std::size_t(t->childCount()));
    for (int i = 0; i < t->childCount(); ++i) r[std::size_t(i)] = Ref<GameObject>(t->GetChild(i)->gameObject());
    return r;
}
}  // namespace

// --- Component ------------------------------------------------------------------------------------------------
Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
    static const std::string none;
    return gameObject_ ? gameObject_->name() : none;
}
void Component::SetName(std::string name) {
    if (gameObject_) gameObject_->SetName(std::move(name));
}

bool Component::isActiveAndEnabled() const { return enabledState_; }

// --- Behaviour ------------------------------------------------------------------------------------------------
Behaviour::Behaviour() = default;
Behaviour::~Behaviour() = default;

// The flag is stored even on a destroyed or unattached behaviour, but hooks follow only through
// SyncEnabled, which needs a game object to work out the effective state.
void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!destroyed() && gameObject()) Internal::SyncEnabled(*this);
}

bool Behaviour::isActiveAndEnabled() const { return enabledState_; }

// --- GameObject -----------------------------------------------------------------------------------------------
void GameObject::TouchComponents() {
    static std::atomic<std::uint64_t> next{0};
    componentStamp_ = next.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The Transform is put in directly, without AttachComponent, and is the first component. Its
// OnCreate waits until the object becomes active in an attached hierarchy.
GameObject::GameObject(std::string name) {
    SetName(std::move(name));
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    components_.push_back(std::move(t));
    TouchComponents();
}

GameObject::~GameObject() {
    // Components go in reverse order, the Transform last.
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    auto& w = W();
    if (!w.initialized || !w.active) {
        Log::Error("GameObject::Create: the engine runtime is not running");
        return nullptr;
    }
    // A destroyed or detached parent is treated as no parent: the new object becomes a root of the
    // active scene.
    if (parent && (parent->destroyed() || !parent->gameObject()->attached_)) parent = nullptr;
    auto owned = std::make_unique<GameObject>(std::move(name));
    GameObject* go = owned.get();
    Scene& scene = parent ? *parent->gameObject()->scene() : *w.active;
    // attached_ has to be set before RefreshActive below, which counts a detached object as
    // inactive. The scene takes ownership here, and only the raw pointer is used afterwards.
    go->attached_ = true;
    Internal::AdoptIntoScene(std::move(owned), scene);
    scene.roots_.push_back(go);
    if (parent) go->transform_->SetParent(parent, false);
    GameObject* p = go->parentObject();
    // A root counts as having an active parent. At this point the Transform is the only component
    // the object was built with; components added later get their creation hooks from
    // AttachComponent.
    Runtime::RefreshActive(*go, p ? p->activeInHierarchy_ : true);
    return go;
}

GameObject* GameObject::parentObject() const {
    Transform* p = transform_->parent();
    return p ? p->gameObject() : nullptr;
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Errorf("GameObject '{}': layer {} is outside 0..31", name(), layer);
        return;
    }
    layer_ = layer;
}

void GameObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (int i = 0; i < transform_->childCount(); ++i) transform_->GetChild(i)->gameObject()->SetLayerRecursively(layer);
}

// Changes only the object's own flag; RefreshActive works out the effect. Under an inactive
// parent, SetActive(true) runs no hooks until the parent becomes active.
void GameObject::SetActive(bool active) {
    if (destroyed() || activeSelf_ == active) return;
    activeSelf_ = active;
    GameObject* p = parentObject();
    Runtime::RefreshActive(*this, p ? p->activeInHierarchy_ : true);
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* info = TypeRegistry::Find(typeName);
    if (!info || info->kind != TypeKind::Component) {
        Log::Errorf("AddComponent: '{}' is not a registered component type", typeName);
        return nullptr;
    }
    // An abstract type is registered, so that it can be found by name, but has no factory.
    if (!info->createComponent) {
        Log::Errorf("AddComponent: component type '{}' cannot be created (abstract)", typeName);
        return nullptr;
    }
    return AttachComponent(info->createComponent(), info->hookBits, true);
}

// Takes ownership in every case: on a destroyed object the component is freed on return and the
// result is nullptr. With runHooks false the component is only registered, and OnCreate waits for
// a later RefreshActive, for instance through RunCreationHooks.
Component* GameObject::AttachComponent(std::unique_ptr<Component> component, std::uint8_t hookBits, bool runHooks) {
    if (!component) return nullptr;
    if (destroyed()) {
        Log::Errorf("AddComponent: game object '{}' is destroyed", name());
        return nullptr;
    }
    Component* c = component.get();
    c->gameObject_ = this;
    // The bits must be in place before OnComponentAttached, which reads them to choose the pass
    // lists.
    if (auto* b = dynamic_cast<Behaviour*>(c)) b->hookBits_ = hookBits;
    components_.push_back(std::move(component));
    TouchComponents();
    Runtime::OnComponentAttached(*c, runHooks);
    return c;
}

// The component list is fixed before the first hook, so a component added by a hook does not get
// this contact. runsHooks() is asked right before each call, so a change made by an earlier hook
// counts.
void GameObject::SendContactBegin(const Collision& collision) {
    for (auto& ref : SnapshotComponents(*this)) {
        auto* b = AsBehaviour(ref.get());
        if (b && b->runsHooks()) Internal::Call(*b, [&] { b->OnContactBegin(collision); });
    }
}
void GameObject::SendTriggerEnter(Collider& other) {
    for (auto& ref : SnapshotComponents(*this)) {
        auto* b = AsBehaviour(ref.get());
        if (b && b->runsHooks()) Internal::Call(*b, [&] { b->OnTriggerEnter(other); });
    }
}
void GameObject::SendTriggerExit(Collider& other) {
    for (auto& ref : SnapshotComponents(*this)) {
        auto* b = AsBehaviour(ref.get());
        if (b && b->runsHooks()) Internal::Call(*b, [&] { b->OnTriggerExit(other); });
    }
}

// --- Runtime entry points -------------------------------------------------------------------------------------
int Runtime::NextInstanceId() {
    // Unique in the process, across runtimes: a reference kept from an earlier run never names a new object.
    static std::atomic<int> next{1};
    return next++;
}

bool Runtime::IsFrameRunning() { return W().inFrame; }

// A behaviour joins the pass lists even while its object is inactive; RunPass skips it until it is
// runnable and started. Joining comes before OnCreate, so a behaviour destroyed by its own
// OnCreate is already listed and can be removed in the usual way.
void Runtime::OnComponentAttached(Component& c, bool runHooks) {
    auto& w = W();
    GameObject& go = *c.gameObject_;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        if (b->hookBits_ & kHookUpdate) w.update.Add(b);
        if (b->hookBits_ & kHookFixedUpdate) w.fixed.Add(b);
        if (b->hookBits_ & kHookLateUpdate) w.late.Add(b);
    }
    // On an inactive or detached object OnCreate is put off until RefreshActive first finds the
    // object active.
    if (runHooks && go.attached_ && go.activeInHierarchy_) Internal::CreateComponent(c);
}

// Carries a change of active state down the subtree. It stops at an object whose state does not
// change: when a parent is activated, a child with activeSelf_ false stays inactive and nothing
// below it is visited.
void Runtime::RefreshActive(GameObject& go, bool parentActive) {
    bool now = go.attached_ && parentActive && go.activeSelf_ && !go.destroyed();
    if (now == go.activeInHierarchy_) return;
    // Stored before the hooks run, because SyncEnabled reads it and a hook that calls SetActive
    // must compare against the new state.
    go.activeInHierarchy_ = now;
    // A hook may free this very object; the handle tells so before go is touched again.
    Ref<GameObject> self(&go);
    for (auto& ref : SnapshotComponents(go)) {
        Component* c = ref.get();
        if (!c || !self) continue;
        // The first activation creates the component, and CreateComponent then enables it; later
        // changes only enable or disable. activeInHierarchy_ is read again because an earlier hook
        // may have deactivated the object, in which case the remaining components are not created.
        if (now && !c->created_ && go.activeInHierarchy_) {
            Internal::CreateComponent(*c);
        } else {
            Internal::SyncEnabled(*c);
        }
    }
    if (!self) return;
    for (auto& child : SnapshotChildren(go)) {
        if (!child || !self) continue;
        // Passes the current state and not `now`, so children follow a change made by a hook in
        // the meantime.
        RefreshActive(*child, go.activeInHierarchy_);
    }
}

// Clearing the flag first makes RefreshActive see a change; otherwise a root already flagged
// active would return early and its components would get no OnCreate.
void Runtime::RunCreationHooks(GameObject& root) {
    GameObject* p = root.parentObject();
    root.activeInHierarchy_ = false;
    RefreshActive(root, p ? p->activeInHierarchy_ : true);
}

void Runtime::OnBehaviourEnabledChanged(Behaviour& b) { Internal::SyncEnabled(b); }

void Runtime::AttachToScene(GameObject& go, Scene& scene) { Internal::SetAttachedSubtree(go, &scene, true); }

// Marks at once and frees later: the object reads as destroyed from here on, while OnDisable and
// OnDestroyed wait for FreeMarked. A repeated call returns early, so an object is queued once.
void Runtime::MarkForDestroy(Object& obj) {
    if (obj.destroyed()) return;
    auto& w = W();
    if (auto* go = dynamic_cast<GameObject*>(&obj)) {
        // The whole subtree is marked, but only its top is queued, since DeleteSubtree takes the
        // children along.
        Internal::MarkSubtree(*go);
        w.toFree.push_back(go);
        return;
    }
    if (auto* c = dynamic_cast<Component*>(&obj)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Errorf("Destroy: the Transform of '{}' cannot be destroyed; destroy the game object", c->name());
            return;
        }
        Internal::MarkComponent(*c);
        w.toFree.push_back(c);
        return;
    }
    // Assets and other objects only read as destroyed from now on.
    Internal::MarkDestroyedFlag(obj);
}

// Frees at once instead of at the end of the frame, in three steps: mark, run the destroy hooks,
// delete. An object already marked by MarkForDestroy skips the first step and leaves the queue.
void Runtime::FreeNow(Object& obj) {
    auto& w = W();
    // While the end-of-frame pass frees marked objects, their hooks cannot free them a second time.
    if (w.freeing && obj.destroyed()) return;
    GameObject* go = dynamic_cast<GameObject*>(&obj);
    Component* comp = go ? nullptr : dynamic_cast<Component*>(&obj);
    if (!go && !comp) {
        MarkForDestroy(obj);
        return;
    }
    if (comp && dynamic_cast<Transform*>(comp)) {
        Log::Errorf("DestroyImmediate: the Transform of '{}' cannot be destroyed; destroy the game object",
                    comp->name());
        return;
    }
    bool busy = false;
    if (go) {
        // One running hook anywhere below is enough to postpone: deleting the component now would
        // let its hook return into freed memory.
        busy = Internal::SubtreeBusy(*go);
    } else {
        busy = comp->busy_ > 0;
    }
    if (busy) {
        Log::Warningf("DestroyImmediate: '{}' is running a hook; it is destroyed at the end of the frame instead",
                      obj.name());
        MarkForDestroy(obj);
        return;
    }
    // Entries of the free list (and of the batch being freed) that this call frees go from the lists.
    auto freedHere = [&](Object* p) {
        if (p == &obj) return true;
        if (!go) return false;
        GameObject* g = dynamic_cast<GameObject*>(p);
        if (!g)
            if (auto* c = dynamic_cast<Component*>(p)) g = c->gameObject();
        return g && (g == go || g->transform()->IsChildOf(go->transform()));
    };
    // Entries are nulled and not erased, because FreeMarked may be walking its batch lists by
    // index further up the stack.
    for (auto& p : w.toFree)
        if (p && freedHere(p)) p = nullptr;
    if (w.freeingComps)
        for (auto& p : *w.freeingComps)
            if (p && freedHere(p)) p = nullptr;
    if (w.freeingObjects)
        for (auto& p : *w.freeingObjects)
            if (p && freedHere(p)) p = nullptr;
    detail::FreeingScope freeing;
    if (go) {
        // Marking comes before the hooks, so a hook already sees the whole subtree as destroyed.
        if (!go->destroyed()) Internal::MarkSubtree(*go);
        Internal::RunDestroyHooks(*go);
        Internal::DeleteSubtree(*go);
    } else {
        if (!comp->destroyed()) Internal::MarkComponent(*comp);
        Internal::RunDestroyHooks(*comp);
        Internal::DeleteComponent(*comp);
    }
}

// --- Internal -------------------------------------------------------------------------------------------------
void Internal::ReportHookException(Component& c, const char* hook) {
    // Rethrows the exception being handled to learn its type, so this may be called only from
    // inside a catch block; anywhere else the bare throw would end the process.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Errorf("{} of '{}' threw: {}", hook, c.name(), e.what());
    } catch (...) {
        Log::Errorf("{} of '{}' threw", hook, c.name());
    }
}

// OnCreate runs at most once per component, and enabling follows it directly.
void Internal::CreateComponent(Component& c) {
    if (c.created_ || c.destroyed()) return;
    // Set before the hook, so that a hook which toggles the object's activity does not get here a
    // second time.
    c.created_ = true;
    // OnCreate may lead to the component being freed; c must not be touched then.
    Ref<Component> alive(&c);
    Call(c, [&] { c.OnCreate(); });
    if (alive) SyncEnabled(c);
}

// Compares the state the component should have with the one last reported to it, and runs OnEnable
// or OnDisable only on a difference. Enabling a behaviour under an inactive object changes nothing
// here: want stays false, as does enabledState_. The hook comes when the object is activated.
void Internal::SyncEnabled(Component& c) {
    auto& w = W();
    GameObject& go = *c.gameObject_;
    Behaviour* b = dynamic_cast<Behaviour*>(&c);
    bool want = c.created_ && !c.destroyed() && go.attached_ && go.activeInHierarchy_ && (!b || b->enabled_);
    // The passes test runnable_, so it is updated even when no hook is due.
    if (b) b->runnable_ = want;
    if (want == c.enabledState_) {
        // A disabled behaviour's tasks end too when its object stops being active in the hierarchy.
        if (b && go.attached_ && !go.activeInHierarchy_) StopTasksOf(*b);
        return;
    }
    // Recorded before the hook. If OnEnable disables its own behaviour, the nested call finds true
    // against false and runs OnDisable properly.
    c.enabledState_ = want;
    if (want) {
        // pendingStart_ keeps the queue free of duplicates: enable, disable and enable again
        // before the next FlushStarts gives one entry. After OnStart has run, started_ keeps the
        // behaviour out for good.
        if (b && !b->started_ && !b->pendingStart_) {
            b->pendingStart_ = true;
            w.pendingStart.push_back(b);
        }
        Call(c, [&] { c.OnEnable(); });
    } else {
        // Deactivating the object ends the behaviour's tasks; disabling the behaviour alone does not.
        if (b && !go.activeInHierarchy_) StopTasksOf(*b);
        Call(c, [&] { c.OnDisable(); });
    }
}

// Runs no hooks. It takes the behaviour out of the passes and ends its tasks at once, although the
// memory lives on until the component is deleted.
void Internal::MarkComponent(Component& c) {
    c.MarkDestroyed();
    if (c.gameObject_) c.gameObject_->TouchComponents();
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        b->runnable_ = false;
        StopTasksOf(*b);
    }
}

// The object is marked before its components and children. Parts already marked are skipped, so
// their tasks are not stopped twice.
void Internal::MarkSubtree(GameObject& go) {
    go.MarkDestroyed();
    for (auto& c : go.components_)
        if (!c->destroyed()) MarkComponent(*c);
    for (Transform* child : go.transform_->children_)
        if (!child->gameObject()->destroyed()) MarkSubtree(*child->gameObject());
}

bool Internal::SubtreeBusy(const GameObject& go) {
    for (auto& c : go.components_)
        if (c->busy_ > 0) return true;
    for (Transform* child : go.transform_->children_)
        if (SubtreeBusy(*child->gameObject())) return true;
    return false;
}

// The flags decide which hooks are owed: a component that was never created gets neither, a
// disabled one only OnDestroyed. Each flag is cleared before its hook, so a nested or repeated
// call cannot run the hook again.
void Internal::RunDestroyHooks(Component& c) {
    if (c.enabledState_) {
        c.enabledState_ = false;
        Call(c, [&] { c.OnDisable(); });
    }
    if (c.created_) {
        c.created_ = false;
        Call(c, [&] { c.OnDestroyed(); });
    }
}

void Internal::RunDestroyHooks(GameObject& go) {
    // Parent first with its components in order, then the children in sibling order. Hooks may add
    // components or children; those are destroyed too (they read as destroyed already or are marked here).
    for (std::size_t i = 0; i < go.components_.size(); ++i) {
        // Fetched by index on each turn, because a hook may grow components_ and move its storage.
        // The component itself stays where it is, being held by pointer.
        Component& c = *go.components_[i];
        if (!c.destroyed()) MarkComponent(c);
        RunDestroyHooks(c);
    }
    for (std::size_t i = 0; i < go.transform_->children_.size(); ++i) {
        GameObject& child = *go.transform_->children_[i]->gameObject();
        // A child attached by a hook after the subtree was marked is marked here, before its own
        // hooks run.
        if (!child.destroyed()) MarkSubtree(child);
        RunDestroyHooks(child);
    }
}

// Removes the raw pointers to the behaviour held by the pass lists, the start queue and the
// current start batch, and must run before the behaviour is deleted. Otherwise the next pass would
// follow a dangling pointer.
void Internal::ForgetBehaviour(Behaviour& b) {
    auto& w = W();
    if (b.hookBits_ & kHookUpdate) w.update.Remove(&b);
    if (b.hookBits_ & kHookFixedUpdate) w.fixed.Remove(&b);
    if (b.hookBits_ & kHookLateUpdate) w.late.Remove(&b);
    // With the bits cleared, a second call does not touch the pass lists again.
    b.hookBits_ = 0;
    if (b.pendingStart_) {
        std::erase(w.pendingStart, &b);
        b.pendingStart_ = false;
    }
    // FlushStarts may be walking this batch by index, so the entry is nulled and the positions
    // stay.
    for (auto& p : w.startBatch)
        if (p == &b) p = nullptr;
    StopTasksOf(b);
}

void Internal::DeleteComponent(Component& c) {
    GameObject& go = *c.gameObject_;
    // Must come before the erase below, which destroys the component; c is dangling after that.
    if (auto* b = dynamic_cast<Behaviour*>(&c)) ForgetBehaviour(*b);
    auto it = std::find_if(go.components_.begin(), go.components_.end(),
                           [&](const auto& p) { return p.get() == &c; });
    if (it != go.components_.end()) go.components_.erase(it);
    go.TouchComponents();
}

// Deletes the deepest objects first and runs no hooks. Each child takes itself out of children_ in
// its own call, which is what ends the loop below.
void Internal::DeleteSubtree(GameObject& go) {
    Transform& t = *go.transform_;
    while (!t.children_.empty()) DeleteSubtree(*t.children_.back()->gameObject());
    for (auto& c : go.components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) ForgetBehaviour(*b);
    // The object leaves whichever list names it: its parent's children or, for a root, the roots
    // of its scene.
    if (t.parent_) {
        std::erase(t.parent_->children_, &t);
        t.parent_ = nullptr;
    } else if (go.scene_) {
        std::erase(go.scene_->roots_, &go);
    }
    if (go.scene_) {
        // Ownership comes back from the scene, and go is destroyed at the reset.
        std::unique_ptr<GameObject> owned = ReleaseFromScene(go);
        owned.reset();
    }
    // Detached objects (a template being built) are owned by their builder, which frees them.
}

// The whole subtree changes together, so a child never differs from its parent in scene or
// attachment after this.
void Internal::SetAttachedSubtree(GameObject& go, Scene* scene, bool attached) {
    go.attached_ = attached;
    go.scene_ = scene;
    for (Transform* child : go.transform_->children_) SetAttachedSubtree(*child->gameObject(), scene, attached);
}

// Works in rounds: take the queue, reduce it to the topmost entries, run all destroy hooks, then
// delete. Objects marked by those hooks form the next round; after 64 rounds the rest stays queued
// for the next call.
void Internal::FreeMarked() {
    auto& w = W();
    detail::FreeingScope freeing;
    // Hooks of freed objects may destroy more; loop until nothing is left.
    for (int round = 0; round < 64 && !w.toFree.empty(); ++round) {
        std::vector<Object*> batch;
        batch.swap(w.toFree);
        // The set answers quickly whether an ancestor is in the batch. Null entries were left by
        // FreeNow.
        std::unordered_set<Object*> inBatch(batch.begin(), batch.end());
        inBatch.erase(nullptr);
        // Drop entries covered by an ancestor that is freed in the same batch.
        std::vector<GameObject*> objects;
        std::vector<Component*> comps;
        for (Object* p : batch) {
            if (!p) continue;
            if (auto* go = dynamic_cast<GameObject*>(p)) {
                bool covered = false;
                // The search starts at the parent, since the object itself is in the batch. With a
                // parent and its grandchild both queued, only the parent stays, and its deletion
                // takes the grandchild along.
                for (Transform* a = go->transform_->parent_; a; a = a->parent_)
                    if (inBatch.count(a->gameObject())) { covered = true; break; }
                if (!covered) objects.push_back(go);
            } else if (auto* c = dynamic_cast<Component*>(p)) {
                bool covered = false;
                // Here the search starts at the component's own object, because destroying that
                // object covers the component too.
                for (Transform* a = c->gameObject_->transform_; a; a = a->parent_)
                    if (inBatch.count(a->gameObject())) { covered = true; break; }
                if (!covered) comps.push_back(c);
            }
        }
        // A hook may free an entry's ancestor with DestroyImmediate; that nulls the entry (see FreeNow).
        auto* outerComps = std::exchange(w.freeingComps, &comps);
        // The previous pointers are kept and put back at the end of the round, so a nested pass
        // leaves the outer one's lists registered.
        auto* outerObjects = std::exchange(w.freeingObjects, &objects);
        // All hooks run before anything in the lists is deleted, so a hook can still reach the
        // other objects of the batch. Sizes and entries are read again on each turn because
        // FreeNow may null an entry.
        for (std::size_t i = 0; i < comps.size(); ++i)
            if (comps[i]) RunDestroyHooks(*comps[i]);
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i]) RunDestroyHooks(*objects[i]);
        // The slot is nulled before the deletion, so a FreeNow called from a destructor does not
        // examine a pointer to freed memory.
        for (std::size_t i = 0; i < comps.size(); ++i)
            if (Component* c = std::exchange(comps[i], nullptr)) DeleteComponent(*c);
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (GameObject* go = std::exchange(objects[i], nullptr)) DeleteSubtree(*go);
        w.freeingComps = outerComps;
        w.freeingObjects = outerObjects;
    }
}

// Gives each queued behaviour its OnStart before it first takes part in a pass. Behaviours enabled
// by an OnStart are handled in the next round, up to 64 rounds; the rest wait for the next call.
void Internal::FlushStarts() {
    auto& w = W();
    for (int round = 0; round < 64 && !w.pendingStart.empty(); ++round) {
        // The batch lives in the world and not on the stack, so that ForgetBehaviour can null an
        // entry freed by another behaviour's OnStart.
        w.startBatch.swap(w.pendingStart);
        w.pendingStart.clear();
        // Lower instance ids start first: behaviours queued as 7, 3, 5 start as 3, 5, 7, whatever
        // order they were enabled in.
        std::stable_sort(w.startBatch.begin(), w.startBatch.end(),
                         [](Behaviour* a, Behaviour* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        for (std::size_t i = 0; i < w.startBatch.size(); ++i) {
            Behaviour* b = w.startBatch[i];
            if (!b) continue;
            // Cleared before the check below, so a behaviour disabled since it was queued can be
            // queued again by its next enabling; its OnStart is then still owed.
            b->pendingStart_ = false;
            if (!b->runnable_ || b->started_) continue;
            // Set before the hook: an OnStart that throws is reported but not repeated, and the
            // behaviour takes part in the passes from then on.
            b->started_ = true;
            // While busy_ is above zero, FreeNow postpones the destruction, so b is still valid
            // after the hook returns.
            ++b->busy_;
            try {
                b->OnStart();
            } catch (...) {
                ReportHookException(*b, "OnStart");
            }
            --b->busy_;
        }
        w.startBatch.clear();
    }
}

void Internal::RunPass(detail::HookList& list, std::uint8_t which) {
    auto& w = W();
    ++w.passDepth;
    // The count is taken once, so a behaviour appended during the pass first runs in a later one.
    // Entries are read by index because appending may move the storage.
    const std::size_t n = list.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list.items[i].b;
        // runnable_ is checked at each entry, so a behaviour disabled or marked by an earlier hook
        // is skipped in this same pass. One enabled after the last FlushStarts has no started_ yet
        // and waits.
        if (!b || !b->runnable_ || !b->started_) continue;
        ++b->busy_;
        try {
            if (which == kHookUpdate) b->OnUpdate();
            else if (which == kHookFixedUpdate) b->OnFixedUpdate();
            else b->OnLateUpdate();
        } catch (...) {
            ReportHookException(*b, which == kHookUpdate ? "OnUpdate" : which == kHookFixedUpdate ? "OnFixedUpdate"
                                                                                                   : "OnLateUpdate");
        }
        --b->busy_;
    }
    --w.passDepth;
}

}  // namespace engine
