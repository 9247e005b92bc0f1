// Templates, clones, data assets, the type registry, handler calls and bad input.
#include <gtest/gtest.h>

#include "EngineFixture.h"

using namespace engine;

namespace {

// The gap between 0 and 5 tells an enum's number apart from its position in the list.
enum class Kind { Small = 0, Large = 5 };

struct Entry {
    std::string name;
    int price = 0;
    std::vector<Vector2> points;
};

// Has a field of many of the kinds a data asset can be read into: a list of records, an enum,
// colour, curve, mask, fixed array, rotation and a link to another asset.
class Catalogue : public DataAsset {
public:
    std::vector<Entry> entries;
    Kind kind = Kind::Small;
    Color tint;
    AnimationCurve curve;
    LayerMask mask;
    std::array<int, 3> triple{};
    std::shared_ptr<Catalogue> next;
    Quaternion turn;
    // Left out of the registered fields, so a true value can come only from OnCreate.
    bool created = false;
    void OnCreate() override { created = true; }
};

class OtherAsset : public DataAsset {
public:
    int value = 0;
};

class Wheel : public Behaviour {
public:
    float radius = 0.3f;
    void OnUpdate() override {}
};

// Holds the kinds of reference that loading and cloning must sort out: links to parts of the same
// object, a link to something outside it, shared assets and bound handler calls. Handlers record
// what they were given, so a test can tell which copy was reached.
class Car : public Behaviour {
public:
    int health = 30;
    Ref<Transform> chassis;
    Ref<Wheel> frontWheel;
    std::vector<Ref<Wheel>> wheels;
    Ref<GameObject> outside;
    std::shared_ptr<Catalogue> catalogue;
    std::vector<HandlerCall> onHit;
    std::shared_ptr<Template> debris;
    // These three results are not registered as fields, so a clone starts with the defaults
    // instead of the original's values.
    int hits = 0;
    int lastAmount = 0;
    std::string lastText;
    void Hit() { ++hits; }
    void HitBy(int amount) { lastAmount = amount; }
    void Say(std::string text) { lastText = std::move(text); }
};

// A second base in front of the registered one: the cast to the registered base moves the pointer.
struct Padding {
    virtual ~Padding() = default;
    // Known values that would change if a field of Car were written through an unmoved pointer.
    double pad[3] = {1, 2, 3};
};
class SportsCar : public Padding, public Car {
public:
    float boost = 1.0f;
};

// Has no registration below, which is what makes an object carrying it impossible to clone.
class Unregistered : public Behaviour {};

}  // namespace

// Naming Car as the base brings in its fields and handlers, so just the new field is listed here.
WRK_TYPE_BASE(SportsCar, Car) { t.Field("boost", &SportsCar::boost); }
// Documents may give either the name or the number: one asset below uses "Large" and another uses
// 5, and both must read as Kind::Large.
WRK_ENUM(Kind) { e.Value("Small", Kind::Small).Value("Large", Kind::Large); }
WRK_TYPE(Entry) { t.Field("name", &Entry::name).Field("price", &Entry::price).Field("points", &Entry::points); }
WRK_TYPE(Catalogue) {
    t.Field("entries", &Catalogue::entries)
        .Field("kind", &Catalogue::kind)
        .Field("tint", &Catalogue::tint)
        .Field("curve", &Catalogue::curve)
        .Field("mask", &Catalogue::mask)
        .Field("triple", &Catalogue::triple)
        .Field("next", &Catalogue::next)
        .Field("turn", &Catalogue::turn);
}
WRK_TYPE(OtherAsset) { t.Field("value", &OtherAsset::value); }
WRK_TYPE(Wheel) { t.Field("radius", &Wheel::radius); }
WRK_TYPE(Car) {
    t.Field("health", &Car::health)
        .Field("chassis", &Car::chassis)
        .Field("frontWheel", &Car::frontWheel)
        .Field("wheels", &Car::wheels)
        .Field("outside", &Car::outside)
        .Field("catalogue", &Car::catalogue)
        .Field("onHit", &Car::onHit)
        .Field("debris", &Car::debris);
    // Covers a handler with no argument, one with an int and one with a string; binding checks the
    // given argument against these signatures.
    t.Handler("Hit", &Car::Hit).Handler("HitBy", &Car::HitBy).Handler("Say", &Car::Say);
}

