// Order of the creation, enable, first-frame and per-step hooks.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "Recorder.h"

using namespace engine;
using enginetest::Trail;
using enginetest::Only;
using enginetest::Recorder;

// Templates find the component by the type name "Recorder" and fill label from JSON, so the
// template tests below depend on this registration. Spawner, AppHooks and PrivateHooks have none
// because they are only added from code.
WRK_TYPE_NAMED(enginetest::Recorder, "Recorder") { t.Field("label", &Recorder::label); }

namespace {

// Adds a Recorder to a target object from inside its own OnUpdate (once).
class Spawner : public Behaviour {
public:
    // Must be set before the first frame, since OnUpdate dereferences it without a check.
    Ref<GameObject> target;
    bool done = false;
    void OnUpdate() override {
        // Recorded before the done check, so later frames still show where the spawner's update
        // falls in the order.
        Trail().push_back("Spawner:Update");
        if (done) return;
        done = true;
        target->AddComponent<Recorder>("Late");
    }
};

// The trail is shared by all recorders and outlives a single test, so it is emptied before each
// one.
class HookOrderTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Trail().clear();
    }
};

// Root carries two recorders to show component order. Left has a child of its own, so depth-first
// order (LeftLeaf before Right) can be told from breadth-first order (Right before LeftLeaf).
const char* kTree = R"({
  "name": "Root",
  "components": [{"type": "Recorder", "label": "a"}, {"type": "Recorder", "label": "b"}],
  "children": [
    {"name": "Left", "components": [{"type": "Recorder", "label": "a"}],
     "children": [{"name": "LeftLeaf", "components": [{"type": "Recorder", "label": "a"}]}]},
    {"name": "Right", "components": [{"type": "Recorder", "label": "a"}]}
  ]
})";

TEST_F(HookOrderTest, TemplateCreationIsDepthFirstAndRunsInsideInstantiate) {
    WriteResource("Tree.json", kTree);
    auto tpl = Resources::Load<Template>("Tree");
    ASSERT_TRUE(tpl);
    GameObject* root = Object::Instantiate(*tpl);
    ASSERT_NE(root, nullptr);
    // Creation and enable hooks ran inside Instantiate, parent before children, components in order.
    std::vector<std::string> expected = {
        "Root.a:Create", "Root.a:Enable", "Root.b:Create", "Root.b:Enable",
        "Left.a:Create", "Left.a:Enable", "LeftLeaf.a:Create", "LeftLeaf.a:Enable",
        "Right.a:Create", "Right.a:Enable"};
    EXPECT_EQ(Trail(), expected);
    // Dropping the creation entries lets the next comparison cover exactly one frame.
    Trail().clear();

    // The default frame of 1/60 s is shorter than a physics step and would leave the Fixed entries
    // out.
    StepFrames(1, 0.02f);  // one physics step, one frame
    // Each phase finishes for all components before the next begins: every Start precedes the
    // first Fixed, every Fixed the first Update, and so on.
    std::vector<std::string> frame = {
        "Root.a:Start", "Root.b:Start", "Left.a:Start", "LeftLeaf.a:Start", "Right.a:Start",
        "Root.a:Fixed", "Root.b:Fixed", "Left.a:Fixed", "LeftLeaf.a:Fixed", "Right.a:Fixed",
        "Root.a:Update", "Root.b:Update", "Left.a:Update", "LeftLeaf.a:Update", "Right.a:Update",
        "Root.a:Late", "Root.b:Late", "Left.a:Late", "LeftLeaf.a:Late", "Right.a:Late"};
    EXPECT_EQ(Trail(), frame);

    // Instance ids grow in creation order over objects and components.
    std::vector<int> ids;
    // The traversal visits parents before children, as creation did, so the collected ids must
    // already be in ascending order.
    for (auto* r : root->GetComponentsInChildren<Recorder>()) ids.push_back(r->GetInstanceID());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_LT(root->GetInstanceID(), root->transform()->Find("Left")->gameObject()->GetInstanceID());
}

