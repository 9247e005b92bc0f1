#pragma once
// Template: a JSON object tree that Object::Instantiate turns into live game objects. Loaded by path with
// Resources::Load<Template>("Utility"); the document format is in docs/engine-core.md.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Asset.h"

namespace engine {

class Template final : public Asset {
public:
    Template();
    ~Template() override;
    // A template over an already parsed object tree; `file` names it in error lines.
    static std::shared_ptr<Template> FromJson(const nlohmann::json& root, std::string file);
    // Parses text; nullptr with one error line when it is not a valid document.
    static std::shared_ptr<Template> FromText(std::string_view text, std::string file);

    const nlohmann::json& document() const { return *doc_; }
    const std::string& file() const { return file_; }
    // Name of the root object.
    const std::string& rootName() const { return rootName_; }

private:
    std::shared_ptr<const nlohmann::json> doc_;
    std::string file_;
    std::string rootName_;
};

using TemplatePtr = std::shared_ptr<Template>;

}  // namespace engine