namespace {

// Ids are local to the document and may name an object or a component. Id 2 is the Car component
// itself, while 10 and 21 are objects, from which the Transform and the Wheel that the fields ask
// for are picked. The second onHit call aims at object 22 and uses the built-in SetActive.
const char* kCarTemplate = R"({
  "name": "Car", "id": 1,
  "components": [{"type": "Car", "id": 2, "health": 25,
                  "chassis": {"ref": 10}, "frontWheel": {"ref": 21},
                  "wheels": [{"ref": 21}, {"ref": 22}],
                  "onHit": [{"target": {"ref": 2}, "method": "HitBy", "arg": 7},
                            {"target": {"ref": 22}, "method": "SetActive", "arg": false}]}],
  "children": [
    {"name": "Chassis", "id": 10, "transform": {"position": [0, 0.5, 0]},
     "children": [{"name": "FL", "id": 21, "components": [{"type": "Wheel", "radius": 0.35}]},
                  {"name": "FR", "id": 22, "components": [{"type": "Wheel"}]}]}
  ]
})";

class ContentTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        WriteResource("Cars/Car.json", kCarTemplate);
    }
};

// Checks that a car's references lead into its own hierarchy, by looking the parts up by path from
// its own root and comparing pointers. A failed ASSERT leaves this helper but not the calling
// test, which goes on with its next line.
void ExpectPointsInto(Car& car) {
    GameObject* root = car.gameObject();
    ASSERT_TRUE(car.chassis);
    EXPECT_EQ(car.chassis.get(), root->transform()->Find("Chassis"));
    ASSERT_TRUE(car.frontWheel);
    EXPECT_EQ(car.frontWheel->gameObject(), root->transform()->Find("Chassis/FL")->gameObject());
    // Must stop here on a wrong size, because the next line indexes the list.
    ASSERT_EQ(car.wheels.size(), 2u);
    EXPECT_EQ(car.wheels[1]->gameObject(), root->transform()->Find("Chassis/FR")->gameObject());
    ASSERT_EQ(car.onHit.size(), 2u);
    EXPECT_EQ(car.onHit[0].target.get(), &car);
}

TEST_F(ContentTest, TemplateReferencesPointIntoEachCopy) {
    auto tpl = Resources::Load<Template>("Cars/Car");
    ASSERT_TRUE(tpl);
    GameObject* a = Object::Instantiate(*tpl, Vector3{5, 0, 0}, Quaternion::identity());
    GameObject* b = Object::Instantiate(*tpl, Vector3{-5, 0, 0}, Quaternion::identity());
    ASSERT_TRUE(a && b);
    Car* ca = a->GetComponent<Car>();
    Car* cb = b->GetComponent<Car>();
    EXPECT_EQ(ca->health, 25);
    EXPECT_FLOAT_EQ(ca->frontWheel->radius, 0.35f);
    ExpectPointsInto(*ca);
    ExpectPointsInto(*cb);
    // Two copies of one template must not share parts, even though both were built from the same
    // ids.
    EXPECT_NE(ca->chassis.get(), cb->chassis.get());
    // The chassis is at (0, 0.5, 0) under its root, so the copy placed at x = 5 has it at x = 5
    // and both have it at y = 0.5.
    EXPECT_FLOAT_EQ(a->transform()->Find("Chassis")->position().x, 5.0f);
    EXPECT_FLOAT_EQ(b->transform()->Find("Chassis")->position().y, 0.5f);

    // The bound calls reach the copy's own objects.
    InvokeAll(cb->onHit);
    // Running b's list passes 7 to b's car and switches off b's FR wheel; the same parts of a must
    // stay untouched.
    EXPECT_EQ(cb->lastAmount, 7);
    EXPECT_EQ(ca->lastAmount, 0);
    EXPECT_FALSE(b->transform()->Find("Chassis/FR")->gameObject()->activeSelf());
    EXPECT_TRUE(a->transform()->Find("Chassis/FR")->gameObject()->activeSelf());
}

