#pragma once
// Layers 0..31 and masks over them. Layer names are set by the game (LayerMask::SetLayerName).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
    std::int32_t value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(std::int32_t v) : value(v) {}
    constexpr operator std::int32_t() const { return value; }
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1) != 0; }

    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // "" when the layer has no name.
    static std::string LayerToName(int layer);
    static void SetLayerName(int layer, std::string name);
    // Mask of the named layers (unknown names are ignored).
    static std::int32_t GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
