/*
 * Walks the arguments once from left to right, filling the options struct and stopping at the
 * first argument it can't accept. Each option that carries a value is first recognised by name,
 * then its value is pulled out, which may move the loop index on by one. Numbers must be valid to
 * their last character. On failure the struct keeps what earlier arguments set, so callers should
 * use it only after a true result.
 */
#include "app/AppOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

namespace wrk::app {

namespace {
// "--opt value" or "--opt=value".
bool TakeValue(int argc, const char* const* argv, int& i, std::string_view name, std::string& value) {
    std::string_view a = argv[i];
    if (a == name) {
        if (i + 1 >= argc) return false;
        // Advancing the caller's index keeps the value from being read as an option. It is taken
        // whatever it looks like: "--frames --headless" yields "--headless", which the number
        // check then refuses.
        value = argv[++i];
        return true;
    }
    // Relies on Matches having succeeded, so '=' follows the name: "--frames=60" is cut at 9,
    // giving "60". "--frames=" gives an empty value and still returns true, so callers test for
    // empty.
    value = std::string(a.substr(name.size() + 1));
    return true;
}
bool Matches(std::string_view arg, std::string_view name) {
    // The length test guards the index, and requiring '=' keeps "--framesX" from matching.
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=');
}
}  // namespace

bool ParseOptions(int argc, const char* const* argv, AppOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        std::string value;
        if (a == "--help" || a == "-h") {
            // Parsing goes on, so a bad argument after --help still fails.
            out.help = true;
        } else if (a == "--headless") {
            out.headless = true;
        } else if (Matches(a, "--frames")) {
            // The comma operator stores the message, then returns false.
            if (!TakeValue(argc, argv, i, "--frames", value)) return error = "--frames needs a number", false;
            char* end = nullptr;
            // strtoull sets errno on overflow but never clears it.
            errno = 0;
            unsigned long long n = std::strtoull(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || errno != 0 || value[0] == '-')
                return error = fmt::format("--frames: '{}' is not a whole number", value), false;
            out.frames = n;
        } else if (Matches(a, "--seconds")) {
            if (!TakeValue(argc, argv, i, "--seconds", value)) return error = "--seconds needs a number", false;
            char* end = nullptr;
            errno = 0;
            double s = std::strtod(value.c_str(), &end);
            // strtod accepts "inf" and "nan", hence the finite test.
            if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(s) || s < 0.0)
                return error = fmt::format("--seconds: '{}' is not a number of seconds", value), false;
            out.seconds = s;
        } else if (Matches(a, "--screenshot")) {
            if (!TakeValue(argc, argv, i, "--screenshot", value) || value.empty())
                return error = "--screenshot needs a file path", false;
            out.screenshot = value;
        } else if (Matches(a, "--data-dir") || Matches(a, "--config-dir") || Matches(a, "--assets-dir")) {
            // Without '=' find gives npos, and the whole argument is the name.
            std::string name(a.substr(0, a.find('=')));
            if (!TakeValue(argc, argv, i, name, value) || value.empty())
                return error = fmt::format("{} needs a folder", name), false;
        } else {
            return error = fmt::format("unknown option '{}'", a), false;
        }
    }
    return true;
}

std::string Usage(const char* program) {
    // This is a format string, so a literal brace added here must be doubled.
    return fmt::format(
        "Usage: {} [options]\n"
        "\n"
        "  --headless          run without a window (null render and input back-ends)\n"
        "  --frames N          stop after N frames\n"
        "  --seconds S         stop after S seconds: game seconds at a fixed 1/60 s frame time when headless,\n"
        "                      wall-clock seconds in a window\n"
        "  --screenshot PATH   write a PNG of the window after the third frame, then stop\n"
        "  --data-dir DIR      folder of the save data (default $XDG_DATA_HOME/wrecklund/files)\n"
        "  --config-dir DIR    folder of the preferences (default $XDG_CONFIG_HOME/wrecklund)\n"
        "  --assets-dir DIR    folder of the game's assets (default: the assets/ folder of the build)\n"
        "  --help              show this text\n"
        "\n"
        "Without a bound the game runs until its window is closed (headless: until it quits by itself).\n",
        program);
}

}  // namespace wrk::app
