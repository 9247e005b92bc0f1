#pragma once
// Kit internals shared by the widget files.
#include <vector>

#include "platform/engine/Component.h"

namespace engine::ui {
class Selectable;
namespace detail {
// Marks a node drawn and hit-tested over the rest of its canvas (an open dropdown list).
class Popup final : public Component {};
// Every enabled selectable, in the order they were enabled.
std::vector<Selectable*>& Selectables();
}  // namespace detail
}  // namespace engine::ui
