/*
 * Checks the codec that stores a string dictionary as a stream of binary records, both against
 * reference files and against streams built by hand. The writer must reproduce the reference bytes
 * exactly, so insertion order, object ids, version and bucket count all matter, not only the keys
 * and values. The reader is given valid variations, every possible truncation, targeted damage and
 * random bytes. Most of the altered streams are made by finding a known byte pattern in a fixture
 * and replacing part of it, so they depend on the ids and layout of that fixture.
 */
#include "platform/io/Files.h"
#include "platform/io/Nrbf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using engine::Nrbf;
using engine::StringDictionary;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The path is built from the source folder fixed at compile time, so the tests do not depend on
// the current directory. A failed read is recorded, and the caller goes on with the bytes it has.
Bytes Fixture(const std::string& name) {
    Bytes bytes;
    auto r = engine::Files::ReadAll(std::string(WRK_SOURCE_DIR) + "/tests/fixtures/save/" + name, bytes);
    EXPECT_TRUE(r.ok()) << r.message;
    return bytes;
}

// Inserts in the given order, which decides the order of the entries and of the written records. A
// key listed twice goes through Set twice, so the later value wins.
StringDictionary Make(const std::vector<std::pair<std::string, std::string>>& entries) {
    StringDictionary d;
    for (const auto& [k, v] : entries) d.Set(k, v);
    return d;
}

// Position of the first occurrence of needle in hay (the test data always contains it).
std::size_t Find(const Bytes& hay, const Bytes& needle) {
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    EXPECT_NE(it, hay.end()) << "pattern not found in the stream";
    // Only the first match counts, so a pattern has to be long enough not to occur earlier by
    // chance. Without a match the failure is recorded and the result is the size of hay.
    return static_cast<std::size_t>(it - hay.begin());
}

// Returns a copy in which the given number of bytes from the position on is replaced by the
// insert, which may be shorter or longer. The rest of the stream shifts accordingly; this works
// because the records follow one another without stored offsets.
Bytes Splice(const Bytes& bytes, std::size_t at, std::size_t remove, const Bytes& insert) {
    Bytes out;
    out.reserve(bytes.size() + insert.size());
    for (std::size_t i = 0; i < at; ++i) out.push_back(bytes[i]);
    for (std::uint8_t b : insert) out.push_back(b);
    for (std::size_t i = at + remove; i < bytes.size(); ++i) out.push_back(bytes[i]);
    return out;
}

Bytes StringRecord(std::uint8_t id, const std::string& text) {
    // Record type 6, a four-byte id with the lowest byte first, a length and the text.
    // StringRecord(5, "Money") gives 06 05 00 00 00 05 and five letters. One byte each for id and
    // length is enough only for ids below 256 and texts below 128 bytes.
    Bytes b = {0x06, id, 0, 0, 0, static_cast<std::uint8_t>(text.size())};
    for (char c : text) b.push_back(static_cast<std::uint8_t>(c));
    return b;
}

}  // namespace

TEST(NrbfFixtures, ReadsTheReferenceFiles) {
    auto four = Nrbf::ReadStringDictionary(Fixture("four-keys.bin"));
    ASSERT_TRUE(four.ok) << four.error;
    std::vector<StringDictionary::Entry> expected = {
        {"Money", "50000"}, {"TS", "1766700000"}, {"S_NAME", "Zo\xC3\xAB"}, {"Car_3_BodyColor", "7"}};
    EXPECT_EQ(four.dictionary.entries(), expected);
    EXPECT_EQ(four.dictionary.version(), 4);
    // Four entries no longer fit into 3 buckets, so the table has grown to 7. The version counts
    // the four inserts.
    EXPECT_EQ(four.dictionary.hashSize(), 7);

    auto empty = Nrbf::ReadStringDictionary(Fixture("empty.bin"));
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_TRUE(empty.dictionary.empty());
    // A dictionary that never received an entry has no buckets at all, which is not the same as
    // the smallest table of 3.
    EXPECT_EQ(empty.dictionary.hashSize(), 0);
}

TEST(NrbfFixtures, WriterProducesTheReferenceBytesForTheSameInserts) {
    StringDictionary four = Make({{"Money", "50000"}, {"TS", "1766700000"}, {"S_NAME", "Zo\xC3\xAB"}, {"Car_3_BodyColor", "7"}});
    // Equality byte for byte also covers ids, version and bucket count, which comparing the
    // entries alone would not.
    EXPECT_EQ(Nrbf::WriteStringDictionary(four), Fixture("four-keys.bin"));
    EXPECT_EQ(Nrbf::WriteStringDictionary(StringDictionary{}), Fixture("empty.bin"));
}