TEST_F(ContentTest, CloningALiveObjectRemapsInsideAndKeepsOutsideReferences) {
    GameObject* world = GameObject::Create("World");
    GameObject* a = Object::Instantiate(*Resources::Load<Template>("Cars/Car"));
    Car* ca = a->GetComponent<Car>();
    // This object is not below the one being cloned, so the reference has no counterpart in the
    // copy and must keep pointing at the original world.
    ca->outside = world;
    ca->health = 3;  // live state is copied
    a->transform()->SetPosition({1, 2, 3});
    // Cloning through a component copies its whole object, children included, and returns the
    // matching component of the copy.
    Car* cb = Object::Instantiate(*ca, nullptr);
    ASSERT_NE(cb, nullptr);
    EXPECT_NE(cb, ca);
    EXPECT_EQ(cb->health, 3);
    ExpectPointsInto(*cb);
    EXPECT_EQ(cb->outside.get(), world);
    EXPECT_FLOAT_EQ(cb->transform()->position().z, 3.0f);
    InvokeAll(cb->onHit);
    EXPECT_EQ(cb->lastAmount, 7);
    EXPECT_EQ(ca->lastAmount, 0);

    // Under a parent, keeping the local pose.
    GameObject* c = Object::Instantiate(*a, world->transform(), false);
    EXPECT_EQ(c->transform()->parent(), world->transform());
    EXPECT_EQ(c->scene(), world->scene());
}

TEST_F(ContentTest, NestedTemplateInstancesAndTheirOverrides) {
    // Keys written beside "template" override the instance's root. The right car is inactive, yet
    // its references must be resolved just the same.
    WriteResource("Scenes/Garage.json", R"({"objects": [
        {"template": "Cars/Car", "name": "Left", "transform": {"position": [-2, 0, 0]}},
        {"template": "Cars/Car", "name": "Right", "active": false}]})");
    // The build list and the load use the bare name, while the file lies under Scenes.
    WriteBuildList(R"(["Garage"])");
    SceneManager::LoadScene("Garage");
    StepFrames(1);
    auto roots = SceneManager::GetActiveScene().GetRootGameObjects();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->name(), "Left");
    EXPECT_FLOAT_EQ(roots[0]->transform()->position().x, -2.0f);
    EXPECT_FALSE(roots[1]->activeSelf());
    ExpectPointsInto(*roots[0]->GetComponent<Car>());
    ExpectPointsInto(*roots[1]->GetComponent<Car>());
}

TEST_F(ContentTest, DataAssetsAreTypedCachedAndSwept) {
    WriteResource("ScriptableObjects/Cars.json", R"({
        "type": "Catalogue",
        "entries": [{"name": "Rusty", "price": 100, "points": [[0, 1], [2, 3]]}, {"name": "Shiny"}],
        "kind": "Large", "tint": [1, 0.5, 0], "curve": [[0, 0], [1, 2, 0, 0]], "mask": [0, 4],
        "triple": [1, 2, 3], "next": "ScriptableObjects/More", "turn": [0, 90, 0]})");
    // Cars links to this asset by path, so loading Cars has to load it as well. Its kind is given
    // as a number.
    WriteResource("ScriptableObjects/More.json", R"({"type": "Catalogue", "kind": 5})");
    auto cars = Resources::Load<Catalogue>("ScriptableObjects/Cars");
    ASSERT_TRUE(cars);
    EXPECT_TRUE(cars->created);
    ASSERT_EQ(cars->entries.size(), 2u);
    EXPECT_EQ(cars->entries[0].price, 100);
    EXPECT_FLOAT_EQ(cars->entries[0].points[1].y, 3.0f);
    EXPECT_EQ(cars->entries[1].name, "Shiny");
    EXPECT_EQ(cars->kind, Kind::Large);
    // The tint has three components in the document; the missing alpha becomes 1.
    EXPECT_FLOAT_EQ(cars->tint.a, 1.0f);
    EXPECT_FLOAT_EQ(cars->curve.Evaluate(1.0f), 2.0f);
    // The mask is a list of layer numbers: 0 and 4 set bits 0 and 4, which is 1 + 16 = 17.
    EXPECT_EQ(cars->mask.value, 0b10001);
    EXPECT_EQ(cars->triple[2], 3);
    EXPECT_NEAR(cars->turn.eulerAngles().y, 90.0f, 1e-3f);
    ASSERT_TRUE(cars->next);
    EXPECT_EQ(cars->next->kind, Kind::Large);
    EXPECT_EQ(cars->path(), "ScriptableObjects/Cars");
    EXPECT_EQ(cars->name(), "Cars");

    EXPECT_EQ(Resources::Load<Catalogue>("ScriptableObjects/Cars"), cars);  // cached
    {
        // The inner scope limits the capture to the two failing loads, which must log one line
        // apiece.
        LogCapture capture;
        EXPECT_EQ(Resources::Load<OtherAsset>("ScriptableObjects/Cars"), nullptr);  // wrong type
        EXPECT_EQ(Resources::Load<Catalogue>("ScriptableObjects/None"), nullptr);   // missing
        EXPECT_EQ(capture.Lines().size(), 2u);
        EXPECT_TRUE(capture.Contains("not of the requested type"));
        EXPECT_TRUE(capture.Contains("no asset at 'ScriptableObjects/None'"));
    }

    // The sweep drops what nobody holds; "More" is held by "Cars".
    Resources::UnloadUnusedAssets();
    EXPECT_TRUE(Resources::IsCached("ScriptableObjects/Cars"));
    EXPECT_TRUE(Resources::IsCached("ScriptableObjects/More"));
    // With the last outside holder gone, a single sweep has to free both: More loses its holder
    // only when Cars itself is dropped.
    cars.reset();
    Resources::UnloadUnusedAssets();
    EXPECT_FALSE(Resources::IsCached("ScriptableObjects/Cars"));
    EXPECT_FALSE(Resources::IsCached("ScriptableObjects/More"));
}

