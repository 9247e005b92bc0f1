/*
 * Parses XML text into a pugixml tree and offers a few searches over it. Parse checks the text
 * step by step and returns null with a reason at the first failure, so a caller gets no partly
 * accepted document. The nodes handed out are handles into the document's own tree and must not be
 * used after the XmlDocument is gone. Collect and AppendText share Walk for traversal in document
 * order.
 */
#include "platform/io/Xml.h"

#include <fmt/format.h>

namespace engine {

namespace {

// Direct children are enough when given the document node, as well-formed XML has its DOCTYPE only
// at the top level.
bool HasDoctype(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_doctype) return true;
    }
    return false;
}

// Pre-order walk without recursion (outside documents may nest deeply).
template <class F>
void Walk(pugi::xml_node top, F&& visit) {
    pugi::xml_node node = top.first_child();
    while (node) {
        visit(node);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != top && !node.next_sibling()) node = node.parent();
        // The climb stops at top, so siblings of top are not visited. For a holding b, followed by
        // c, the order is a, b, c: from b the loop climbs to a, then steps to c.
        if (!node || node == top) break;
        node = node.next_sibling();
    }
}

void Collect(pugi::xml_node top, const char* name, std::vector<pugi::xml_node>& out) {
    Walk(top, [&](pugi::xml_node n) {
        if (n.type() == pugi::node_element && std::string_view(n.name()) == name) out.push_back(n);
    });
}

void AppendText(pugi::xml_node top, std::string& out) {
    Walk(top, [&](pugi::xml_node n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    });
}

}  // namespace

std::unique_ptr<XmlDocument> XmlDocument::Parse(std::string_view text, std::size_t maxBytes, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<XmlDocument> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (text.size() > maxBytes) return fail(fmt::format("document larger than {} bytes", maxBytes));
    if (text.empty()) return fail("empty document");
    auto doc = std::make_unique<XmlDocument>();
    // parse_doctype keeps a DOCTYPE as a node so that it can be refused; pugixml never expands declared entities.
    pugi::xml_parse_result r =
        doc->doc_.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype);
    if (!r) return fail(fmt::format("not well-formed XML ({} at offset {})", r.description(), r.offset));
    if (HasDoctype(doc->doc_)) return fail("document type declarations are not accepted");
    if (!doc->doc_.document_element()) return fail("no root element");
    return doc;
}

std::vector<pugi::xml_node> XmlDocument::ElementsByName(const char* name) const {
    std::vector<pugi::xml_node> out;
    Collect(doc_, name, out);
    return out;
}

pugi::xml_node XmlDocument::FirstChild(pugi::xml_node node, const char* name) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::string_view(child.name()) == name) return child;
    }
    return {};
}

// Pieces are joined with nothing between them: the text x, an element holding y, and the text z
// give "xyz".
std::string XmlDocument::InnerText(pugi::xml_node node) {
    std::string out;
    AppendText(node, out);
    return out;
}

}  // namespace engine
