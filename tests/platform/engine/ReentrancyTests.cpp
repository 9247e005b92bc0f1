// Hooks and tasks that free, deactivate or add objects while the engine is in the middle of a pass.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "Recorder.h"

using namespace engine;
using enginetest::Only;
using enginetest::Recorder;
using enginetest::Trail;

namespace {

class ReentrancyTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Trail().clear();
    }
};

// Frees an object that is not marked (yet) from its own destroy hook.
class FreesOnDestroyed : public Behaviour {
public:
    GameObject* other = nullptr;
    void OnDestroyed() override { Object::DestroyImmediate(other); }
};

TEST_F(ReentrancyTest, DestroyHookFreeingTheParentOfSomethingInTheSameBatch) {
    // The batch holds a component or a child object of P; another object's destroy hook frees P itself
    // before the batch is released.
    enum class Pending { Component, Child, Grandchild };
    struct Case {
        const char* name;
        Pending pending;
    };
    const Case cases[] = {{"a component of P", Pending::Component},
                          {"a child of P", Pending::Child},
                          {"a grandchild of P", Pending::Grandchild}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Trail().clear();
        GameObject* p = GameObject::Create("P");
        GameObject* killer = GameObject::Create("K");
        killer->AddComponent<FreesOnDestroyed>()->other = p;
        GameObject* holder = p;
        if (c.pending != Pending::Component) holder = GameObject::Create("C", p->transform());
        if (c.pending == Pending::Grandchild) holder = GameObject::Create("G", holder->transform());
        auto* r = holder->AddComponent<Recorder>();
        const std::string expected = holder->name() + ".R:Destroyed";
        StepFrames(1);
        Trail().clear();
        // The killer comes first in the batch, so its hook runs before the pending item is released.
        Object::Destroy(killer);
        if (c.pending == Pending::Component) Object::Destroy(r);
        else Object::Destroy(holder);
        StepFrames(1);
        EXPECT_EQ(Only("Destroyed"), std::vector<std::string>{expected});
        EXPECT_EQ(Object::FindObjectsOfType<GameObject>(FindInactive::Include).size(), 0u);
        StepFrames(1);
    }
}

// A plain component (no per-frame hooks) that frees its own object from one of its lifecycle hooks and then
// keeps using its members, as any method may after calling out.
class PlainSelfFreer : public Component {
public:
    enum class When { Create, Enable, Disable } when = When::Create;
    static inline When next = When::Create;
    int calls = 0;
    PlainSelfFreer() : when(next) {}
    void Free(When w) {
        if (w != when) return;
        Object::DestroyImmediate(gameObject());
        ++calls;  // must still be this component's memory
        seenDestroyed = destroyed();
    }
    void OnCreate() override { Free(When::Create); }
    void OnEnable() override { Free(When::Enable); }
    void OnDisable() override { Free(When::Disable); }
    static inline bool seenDestroyed = false;
};

TEST_F(ReentrancyTest, PlainComponentFreeingItsObjectInsideItsOwnHook) {
    struct Case {
        const char* name;
        PlainSelfFreer::When when;
    };
    const Case cases[] = {{"OnCreate", PlainSelfFreer::When::Create},
                          {"OnEnable", PlainSelfFreer::When::Enable},
                          {"OnDisable", PlainSelfFreer::When::Disable}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlainSelfFreer::seenDestroyed = false;
        PlainSelfFreer::next = c.when;
        GameObject* go = GameObject::Create("Plain");
        Ref<GameObject> ref = go;
        LogCapture capture;
        go->AddComponent<PlainSelfFreer>();
        if (c.when == PlainSelfFreer::When::Disable) go->SetActive(false);
        EXPECT_FALSE(ref);
        EXPECT_TRUE(PlainSelfFreer::seenDestroyed);
        EXPECT_TRUE(capture.Contains("is running a hook"));
        StepFrames(1);
        EXPECT_EQ(Object::FindObjectsOfType<GameObject>(FindInactive::Include).size(), 0u);
    }
}

// Tasks end when the object is deactivated, whether or not the behaviour itself was enabled then.
class Waiter : public Behaviour {
public:
    int resumed = 0;
    Task Loop() {
        while (true) {
            co_await NextFrame{};
            ++resumed;
        }
    }
};

