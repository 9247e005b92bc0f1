/*
 * Turns a resource path into a parsed JSON object and copies its fields into typed variables.
 * LoadResourceJson locates the file through ResourceFile, checks its size and returns the document
 * only when its top level is an object. A Reader over that object then fills variables field by
 * field; an absent field changes nothing, and a rejected one is logged and counted through Error.
 * Nested objects get a Reader of their own, whose error count is added to the parent's.
 */
#include "vehicle/CatalogueJson.h"

#include "platform/io/Log.h"
#include "platform/io/Paths.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>


namespace catalogue {

namespace {
// 32 MiB, compared with the file size before the text buffer is allocated.
constexpr std::size_t kMaxDocumentBytes = 32u * 1024u * 1024u;
}

std::string ResourcesDir() { return engine::Paths::ResourcesPath(); }

std::string ResourceFile(const std::string& resourcePath) {
    std::string p = resourcePath;
    // Only a prefix at position 0 is cut, and 7 is the length of "Assets/"; a path without it is
    // used as it stands.
    if (p.rfind("Assets/", 0) == 0) p = p.substr(7);
    return ResourcesDir() + "/" + p + ".json";
}

std::optional<nlohmann::json> LoadResourceJson(const std::string& resourcePath, bool logMissing) {
    const std::string file = ResourceFile(resourcePath);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (logMissing) engine::Log::Errorf("{}: missing data asset \"{}\"", file, resourcePath);
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, so the sign is tested before the cast to an unsigned size, which
    // would turn it into a huge number.
    if (size < 0 || static_cast<std::size_t>(size) > kMaxDocumentBytes) {
        engine::Log::Errorf("{}: data asset too large", file);
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), size);
    // The last argument turns parse exceptions off; bad text comes back as a discarded value,
    // which the next test catches.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        engine::Log::Errorf("{}: not a JSON object", file);
        return std::nullopt;
    }
    return doc;
}

// The JSON object is held by reference, so it must outlive the Reader; the two names are used in
// error messages.
Reader::Reader(const nlohmann::json& object, std::string file, std::string objectName)
    : object_(object), file_(std::move(file)), object_name_(std::move(objectName)) {}

bool Reader::has(const char* field) const { return object_.is_object() && object_.contains(field); }

void Reader::Error(const char* field, const char* what) {
    ++errors_;
    engine::Log::Errorf("{}: {}.{}: {}", file_, object_name_, field, what);
}

void Reader::Field(const char* field, int& out) {
    if (!has(field)) return;
    const auto& v = object_.at(field);
    if (v.is_number_integer()) {
        // Read as 64 bits first, so that 3000000000 is reported instead of being narrowed to a
        // wrong int. A value written as 12.0 is a float in JSON and is refused.
        auto i = v.get<long long>();
        if (i < INT32_MIN || i > INT32_MAX) Error(field, "integer out of range");
        else out = static_cast<int>(i);
    } else {
        Error(field, "not an integer");
    }
}
void Reader::Field(const char* field, float& out) {
    if (!has(field)) return;
    const auto& v = object_.at(field);
    // Whole numbers pass too, so 3 is read as 3.0.
    if (v.is_number()) out = v.get<float>();
    else Error(field, "not a number");
}
void Reader::Field(const char* field, bool& out) {
    if (!has(field)) return;
    const auto& v = object_.at(field);
    if (v.is_boolean()) out = v.get<bool>();
    else Error(field, "not a boolean");
}
void Reader::Field(const char* field, std::string& out) {
    if (!has(field)) return;
    const auto& v = object_.at(field);
    if (v.is_string()) out = v.get<std::string>();
    else if (v.is_null()) out.clear();
    else Error(field, "not a string");
}
void Reader::Field(const char* field, engine::Vector2& out) {
    if (!has(field)) return;
    // Components are independent: a missing or bad x keeps its old value while y is still read. An
    // error in x is logged under the nested name, such as "parent.field.x".
    Object(field, [&](Reader& r) {
        r.Field("x", out.x);
        r.Field("y", out.y);
    });
}
void Reader::Field(const char* field, engine::Vector3& out) {
    if (!has(field)) return;
    Object(field, [&](Reader& r) {
        r.Field("x", out.x);
        r.Field("y", out.y);
        r.Field("z", out.z);
    });
}
void Reader::Field(const char* field, engine::Color& out) {
    if (!has(field)) return;
    Object(field, [&](Reader& r) {
        r.Field("r", out.r);
        r.Field("g", out.g);
        r.Field("b", out.b);
        r.Field("a", out.a);
    });
}
void Reader::Field(const char* field, std::vector<int>& out) {
    if (!has(field)) return;
    const auto& v = object_.at(field);
    if (!v.is_array()) { Error(field, "not an array"); return; }
    // Filled aside and moved over only when each element has passed, so [1, 2, "x"] leaves the
    // caller's list untouched rather than cut short.
    std::vector<int> result;
    for (const auto& e : v) {
        if (!e.is_number_integer()) { Error(field, "element is not an integer"); return; }
        auto i = e.get<long long>();
        if (i < INT32_MIN || i > INT32_MAX) { Error(field, "integer out of range"); return; }
        result.push_back(static_cast<int>(i));
    }
    out = std::move(result);
}
void Reader::Field(const char* field, std::vector<std::string>& out) {
    if (!has(field)) return;
    const auto& v = object_.at(field);
    if (!v.is_array()) { Error(field, "not an array"); return; }
    // All or nothing, as for the int list; a null element is refused here, unlike a null string
    // field.
    std::vector<std::string> result;
    for (const auto& e : v) {
        if (!e.is_string()) { Error(field, "element is not a string"); return; }
        result.push_back(e.get<std::string>());
    }
    out = std::move(result);
}

}  // namespace catalogue