// The reference writer meets the empty string as one object: the first occurrence is written, later ones refer to
// it and take no id, so the ids after them are one lower than in a file without the repetition.
TEST(NrbfFixtures, WriterRefersToTheFirstEmptyStringLikeTheReference) {
    const Bytes four = Fixture("four-keys.bin");
    auto intBytes = [](std::int32_t v) {
        // The value is made unsigned first, so that shifting a negative id is well defined: -4
        // becomes FC FF FF FF.
        auto u = static_cast<std::uint32_t>(v);
        return Bytes{std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
    };
    auto append = [](Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); };
    auto reference = [&](std::int32_t id) {
        // A reference is the record type 9 and the id of an object written before; it has no id of
        // its own.
        Bytes b{0x09};
        append(b, intBytes(id));
        return b;
    };
    auto nextPair = [&](std::int32_t id) {  // ClassWithId of a later pair, sharing the first pair's metadata
        Bytes b{0x01};
        append(b, intBytes(id));
        // All later pairs point to -4, the id of the first pair, whose record carries the class
        // description. Pairs have negative ids, but they draw on the same running count as the
        // strings.
        append(b, intBytes(-4));
        return b;
    };
    // Everything up to the first key is the same as in the reference file; then the pairs by the rule above.
    Bytes expected(four.begin(), four.begin() + static_cast<std::ptrdiff_t>(Find(four, StringRecord(0x05, "Money"))));
    append(expected, StringRecord(5, "Money"));
    // The first empty string is written in full and takes id 6, so the next pair is -7.
    append(expected, StringRecord(6, ""));
    append(expected, nextPair(-7));
    append(expected, StringRecord(8, "TS"));
    append(expected, StringRecord(9, "1766700000"));
    append(expected, nextPair(-10));
    append(expected, StringRecord(11, "S_NAME"));
    append(expected, reference(6));
    // The empty value before this pair was only a reference and used up no id. The key was 11, so
    // this pair is -12; a string written in full would have made it -13.
    append(expected, nextPair(-12));
    append(expected, StringRecord(13, "Car_3_BodyColor"));
    append(expected, reference(6));
    expected.push_back(0x0B);

    const StringDictionary d = Make({{"Money", ""}, {"TS", "1766700000"}, {"S_NAME", ""}, {"Car_3_BodyColor", ""}});
    const Bytes written = Nrbf::WriteStringDictionary(d);
    EXPECT_EQ(written, expected);
    auto back = Nrbf::ReadStringDictionary(written);
    ASSERT_TRUE(back.ok) << back.error;
    // The reader must turn the references back into separate empty values, in the original order.
    EXPECT_EQ(back.dictionary.entries(), d.entries());

    // An empty key is the same object as an empty value.
    const StringDictionary keys = Make({{"", "a"}, {"b", ""}});
    const Bytes keysWritten = Nrbf::WriteStringDictionary(keys);
    // The empty key is the first string and so has id 5. The reference takes 5 bytes and the end
    // record 1, hence 6 bytes before the end of the stream.
    EXPECT_EQ(Find(keysWritten, reference(5)), keysWritten.size() - 6);  // the value of "b", then the end
    auto keysBack = Nrbf::ReadStringDictionary(keysWritten);
    ASSERT_TRUE(keysBack.ok) << keysBack.error;
    EXPECT_EQ(keysBack.dictionary.entries(), keys.entries());
}

TEST(NrbfFixtures, ReadThenWriteGivesTheSameBytes) {
    for (const char* name : {"four-keys.bin", "empty.bin"}) {
        Bytes original = Fixture(name);
        auto read = Nrbf::ReadStringDictionary(original);
        ASSERT_TRUE(read.ok) << name << ": " << read.error;
        // Anything the reader failed to keep, such as the version or the bucket count, would
        // change the bytes here.
        EXPECT_EQ(Nrbf::WriteStringDictionary(read.dictionary), original) << name;
    }
}