TEST_F(ReentrancyTest, DeactivatingTheObjectEndsTheTasksOfADisabledBehaviour) {
    struct Case {
        const char* name;
        bool deactivateParent;
    };
    const Case cases[] = {{"the object itself", false}, {"its parent", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = GameObject::Create("Parent");
        GameObject* go = GameObject::Create("W", parent->transform());
        auto* w = go->AddComponent<Waiter>();
        Coroutine task = w->StartCoroutine(w->Loop());
        StepFrames(1);
        w->SetEnabled(false);
        StepFrames(1);
        EXPECT_TRUE(task.isRunning());  // disabling the behaviour alone keeps it
        (c.deactivateParent ? parent : go)->SetActive(false);
        EXPECT_FALSE(task.isRunning());
        int before = w->resumed;
        (c.deactivateParent ? parent : go)->SetActive(true);
        w->SetEnabled(true);
        StepFrames(2);
        EXPECT_EQ(w->resumed, before);  // reactivation does not restart it
        Object::DestroyImmediate(parent);
    }
}

// Frees another root of its scene from its creation hook (a scene whose first object clears out a rival).
class RootCuller : public Behaviour {
public:
    std::string victim;
    void OnCreate() override {
        for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects())
            if (root != gameObject() && root->name() == victim) Object::DestroyImmediate(root);
    }
};
WRK_TYPE(RootCuller) { t.Field("victim", &RootCuller::victim); }

TEST_F(ReentrancyTest, CreationHookFreeingALaterRootOfTheSceneBeingLoaded) {
    WriteResource("Scenes/Arena.json", R"({"objects": [
        {"name": "First", "components": [{"type": "RootCuller", "victim": "Second"}]},
        {"name": "Second", "components": [{"type": "Recorder", "label": "R"}]},
        {"name": "Third", "components": [{"type": "Recorder", "label": "R"}]}]})");
    WriteBuildList(R"(["Arena"])");
    SceneManager::LoadScene("Arena");
    StepFrames(1);
    std::vector<std::string> names;
    for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects()) names.push_back(root->name());
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Third"}));
    // Second was freed before its creation hooks: none of them ran, Third's ran once.
    EXPECT_EQ(Only("Create"), std::vector<std::string>{"Third.R:Create"});
    StepFrames(1);
}

// Moves a child out of its dying parent from the parent's destroy hook (a camera taken off a wrecked car).
class Rehomer : public Behaviour {
public:
    GameObject* child = nullptr;
    void OnDestroyed() override { child->transform()->SetParent(nullptr, true); }
};

TEST_F(ReentrancyTest, ReparentingAChildOutOfADyingParent) {
    enum class How { Destroy, DestroyImmediate, SceneChange };
    struct Case {
        const char* name;
        How how;
    };
    const Case cases[] = {{"Destroy", How::Destroy},
                          {"DestroyImmediate", How::DestroyImmediate},
                          {"scene change", How::SceneChange}};
    WriteResource("Scenes/Next.json", R"({"objects": []})");
    WriteBuildList(R"(["Next"])");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* car = GameObject::Create("Car");
        GameObject* cam = GameObject::Create("Cam", car->transform());
        GameObject* seat = GameObject::Create("Seat", car->transform());
        cam->AddComponent<Recorder>();
        seat->AddComponent<Recorder>();
        car->AddComponent<Rehomer>()->child = cam;
        Trail().clear();
        LogCapture capture;
        switch (c.how) {
            case How::Destroy: Object::Destroy(car); break;
            case How::DestroyImmediate: Object::DestroyImmediate(car); break;
            case How::SceneChange: SceneManager::LoadScene("Next"); break;
        }
        StepFrames(1);
        // The child is destroyed with its parent: it stays where it is, and every object gets its hooks.
        EXPECT_EQ(Only("Destroyed"), (std::vector<std::string>{"Cam.R:Destroyed", "Seat.R:Destroyed"}));
        EXPECT_EQ(Object::FindObjectsOfType<GameObject>(FindInactive::Include).size(), 0u);
        EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects().size(), 0u);
        EXPECT_TRUE(capture.Contains("is destroyed"));
    }
}

}  // namespace
