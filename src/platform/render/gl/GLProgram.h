#pragma once
// Compiles and links GLSL programs; the info log of a failure is returned as text.
#include "platform/render/gl/GL.h"

#include <string>

namespace engine::gl {

// Returns 0 and fills `log` when compiling or linking fails. Attribute locations are bound before linking:
// 0 position, 1 normal, 2 tangent, 3 colour, 4 uv0.
GLuint BuildProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string& log);

}  // namespace engine::gl