TEST_F(ContentTest, AddComponentByTypeNameAndHandlerBinding) {
    GameObject* go = GameObject::Create("G");
    // Adding by name returns a base pointer; the cast is valid because the name "Car" is
    // registered for this type.
    auto* car = static_cast<Car*>(go->AddComponent("Car"));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(go->GetComponent<Car>(), car);
    LogCapture capture;
    EXPECT_EQ(go->AddComponent("NoSuchType"), nullptr);
    EXPECT_TRUE(capture.Contains("not a registered component type"));

    HandlerCall call;
    std::string error;
    EXPECT_TRUE(call.Bind(car, "Say", std::string("hello"), &error)) << error;
    EXPECT_TRUE(call.Invoke());
    EXPECT_EQ(car->lastText, "hello");
    // Say takes a string, so an int is refused when the call is bound, not later when it is
    // invoked.
    EXPECT_FALSE(call.Bind(car, "Say", 3, &error));
    EXPECT_FALSE(call.Bind(car, "Fly", {}, &error));
    // The text is that of the latest failure, the unknown handler, not that of the wrong argument
    // before it.
    EXPECT_NE(error.find("no handler 'Fly'"), std::string::npos);
    Object::DestroyImmediate(go);
    EXPECT_FALSE(call.Invoke());  // the target is gone
}

TEST_F(ContentTest, DerivedTypesReadTheirBasesFieldsAndHandlers) {
    // The component mixes its own field with fields and a handler from its base, and its call
    // refers back to the component by id 5.
    WriteResource("Sports.json", R"({"name": "S", "components": [{"type": "SportsCar", "id": 5, "boost": 2.5,
        "health": 12, "onHit": [{"target": {"ref": 5}, "method": "HitBy", "arg": 4}]}]})");
    GameObject* go = Object::Instantiate(Resources::Load<Template>("Sports"));
    ASSERT_NE(go, nullptr);
    auto* car = go->GetComponent<SportsCar>();
    ASSERT_NE(car, nullptr);
    EXPECT_FLOAT_EQ(car->boost, 2.5f);
    EXPECT_EQ(car->health, 12);
    // The padding lies in front of the Car part, so intact values show that the base's fields were
    // written at the moved address.
    EXPECT_EQ(car->pad[2], 3.0);
    InvokeAll(car->onHit);
    EXPECT_EQ(car->lastAmount, 4);
    // A clone copies base and own fields.
    auto* copy = Object::Instantiate(*car, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->health, 12);
    EXPECT_FLOAT_EQ(copy->boost, 2.5f);
    // The original's call targets itself, so the copy's must target the copy. The cast picks the
    // Car part, as the object has two bases.
    EXPECT_EQ(copy->onHit[0].target.get(), static_cast<Car*>(copy));
}

TEST_F(ContentTest, CloningAnUnregisteredComponentFailsCleanly) {
    GameObject* go = GameObject::Create("Odd");
    go->AddComponent<Unregistered>();
    // Counted before the attempt, so that a half-built copy left in the scene would show up as a
    // difference.
    std::size_t before = Object::FindObjectsOfType<GameObject>().size();
    LogCapture capture;
    EXPECT_EQ(Object::Instantiate(*go), nullptr);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_TRUE(capture.Contains("object 'Odd'"));
    EXPECT_TRUE(capture.Contains("cannot be cloned"));
    EXPECT_EQ(Object::FindObjectsOfType<GameObject>().size(), before);
    // Comes after the check of the log, so whatever an empty template pointer logs does not
    // disturb the count of one.
    EXPECT_EQ(Object::Instantiate(std::shared_ptr<Template>()), nullptr);
}

