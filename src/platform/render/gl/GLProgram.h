#pragma once
// Compiles and links GLSL programs; the info log of a failure is returned as text.
#include "platform/render/gl/GL.h"

#include <initializer_list>
#include <string>

namespace engine::gl {

// The attribute layout of mesh programs: 0 position, 1 normal, 2 tangent, 3 colour, 4 uv0.
inline constexpr std::initializer_list<const char*> kMeshAttributes = {"a_position", "a_normal", "a_tangent",
                                                                         "a_color", "a_uv0"};

// Returns 0 and fills `log` when compiling or linking fails. The named attributes are bound to locations 0, 1, 2...
// before linking, and the fragment output "o_color" to 0.
GLuint BuildProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string& log,
                    std::initializer_list<const char*> attributes = kMeshAttributes);

}  // namespace engine::gl
