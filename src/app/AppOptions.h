#pragma once
// Command-line options of the game binary.
#include <cstdint>
#include <string>

namespace wrk::app {

struct AppOptions {
    bool help = false;
    bool headless = false;
    std::uint64_t frames = 0;  // 0: no bound
    double seconds = 0.0;      // 0: no bound
    std::string screenshot;    // PNG of the window's picture after the third frame; the run then ends
};

// Parses argv. Path options (--data-dir, --config-dir, --assets-dir) are accepted here and applied by
// engine::Paths::ApplyCommandLine. Returns false with a message for an unknown option or a bad value.
bool ParseOptions(int argc, const char* const* argv, AppOptions& out, std::string& error);

// The text of --help.
std::string Usage(const char* program);

}  // namespace wrk::app
