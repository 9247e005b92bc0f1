#pragma once
// A dictionary of text keys to text values that keeps its entries in insertion order and compares keys
// exactly (byte for byte). It also keeps the two counters that a stored dictionary carries in the save-file
// format: the change counter and the bucket count, grown on the same rule as the reference runtime's
// dictionary (first insert: 3 buckets; when full: the next size prime at least twice the count), so that a
// dictionary written after the same inserts is the same byte stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class StringDictionary {
public:
    using Entry = std::pair<std::string, std::string>;

    // Adds the key, or replaces its value. Either counts as one change.
    void Set(const std::string& key, const std::string& value);
    const std::string* Find(const std::string& key) const;
    bool Contains(const std::string& key) const { return Find(key) != nullptr; }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }

    std::int32_t version() const { return version_; }
    std::int32_t hashSize() const { return hashSize_; }
    // The counters of a dictionary read back from a stream: the bucket count before the entries are
    // inserted, the change counter after.
    void SetHashSize(std::int32_t hashSize) { hashSize_ = hashSize; }
    void SetVersion(std::int32_t version) { version_ = version; }

    // Same entries in the same order (the counters are not compared).
    bool operator==(const StringDictionary& other) const { return entries_ == other.entries_; }

    // The bucket-count rule of the reference runtime.
    static std::int32_t GetPrime(std::int64_t min);
    static std::int32_t ExpandPrime(std::int32_t oldSize);

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
    std::int32_t version_ = 0;
    std::int32_t hashSize_ = 0;
};

}  // namespace engine
