#pragma once
// XML reading through pugixml, for documents that come from outside (the sale list, the update notice).
// A document larger than the size cap, or one that carries a document type declaration (DTD), is refused; no
// entity other than the five predefined ones and character references is ever expanded, and nothing external
// is fetched.
#include <pugixml.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class XmlDocument {
public:
    static constexpr std::size_t DefaultMaxBytes = 256 * 1024;

    // Parses text; none with the reason in *error when it is too large, has a DTD or is not well-formed.
    static std::unique_ptr<XmlDocument> Parse(std::string_view text, std::size_t maxBytes = DefaultMaxBytes,
                                              std::string* error = nullptr);

    pugi::xml_node root() const { return doc_.document_element(); }
    const pugi::xml_document& document() const { return doc_; }

    // Every element with the name, wherever it stands, in document order.
    std::vector<pugi::xml_node> ElementsByName(const char* name) const;
    // The first child element of a node with the name (none when absent).
    static pugi::xml_node FirstChild(pugi::xml_node node, const char* name);
    // The concatenated text of every text and CDATA node below a node.
    static std::string InnerText(pugi::xml_node node);

private:
    pugi::xml_document doc_;
};

}  // namespace engine
