/*
 * Converts a string-to-string dictionary to and from the .NET binary serialization format. Writing
 * is a single pass that emits a fixed order of records: header, dictionary, comparer, pair array,
 * end. Reading has two stages: Parse turns the bytes into tables of classes and objects linked by
 * id, then Validate walks from the root id, checks the shape and fills the dictionary. References
 * are resolved only in the second stage, since a record may refer to one that comes later. The
 * first error stops the read and is returned with an empty dictionary. Text passes through
 * SanitizeUtf8 in both directions.
 */
#include "platform/io/Nrbf.h"

#include "platform/io/Files.h"

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace engine {
namespace {

// ---- names ----------------------------------------------------------------------------------------------

constexpr std::string_view kStringAsm =
    "System.String, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// The outer brackets hold the argument list and the inner ones hold one qualified argument each.
// Canonical must reduce this name to kDictionaryCanonical, or the reader would refuse what the
// writer produces; the same holds for the comparer and pair names below.
std::string DictionaryTypeName() {
    return fmt::format("System.Collections.Generic.Dictionary`2[[{0}],[{0}]]", kStringAsm);
}
std::string ComparerTypeName() {
    return fmt::format("System.Collections.Generic.GenericEqualityComparer`1[[{0}]]", kStringAsm);
}
std::string PairTypeName() { return fmt::format("System.Collections.Generic.KeyValuePair`2[[{0}],[{0}]]", kStringAsm); }

// Canonical forms with the assembly qualifications removed; the reader compares against these only.
constexpr std::string_view kDictionaryCanonical = "System.Collections.Generic.Dictionary`2[[System.String],[System.String]]";
constexpr std::string_view kComparerCanonical = "System.Collections.Generic.GenericEqualityComparer`1[[System.String]]";
constexpr std::string_view kPairCanonical = "System.Collections.Generic.KeyValuePair`2[[System.String],[System.String]]";
// This is the declared type of the KeyValuePairs member. The array record itself carries the
// element name, kPairCanonical, without the final "[]".
constexpr std::string_view kPairArrayCanonical =
    "System.Collections.Generic.KeyValuePair`2[[System.String],[System.String]][]";

// "A`2[[B, asm],[C, asm]][]" -> "A`2[[B],[C]][]". Returns nothing for a name of another form.
bool CanonicalType(std::string_view s, std::size_t& pos, std::string& out, int depth) {
    // Each nested type argument costs one level of recursion, and the name comes from the data, so
    // the depth is bounded. Levels 0 to 6 are accepted.
    if (depth > 6) return false;
    std::size_t start = pos;
    while (pos < s.size() && s[pos] != '[' && s[pos] != ']' && s[pos] != ',') ++pos;
    // An empty name is refused, for example when the text starts with a bracket.
    if (pos == start) return false;
    out.append(s.substr(start, pos - start));
    // Two opening brackets start an argument list. A single "[" followed by "]" is an array suffix
    // and is left for the loop at the end.
    if (pos + 1 < s.size() && s[pos] == '[' && s[pos + 1] == '[') {
        ++pos;  // the outer '['
        out.push_back('[');
        // One round per type argument. For "[[B, asm],[C, asm]]" the first round appends "[B]"
        // and, at the comma, goes on; the second appends "[C]" and finds the closing outer
        // bracket, which ends the loop.
        for (;;) {
            if (pos >= s.size() || s[pos] != '[') return false;
            ++pos;
            out.push_back('[');
            // The recursive call appends to the same output and moves the same position, so on
            // return pos stands at the comma of the qualification or at the closing bracket.
            if (!CanonicalType(s, pos, out, depth + 1)) return false;
            // The skip also stops at an opening bracket, so one inside the qualification fails the
            // check that follows instead of being dropped.
            if (pos < s.size() && s[pos] == ',') {  // assembly qualification: up to the closing bracket
                while (pos < s.size() && s[pos] != ']' && s[pos] != '[') ++pos;
            }
            if (pos >= s.size() || s[pos] != ']') return false;
            ++pos;
            out.push_back(']');
            if (pos < s.size() && s[pos] == ',') {
                ++pos;
                out.push_back(',');
                continue;
            }
            if (pos < s.size() && s[pos] == ']') {
                ++pos;
                out.push_back(']');
                break;
            }
            return false;
        }
    }
    // Takes any number of "[]" suffixes. A form such as "[,]" is not consumed here, which makes
    // Canonical fail because text is left over.
    while (pos + 1 < s.size() && s[pos] == '[' && s[pos + 1] == ']') {
        pos += 2;
        out.append("[]");
    }
    return true;
}

// The whole name must be used up: "A`1[[B]], asm" gives nothing because the outer qualification
// remains. A partly built result is dropped on failure.
std::optional<std::string> Canonical(std::string_view name) {
    std::string out;
    std::size_t pos = 0;
    if (!CanonicalType(name, pos, out, 0) || pos != name.size()) return std::nullopt;
    return out;
}

// ---- record types and enumerations of the format --------------------------------------------------------

enum Record : std::uint8_t {
    // These numbers are the first byte of each record in the stream, so they must not change.
    // Types without an entry here end in the default branches of the reader.
    kHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kBinaryObjectString = 6,
    kBinaryArray = 7,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kBinaryLibrary = 12,
};

// The values are the type bytes of class members and array elements. ClassMetadata accepts a byte
// by comparing it with the last one, so kPrimitiveArray has to stay the highest.
enum BinaryType : std::uint8_t {
    kPrimitive = 0,
    kString = 1,
    kObject = 2,
    kSystemClass = 3,
    kClass = 4,
    kObjectArray = 5,
    kStringArray = 6,
    kPrimitiveArray = 7,
};

// The one primitive type code that ClassMembers can read the value of.
constexpr std::uint8_t kInt32 = 8;

// ---- writer ----------------------------------------------------------------------------------------------

class Writer {
public:
    std::vector<std::uint8_t> out;

    void Byte(std::uint8_t b) { out.push_back(b); }
    // Lowest byte first, whatever the byte order of the machine. Going through the unsigned type
    // gives negative ids their two's complement bytes: -4 becomes FC FF FF FF.
    void Int32(std::int32_t v) {
        auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    // The length in bytes comes first, seven bits at a time with the lowest group first; a set
    // high bit means that another byte follows. A length of 300 gives AC 02: the low seven bits 2C
    // with the high bit set, then 300 >> 7 = 2.
    void String(std::string_view s) {
        auto n = static_cast<std::uint32_t>(s.size());
        while (n >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), s.begin(), s.end());
    }
    // Writes the text as it is given; the caller has to sanitize it first.
    void ObjectString(std::int32_t id, std::string_view s) {
        Byte(kBinaryObjectString);
        Int32(id);
        String(s);
    }
};

// ---- UTF-8 -----------------------------------------------------------------------------------------------

void AppendReplacement(std::string& out) { out.append("\xEF\xBF\xBD"); }

}  // namespace

// Copies well-formed sequences unchanged and puts U+FFFD in place of each broken one. Input that
// is already valid comes back identical, and an empty input gives an empty string.
std::string Nrbf::SanitizeUtf8(std::string_view s) {
    std::string out;
    // Only a first estimate: a single bad byte grows to three bytes, so the result can be longer
    // than the input.
    out.reserve(s.size());
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        int need;
        // The narrowed ranges apply to the second byte alone. Raising the lower bound after E0 and
        // F0 keeps out overlong forms, lowering the upper bound after ED keeps out surrogates, and
        // after F4 it keeps out values above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        // Well-formed sequences (Unicode table 3-7): the second byte's range depends on the first.
        if (b >= 0xC2 && b <= 0xDF) need = 1;
        else if (b == 0xE0) { need = 2; lo = 0xA0; }
        else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) need = 2;
        else if (b == 0xED) { need = 2; hi = 0x9F; }
        else if (b == 0xF0) { need = 3; lo = 0x90; }
        else if (b >= 0xF1 && b <= 0xF3) need = 3;
        else if (b == 0xF4) { need = 3; hi = 0x8F; }
        else {
            // This byte cannot start a sequence: it is a stray continuation byte (80 to BF), C0,
            // C1, or F5 and above. It is replaced alone and the scan resumes at the next byte.
            AppendReplacement(out);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int got = 0;
        // Stops at the first byte that does not fit, without consuming it. For E2 82 41 the loop
        // takes 82 and stops at 41, so the output is one replacement character followed by "A".
        while (got < need && j < n) {
            auto c = static_cast<unsigned char>(s[j]);
            unsigned char l = got == 0 ? lo : 0x80, h = got == 0 ? hi : 0xBF;
            if (c < l || c > h) break;
            ++j;
            ++got;
        }
        if (got == need) out.append(s.substr(i, j - i));
        else AppendReplacement(out);  // the maximal invalid subpart becomes one replacement character
        // j is at least i + 1, so each round makes progress even when no continuation byte was
        // accepted.
        i = j;
    }
    return out;
}

