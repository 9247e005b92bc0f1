/*
 * Turns the JSON text of an input map into an InputMap, or throws InputMapError at the first
 * mistake it meets. LoadFile reads a file and passes its text to Parse, which checks the top level
 * and hands each input to ParseEntry; that reads the fields through small typed helpers. The
 * helpers receive a Context saying where in the document they are, so they can fail with a
 * complete message. The inputs are read before the accelerometer, because its tilt axis has to
 * name one of them.
 */
#include "platform/input/InputMap.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/io/JsonDocument.h"
#include "platform/io/Paths.h"

namespace engine {
namespace {

using nlohmann::json;

// The place in the document that error messages report. source is only a view, so the text behind
// it must outlive the Context; Parse keeps each one as a local.
struct Context {
    std::string_view source;
    std::string entry;  // "inputs[2] (\"Boost\")" or "accelerometer"

    [[noreturn]] void Fail(std::string_view field, const std::string& what) const {
        // The top-level Context has an empty entry, and its messages leave that part out.
        if (entry.empty())
            throw InputMapError(fmt::format("{}: field \"{}\": {}", source, field, what));
        throw InputMapError(fmt::format("{}: {}: field \"{}\": {}", source, entry, field, what));
    }
};

std::string Kind(const json& v) { return v.type_name(); }

// A missing field gives def as it stands, without a range check. With hiExclusive the upper bound
// itself is refused: for 0 to 1, 0.99 passes and 1 does not.
float Number(const Context& c, const json& obj, const char* field, float def, float lo, float hi,
             bool hiExclusive = false) {
    auto it = obj.find(field);
    if (it == obj.end()) return def;
    if (!it->is_number()) c.Fail(field, "expected a number, found " + Kind(*it));
    double d = it->get<double>();
    // NaN needs the finiteness test, since it compares false with both bounds and would otherwise
    // pass.
    if (!std::isfinite(d) || d < lo || (hiExclusive ? d >= hi : d > hi))
        c.Fail(field, fmt::format("{} is out of range [{}, {}{}", d, lo, hi, hiExclusive ? ")" : "]"));
    return static_cast<float>(d);
}

bool Bool(const Context& c, const json& obj, const char* field, bool def) {
    auto it = obj.find(field);
    if (it == obj.end()) return def;
    if (!it->is_boolean()) c.Fail(field, "expected true or false, found " + Kind(*it));
    return it->get<bool>();
}

// A missing field gives an empty list, while one unknown name rejects the whole map. The names
// keep their order and any repeats; what only words the message.
template <typename E, typename Lookup>
std::vector<E> NameList(const Context& c, const json& obj, const char* field, Lookup lookup, const char* what) {
    std::vector<E> out;
    auto it = obj.find(field);
    if (it == obj.end()) return out;
    if (!it->is_array()) c.Fail(field, "expected an array of names, found " + Kind(*it));
    for (const json& n : *it) {
        if (!n.is_string()) c.Fail(field, "expected a name, found " + Kind(n));
        auto v = lookup(n.get<std::string>());
        if (!v) c.Fail(field, fmt::format("unknown {} \"{}\"", what, n.get<std::string>()));
        out.push_back(*v);
    }
    return out;
}

// Without this check a misspelt field such as "deadzone" would be ignored and the default silently
// kept.
void CheckFields(const Context& c, const json& obj, std::initializer_list<std::string_view> known) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (std::string_view k : known) ok = ok || it.key() == k;
        if (!ok) c.Fail(it.key(), "unknown field");
    }
}