TEST_F(HookOrderTest, PerStepHooksFollowCreationOrderEveryFrame) {
    // Created in the order C, A, B but placed so that hierarchy order differs from creation order.
    GameObject* c = GameObject::Create("C");
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    c->AddComponent<Recorder>();
    a->AddComponent<Recorder>();
    b->AddComponent<Recorder>();
    // The roots are now A, C, B. Once B moves below A, a walk of the hierarchy would give A, B, C,
    // while creation order stays C, A, B.
    a->transform()->SetAsFirstSibling();
    b->transform()->SetParent(a->transform());
    StepFrames(3);
    auto updates = Only("Update");
    // Three recorders times three frames. The assertion stops the test here because the loop below
    // indexes up to 8 (f = 2: 6, 7, 8).
    ASSERT_EQ(updates.size(), 9u);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(updates[std::size_t(f * 3 + 0)], "C.R:Update");
        EXPECT_EQ(updates[std::size_t(f * 3 + 1)], "A.R:Update");
        EXPECT_EQ(updates[std::size_t(f * 3 + 2)], "B.R:Update");
    }
}

TEST_F(HookOrderTest, ComponentAddedDuringUpdateStartsNextFrame) {
    GameObject* host = GameObject::Create("Host");
    GameObject* other = GameObject::Create("Other");
    // The spawner is added before the Early recorder, so its update runs first and adds Late while
    // Early is still waiting for its turn in the same pass.
    auto* spawner = host->AddComponent<Spawner>();
    spawner->target = other;
    other->AddComponent<Recorder>("Early");
    StepFrames(1);
    // The new component was created inside AddComponent; the running pass had already passed its place, so it
    // gets neither OnStart nor OnUpdate in this frame.
    std::vector<std::string> first = {"Other.Early:Create", "Other.Early:Enable", "Other.Early:Start",
                                      "Spawner:Update", "Other.Late:Create", "Other.Late:Enable",
                                      "Other.Early:Update", "Other.Early:Late"};
    EXPECT_EQ(Trail(), first);
    // The spawner's done flag is set by now, so the second frame adds no further recorder and its
    // list holds only per-frame hooks.
    Trail().clear();
    StepFrames(1);
    // This frame runs a physics step first (two frames of 1/60 s passed): OnStart comes before it.
    std::vector<std::string> second = {"Other.Late:Start", "Other.Early:Fixed", "Other.Late:Fixed",
                                       "Spawner:Update", "Other.Early:Update", "Other.Late:Update",
                                       "Other.Early:Late", "Other.Late:Late"};
    EXPECT_EQ(Trail(), second);
}

TEST_F(HookOrderTest, HooksRunOnlyWhileActiveAndEnabled) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("Ch", parent->transform());
    auto* r = child->AddComponent<Recorder>();
    StepFrames(1);
    Trail().clear();

    // The hook runs inside SetActive, without a frame. Only the parent is switched off: the child
    // keeps its own flag but counts as inactive through its parent.
    parent->SetActive(false);
    EXPECT_EQ(Trail(), std::vector<std::string>{"Ch.R:Disable"});
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    StepFrames(2);
    EXPECT_EQ(Trail(), std::vector<std::string>{"Ch.R:Disable"});

    // Reactivation enables the recorder at once and SetEnabled(false) disables it again before the
    // frame, so the trail gains Enable and Disable but no Update.
    parent->SetActive(true);
    r->SetEnabled(false);
    StepFrames(1);
    EXPECT_EQ(Trail(), (std::vector<std::string>{"Ch.R:Disable", "Ch.R:Enable", "Ch.R:Disable"}));
    r->SetEnabled(true);
    StepFrames(1);
    // The trail was cleared after the first frame and the recorder was off in all the frames
    // since, so the single Update comes from the last one.
    EXPECT_EQ(Only("Update").size(), 1u);
    EXPECT_EQ(Only("Start").size(), 0u);  // OnStart ran once, before the first frame
}

