// Destroy, DestroyImmediate, delayed destroy, handles, hierarchy destruction, search.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "Recorder.h"

using namespace engine;
using enginetest::Trail;
using enginetest::Only;
using enginetest::Recorder;

namespace {

class LifetimeTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The log is one function static shared by the whole test process, so it is emptied after
        // the base set-up to keep lines of an earlier test out of the exact comparisons below.
        Trail().clear();
    }
};

// Destroys its own object (or itself) from inside a hook, in the way the test asks.
class SelfDestroyer : public Behaviour {
public:
    enum class How { ObjectDeferred, ComponentDeferred, ObjectImmediate } how = How::ObjectDeferred;
    int updates = 0;
    bool readAfterDestroy = true;
    // Counted in a static because the instance is gone by the time the test reads it. Each case
    // has to reset it.
    static inline int destroyedHooks = 0;
    void OnUpdate() override {
        ++updates;
        switch (how) {
            case How::ObjectDeferred: Object::Destroy(gameObject()); break;
            case How::ComponentDeferred: Object::Destroy(this); break;
            // An immediate destroy from inside the object's own running hook is turned into a
            // deferred one, so this call returns and the rest of OnUpdate still runs on live
            // memory.
            case How::ObjectImmediate: Object::DestroyImmediate(gameObject()); break;
        }
        // Still safe to touch members: the object is only marked.
        readAfterDestroy = destroyed();
    }
    void OnDestroyed() override { ++destroyedHooks; }
};

// Destroy works in two stages. The call itself empties every Ref and hides the object from
// searches, while the hooks and the actual release wait for the end of the next stepped frame.
TEST_F(LifetimeTest, DestroyMarksAtOnceAndFreesAtTheEndOfTheFrame) {
    GameObject* go = GameObject::Create("Victim");
    auto* r = go->AddComponent<Recorder>();
    Ref<GameObject> goRef = go;
    Ref<Recorder> rRef = r;
    // One full frame first, so the creation, enable, start and first update lines are out of the
    // way. After the clear, only what Destroy causes can appear in the log.
    StepFrames(1);
    Trail().clear();

    Object::Destroy(go);
    EXPECT_EQ(goRef.get(), nullptr);
    EXPECT_EQ(rRef.get(), nullptr);
    EXPECT_TRUE(Trail().empty());  // hooks run when it is freed
    EXPECT_EQ(Object::FindFirstObjectOfType<Recorder>(), nullptr);
    StepFrames(1);
    // No per-frame hook after Destroy; OnDisable and OnDestroyed at the end of the frame.
    EXPECT_EQ(Trail(), (std::vector<std::string>{"Victim.R:Disable", "Victim.R:Destroyed"}));
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
}

struct SelfCase {
    const char* name;
    SelfDestroyer::How how;
    // Whether the GameObject goes along with the component. Only destroying the component by
    // itself leaves the object alive.
    bool objectGone;
};

