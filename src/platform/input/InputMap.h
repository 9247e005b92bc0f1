#pragma once
// The mapping from devices to the named axes and buttons the game reads ("Vertical", "Boost", ...).
// Every entry is both an axis and a button: keys and pad buttons on its positive and negative side give the
// digital value -1, 0 or 1 (opposite sides cancel), an optional pad axis gives the analogue value; the button
// is held while any positive key or pad button is held.
//
// File format (assets/resources/Input/InputMap.json; docs/input.md lists the default mapping):
//   { "inputs": [ { "name": "Vertical",
//                   "positive": ["W", "UpArrow"], "negative": ["S", "DownArrow"],
//                   "padPositive": ["DPadUp"], "padNegative": ["DPadDown"],
//                   "padAxis": "LeftY", "invert": false, "deadZone": 0.2,
//                   "sensitivity": 3, "gravity": 3, "snap": true }, ... ],
//     "accelerometer": { "tiltAxis": "Horizontal", "maxTiltDegrees": 90 } }
// Only "name" is required. Unknown fields, unknown key or pad names, duplicate names and out-of-range numbers
// are errors; the message names the file, the entry and the field.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/KeyCode.h"

namespace engine {

struct InputAxisDef {
    std::string name;
    std::vector<KeyCode> positive, negative;
    std::vector<GamepadButton> padPositive, padNegative;
    std::optional<GamepadAxis> padAxis;
    bool invert = false;
    float deadZone = 0.2f;     // pad axis: |v| below it reads 0, the rest is rescaled to 0..1
    float sensitivity = 3.0f;  // units per second the smoothed value moves towards a pressed side
    float gravity = 3.0f;      // units per second it falls back to 0 when nothing is pressed
    bool snap = true;          // pressing the opposite side jumps to 0 first
};

struct AccelerometerEmulation {
    std::string tiltAxis = "Horizontal";  // the smoothed axis that tilts the emulated device
    float maxTiltDegrees = 90.0f;         // tilt at axis value 1
};

class InputMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InputMap {
    std::vector<InputAxisDef> inputs;
    AccelerometerEmulation accelerometer;

    const InputAxisDef* Find(std::string_view name) const;

    // Parses the document; `source` names it in error messages. Throws InputMapError.
    static InputMap Parse(std::string_view json, std::string_view source);
    // Reads and parses a file. Throws InputMapError (also when the file cannot be read).
    static InputMap LoadFile(const std::string& path);
    // The default map: Input/InputMap.json under the resources folder.
    static std::string DefaultPath();
};

}  // namespace engine
