#pragma once
// OpenGL 3.3 core entry points, resolved at run time through libepoxy for whichever context is current
// (an SDL window's context or an EGL off-screen context).
#include <epoxy/gl.h>