// Fixed ids are 1 for the dictionary, 2 for the comparer and 3 for the pair array; pairs and
// strings count on from 4. The order of the calls is the format itself, so moving one of them
// changes the meaning of the bytes after it.
std::vector<std::uint8_t> Nrbf::WriteStringDictionary(const StringDictionary& dictionary) {
    Writer w;
    // With a hash size of 0 the KeyValuePairs member is absent, not null. The flag therefore
    // governs the member count, the name, the type, the value and the array record together, and
    // Validate insists on the same agreement.
    const bool hasBuckets = dictionary.hashSize() != 0;
    const std::string comparerName = ComparerTypeName();
    const std::string pairName = PairTypeName();

    // Header: root object 1, header id -1, format version 1.0.
    w.Byte(kHeader);
    w.Int32(1);
    w.Int32(-1);
    w.Int32(1);
    w.Int32(0);

    // The dictionary.
    w.Byte(kSystemClassWithMembersAndTypes);
    // The same id as the root in the header; the reader starts its walk there.
    w.Int32(1);
    w.String(DictionaryTypeName());
    // Member information is grouped by kind, not by member: the count, all names, all type bytes,
    // then the extra type details, each group in member order.
    w.Int32(hasBuckets ? 4 : 3);
    w.String("Version");
    w.String("Comparer");
    w.String("HashSize");
    if (hasBuckets) w.String("KeyValuePairs");
    w.Byte(kPrimitive);
    w.Byte(kSystemClass);
    w.Byte(kPrimitive);
    if (hasBuckets) w.Byte(kSystemClass);
    // The extra details: a primitive code for Version and HashSize, a class name for Comparer and
    // KeyValuePairs.
    w.Byte(kInt32);
    w.String(comparerName);
    w.Byte(kInt32);
    if (hasBuckets) w.String(pairName + "[]");
    // The values follow in member order. Integers are written bare because their type is already
    // declared, while the other members start with a record type byte.
    w.Int32(dictionary.version());
    w.Byte(kMemberReference);
    // A forward reference: object 2 is written after this record is complete, as is object 3
    // below.
    w.Int32(2);
    w.Int32(dictionary.hashSize());
    if (hasBuckets) {
        w.Byte(kMemberReference);
        w.Int32(3);
    }

    // The comparer: no members.
    w.Byte(kSystemClassWithMembersAndTypes);
    w.Int32(2);
    w.String(comparerName);
    w.Int32(0);

    if (hasBuckets) {
        const auto& entries = dictionary.entries();
        w.Byte(kBinaryArray);
        // Must equal the id that the KeyValuePairs member refers to.
        w.Int32(3);
        w.Byte(0);  // single-dimensional
        w.Int32(1);
        // The number of pairs that follow, which is separate from the hash size.
        w.Int32(static_cast<std::int32_t>(entries.size()));
        w.Byte(kSystemClass);
        w.String(pairName);
        // Object ids count up in the order the objects are met; a pair is a value type and takes its id negated.
        // The empty string is one object for the reference writer: written where it first occurs, referred to
        // after that (and it takes no new id there).
        std::int32_t next = 4;
        // Zero means that no empty string has been written yet; it cannot clash with a real id
        // because those start at 4 here.
        std::int32_t emptyStringId = 0;
        // For the entries ("a", "") and ("b", "") the ids are: pair -4, "a" 5, the empty string 6,
        // pair -7, "b" 8, and then a reference to 6 in place of a second empty string.
        auto text = [&](std::string_view s) {
            if (s.empty() && emptyStringId != 0) {
                w.Byte(kMemberReference);
                w.Int32(emptyStringId);
                return;
            }
            if (s.empty()) emptyStringId = next;
            w.ObjectString(next++, SanitizeUtf8(s));
        };
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The old value of next is negated and next then goes up by one, so the first pair is
            // -4.
            const std::int32_t pairId = -next++;
            // The first pair carries the class definition; the others name that definition by id
            // and hold just their values.
            if (i == 0) {
                w.Byte(kSystemClassWithMembersAndTypes);
                w.Int32(pairId);
                w.String(pairName);
                w.Int32(2);
                w.String("key");
                w.String("value");
                w.Byte(kString);
                w.Byte(kString);
            } else {
                w.Byte(kClassWithId);
                w.Int32(pairId);
                // The id of the first pair. It depends on next starting at 4, so the two have to
                // change together.
                w.Int32(-4);
            }
            text(entries[i].first);
            text(entries[i].second);
        }
    }
    // Has to be the last byte: Parse refuses data that continues after it.
    w.Byte(kMessageEnd);
    // out is a member of a local object, so a plain return would copy the bytes.
    return std::move(w.out);
}

