#pragma once
// Noticing that the display went away under a running game.
//
// On X11 (also under a compositor, through its X server) the end of the server reaches the game as an I/O error
// of the display connection, raised inside whichever Xlib call found the connection gone. Xlib's own handler
// ends the process there and then with exit(1): nothing is saved, and the exit runs the process's destructors
// from the middle of a frame. WatchDisplay installs handlers of our own that only note the loss and let Xlib
// mark the connection broken, so every later call on it returns at once. The input back-end asks
// DisplayLost() each frame and closes the window, and the game quits as when the player closes it: the quit
// hooks, the save, the shutdown, status 0.
//
// On Wayland the window layer itself turns a lost compositor connection into a quit event.
#include <SDL.h>

namespace wrk::app {

// Installs the handlers for the display connection of the window (nothing for other window systems). Returns
// whether the window is on X11.
bool WatchDisplay(SDL_Window* window);
// The display connection was lost (set from inside Xlib; read on the main thread).
bool DisplayLost();

}  // namespace wrk::app