TEST_F(LifetimeTest, DestroyingOneselfInsideOwnHook) {
    const SelfCase cases[] = {
        {"object, deferred", SelfDestroyer::How::ObjectDeferred, true},
        {"component, deferred", SelfDestroyer::How::ComponentDeferred, false},
        {"object, immediate (deferred because it is running)", SelfDestroyer::How::ObjectImmediate, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelfDestroyer::destroyedHooks = 0;
        GameObject* go = GameObject::Create("Self");
        auto* s = go->AddComponent<SelfDestroyer>();
        s->how = c.how;
        Ref<GameObject> goRef = go;
        Ref<SelfDestroyer> sRef = s;
        // Opened before the frame is stepped, because the message about the running hook is logged
        // during OnUpdate.
        LogCapture capture;
        StepFrames(1);
        EXPECT_EQ(sRef.get(), nullptr);
        EXPECT_EQ(SelfDestroyer::destroyedHooks, 1);
        EXPECT_EQ(goRef.get() == nullptr, c.objectGone);
        if (c.how == SelfDestroyer::How::ObjectImmediate) {
            EXPECT_TRUE(capture.Contains("is running a hook"));
        }
        // True only in the component case: the object must have lost the component but still be
        // usable. It is then freed by hand so the next case does not start with a leftover object.
        if (goRef) {
            EXPECT_EQ(goRef->GetComponent<SelfDestroyer>(), nullptr);
            Object::DestroyImmediate(goRef.get());
        }
        // Two more frames would expose an entry left in the pending list: a second release would
        // raise the hook count from 1 to 2.
        StepFrames(2);
        EXPECT_EQ(SelfDestroyer::destroyedHooks, 1);
    }
}

// The child is already waiting for its deferred release when its parent is freed at once. The
// parent's destruction has to take the child with it and run its hooks exactly once, and the
// waiting entry must then do nothing in the next frame.
TEST_F(LifetimeTest, DestroyImmediateFreesNowAndDropsPendingFrees) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent->transform());
    child->AddComponent<Recorder>();
    Ref<GameObject> childRef = child;
    Object::Destroy(child);  // pending...
    Object::DestroyImmediate(parent);  // ...and freed with its parent right now
    EXPECT_EQ(childRef.get(), nullptr);
    // The log was not cleared after AddComponent, so Create and Enable are part of the four lines.
    // There is no Start or Update because no frame has run yet.
    EXPECT_EQ(Trail(), (std::vector<std::string>{"Child.R:Create", "Child.R:Enable", "Child.R:Disable",
                                               "Child.R:Destroyed"}));
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
    StepFrames(1);  // the pending free of the child must not touch freed memory
    EXPECT_EQ(Trail().size(), 4u);
}

TEST_F(LifetimeTest, DestroyingAComponentKeepsTheObject) {
    GameObject* go = GameObject::Create("Keep");
    auto* r = go->AddComponent<Recorder>();
    Object::DestroyImmediate(r);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(go->components().size(), 1u);  // the Transform
    LogCapture capture;
    // The Transform is the one component here that cannot be removed on its own. The request is
    // refused with a log message, and neither the component nor its object gets marked.
    Object::Destroy(go->transform());
    EXPECT_TRUE(capture.Contains("cannot be destroyed"));
    EXPECT_FALSE(go->destroyed());
}

// The delay counts scaled game time. 0.4 s pass, then 1.0 s at scale 0 adds nothing, then 0.15 s
// more brings the total to 0.55 s, just past the 0.5 s asked for.
TEST_F(LifetimeTest, DelayedDestroyWaitsForGameTime) {
    GameObject* go = GameObject::Create("Later");
    Ref<GameObject> ref = go;
    Object::Destroy(go, 0.5f);
    StepSeconds(0.4);
    // Unlike a plain Destroy, a delayed one does not mark the object at the call, so the Ref stays
    // valid until the time is up.
    EXPECT_TRUE(ref);
    Time::SetTimeScale(0.0f);  // game time stands still
    StepSeconds(1.0);
    EXPECT_TRUE(ref);
    Time::SetTimeScale(1.0f);
    StepSeconds(0.15);
    EXPECT_FALSE(ref);
}

TEST_F(LifetimeTest, DestroyingAParentDestroysItsChildren) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B", a->transform());
    GameObject* c = GameObject::Create("C", b->transform());
    c->AddComponent<Recorder>();
    Ref<GameObject> rc = c;
    Object::Destroy(a);
    // C sits two levels below A, so the mark must travel down the whole hierarchy during the call,
    // before any frame is stepped.
    EXPECT_FALSE(rc);
    StepFrames(1);
    EXPECT_EQ(Only("Destroyed"), std::vector<std::string>{"C.R:Destroyed"});
    EXPECT_EQ(Object::FindObjectsOfType<GameObject>(FindInactive::Include).size(), 0u);
}

