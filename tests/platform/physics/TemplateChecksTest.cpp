// Values read from a template are held to the rules of the setters: what a setter would clamp or refuse fails the
// template, with the file, the object and the field named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io/Log.h"
#include "platform/physics/PhysicsFixture.h"

namespace {

using namespace engine;

class TemplateChecksTest : public wrk_test::PhysicsTest {};

// The fields are spliced in after a comma, so they must be non-empty and carry no trailing comma.
// The component sits on a child so that the message has to give the nested path 'Car/FL'; Body
// puts its component on the root, which gives plain 'Crate'.
std::string Wheel(const std::string& fields) {
    return R"({"name": "Car", "children": [{"name": "FL", "components": [{"type": "WheelCollider", )" + fields +
           "}]}]}";
}
std::string Body(const std::string& fields) {
    return R"({"name": "Crate", "components": [{"type": "Rigidbody", )" + fields + "}]}";
}

TEST_F(TemplateChecksTest, ValuesTheSettersWouldRefuseFailTheTemplate) {
    // Every string in mustMention has to occur somewhere in the one logged line; their order does
    // not matter.
    struct Case {
        const char* name;
        std::string text;
        std::vector<const char*> mustMention;
    };
    // Zero is refused for the mass but not for the other wheel fields, hence "above 0" in one row
    // and "at least 0" in another. 1e39 is valid JSON but exceeds the largest float, about 3.4e38.
    const Case cases[] = {
        {"negative spring", Wheel(R"("suspensionSpring": {"spring": -1, "damper": 3000})"),
         {"wheel.json", "object 'Car/FL'", "component 'WheelCollider'", "field 'suspensionSpring.spring'", "at least 0"}},
        {"negative damper", Wheel(R"("suspensionSpring": {"spring": 100, "damper": -0.5})"),
         {"field 'suspensionSpring.damper'", "the value -0.5"}},
        {"radius beyond a float (read as infinity)", Wheel(R"("radius": 1e39)"), {"field 'radius'", "finite"}},
        {"negative radius", Wheel(R"("radius": -0.3)"), {"field 'radius'"}},
        {"zero wheel mass", Wheel(R"("mass": 0)"), {"field 'mass'", "above 0"}},
        {"negative suspension travel", Wheel(R"("suspensionDistance": -0.1)"), {"field 'suspensionDistance'"}},
        {"negative body mass", Body(R"("mass": -20)"), {"wheel.json", "object 'Crate'", "field 'mass'"}},
        {"negative drag", Body(R"("drag": -1)"), {"field 'drag'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows use the same resource name, so anything still loaded under it is dropped before
        // the file is rewritten.
        Resources::UnloadAll();
        WriteResource("wheel.json", c.text);
        // Capturing starts after the file is written, so the count below covers the load only.
        LogCapture log;
        EXPECT_EQ(Resources::Load<Template>("wheel"), nullptr);
        // Exactly one line is allowed, so a bad value may not set off further messages. The ASSERT
        // also guards the access to Lines()[0]; if it fails, the remaining rows do not run.
        ASSERT_EQ(log.Lines().size(), 1u);
        for (const char* part : c.mustMention) EXPECT_NE(log.Lines()[0].text.find(part), std::string::npos) << part;
    }
}

TEST_F(TemplateChecksTest, ValuesAtTheLimitsAreKept) {
    // The counterpart of the refused rows: zero is the lowest accepted value for radius, travel,
    // spring and damper, while the mass needs a small positive number.
    WriteResource("wheel.json", Wheel(R"("radius": 0, "suspensionDistance": 0, "suspensionSpring": {"spring": 0, "damper": 0}, )"
                                      R"("mass": 0.01)"));
    auto tmpl = Resources::Load<Template>("wheel");
    ASSERT_NE(tmpl, nullptr);
    GameObject* car = Object::Instantiate(*tmpl);
    auto* wheel = car->transform()->Find("FL")->gameObject()->GetComponent<WheelCollider>();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->suspensionSpring().spring, 0.0f);
    EXPECT_FLOAT_EQ(wheel->mass(), 0.01f);
}

}  // namespace
