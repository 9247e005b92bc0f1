#pragma once
// Reading JSON documents (data assets, templates, scenes, settings) with a bound on their nesting: the parser
// and everything that walks a document afterwards (template building, copying, printing) recurse once per
// level, so a document nested thousands of levels deep would overflow the stack. Game documents stay far below
// the bound (about 20 levels today).
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class JsonDocument {
public:
    // The deepest nesting of arrays and objects a document may have; deeper ones are refused.
    static constexpr std::size_t kMaxNesting = 256;

    // The depth of the deepest nesting of arrays and objects in the text (text inside strings does not count);
    // counting stops at the first level past `limit`. Malformed text is measured as far as it goes.
    static std::size_t Nesting(std::string_view text, std::size_t limit = kMaxNesting);

    // Parses one document. On failure returns a discarded value and sets `error` to a short reason:
    // "malformed JSON at byte N" or "nested deeper than 256 levels".
    static nlohmann::json Parse(std::string_view text, std::string& error);
};

}  // namespace engine
