// The plain multicast event.
#include <gtest/gtest.h>

#include "EngineFixture.h"

using namespace engine;

namespace {

class EventTest : public engine::testing::EngineFixture {};

TEST_F(EventTest, AddRemoveAndOrder) {
    Event<int> e;
    std::vector<std::string> calls;
    ListenerId a = e.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    ListenerId b = e.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
    e(1);
    EXPECT_TRUE(e.Remove(a));
    EXPECT_FALSE(e.Remove(a));
    e(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(e.Count(), 1u);
    e.Remove(b);
    EXPECT_TRUE(e.empty());
}

TEST_F(EventTest, ListenersMayChangeTheListWhileItRuns) {
    Event<> e;
    std::vector<std::string> calls;
    ListenerId second = 0;
    ListenerId first = e.Add([&] {
        calls.push_back("first");
        e.Remove(second);                             // removed before its turn: not called
        e.Add([&] { calls.push_back("added"); });     // first called by the next Invoke
    });
    second = e.Add([&] { calls.push_back("second"); });
    e.Add([&] {
        calls.push_back("third");
        e.Remove(first);  // itself or others, safely
    });
    e();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    calls.clear();
    e();
    EXPECT_EQ(calls, (std::vector<std::string>{"third", "added"}));
}

TEST_F(EventTest, ListenersOwnedByDestroyedObjectsAreDropped) {
    Event<> e;
    int calls = 0;
    GameObject* owner = GameObject::Create("Owner");
    e.Add(owner, [&] { ++calls; });
    e();
    Object::Destroy(owner);
    e();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.Count(), 0u);
}

// A component that owns an event, as buttons and game components do.
class Notifier : public Behaviour {
public:
    Event<> fired;
};

TEST_F(EventTest, AListenerMayFreeTheObjectThatHoldsTheEvent) {
    GameObject* go = GameObject::Create("Button");
    auto* n = go->AddComponent<Notifier>();
    std::vector<std::string> calls;
    n->fired.Add([&] {
        calls.push_back("first");
        Object::DestroyImmediate(go);
    });
    n->fired.Add([&] { calls.push_back("second"); });
    n->fired.Invoke();  // called from outside the owner's hooks: the owner goes at once, the call stops there
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_EQ(Object::FindObjectsOfType<GameObject>(FindInactive::Include).size(), 0u);
}

}  // namespace