TEST_F(LifetimeTest, FindFirstObjectOfTypeHonoursActiveState) {
    GameObject* hidden = GameObject::Create("Hidden");
    auto* r1 = hidden->AddComponent<Recorder>();
    hidden->SetActive(false);
    // The default search skips a component whose object is inactive, even though the component
    // itself is still enabled.
    EXPECT_EQ(Object::FindFirstObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(Object::FindFirstObjectOfType<Recorder>(FindInactive::Include), r1);
    GameObject* shown = GameObject::Create("Shown");
    auto* r2 = shown->AddComponent<Recorder>();
    EXPECT_EQ(Object::FindFirstObjectOfType<Recorder>(), r2);
    r2->SetEnabled(false);
    EXPECT_EQ(Object::FindFirstObjectOfType<Recorder>(), nullptr);
    // Searching for the base class finds derived components too. Both recorders qualify once
    // inactive ones are included, one on a hidden object and one disabled, and the one made first
    // is returned.
    EXPECT_EQ(Object::FindFirstObjectOfType<Behaviour>(FindInactive::Include), r1);
}

TEST_F(LifetimeTest, ComponentSearchesWalkTheHierarchy) {
    GameObject* root = GameObject::Create("Root");
    GameObject* mid = GameObject::Create("Mid", root->transform());
    GameObject* leaf = GameObject::Create("Leaf", mid->transform());
    auto* r = leaf->AddComponent<Recorder>();
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r);
    // The upward search starts at the component's own object, so the leaf's Transform is found
    // before those of Mid and Root.
    EXPECT_EQ(r->GetComponentInParent<Transform>(), leaf->transform());
    mid->SetActive(false);
    // Leaf's own active flag is untouched. It is skipped because an ancestor is inactive, and
    // passing true lifts that filter.
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), r);
    EXPECT_EQ(root->GetComponentsInChildren<Transform>(true).size(), 3u);
    // Only Root's Transform is left: Mid is inactive itself and Leaf is inactive through it.
    EXPECT_EQ(root->GetComponentsInChildren<Transform>(false).size(), 1u);
}

TEST_F(LifetimeTest, LayersSetRecursivelyIncludingInactive) {
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child", root->transform());
    child->SetActive(false);
    // Grand is created below an inactive object, so the layer can reach it only if the recursion
    // goes through inactive children.
    GameObject* grand = GameObject::Create("Grand", child->transform());
    root->SetLayerRecursively(18);
    EXPECT_EQ(root->layer(), 18);
    EXPECT_EQ(grand->layer(), 18);
    LogCapture capture;
    // 32 is the first value past the valid range. The call is rejected with a message and the old
    // layer 18 is kept rather than clamped or wrapped.
    root->SetLayer(32);
    EXPECT_EQ(root->layer(), 18);
    EXPECT_TRUE(capture.Contains("outside 0..31"));
}

}  // namespace

namespace {

// Frees another object from its destroy hook. It holds a plain pointer, as code does that reaches the object
// through the hierarchy in the same frame (a Ref would already read none).
class Takes : public Behaviour {
public:
    GameObject* other = nullptr;
    void OnDestroyed() override { Object::DestroyImmediate(other); }
};

// A's destroy hook frees B while B is itself being destroyed in the same batch. Whichever way the
// batch began, B must get its destroy hook once, not once for A's call and again for the batch.
TEST_F(LifetimeTest, DestroyHooksThatFreeObjectsOfTheSameBatch) {
    enum class How { ImmediateParent, DeferredParent, DeferredBoth, SceneChange };
    struct Case {
        const char* name;
        How how;
    };
    const Case cases[] = {{"DestroyImmediate of the parent", How::ImmediateParent},
                          {"Destroy of the parent", How::DeferredParent},
                          {"Destroy of two roots in one frame", How::DeferredBoth},
                          {"scene change", How::SceneChange}};
    // The next scene is empty, so after the scene change the count of remaining objects can be
    // checked against zero as in the other cases.
    WriteResource("Scenes/Next.json", R"({"objects": []})");
    WriteBuildList(R"(["Next"])");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first two cases A and B die as children of P. In the other two they are roots of
        // their own, so they enter the batch separately.
        bool roots = c.how == How::DeferredBoth || c.how == How::SceneChange;
        GameObject* parent = GameObject::Create("P");
        // A is made, and in the two-root case destroyed, before B, so that A's hook runs while B
        // is still waiting.
        GameObject* a = GameObject::Create("A", roots ? nullptr : parent->transform());
        GameObject* b = GameObject::Create("B", roots ? nullptr : parent->transform());
        b->AddComponent<Recorder>();
        a->AddComponent<Takes>()->other = b;
        // B is marked with the rest before A's hook runs; freeing it there must wait for the batch.
        Trail().clear();
        switch (c.how) {
            case How::ImmediateParent: Object::DestroyImmediate(parent); break;
            case How::DeferredParent: Object::Destroy(parent); break;
            case How::DeferredBoth:
                Object::Destroy(a);
                Object::Destroy(b);
                Object::Destroy(parent);
                break;
            case How::SceneChange: SceneManager::LoadScene("Next"); break;
        }
        StepFrames(1);
        EXPECT_EQ(Only("Destroyed"), std::vector<std::string>{"B.R:Destroyed"});
        EXPECT_EQ(Object::FindObjectsOfType<GameObject>(FindInactive::Include).size(), 0u);
    }
}

}  // namespace

