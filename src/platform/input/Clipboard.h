#pragma once
// Copy and paste of text (the match ID). Goes to the desktop's clipboard through SDL while SDL's video
// subsystem runs (a window exists); otherwise, headless, an in-process clipboard keeps the text.
#include <string>

namespace engine {

class Clipboard {
public:
    static std::string Get();
    static void Set(const std::string& text);
};

}  // namespace engine
