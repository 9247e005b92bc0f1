#pragma once
// The save file's binary format: an MS-NRBF stream holding exactly one
// System.Collections.Generic.Dictionary`2 of System.String to System.String with the default string
// comparer, in the record sequence that the reference writer gives it:
//
//   SerializedStreamHeader (root 1)
//   SystemClassWithMembersAndTypes 1  Dictionary`2: Version (Int32), Comparer (ref 2), HashSize (Int32),
//                                     KeyValuePairs (ref 3; absent when the dictionary never held a bucket)
//   SystemClassWithMembersAndTypes 2  GenericEqualityComparer`1, no members
//   BinaryArray 3                     single rank of KeyValuePair`2, one element per entry:
//     SystemClassWithMembersAndTypes -4 KeyValuePair`2 {key, value: String} for the first entry,
//     ClassWithId -(4+3i) -> -4         for the others; key and value as BinaryObjectString 5+3i, 6+3i
//                                       (the empty string is one object: a MemberReference to its first
//                                       occurrence after that, which takes no id, so later ids move down)
//   MessageEnd
//
// Strings are UTF-8 with a 7-bit-encoded byte length. The reader is strict and bounded: it accepts only
// this shape (the library record and ClassWithMembersAndTypes, MemberReference to an earlier string and a
// null value are accepted too, since the format allows them), never creates anything from a type name in
// the stream, and rejects truncated data, over-long lengths, unknown or unsupported records, references
// that point nowhere, duplicate ids or keys, objects outside the dictionary and data after the end.
#include "platform/io/StringDictionary.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct NrbfReadResult {
    bool ok = false;
    StringDictionary dictionary;  // empty unless ok
    std::string error;            // why the stream was rejected
    explicit operator bool() const { return ok; }
};

class Nrbf {
public:
    static constexpr std::size_t kMaxEntries = 1'000'000;
    static constexpr std::size_t kMaxStringBytes = 16u << 20;
    static constexpr std::size_t kMaxStreamBytes = 64u << 20;

    static std::vector<std::uint8_t> WriteStringDictionary(const StringDictionary& dictionary);
    static NrbfReadResult ReadStringDictionary(std::span<const std::uint8_t> bytes);
    // Reads a file; a missing or unreadable file is an error like a malformed one.
    static NrbfReadResult ReadStringDictionaryFile(const std::string& path);

    // Invalid UTF-8 sequences replaced by U+FFFD, the maximal invalid subpart as one character. The reference
    // reader refuses a stream that holds invalid UTF-8, so the writer replaces them to keep every file it writes
    // readable there; our reader replaces them too, so that one damaged text does not cost the whole save.
    static std::string SanitizeUtf8(std::string_view text);
};

}  // namespace engine