TEST_F(HookOrderTest, ObjectInactiveAtCreationIsCreatedOnFirstActivation) {
    WriteResource("Hidden.json", R"({"name": "Hidden", "active": false,
                                     "components": [{"type": "Recorder"}]})");
    GameObject* go = Object::Instantiate(*Resources::Load<Template>("Hidden"));
    ASSERT_NE(go, nullptr);
    StepFrames(1);
    // Not even OnCreate has run for an object that starts inactive. Activation then runs Create
    // and Enable inside SetActive, and Start waits for the next frame.
    EXPECT_TRUE(Trail().empty());
    go->SetActive(true);
    EXPECT_EQ(Trail(), (std::vector<std::string>{"Hidden.R:Create", "Hidden.R:Enable"}));
    StepFrames(1);
    EXPECT_EQ(Only("Start").size(), 1u);
    EXPECT_EQ(Only("Update").size(), 1u);
}

TEST_F(HookOrderTest, DisabledBehaviourIsCreatedButNotStarted) {
    WriteResource("Off.json", R"({"name": "Off", "components": [{"type": "Recorder", "enabled": false}]})");
    GameObject* go = Object::Instantiate(*Resources::Load<Template>("Off"));
    ASSERT_NE(go, nullptr);
    // Unlike an inactive object, a disabled component on an active object does get OnCreate; only
    // Enable and the frame hooks are held back.
    EXPECT_EQ(Trail(), std::vector<std::string>{"Off.R:Create"});
    StepFrames(2);
    EXPECT_EQ(Trail(), std::vector<std::string>{"Off.R:Create"});
    go->GetComponent<Recorder>()->SetEnabled(true);
    // Enabling later does not repeat Create. This is the third frame of 1/60 s, 0.05 s in total,
    // which is enough for a second 0.02 s physics step, so one Fixed follows Start.
    StepFrames(1);
    EXPECT_EQ(Trail(), (std::vector<std::string>{"Off.R:Create", "Off.R:Enable", "Off.R:Start", "Off.R:Fixed",
                                               "Off.R:Update", "Off.R:Late"}));
}

class AppHooks : public Behaviour {
public:
    // Kept per instance rather than in the shared trail, so the active and the inactive receiver
    // can be checked separately.
    std::vector<std::string> seen;
    void OnAppPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void OnAppFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
    void OnAppQuit() override { seen.push_back("quit"); }
};

TEST_F(HookOrderTest, ApplicationStateReachesActiveBehaviours) {
    auto* on = GameObject::Create("On")->AddComponent<AppHooks>();
    GameObject* offObject = GameObject::Create("Off");
    auto* off = offObject->AddComponent<AppHooks>();
    // Deactivated before anything is sent, so its list must stay empty. The sends reach the active
    // component directly, with no frame stepped.
    offObject->SetActive(false);
    Loop::SendAppFocus(false);
    Loop::SendAppPause(true);
    Loop::SendAppQuit();
    EXPECT_EQ(on->seen, (std::vector<std::string>{"blur", "pause", "quit"}));
    EXPECT_TRUE(off->seen.empty());
    EXPECT_TRUE(Loop::quitting());
}

}  // namespace

namespace {

// Hooks declared private or protected in the game's classes are called like public ones.
class PrivateHooks : public Behaviour {
public:
    int updates = 0, lates = 0;

private:
    // C++ checks access against the class through which a virtual function is called, so an engine
    // call through the base class reaches this private override.
    void OnUpdate() override { ++updates; }

protected:
    void OnLateUpdate() override { ++lates; }
};

TEST_F(HookOrderTest, PrivateAndProtectedOverridesRun) {
    auto* p = GameObject::Create("P")->AddComponent<PrivateHooks>();
    StepFrames(2);
    // One call per frame for each hook, so two frames give two.
    EXPECT_EQ(p->updates, 2);
    EXPECT_EQ(p->lates, 2);
}

}  // namespace
