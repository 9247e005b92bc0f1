/*
 * Keeps one process-wide table of 32 layer names and translates names to layer numbers, numbers to
 * names and name lists to bit masks, with layer 0 named from the start.
 */
#include "platform/engine/LayerMask.h"

#include <array>

namespace engine {

namespace {
std::array<std::string, 32>& Names() {
    static std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a;
        a[0] = "Default";
        return a;
    }();
    return n;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    auto& n = Names();
    // An empty name never matches an unnamed layer; among duplicate names the lowest layer wins.
    for (int i = 0; i < 32; ++i)
        if (!n[std::size_t(i)].empty() && n[std::size_t(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return Names()[std::size_t(layer)];
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer > 31) return;
    Names()[std::size_t(layer)] = std::move(name);
}

std::int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t m = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        // Layers 0 and 3 give 1 | 8 = 9.
        if (l >= 0) m |= 1u << l;
    }
    return std::int32_t(m);
}

}  // namespace engine
