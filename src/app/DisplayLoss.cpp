#include "app/DisplayLoss.h"

#include <atomic>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace wrk::app {
namespace {

std::atomic<bool> g_lost{false};

// Called by Xlib when the connection fails. Returning is allowed: Xlib then calls the exit handler below.
int OnIOError(Display*) {
    g_lost.store(true);
    return 0;
}

// Called after the I/O error handler; Xlib's default exits the process. Returning instead leaves the display
// marked broken: later requests on it fail at once, and the frame in progress runs to its end.
void OnIOErrorExit(Display*, void*) { g_lost.store(true); }

}  // namespace

bool WatchDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XSetIOErrorHandler(OnIOError);
    XSetIOErrorExitHandler(info.info.x11.display, OnIOErrorExit, nullptr);
    return true;
}

bool DisplayLost() { return g_lost.load(); }

}  // namespace wrk::app
