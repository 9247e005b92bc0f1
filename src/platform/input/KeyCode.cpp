/*
 * Converts keys, pad axes and pad buttons to their names and back, using one table for each
 * enumeration. A table index is the enumerator's numeric value, so a change to an enumeration
 * needs the same change at the same place in its table. The array sizes come from the Count
 * enumerators: a surplus name does not compile, but a missing one does and shifts the names after
 * it.
 */
#include "platform/input/KeyCode.h"

#include <array>

namespace engine {
namespace {

// In the order of the enumerations.
constexpr std::array<std::string_view, kKeyCodeCount> kKeyNames = {
    "None",
    "Backspace", "Tab", "Return", "Escape", "Space", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    "Pause", "CapsLock",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Semicolon", "Quote", "BackQuote", "Comma", "Period",
    "Slash", "Backslash",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8",
    "Keypad9",
    "KeypadPeriod", "KeypadDivide", "KeypadMultiply", "KeypadMinus", "KeypadPlus", "KeypadEnter",
};

constexpr std::array<std::string_view, kGamepadAxisCount> kAxisNames = {
    "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger",
};

constexpr std::array<std::string_view, kGamepadButtonCount> kButtonNames = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick", "LeftShoulder", "RightShoulder",
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight",
};

// Scans for an exact, case-sensitive match, starting at first, and casts the index found to the
// enumerator. "LeftTrigger" is at index 4 of kAxisNames, which is the value of
// GamepadAxis::LeftTrigger.
template <typename E, std::size_t N>
std::optional<E> FindName(const std::array<std::string_view, N>& names, std::string_view name, int first) {
    for (int i = first; i < static_cast<int>(N); ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace

// The range check keeps Count, or a number cast to KeyCode, from indexing past the table. Such
// values share the name of KeyCode::None.
std::string_view KeyCodeName(KeyCode key) {
    int i = static_cast<int>(key);
    return i >= 0 && i < kKeyCodeCount ? kKeyNames[i] : std::string_view("None");
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    return FindName<KeyCode>(kKeyNames, name, 1);  // "None" is no key to bind
}

// There is no axis that stands for none, so a value out of range gives an empty view.
std::string_view GamepadAxisName(GamepadAxis axis) {
    int i = static_cast<int>(axis);
    return i >= 0 && i < kGamepadAxisCount ? kAxisNames[i] : std::string_view();
}

std::optional<GamepadAxis> GamepadAxisFromName(std::string_view name) {
    return FindName<GamepadAxis>(kAxisNames, name, 0);
}

std::string_view GamepadButtonName(GamepadButton button) {
    int i = static_cast<int>(button);
    return i >= 0 && i < kGamepadButtonCount ? kButtonNames[i] : std::string_view();
}

std::optional<GamepadButton> GamepadButtonFromName(std::string_view name) {
    return FindName<GamepadButton>(kButtonNames, name, 0);
}

}  // namespace engine
