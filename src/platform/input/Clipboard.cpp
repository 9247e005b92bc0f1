/*
 * Copied text is kept in an in-process string and also handed to SDL while its video subsystem
 * runs; reading prefers SDL and falls back to the string otherwise.
 */
#include "platform/input/Clipboard.h"

#include <SDL.h>

#include "platform/io/Log.h"

namespace engine {
namespace {
std::string& Local() {
    static std::string text;
    return text;
}
bool SdlClipboard() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
}  // namespace

std::string Clipboard::Get() {
    if (SdlClipboard()) {
        char* t = SDL_GetClipboardText();  // "" (never null) when empty or on failure
        if (t) {
            std::string out(t);
            // SDL allocated this buffer, so SDL_free must release it once copied.
            SDL_free(t);
            return out;
        }
    }
    return Local();
}

void Clipboard::Set(const std::string& text) {
    Local() = text;
    if (SdlClipboard() && SDL_SetClipboardText(text.c_str()) != 0)
        Log::Warningf("Clipboard: the text could not be copied: {}", SDL_GetError());
}

}  // namespace engine