InputAxisDef ParseEntry(const Context& c, const json& e) {
    CheckFields(c, e, {"name", "positive", "negative", "padPositive", "padNegative", "padAxis", "invert",
                       "deadZone", "sensitivity", "gravity", "snap"});
    // d starts with the defaults of InputAxisDef, and the calls below pass its current values as
    // the fallback, so the defaults are written in one place.
    InputAxisDef d;
    d.name = e["name"].get<std::string>();  // checked by the caller
    d.positive = NameList<KeyCode>(c, e, "positive", KeyCodeFromName, "key");
    d.negative = NameList<KeyCode>(c, e, "negative", KeyCodeFromName, "key");
    d.padPositive = NameList<GamepadButton>(c, e, "padPositive", GamepadButtonFromName, "pad button");
    d.padNegative = NameList<GamepadButton>(c, e, "padNegative", GamepadButtonFromName, "pad button");
    if (auto it = e.find("padAxis"); it != e.end()) {
        if (!it->is_string()) c.Fail("padAxis", "expected a pad axis name, found " + Kind(*it));
        d.padAxis = GamepadAxisFromName(it->get<std::string>());
        if (!d.padAxis) c.Fail("padAxis", fmt::format("unknown pad axis \"{}\"", it->get<std::string>()));
    }
    d.invert = Bool(c, e, "invert", d.invert);
    // 1 is excluded because a dead zone that wide would leave no stick travel to rescale.
    d.deadZone = Number(c, e, "deadZone", d.deadZone, 0.0f, 1.0f, true);
    d.sensitivity = Number(c, e, "sensitivity", d.sensitivity, 0.0f, 1e6f);
    // The lower bound in Number is inclusive, so 0 is refused here. Testing the float also catches
    // a positive number so small that it became 0 in the conversion.
    if (d.sensitivity <= 0.0f) c.Fail("sensitivity", "must be greater than 0");
    d.gravity = Number(c, e, "gravity", d.gravity, 0.0f, 1e6f);
    d.snap = Bool(c, e, "snap", d.snap);
    return d;
}

}  // namespace

// Returns null for an unknown name. The pointer leads into inputs, so adding or removing entries
// can invalidate it.
const InputAxisDef* InputMap::Find(std::string_view name) const {
    for (const InputAxisDef& d : inputs)
        if (d.name == name) return &d;
    return nullptr;
}

InputMap InputMap::Parse(std::string_view text, std::string_view source) {
    std::string why;
    json doc = engine::JsonDocument::Parse(text, why);
    if (doc.is_discarded()) throw InputMapError(fmt::format("{}: not valid JSON: {}", source, why));
    Context top{source, {}};
    if (!doc.is_object()) throw InputMapError(fmt::format("{}: expected an object at the top", source));
    CheckFields(top, doc, {"inputs", "accelerometer"});

    InputMap map;
    auto inputs = doc.find("inputs");
    if (inputs == doc.end()) top.Fail("inputs", "missing");
    if (!inputs->is_array()) top.Fail("inputs", "expected an array, found " + Kind(*inputs));
    for (std::size_t i = 0; i < inputs->size(); ++i) {
        const json& e = (*inputs)[i];
        Context c{source, fmt::format("inputs[{}]", i)};
        if (!e.is_object()) throw InputMapError(fmt::format("{}: {}: expected an object", source, c.entry));
        auto name = e.find("name");
        if (name == e.end()) c.Fail("name", "missing");
        if (!name->is_string() || name->get<std::string>().empty()) c.Fail("name", "expected a non-empty text");
        // The name is now known to be text, so later messages can carry it beside the index.
        c.entry += fmt::format(" (\"{}\")", name->get<std::string>());
        // Tested before the entry is added, so Find sees only the earlier ones and the later
        // duplicate is the one reported.
        if (map.Find(name->get<std::string>())) c.Fail("name", "another entry has the same name");
        map.inputs.push_back(ParseEntry(c, e));
    }

    if (auto acc = doc.find("accelerometer"); acc != doc.end()) {
        Context c{source, "accelerometer"};
        // top reports this one, since the faulty field is "accelerometer" itself and not a field
        // inside it.
        if (!acc->is_object()) top.Fail("accelerometer", "expected an object, found " + Kind(*acc));
        CheckFields(c, *acc, {"tiltAxis", "maxTiltDegrees"});
        if (auto t = acc->find("tiltAxis"); t != acc->end()) {
            if (!t->is_string()) c.Fail("tiltAxis", "expected an input name, found " + Kind(*t));
            map.accelerometer.tiltAxis = t->get<std::string>();
            if (!map.Find(map.accelerometer.tiltAxis))
                c.Fail("tiltAxis", fmt::format("no input is named \"{}\"", map.accelerometer.tiltAxis));
        }
        map.accelerometer.maxTiltDegrees =
            Number(c, *acc, "maxTiltDegrees", map.accelerometer.maxTiltDegrees, 0.0f, 180.0f);
    }
    return map;
}

InputMap InputMap::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputMapError(fmt::format("{}: cannot be read", path));
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) throw InputMapError(fmt::format("{}: cannot be read", path));
    return Parse(s.str(), path);
}

std::string InputMap::DefaultPath() { return Paths::FindResource("Input/InputMap.json"); }

}  // namespace engine