// `open` n times, then `inner`, then `close` n times.
std::string Nested(const std::string& open, const std::string& close, int n, const std::string& inner) {
    // For example, an open of "[", a close of "]", n = 2 and an inner of "1" give "[[1]]".
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += inner;
    for (int i = 0; i < n; ++i) s += close;
    return s;
}

struct BadCase {
    const char* name;
    // A std::string rather than a literal, because the deeply nested documents are built at run
    // time.
    std::string document;
    std::vector<const char*> mustMention;  // the file, the object, the field, the reason
};

TEST_F(ContentTest, BadTemplatesFailWithOneLineAndLeaveNothingBehind) {
    // The expected fragments pin how an error locates its cause: a slash path for the object, such
    // as 'Car/Body', and a dotted, indexed path for the field, such as 'onHit[0].method'. The last
    // document is far deeper than the limit of 256, which has to end the load before recursion
    // could use up the stack.
    const BadCase cases[] = {
        {"malformed JSON", R"({"name": "Car", "components": [)", {"Bad.json", "malformed JSON"}},
        {"unknown component type", R"({"name": "Car", "children": [{"name": "Body", "components": [{"type": "Jet"}]}]})",
         {"Bad.json", "object 'Car/Body'", "components[0].type", "unknown component type 'Jet'"}},
        {"unknown field", R"({"name": "Car", "components": [{"type": "Car", "helth": 3}]})",
         {"Bad.json", "object 'Car'", "component 'Car'", "field 'helth'", "unknown field"}},
        {"wrong field type", R"({"name": "Car", "components": [{"type": "Car", "health": "full"}]})",
         {"Bad.json", "object 'Car'", "field 'health'", "expected an integer"}},
        {"wrong type deep inside", R"({"name": "Car", "components": [{"type": "Car", "wheels": [null, 4]}]})",
         {"Bad.json", "field 'wheels[1]'", "expected {\"ref\": id}"}},
        {"dangling reference", R"({"name": "Car", "components": [{"type": "Car", "chassis": {"ref": 99}}]})",
         {"Bad.json", "field 'chassis'", "no object or component with id 99"}},
        {"unknown handler", R"({"name": "Car", "id": 1, "components": [{"type": "Car", "id": 2,
             "onHit": [{"target": {"ref": 2}, "method": "Explode"}]}]})",
         {"Bad.json", "field 'onHit[0].method'", "no handler 'Explode' on Car"}},
        {"handler argument of the wrong kind", R"({"name": "Car", "components": [{"type": "Car", "id": 2,
             "onHit": [{"target": {"ref": 2}, "method": "HitBy", "arg": "x"}]}]})",
         {"Bad.json", "onHit[0]", "takes an int 'arg'"}},
        {"missing asset", R"({"name": "Car", "components": [{"type": "Car", "catalogue": "Nowhere"}]})",
         {"Bad.json", "field 'catalogue'", "no asset at 'Nowhere'"}},
        {"unknown object field", R"({"name": "Car", "colour": 3})", {"Bad.json", "object 'Car'", "field 'colour'"}},
        {"bad transform", R"({"name": "Car", "transform": {"position": [1, 2]}})",
         {"Bad.json", "field 'transform.position'", "expected [x, y, z]"}},
        {"duplicate id", R"({"name": "Car", "id": 1, "children": [{"name": "B", "id": 1}]})",
         {"Bad.json", "object 'Car/B'", "id 1 is used twice"}},
        {"nested 20,000 objects deep", Nested(R"({"name": "Car", "children": [)", "]}", 20000, ""),
         {"Bad.json", "nested deeper than 256 levels"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse one path, so the cache is emptied to make sure the new document is what
        // gets read.
        Resources::UnloadAll();
        WriteResource("Bad.json", c.document);
        // Made anew for each case, so the line count starts from zero.
        LogCapture capture;
        // Inactive objects are included, so a partly built object left switched off would be
        // noticed as well.
        std::size_t before = Object::FindObjectsOfType<GameObject>(FindInactive::Include).size();
        EXPECT_EQ(Resources::Load<Template>("Bad"), nullptr);
        // Guards the access to the first line below; a failure here ends the whole test and skips
        // the remaining cases.
        ASSERT_EQ(capture.Lines().size(), 1u);
        const std::string& line = capture.Lines()[0].text;
        EXPECT_EQ(capture.Lines()[0].level, LogLevel::Error);
        for (const char* m : c.mustMention) EXPECT_NE(line.find(m), std::string::npos) << line << " lacks " << m;
        EXPECT_EQ(Object::FindObjectsOfType<GameObject>(FindInactive::Include).size(), before);
        EXPECT_EQ(Object::FindFirstObjectOfType<Car>(FindInactive::Include), nullptr);
    }
}