// ---- state the runtime owns ---------------------------------------------------------------------------------------

namespace {

// A log of its own that outlives the runtime: the state destructors write to it during Shutdown,
// when the objects and their behaviours are already gone.
std::vector<std::string>& OwnedTrail() {
    static std::vector<std::string> trail;
    return trail;
}
struct FirstState {
    int value = 0;
    ~FirstState() { OwnedTrail().push_back("first gone"); }
};
struct SecondState {
    ~SecondState() {
        // Made after the first: it goes first, while the first still exists.
        OwnedTrail().push_back(Runtime::FindOwned<FirstState>() ? "second gone, first still there" : "second gone");
    }
};
// Shows from a destroy hook that runtime-owned state can still be reached while the objects are
// being torn down.
class UsesState : public Behaviour {
public:
    void OnDestroyed() override {
        OwnedTrail().push_back(Runtime::FindOwned<FirstState>() ? "object gone, state still there" : "object gone");
    }
};

// Shutdown destroys the objects first and then the owned states in reverse order of creation. Code
// in a destroy hook, or in a later state's destructor, may therefore rely on states made earlier.
TEST_F(LifetimeTest, OwnedStateLivesForOneRunAndGoesAfterTheObjects) {
    OwnedTrail().clear();
    Runtime::Owned<FirstState>().value = 42;
    // Asking for the state is what creates it, so the order of these two lines fixes the order of
    // destruction checked below.
    Runtime::Owned<SecondState>();
    EXPECT_EQ(&Runtime::Owned<FirstState>(), Runtime::FindOwned<FirstState>());
    EXPECT_EQ(Runtime::Owned<FirstState>().value, 42);
    GameObject::Create("user")->AddComponent<UsesState>();

    Runtime::Shutdown();
    EXPECT_EQ(OwnedTrail(), (std::vector<std::string>{"object gone, state still there", "second gone, first still there",
                                                      "first gone"}));
    Runtime::Init(RuntimeOptions{.resourcesDir = resourcesDir(), .loadBuildSettings = false});
    // Has to come before the Owned call on the next line, which would create the state and hide
    // whether the old one survived the restart.
    EXPECT_EQ(Runtime::FindOwned<FirstState>(), nullptr);
    EXPECT_EQ(Runtime::Owned<FirstState>().value, 0);  // a new run makes a new one
}

TEST_F(LifetimeTest, InstanceIdsStayUniqueAcrossARestart) {
    // Only the number is kept, since Shutdown frees the object. The later id must be greater, not
    // merely different: numbering carries on across runs, so an old id cannot match a new object.
    const int before = GameObject::Create("a")->GetInstanceID();
    Runtime::Shutdown();
    Runtime::Init(RuntimeOptions{.resourcesDir = resourcesDir(), .loadBuildSettings = false});
    EXPECT_GT(GameObject::Create("b")->GetInstanceID(), before);
}

}  // namespace
