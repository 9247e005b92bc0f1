#include "platform/io/JsonDocument.h"

#include <gtest/gtest.h>

#include <string>

using engine::JsonDocument;

TEST(JsonDocument, NestingCountsArraysAndObjectsOutsideStrings) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"1", 0},
        {"{}", 1},
        {"[[], {}, [[]]]", 3},
        {R"({"a": "[[[{{{"})", 1},           // brackets inside a string
        {R"({"a": "\"[[", "b": [1]})", 2},  // an escaped quote does not end the string
        {R"({"a": "\\", "b": [[1]]})", 3},  // an escaped backslash does
        {"]]]][", 1},                        // stray closers do not go below zero
    };
    for (const auto& [text, depth] : cases) EXPECT_EQ(JsonDocument::Nesting(text), depth) << text;
    // Counting stops past the limit, so a huge document costs no more than its first levels.
    EXPECT_EQ(JsonDocument::Nesting(std::string(1'000'000, '['), 10), 11u);
}

TEST(JsonDocument, ParseRefusesDeepDocumentsAndNamesWhatIsWrong) {
    auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    struct Case {
        std::string text;
        bool ok;
        const char* reason;
    };
    const Case cases[] = {
        {nested(JsonDocument::kMaxNesting), true, ""},
        {nested(JsonDocument::kMaxNesting + 1), false, "nested deeper than 256 levels"},
        {nested(200'000), false, "nested deeper than 256 levels"},
        {R"({"a": [1, 2})", false, "malformed JSON at byte 12"},
        {"", false, "malformed JSON at byte 1"},
    };
    for (const Case& c : cases) {
        std::string error;
        nlohmann::json j = JsonDocument::Parse(c.text, error);
        EXPECT_EQ(!j.is_discarded(), c.ok) << c.text.substr(0, 40);
        EXPECT_EQ(error, c.reason) << c.text.substr(0, 40);
    }
}
