#pragma once
// Reading of the catalogue data assets (JSON documents under assets/resources/).
//
// A resource path names a document relative to the resources folder, without extension; a leading "Assets/"
// (the form the car data, stats and other per-item assets are named by) is the resources folder itself:
// "Assets/ScriptableObjects/Cars/Car3_Data" is <resources>/ScriptableObjects/Cars/Car3_Data.json.
// A malformed field is reported with the file, the object and the field, and keeps its default.
#include "platform/math/Math.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace catalogue {

// The resources folder (engine::Paths::ResourcesPath: the assets folder's resources/).
std::string ResourcesDir();
// The file of a resource path.
std::string ResourceFile(const std::string& resourcePath);
// The parsed document, or none (logged, naming the file) when missing, too large or not JSON.
std::optional<nlohmann::json> LoadResourceJson(const std::string& resourcePath, bool logMissing = true);

// Field reader over one JSON object: absent fields keep their value; fields of the wrong type are logged and
// keep their value.
class Reader {
public:
    Reader(const nlohmann::json& object, std::string file, std::string objectName);

    bool has(const char* field) const;
    void Field(const char* field, int& out);
    void Field(const char* field, float& out);
    void Field(const char* field, bool& out);
    void Field(const char* field, std::string& out);
    void Field(const char* field, engine::Vector2& out);
    void Field(const char* field, engine::Vector3& out);
    void Field(const char* field, engine::Color& out);
    void Field(const char* field, std::vector<int>& out);
    void Field(const char* field, std::vector<std::string>& out);
    template <class E>
    void Enum(const char* field, E& out, int count) {
        int v = static_cast<int>(out);
        Field(field, v);
        if (v < 0 || v >= count) Error(field, "value out of range");
        else out = static_cast<E>(v);
    }
    // Each element of an array field, read by f(Reader&, index).
    template <class F>
    void Array(const char* field, F&& f) {
        if (!has(field)) return;
        const auto& a = object_.at(field);
        if (!a.is_array()) { Error(field, "not an array"); return; }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!a[i].is_object()) { Error(field, "element is not an object"); continue; }
            Reader r(a[i], file_, object_name_ + "." + field + "[" + std::to_string(i) + "]");
            f(r, static_cast<int>(i));
            errors_ += r.errors();
        }
    }
    // A nested object field read by f(Reader&).
    template <class F>
    void Object(const char* field, F&& f) {
        if (!has(field)) return;
        const auto& o = object_.at(field);
        if (!o.is_object()) { Error(field, "not an object"); return; }
        Reader r(o, file_, object_name_ + "." + field);
        f(r);
        errors_ += r.errors();
    }
    int errors() const { return errors_; }
    void Error(const char* field, const char* what);

private:
    const nlohmann::json& object_;
    std::string file_;
    std::string object_name_;
    int errors_ = 0;
};

}  // namespace catalogue