namespace {

// ---- reader ----------------------------------------------------------------------------------------------

struct ClassInfo {
    // An empty name equals none of the canonical constants, so a class of unknown form can still
    // be parsed and is refused only where Validate expects a certain class.
    std::string canonicalName;  // empty when the name is not of the generic form
    // This vector and the three below are parallel: index i is the same member in each, and
    // ClassMetadata gives them one size.
    std::vector<std::string> memberNames;
    std::vector<std::uint8_t> types;
    std::vector<std::string> typeNames;  // canonical class name for class-typed members, else empty
    // Filled for primitive and primitive-array members, 0 for the others.
    std::vector<std::uint8_t> primitives;
};

// A string or class written in place is also stored as Ref, with the id it was given, so Validate
// has one way to reach objects.
struct Value {
    enum Kind : std::uint8_t { Int, Ref, Null } kind = Null;
    std::int32_t number = 0;  // the int, or the referenced object id
};

// The kind decides which fields count: info and values for a class, text for a string, values and
// elementType for an array.
struct Object {
    enum Kind : std::uint8_t { Class, String, Array } kind = Class;
    // An index and not a pointer, because the metadata vector grows while objects are being read.
    std::size_t info = 0;  // class metadata index
    std::vector<Value> values;
    std::string text;
    std::string elementType;  // canonical element type of an array
};

// Serves one read: the position, the tables and the error are not reset between runs.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

