#pragma once
// Starts rendering for the game and installs the matching render back-end into the player loop:
//   Windowed  - an SDL2 window with OpenGL; every frame renders the cameras into the screen and shows it;
//               closing the window ends the loop.
//   Offscreen - the same renderer on an EGL context without a window (no display available).
//   Null      - nothing is drawn (--headless); settings are only kept.
#include <memory>
#include <string>

#include "platform/engine/Backends.h"
#include "platform/render/Window.h"

namespace engine {

enum class RenderMode { Null, Offscreen, Windowed };

class RenderSystem {
public:
    // Starts the asked mode. A window that cannot open falls back to off-screen, and that to null; the mode
    // reached is returned and a line tells why a fallback happened.
    static RenderMode Start(RenderMode mode, const WindowOptions& options = {});
    // Opens the window only (no fallback): false with the reason when it cannot.
    static bool StartWindow(const WindowOptions& options, std::string& error);
    static void Stop();
    // The installed back-end (null in null mode) and the window (null unless windowed).
    static RenderBackend* backend();
    static Window* window();
    static RenderMode mode();

    // Writes a PNG of the screen after frame `frame` (counted from 1) has been rendered; the loop is asked to
    // end after it when `quitAfter` is set. Used by --screenshot.
    static void ScreenshotAfterFrame(std::string path, int frame, bool quitAfter);
};

}  // namespace engine