TEST_F(ContentTest, BadDataAssetsFailWithOneLine) {
    // The fragments check paths into records, such as 'entries[0].prize'. In the self reference
    // case the file is Asset itself, so following "next" without noticing the cycle would load it
    // without end.
    const BadCase cases[] = {
        {"malformed JSON", R"({"type": "Catalogue", "kind": )", {"Asset.json", "malformed JSON"}},
        {"an object 100,000 levels deep", R"({"type": "Catalogue", "kind": )" + Nested(R"({"a": )", "}", 100000, "1") + "}",
         {"Asset.json", "nested deeper than 256 levels"}},
        {"unknown type", R"({"type": "Nonsense"})", {"Asset.json", "field 'type'", "unknown data asset type"}},
        {"unknown field", R"({"type": "Catalogue", "colour": 1})", {"Asset.json", "asset 'Catalogue'", "field 'colour'"}},
        {"record field", R"({"type": "Catalogue", "entries": [{"name": "A", "prize": 3}]})",
         {"Asset.json", "field 'entries[0].prize'", "unknown field"}},
        {"enum name", R"({"type": "Catalogue", "kind": "Huge"})", {"field 'kind'", "unknown value 'Huge'"}},
        {"curve", R"({"type": "Catalogue", "curve": [[0]]})", {"field 'curve[0]'"}},
        {"self reference", R"({"type": "Catalogue", "next": "Asset"})", {"field 'next'", "refers to itself"}},
        {"scene reference", R"({"type": "Catalogue", "entries": [], "next": {"ref": 1}})",
         {"field 'next'", "expected a resource path"}},
        {"array size", R"({"type": "Catalogue", "triple": [1, 2]})", {"field 'triple'", "array of 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Resources::UnloadAll();
        WriteResource("Asset.json", c.document);
        LogCapture capture;
        EXPECT_EQ(Resources::Load<Catalogue>("Asset"), nullptr);
        ASSERT_EQ(capture.Lines().size(), 1u);
        for (const char* m : c.mustMention)
            EXPECT_NE(capture.Lines()[0].text.find(m), std::string::npos) << capture.Lines()[0].text << " lacks " << m;
        // A failed load must leave no entry behind, or a later load of the same path could find
        // the broken asset.
        EXPECT_FALSE(Resources::IsCached("Asset"));
    }
}

}  // namespace

// ---- registration faults -------------------------------------------------------------------------------------------

namespace {

// Two fields, one for each registration, so the field list shows which of them stands.
struct Twice {
    int a = 0;
    int b = 0;
};

// A plain TEST with no engine fixture, because registering works without a running engine and the
// test starts and stops one itself.
TEST(TypeRegistrationTest, ATypeRegisteredTwiceIsAnErrorAndTheFirstRegistrationStands) {
    TypeRegistry::Register<Twice>("Twice", [](TypeBuilder<Twice>& t) { t.Field("a", &Twice::a); });
    TypeRegistry::Register<Twice>("TwiceAgain", [](TypeBuilder<Twice>& t) { t.Field("b", &Twice::b); });
    const TypeInfo* info = TypeRegistry::Find<Twice>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, "Twice");
    // One field named "a" means the second registration neither replaced the first nor added to
    // it.
    ASSERT_EQ(info->fields.size(), 1u);
    EXPECT_EQ(info->fields[0].name, "a");
    EXPECT_EQ(TypeRegistry::Find("TwiceAgain"), nullptr);
    int listed = 0;
    // Compares by C++ type and not by name, so an entry left under the other name would be counted
    // too.
    for (const TypeInfo* t : TypeRegistry::All()) listed += t->type == std::type_index(typeid(Twice)) ? 1 : 0;
    EXPECT_EQ(listed, 1);

    // The next start of the engine says so.
    LogCapture log;
    // The fault was recorded while no engine ran and is logged during start-up, which is why the
    // capture has to exist before this call.
    Runtime::Init(RuntimeOptions{.resourcesDir = "", .loadBuildSettings = false});
    Runtime::Shutdown();
    EXPECT_TRUE(log.Contains("the type 'Twice' is registered twice (also as 'TwiceAgain')"));
}

}  // namespace
