// libFuzzer target for the save-file reader: any input must be read or rejected without a crash, and an
// accepted dictionary must survive being written and read again unchanged.
#include "platform/io/Nrbf.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto first = engine::Nrbf::ReadStringDictionary(std::span(data, size));
    if (!first.ok) {
        if (first.error.empty()) __builtin_trap();  // a rejection always says why
        return 0;
    }
    auto bytes = engine::Nrbf::WriteStringDictionary(first.dictionary);
    auto second = engine::Nrbf::ReadStringDictionary(bytes);
    if (!second.ok || !(second.dictionary == first.dictionary) ||
        second.dictionary.version() != first.dictionary.version() ||
        second.dictionary.hashSize() != first.dictionary.hashSize())
        __builtin_trap();
    return 0;
}