    NrbfReadResult Run() {
        NrbfReadResult result;
        // Validate runs only if Parse succeeded. It fills the dictionary as it goes, so a late
        // failure leaves a partial result, which is cleared below.
        if (!Parse() || !Validate(result.dictionary)) {
            result.error = error_;
            result.dictionary = {};
            return result;
        }
        result.ok = true;
        return result;
    }

private:
    std::span<const std::uint8_t> data_;
    // Never passes data_.size(), so the remaining length computed as a difference cannot wrap
    // around.
    std::size_t pos_ = 0;
    std::string error_;
    std::int32_t rootId_ = 0;
    std::vector<ClassInfo> infos_;
    std::unordered_map<std::int32_t, std::size_t> infoById_;  // object id -> metadata of its class record
    // Nothing is added or removed once Parse has finished, so the pointers that Resolve hands out
    // stay valid throughout Validate.
    std::unordered_map<std::int32_t, Object> objects_;
    std::unordered_set<std::int32_t> libraries_;

    // Returns false so that a caller can report and leave in one statement. The first message
    // wins, since it is the one closest to the cause.
    bool Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }
    bool Truncated() { return Fail(fmt::format("truncated: the data ends at byte {}", data_.size())); }

    bool Byte(std::uint8_t& b) {
        if (pos_ >= data_.size()) return Truncated();
        b = data_[pos_++];
        return true;
    }
    // The position stays put when fewer than four bytes remain. Each byte is widened to unsigned
    // before the shift, so the top one cannot run into a sign bit.
    bool Int32(std::int32_t& v) {
        if (data_.size() - pos_ < 4) return Truncated();
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 4;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    // The reverse of Writer::String: AC 02 gives 2C + (2 << 7) = 44 + 256 = 300. The limit counts
    // the bytes in the stream, before broken text is replaced, and what names the item in error
    // messages.
    bool String(std::string& s, std::size_t maxBytes, std::string_view what) {
        const std::size_t at = pos_;
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b;
            if (!Byte(b)) return false;
            // The fifth byte may add only bits 28 to 30. The mask also covers the continuation
            // bit, so the loop ends after five bytes and the length stays below 2^31.
            if (shift == 28 && (b & 0xF8) != 0)
                return Fail(fmt::format("bad length prefix of {} at byte {}", what, at));
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) break;
        }
        if (length > maxBytes)
            return Fail(fmt::format("{} at byte {} is too long ({} bytes, at most {})", what, at, length, maxBytes));
        // Checked before the view is built, so the view cannot reach beyond the data.
        if (length > data_.size() - pos_)
            return Fail(fmt::format("{} at byte {} claims {} bytes but only {} remain", what, at, length,
                                    data_.size() - pos_));
        s = Nrbf::SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(data_.data() + pos_), length));
        pos_ += length;
        return true;
    }

    // Registers a finished object; 0 is refused and negative ids are allowed, as pairs use them.
    // The limit allows three objects for each entry (pair, key, value) and 16 more for the
    // dictionary, the comparer and the array.
    bool NewObject(std::int32_t id, Object object) {
        if (id == 0) return Fail(fmt::format("object id 0 before byte {}", pos_));
        if (objects_.size() >= 3 * Nrbf::kMaxEntries + 16) return Fail("too many objects");
        // emplace leaves an existing entry alone, so a repeated id is detected and the first
        // object is not overwritten.
        if (!objects_.emplace(id, std::move(object)).second)
            return Fail(fmt::format("duplicate object id {} before byte {}", id, pos_));
        return true;
    }

    // Reads the header and then top-level records until the end record. Each handler consumes its
    // whole record, including objects written in place, so the loop always resumes at a record
    // type byte.
    bool Parse() {
        if (data_.size() > Nrbf::kMaxStreamBytes) return Fail("the data is too large");
        std::uint8_t type;
        if (!Byte(type)) return false;
        if (type != kHeader) return Fail(fmt::format("not a serialization stream (first record type {})", type));
        std::int32_t headerId, major, minor;
        // The header id is read only to move past it; the root id is kept for Validate.
        if (!Int32(rootId_) || !Int32(headerId) || !Int32(major) || !Int32(minor)) return false;
        if (major != 1 || minor != 0) return Fail(fmt::format("unsupported format version {}.{}", major, minor));
        for (;;) {
            const std::size_t at = pos_;
            if (!Byte(type)) return false;
            switch (type) {
                // The only successful way out, and it requires that the end record is also the end
                // of the data.
                case kMessageEnd:
                    if (pos_ != data_.size())
                        return Fail(fmt::format("{} bytes of data after the end of the message", data_.size() - pos_));
                    return true;
                case kBinaryLibrary:
                    if (!Library()) return false;
                    break;
                case kClassWithId:
                case kSystemClassWithMembersAndTypes:
                case kClassWithMembersAndTypes: {
                    // Unused at this level, where an object is reached through references by id.
                    // MemberValue is the caller that needs it.
                    std::int32_t id;
                    if (!ClassRecord(type, 0, id)) return false;
                    break;
                }
                case kBinaryObjectString: {
                    std::int32_t id;
                    if (!StringRecord(id)) return false;
                    break;
                }
                case kBinaryArray:
                    if (!ArrayRecord()) return false;
                    break;
                // Bare references and nulls also end here, because they have meaning only as a
                // member or element value.
                default:
                    return Fail(fmt::format("unsupported record type {} at byte {}", type, at));
            }
        }
    }

    // Keeps the id alone, for KnownLibrary and ArrayRecord to check against; the name is read and
    // dropped.
    bool Library() {
        std::int32_t id;
        std::string name;
        if (!Int32(id) || !String(name, 1024, "a library name")) return false;
        if (id == 0 || objects_.count(id) != 0 || !libraries_.insert(id).second)
            return Fail(fmt::format("duplicate or invalid library id {}", id));
        return true;
    }

    // Hands the id back so that MemberValue can store a string written in place as a reference to
    // it.
    bool StringRecord(std::int32_t& id) {
        Object o;
        o.kind = Object::String;
        if (!Int32(id) || !String(o.text, Nrbf::kMaxStringBytes, "a string")) return false;
        return NewObject(id, std::move(o));
    }

    // Reads one object of a class, either with its definition or with the id of an earlier one.
    // The object is registered after its members, so objects written inside it enter the table
    // first.
    bool ClassRecord(std::uint8_t type, int depth, std::int32_t& id) {
        // ClassRecord and MemberValue call each other for classes written in place, so the depth
        // limits the recursion; 0 to 8 are accepted.
        if (depth > 8) return Fail("objects nested too deeply");
        // The type byte has already been consumed, so the record started one byte earlier.
        const std::size_t at = pos_ - 1;
        std::size_t info;
        if (!Int32(id)) return false;
        if (type == kClassWithId) {
            std::int32_t metadataId;
            if (!Int32(metadataId)) return false;
            // The definition must come earlier in the stream. In the writer's output the second
            // pair and those after it look up -4 here.
            auto it = infoById_.find(metadataId);
            if (it == infoById_.end())
                return Fail(fmt::format("record at byte {} refers to class metadata {} that is not defined", at, metadataId));
            info = it->second;
        } else if (!ClassMetadata(type, at, id, info)) {
            return false;
        }
        Object o;
        o.kind = Object::Class;
        o.info = info;
        if (!ClassMembers(info, depth, at, o.values)) return false;
        return NewObject(id, std::move(o));
    }

    // The metadata of a class record that defines its class (name, members, their types, the library), kept
    // under the record's id for later records to refer to.
    bool ClassMetadata(std::uint8_t type, std::size_t at, std::int32_t id, std::size_t& info) {
        ClassInfo ci;
        std::string name;
        std::int32_t count;
        if (!String(name, 1024, "a class name") || !Int32(count)) return false;
        // A name of another form is not an error at this point; it is stored as empty.
        ci.canonicalName = Canonical(name).value_or(std::string());
        // Tested before the vectors are sized, so a corrupt count cannot cause a large allocation
        // or a negative size.
        if (count < 0 || count > 16) return Fail(fmt::format("class at byte {} has {} members", at, count));
        ci.memberNames.resize(count);
        ci.types.resize(count);
        ci.typeNames.resize(count);
        ci.primitives.resize(count);
        // Names, type bytes and extra details are three separate runs, in the order in which
        // WriteStringDictionary emits them.
        for (auto& m : ci.memberNames)
            if (!String(m, 256, "a member name")) return false;
        for (auto& t : ci.types) {
            if (!Byte(t)) return false;
            if (t > kPrimitiveArray) return Fail(fmt::format("unknown member type {} in the class at byte {}", t, at));
        }
        for (std::int32_t i = 0; i < count; ++i)
            if (!MemberTypeInfo(ci, static_cast<std::size_t>(i), at)) return false;
        // Only this record type is followed by a library id; the system form has none.
        if (type == kClassWithMembersAndTypes && !KnownLibrary(fmt::format("class at byte {}", at))) return false;
        info = infos_.size();
        infos_.push_back(std::move(ci));
        if (infoById_.count(id) != 0) return Fail(fmt::format("duplicate object id {} at byte {}", id, at));
        // Stored before the members are read, so a record nested in this one can already refer to
        // the class.
        infoById_[id] = info;
        return true;
    }

    // The additional type information of member i: the primitive type, or the class name (and its library).
    bool MemberTypeInfo(ClassInfo& ci, std::size_t i, std::size_t at) {
        const std::uint8_t t = ci.types[i];
        if (t == kPrimitive || t == kPrimitiveArray) return Byte(ci.primitives[i]);
        // The remaining types, such as String and Object, carry no extra bytes.
        if (t != kSystemClass && t != kClass) return true;
        std::string typeName;
        if (!String(typeName, 1024, "a member type name")) return false;
        ci.typeNames[i] = Canonical(typeName).value_or(std::string());
        // The library id follows the name for kClass alone; reading it for a system class would
        // shift everything after it.
        return t != kClass || KnownLibrary(fmt::format("member type in the class at byte {}", at));
    }

    // Reads a library id that must have been defined before.
    bool KnownLibrary(const std::string& what) {
        std::int32_t lib;
        if (!Int32(lib)) return false;
        if (libraries_.count(lib) == 0) return Fail(fmt::format("{} names library {} that is not defined", what, lib));
        return true;
    }

    // The member values of a class record, in the order of the metadata infos_[info] (indexed anew each time:
    // a class written in place adds metadata of its own).
    bool ClassMembers(std::size_t info, int depth, std::size_t at, std::vector<Value>& values) {
        const std::size_t members = infos_[info].types.size();
        values.resize(members);
        for (std::size_t i = 0; i < members; ++i) {
            // A primitive has no record type byte in front, so the declared type decides how the
            // next bytes are read.
            if (infos_[info].types[i] == kPrimitive) {
                const std::uint8_t primitive = infos_[info].primitives[i];
                // Without the width of another primitive the start of the next member would be
                // unknown, so the read ends here.
                if (primitive != kInt32)
                    return Fail(fmt::format("unsupported primitive type {} in the class at byte {}", primitive, at));
                values[i].kind = Value::Int;
                if (!Int32(values[i].number)) return false;
            } else if (!MemberValue(values[i], depth)) {
                return false;
            }
        }
        return true;
    }

    // One value of a member or array element that is not a primitive: a reference, a null, a string or a
    // class written in place.
    bool MemberValue(Value& v, int depth) {
        const std::size_t at = pos_;
        std::uint8_t type;
        if (!Byte(type)) return false;
        // A library definition may stand directly before the class that needs it. It is
        // registered, and the type byte of the class is then read in its place.
        if (type == kBinaryLibrary) {
            if (!Library() || !Byte(type)) return false;
            if (type != kClassWithMembersAndTypes)
                return Fail(fmt::format("a library record at byte {} is not followed by its class", at));
        }
        switch (type) {
            case kMemberReference:
                // The target is not looked up yet, because it may come later in the stream, as the
                // comparer and the pair array do.
                v.kind = Value::Ref;
                return Int32(v.number);
            case kObjectNull:
                v.kind = Value::Null;
                return true;
            case kBinaryObjectString:
                v.kind = Value::Ref;
                // The id lands in v.number, which turns the string written in place into an
                // ordinary reference.
                return StringRecord(v.number);
            case kClassWithId:
            case kSystemClassWithMembersAndTypes:
            case kClassWithMembersAndTypes:
                v.kind = Value::Ref;
                // The one place where the depth grows.
                return ClassRecord(type, depth + 1, v.number);
            default:
                return Fail(fmt::format("unsupported record type {} at byte {}", type, at));
        }
    }

    bool ArrayRecord() {
        const std::size_t at = pos_ - 1;
        std::int32_t id, rank, length;
        std::uint8_t arrayType, elementType;
        if (!Int32(id) || !Byte(arrayType) || !Int32(rank)) return false;
        if (arrayType != 0 || rank != 1) return Fail(fmt::format("array at byte {} is not single-dimensional", at));
        if (!Int32(length)) return false;
        // Every element takes at least 5 bytes, so a length beyond that is a lie: refuse before reserving.
        if (length < 0 || static_cast<std::size_t>(length) > Nrbf::kMaxEntries ||
            static_cast<std::size_t>(length) > (data_.size() - pos_) / 5)
            return Fail(fmt::format("array at byte {} has an impossible length {}", at, length));
        if (!Byte(elementType)) return false;
        Object o;
        o.kind = Object::Array;
        // Pairs are class elements, so arrays of strings, objects or primitives are refused. The
        // system form has just a name, the other form a name and a library id.
        if (elementType == kSystemClass || elementType == kClass) {
            std::string name;
            if (!String(name, 1024, "an element type name")) return false;
            o.elementType = Canonical(name).value_or(std::string());
            if (elementType == kClass) {
                std::int32_t lib;
                if (!Int32(lib)) return false;
                if (libraries_.count(lib) == 0) return Fail(fmt::format("array at byte {} names an undefined library", at));
            }
        } else {
            return Fail(fmt::format("array at byte {} has unsupported element type {}", at, elementType));
        }
        o.values.resize(static_cast<std::size_t>(length));
        // Elements start at depth 0 because arrays occur only at top level; MemberValue does not
        // accept an array record.
        for (auto& v : o.values)
            if (!MemberValue(v, 0)) return false;
        return NewObject(id, std::move(o));
    }

    // ---- shape check ----

    const Object* Resolve(const Value& v, std::string_view what, std::unordered_set<std::int32_t>& seen) {
        // A null counts as missing too, so a caller that permits null has to test for it before
        // calling.
        if (v.kind != Value::Ref) {
            Fail(fmt::format("{} is missing", what));
            return nullptr;
        }
        auto it = objects_.find(v.number);
        if (it == objects_.end()) {
            Fail(fmt::format("{} refers to object {}, which is not in the data", what, v.number));
            return nullptr;
        }
        // Marks the object as used. Because this is a set, an object referred to twice, such as
        // the shared empty string, counts once.
        seen.insert(v.number);
        return &it->second;
    }

    // The kind is tested before the index is used, since info has meaning only for a class object.
    // A null pointer gives false.
    bool IsClass(const Object* o, std::string_view canonical) const {
        return o != nullptr && o->kind == Object::Class && infos_[o->info].canonicalName == canonical;
    }

    // Entry i of the dictionary's pair array: a key string and a value string (or null, read as empty).
    bool ReadPair(const Value& element, std::size_t i, std::unordered_set<std::int32_t>& seen, StringDictionary& out) {
        const Object* pair = Resolve(element, fmt::format("pair {}", i), seen);
        if (pair == nullptr) return false;
        if (!IsClass(pair, kPairCanonical)) return Fail(fmt::format("pair {} is not a key-value pair", i));
        const ClassInfo& pi = infos_[pair->info];
        // The names are compared first: equality proves that there are exactly two members, which
        // makes the accesses to types and values at 0 and 1 valid.
        if (pi.memberNames != std::vector<std::string>{"key", "value"} || pi.types[0] != kString ||
            pi.types[1] != kString)
            return Fail(fmt::format("pair {} does not have the members key and value of type String", i));
        // Unlike the value, the key may not be null: Resolve reports it as missing.
        const Object* key = Resolve(pair->values[0], fmt::format("the key of pair {}", i), seen);
        if (key == nullptr) return false;
        if (key->kind != Object::String) return Fail(fmt::format("the key of pair {} is not a string", i));
        std::string value;
        if (pair->values[1].kind != Value::Null) {
            const Object* v = Resolve(pair->values[1], fmt::format("the value of pair {}", i), seen);
            if (v == nullptr) return false;
            if (v->kind != Object::String) return Fail(fmt::format("the value of pair {} is not a string", i));
            value = v->text;
        }
        // Ends the whole read, so the order of the pairs never has to decide which value counts.
        if (out.Contains(key->text)) return Fail(fmt::format("duplicate key \"{}\"", key->text));
        out.Set(key->text, value);
        return true;
    }

    // Checks the root, the comparer, the sizes and then the pairs, each step relying on the ones
    // before it. The dictionary is written to only after the checks on the members have passed.
    bool Validate(StringDictionary& out) {
        std::unordered_set<std::int32_t> seen;
        // The root id is wrapped as a reference so that a missing root gets the same error
        // handling, and the root is counted as used.
        const Object* root = Resolve(Value{Value::Ref, rootId_}, "the root", seen);
        if (root == nullptr) return false;
        if (!IsClass(root, kDictionaryCanonical)) return Fail("the root object is not a dictionary of strings to strings");
        const ClassInfo& ci = infos_[root->info];
        const bool hasPairs = ci.memberNames.size() == 4;
        static const std::vector<std::string> kMembers = {"Version", "Comparer", "HashSize", "KeyValuePairs"};
        // The size is checked first because std::equal reads as many names from kMembers as the
        // class has, and there are four. With three members only the first three names are
        // compared.
        if (ci.memberNames.size() < 3 || ci.memberNames.size() > 4 ||
            !std::equal(ci.memberNames.begin(), ci.memberNames.end(), kMembers.begin()))
            return Fail("the dictionary's members are not Version, Comparer, HashSize, KeyValuePairs");
        if (ci.types[0] != kPrimitive || ci.types[2] != kPrimitive || ci.types[1] != kSystemClass ||
            ci.typeNames[1] != kComparerCanonical || (hasPairs && (ci.types[3] != kSystemClass || ci.typeNames[3] != kPairArrayCanonical)))
            return Fail("the dictionary's member types are not those of a dictionary of strings");

        // The type check above covers only the declared type; this one looks at the object that is
        // really there, which must have no members.
        const Object* comparer = Resolve(root->values[1], "the comparer", seen);
        if (comparer == nullptr) return false;
        if (!IsClass(comparer, kComparerCanonical) || !comparer->values.empty())
            return Fail("the comparer is not the default string comparer");

        // Both are known to be integers here: their members are primitive, and ClassMembers lets
        // only Int32 through.
        const std::int32_t version = root->values[0].number;
        const std::int32_t hashSize = root->values[2].number;
        if (hashSize < 0) return Fail(fmt::format("negative HashSize {}", hashSize));
        // The counterpart of hasBuckets in the writer: the member exists exactly when HashSize is
        // not 0.
        if (hashSize == 0 && hasPairs) return Fail("HashSize is 0 but the dictionary has a KeyValuePairs member");
        if (hashSize != 0 && !hasPairs) return Fail("HashSize is not 0 but the KeyValuePairs member is missing");

        out = {};
        out.SetHashSize(hashSize);
        if (hasPairs) {
            const Object* array = Resolve(root->values[3], "KeyValuePairs", seen);
            if (array == nullptr) return false;
            // The element type is compared without the array suffix, unlike the member's declared
            // type.
            if (array->kind != Object::Array || array->elementType != kPairCanonical)
                return Fail("KeyValuePairs is not an array of key-value pairs");
            // Pairs are added in stream order, and the first bad one ends the read.
            for (std::size_t i = 0; i < array->values.size(); ++i)
                if (!ReadPair(array->values[i], i, seen, out)) return false;
        }
        // Set after the pairs, so the number from the data stands whatever the earlier Set calls
        // do.
        out.SetVersion(version);
        // Each parsed object has to be reachable from the root. A dictionary with one entry of two
        // different strings has six: dictionary, comparer, array, pair, key and value. seen holds
        // only ids found in objects_, so the difference cannot wrap.
        if (seen.size() != objects_.size())
            return Fail(fmt::format("{} objects in the data are not part of the dictionary", objects_.size() - seen.size()));
        return true;
    }
};

}  // namespace

NrbfReadResult Nrbf::ReadStringDictionary(std::span<const std::uint8_t> bytes) { return Reader(bytes).Run(); }

NrbfReadResult Nrbf::ReadStringDictionaryFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    // Passes the same size limit that Parse applies, which Parse still needs for callers that
    // supply the bytes themselves.
    FileResult r = Files::ReadAll(path, bytes, kMaxStreamBytes);
    if (!r) {
        NrbfReadResult result;
        // The file error is passed on as it is, and nothing is parsed.
        result.error = r.message;
        return result;
    }
    return ReadStringDictionary(bytes);
}

}  // namespace engine
