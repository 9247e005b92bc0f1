/*
 * Measures nesting with a flat scan before handing the text to the recursive parser, so text that
 * is too deep is refused without recursion. Both refusals return a discarded value with a reason
 * in error.
 */
#include "platform/io/JsonDocument.h"

#include <fmt/format.h>

namespace engine {

// [{"a":"]"}] gives 2: the bracket inside the string is skipped, and an escaped quote does not end
// a string.
std::size_t JsonDocument::Nesting(std::string_view text, std::size_t limit) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > deepest) deepest = depth;
                // One past the limit is enough for Parse to refuse.
                if (deepest > limit) return deepest;
                break;
            case ']':
            case '}':
                // An unmatched closer must not wrap the unsigned depth.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

nlohmann::json JsonDocument::Parse(std::string_view text, std::string& error) {
    if (Nesting(text) > kMaxNesting) {
        error = fmt::format("nested deeper than {} levels", kMaxNesting);
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = fmt::format("malformed JSON at byte {}", e.byte);
    }
    return nlohmann::json(nlohmann::json::value_t::discarded);
}

}  // namespace engine