TEST(NrbfCodec, BucketCountFollowsTheReferenceGrowth) {
    // Entry count -> bucket count after that many inserts into a new dictionary.
    const std::pair<int, int> cases[] = {{0, 0},    {1, 3},    {3, 3},     {4, 7},     {7, 7},    {8, 17},
                                         {17, 17},  {18, 37},  {38, 89},   {90, 197},  {197, 197}, {198, 431},
                                         {432, 919}, {920, 1931}, {1932, 4049}, {4050, 8419}};
    // The table grows when an entry no longer fits, to the first listed prime not below twice the
    // old size: the 4th entry takes 3 to 7, the 8th takes 7 to 17. Doubling 37 gives 74 and leads
    // to 89, although 79 is prime, so the sizes come from a fixed list.
    for (auto [count, buckets] : cases) {
        StringDictionary d;
        for (int i = 0; i < count; ++i) d.Set("k" + std::to_string(i), "v");
        EXPECT_EQ(d.hashSize(), buckets) << count << " entries";
        EXPECT_EQ(d.version(), count);
    }
    EXPECT_EQ(StringDictionary::GetPrime(7199370), 7199371 /* first prime past the table, not 1 mod 101 */);
}

TEST(NrbfCodec, WriteReadRoundTrip) {
    std::string long200(200, 'a');
    std::string long20000;
    for (int i = 0; i < 20000; ++i) long20000.push_back(static_cast<char>('A' + i % 26));
    StringDictionary many;
    // A thousand entries pass through many growth steps and use ids that need more than one byte.
    for (int i = 0; i < 1000; ++i) many.Set("Car_" + std::to_string(i) + "_Spoiler", std::to_string(i * 7));

    struct Case {
        const char* name;
        StringDictionary d;
    };
    // The text lengths are chosen around the length prefix, which takes one byte up to 127, two up
    // to 16383 and three above that. The empty strings appear both as key and as value, which
    // makes the writer use a reference.
    std::vector<Case> cases = {
        {"empty", {}},
        {"one entry", Make({{"Money", "1"}})},
        {"unicode", Make({{"S_NAME", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x97 \xC3\x9F"}, {"\xC3\x84", "x"}})},
        {"empty strings", Make({{"", ""}, {"k", ""}})},
        {"length over 127", Make({{"long", long200}})},
        {"length over 16383", Make({{long20000, long20000}})},
        {"many entries", many},
        {"overwritten value", Make({{"a", "1"}, {"b", "2"}, {"a", "3"}})},
    };
    for (const auto& c : cases) {
        Bytes bytes = Nrbf::WriteStringDictionary(c.d);
        auto back = Nrbf::ReadStringDictionary(bytes);
        ASSERT_TRUE(back.ok) << c.name << ": " << back.error;
        EXPECT_EQ(back.dictionary, c.d) << c.name;
        EXPECT_EQ(back.dictionary.version(), c.d.version()) << c.name;
        EXPECT_EQ(back.dictionary.hashSize(), c.d.hashSize()) << c.name;
        // The second write must match the first exactly, which would reveal a detail lost in
        // reading that the comparisons above do not cover.
        EXPECT_EQ(Nrbf::WriteStringDictionary(back.dictionary), bytes) << c.name;
    }
}

TEST(NrbfCodec, LengthPrefixIsSevenBitEncoded) {
    Bytes b200 = Nrbf::WriteStringDictionary(Make({{std::string(200, 'x'), "v"}}));
    // Seven bits go into each byte, lowest first, and the top bit says that more follow. For 200
    // the low seven bits are 0x48, with the top bit 0xC8, and 200 >> 7 leaves 0x01. The letters
    // tie the match to the start of the text.
    Bytes p200 = {0xC8, 0x01, 'x', 'x'};
    EXPECT_NE(std::search(b200.begin(), b200.end(), p200.begin(), p200.end()), b200.end());

    Bytes b20000 = Nrbf::WriteStringDictionary(Make({{std::string(20000, 'y'), "v"}}));
    // Three groups are needed: 0x20 becomes 0xA0, then 20000 >> 7 = 156 gives 0x1C and so 0x9C,
    // and 156 >> 7 = 1 ends the prefix.
    Bytes p20000 = {0xA0, 0x9C, 0x01, 'y', 'y'};  // 20000 = 0x4E20
    EXPECT_NE(std::search(b20000.begin(), b20000.end(), p20000.begin(), p20000.end()), b20000.end());
}

TEST(NrbfCodec, InvalidUtf8IsReplacedLikeTheReferenceDecoder) {
    // The number of replacement characters matters. A valid start that breaks off, such as E2 82
    // before z, becomes a single one and the z is kept. Bytes that can never form a character, as
    // in the surrogate, overlong and out-of-range rows, are replaced one by one.
    const std::pair<std::string, std::string> cases[] = {
        {"Zo\xC3\xAB", "Zo\xC3\xAB"},
        {"a\xC3", "a\xEF\xBF\xBD"},
        {"a\xE2\x82z", "a\xEF\xBF\xBDz"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
        {"\xF0\x9F\x9A\x97", "\xF0\x9F\x9A\x97"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Nrbf::SanitizeUtf8(in), out);
}

TEST(NrbfReader, AcceptsWhatTheFormatAllowsBesideTheWritersShape) {
    Bytes four = Fixture("four-keys.bin");
    // The last value has id 15. Its record is 1 type byte, 4 id bytes, 1 length byte and 1
    // character, which is the 7 bytes cut out below.
    const std::size_t seven = Find(four, StringRecord(0x0F, "7"));

    // A null value reads as empty text.
    auto nullValue = Nrbf::ReadStringDictionary(Splice(four, seven, 7, {0x0A}));
    ASSERT_TRUE(nullValue.ok) << nullValue.error;
    EXPECT_EQ(*nullValue.dictionary.Find("Car_3_BodyColor"), "");

    // A value that refers to an earlier string object (the writer shares identical strings).
    auto shared = Nrbf::ReadStringDictionary(Splice(four, seven, 7, {0x09, 0x06, 0, 0, 0}));
    ASSERT_TRUE(shared.ok) << shared.error;
    // Id 6 is the value of the first key, "Money", so the replaced value reads as its text.
    EXPECT_EQ(*shared.dictionary.Find("Car_3_BodyColor"), "50000");

    // The comparer as a class of a named library (a library record, then ClassWithMembersAndTypes).
    const std::size_t comparer = Find(four, {0x04, 0x02, 0x00, 0x00, 0x00});
    // Type byte, id, a two-byte length because 146 is above 127, the 146 bytes of the class name,
    // and the member count.
    const std::size_t comparerLength = 1 + 4 + 2 + 146 + 4;
    Bytes library = {0x0C, 0x0A, 0, 0, 0, 8, 'm', 's', 'c', 'o', 'r', 'l', 'i', 'b', 0x05};
    // Copying starts one byte after the old record type, since the new type 5 already ends the
    // bytes above. A class of this type must name its library, so the id 10 is added at the end,
    // matching the library record in front.
    for (std::size_t i = comparer + 1; i < comparer + comparerLength; ++i) library.push_back(four[i]);
    for (std::uint8_t b : {0x0A, 0x00, 0x00, 0x00}) library.push_back(b);
    auto withLibrary = Nrbf::ReadStringDictionary(Splice(four, comparer, comparerLength, library));
    ASSERT_TRUE(withLibrary.ok) << withLibrary.error;
    EXPECT_EQ(withLibrary.dictionary.size(), 4u);
    // ... but not a class that names a library that was never defined.
    library[0x0F + comparerLength - 1] = 0x0B;
    // The changed byte is the lowest one of the library id at the end of the class record: 15
    // bytes come before the copied part, which is one byte shorter than the old record. The class
    // now asks for library 11, while only 10 is defined.
    auto undefined = Nrbf::ReadStringDictionary(Splice(four, comparer, comparerLength, library));
    EXPECT_FALSE(undefined.ok);
    EXPECT_NE(undefined.error.find("library 11"), std::string::npos) << undefined.error;
}

TEST(NrbfReader, RejectsEveryTruncation) {
    for (const char* name : {"four-keys.bin", "empty.bin"}) {
        Bytes bytes = Fixture(name);
        // The cuts run from no data at all to a stream that lacks only its last byte, so the end
        // record is required even when all entries have been read.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            auto r = Nrbf::ReadStringDictionary(std::span(bytes.data(), n));
            EXPECT_FALSE(r.ok) << name << " cut at " << n;
            EXPECT_FALSE(r.error.empty()) << name << " cut at " << n;
            // A failed read must not hand out the entries it had already gathered, or a caller
            // could take half a dictionary for the whole.
            EXPECT_TRUE(r.dictionary.empty());
        }
    }
}

TEST(NrbfReader, RejectsMalformedStreamsWithAReason) {
    const Bytes four = Fixture("four-keys.bin");
    const Bytes moneyKey = StringRecord(0x05, "Money");
    const std::size_t money = Find(four, moneyKey);
    // Keeps the type and id of the first key's record and stops just before its length, so that
    // the cases below can supply a length prefix of their own.
    Bytes upToMoneyLength(four.begin(), four.begin() + static_cast<std::ptrdiff_t>(money + 5));

    // Takes the stream by value, so each case starts from an undamaged copy. The offset counts
    // from the start of the pattern.
    auto patched = [&](Bytes from, const Bytes& pattern, std::size_t offset, std::uint8_t value) {
        from[Find(from, pattern) + offset] = value;
        return from;
    };
    auto withTail = [&](Bytes head, const Bytes& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    StringDictionary twoKeys = Make({{"AB", "1"}, {"AC", "2"}});
    Bytes duplicateKey = Nrbf::WriteStringDictionary(twoKeys);
    // The writer cannot produce a duplicate key from a dictionary, so one is made afterwards. AC
    // becomes AB without changing any length, which leaves the repeated key as the only fault.
    duplicateKey[Find(duplicateKey, {'A', 'C'}) + 1] = 'B';

    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;  // a fragment of the error text
    };
    // The five-byte length is 0x7FFFFFFF, the largest signed 32-bit value, and F0 01 means 240
    // while a single byte follows. Ids have their lowest byte first, so changing FC to FB turns
    // the metadata id -4 into -5, which no object has. Setting the third byte of the array length
    // to 0x7F turns 4 into 8323076, which must be refused before memory is set aside for it.
    std::vector<Case> cases = {
        {"no data", {}, "truncated"},
        {"wrong header record", patched(four, {0x00, 0x01, 0x00}, 0, 0x01), "not a serialization stream"},
        {"wrong format version", patched(four, {0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 4, 0x02), "format version"},
        {"length beyond the data", withTail(upToMoneyLength, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}), "too long"},
        {"length longer than the rest", withTail(upToMoneyLength, {0xF0, 0x01, 'M'}), "remain"},
        {"length prefix of six bytes", withTail(upToMoneyLength, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), "length prefix"},
        {"dangling reference", patched(four, {0x09, 0x02, 0x00, 0x00, 0x00}, 1, 0x63), "object 99"},
        {"duplicate id", patched(four, StringRecord(0x08, "TS"), 1, 0x05), "duplicate object id 5"},
        {"unknown record type", patched(four, {0x07, 0x03, 0x00, 0x00, 0x00, 0x00}, 0, 0x11), "record type 17"},
        {"another class", patched(four, {'y', '`', '2'}, 0, 'z'), "not a dictionary"},
        {"metadata that is not defined", patched(four, {0x01, 0xF9, 0xFF, 0xFF, 0xFF, 0xFC}, 5, 0xFB), "metadata"},
        {"data after the end", withTail(four, {0x0B}), "after the end"},
        {"duplicate key", duplicateKey, "duplicate key"},
        {"array longer than the data", patched(four, {0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03}, 6, 0x7F),
         "impossible length"},
    };
    for (const auto& c : cases) {
        auto r = Nrbf::ReadStringDictionary(c.bytes);
        EXPECT_FALSE(r.ok) << c.name;
        // The reason is compared as well, so a case cannot pass by being refused for some other
        // fault.
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
        EXPECT_TRUE(r.dictionary.empty()) << c.name;
    }
}

TEST(NrbfReader, RandomBytesAndRandomCorruptionFailCleanly) {
    const Bytes four = Fixture("four-keys.bin");
    // The seed is fixed and this generator's output is defined by the standard, so a failing trial
    // comes back on every run.
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 2000; ++trial) {
        Bytes bytes;
        if (trial % 2 == 0) {
            bytes.resize(rng() % 600);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
            if (!bytes.empty() && trial % 4 == 0) bytes[0] = 0;  // past the first check now and then
        } else {
            // Odd trials flip one to four single bits of a valid stream. This gets much deeper
            // into the reader than random bytes do, which mostly fail at the first record.
            bytes = four;
            for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips)
                bytes[rng() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        }
        auto r = Nrbf::ReadStringDictionary(bytes);
        // Either outcome is allowed. What counts is that a failure gives a reason and that a
        // success has no more entries than the original four.
        if (!r.ok) EXPECT_FALSE(r.error.empty());
        else EXPECT_LE(r.dictionary.size(), 4u);  // a flip inside a string's text still reads
    }
}

TEST(NrbfReader, ReadsAFileAndReportsAMissingOne) {
    auto ok = Nrbf::ReadStringDictionaryFile(std::string(WRK_SOURCE_DIR) + "/tests/fixtures/save/four-keys.bin");
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.dictionary.size(), 4u);
    auto missing = Nrbf::ReadStringDictionaryFile("/nonexistent/strings");
    EXPECT_FALSE(missing.ok);
    // The error names the path, so that a message shown or logged by the caller tells which file
    // was meant.
    EXPECT_NE(missing.error.find("/nonexistent/strings"), std::string::npos);
}
