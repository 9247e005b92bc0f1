/*
 * Turns JSON text or an already parsed tree into a Template. The text route parses first, logs the
 * parser's reason on failure, and hands its tree to the other factory, which alone checks the root
 * and fills the object.
 */
#include "platform/engine/Template.h"

#include <nlohmann/json.hpp>

#include "platform/io/JsonDocument.h"
#include "platform/io/Log.h"

namespace engine {

Template::Template() = default;
Template::~Template() = default;

std::shared_ptr<Template> Template::FromJson(const nlohmann::json& root, std::string file) {
    if (!root.is_object()) {
        Log::Errorf("{}: a template is one object (with name, transform, components, children)", file);
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    t->doc_ = std::make_shared<const nlohmann::json>(root);
    t->file_ = std::move(file);
    auto it = root.find("name");
    // A missing or non-string name falls back to "GameObject" and does not refuse the document.
    t->rootName_ = (it != root.end() && it->is_string()) ? it->get<std::string>() : "GameObject";
    t->SetName(t->rootName_);
    return t;
}

std::shared_ptr<Template> Template::FromText(std::string_view text, std::string file) {
    std::string why;
    nlohmann::json j = JsonDocument::Parse(text, why);
    if (j.is_discarded()) {
        Log::Errorf("{}: {}", file, why);
        return nullptr;
    }
    return FromJson(j, std::move(file));
}

}  // namespace engine
