// Compiles every public header of the engine core once.
#include "platform/engine/Engine.h"
