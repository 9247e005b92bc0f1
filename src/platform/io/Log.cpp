/*
 * Sends each line to standard error as "[tag] text" unless quiet is set, then to the one
 * process-wide sink if there is one. The sink and the quiet flag are function-local statics shared
 * by all callers. A LogCapture installs itself as the sink when constructed and puts the previous
 * sink back when destroyed, so nested captures must end in reverse order.
 */
#include "platform/io/Log.h"

#include <cstdio>

namespace engine {
namespace {
Log::Sink& SinkRef() {
    static Log::Sink sink;
    return sink;
}
bool& QuietRef() {
    static bool quiet = false;
    return quiet;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    if (!QuietRef()) {
        const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
        // A string_view need not end in a zero byte, so the length is passed as the precision.
        std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(line.size()), line.data());
    }
    if (auto& sink = SinkRef()) sink(level, line);
}

Log::Sink Log::SetSink(Sink sink) {
    Sink old = std::move(SinkRef());
    SinkRef() = std::move(sink);
    return old;
}

void Log::SetQuiet(bool quiet) { QuietRef() = quiet; }

LogCapture::LogCapture() {
    previous_ = Log::SetSink([this](LogLevel level, std::string_view text) {
        // The text is copied because the view may not outlive the call.
        lines_.push_back({level, std::string(text)});
        // Passing the line on lets an outer capture see it too.
        if (previous_) previous_(level, text);
    });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous_)); }

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(std::string_view exactLine) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.text == exactLine) ++n;
    return n;
}

}  // namespace engine
