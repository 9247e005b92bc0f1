/*
 * Stores entries in a vector for order and finds them through index_, which maps each key to its
 * position; no method removes a single entry, so positions stay right. hashSize_ plays no part in
 * lookup: Set only keeps it up to date through GetPrime and ExpandPrime, as a number to be stored
 * with the entries.
 */
#include "platform/io/StringDictionary.h"

#include <array>
#include <limits>

namespace engine {
namespace {

// Must stay in ascending order: GetPrime returns the first entry that is large enough.
constexpr std::array<std::int32_t, 72> kPrimes = {
    3,       7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
    131,     163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
    1327,    1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
    12143,   14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
    108631,  130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
    968897,  1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};

constexpr std::int32_t kMaxPrimeArrayLength = 0x7FEFFFFD;
constexpr std::int64_t kHashPrime = 101;

bool IsPrime(std::int64_t candidate) {
    if ((candidate & 1) == 0) return candidate == 2;
    for (std::int64_t d = 3; d * d <= candidate; d += 2)
        if (candidate % d == 0) return false;
    return true;
}

}  // namespace

std::int32_t StringDictionary::GetPrime(std::int64_t min) {
    if (min < 0) min = 0;
    for (std::int32_t p : kPrimes)
        if (p >= min) return p;
    for (std::int64_t i = min | 1; i < std::numeric_limits<std::int32_t>::max(); i += 2)
        if (IsPrime(i) && (i - 1) % kHashPrime != 0) return static_cast<std::int32_t>(i);
    return static_cast<std::int32_t>(min);
}

std::int32_t StringDictionary::ExpandPrime(std::int32_t oldSize) {
    // Doubled in 64 bits, so a large size cannot wrap before the cap is tested.
    std::int64_t newSize = 2 * static_cast<std::int64_t>(oldSize);
    if (newSize > kMaxPrimeArrayLength && kMaxPrimeArrayLength > oldSize) return kMaxPrimeArrayLength;
    return GetPrime(newSize);
}

void StringDictionary::Set(const std::string& key, const std::string& value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
        entries_[it->second].second = value;
    } else {
        // Growth happens only when a new key meets a full table: starting empty, the fourth key
        // takes 3 buckets to 7 (the first listed prime from 6 up), the eighth takes 7 to 17.
        if (hashSize_ <= 0) hashSize_ = GetPrime(0);
        else if (static_cast<std::int64_t>(entries_.size()) >= hashSize_) hashSize_ = ExpandPrime(static_cast<std::int32_t>(entries_.size()));
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, value);
    }
    // The change counter wraps like the reference runtime's int.
    version_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(version_) + 1u);
}

// The pointer leads into entries_, so it can dangle once Set adds another key.
const std::string* StringDictionary::Find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

}  // namespace engine
