#pragma once
// The GLSL of the built-in shaders: one vertex and one fragment program, specialised by #define lines.
#include <string>

namespace engine::gl {

// `defines` holds names such as "LIT TEXTURE" (space separated); each becomes a #define line.
std::string VertexSource(const std::string& defines);
std::string FragmentSource(const std::string& defines);
// The shadow casters' depth-only program.
std::string DepthVertexSource();
std::string DepthFragmentSource();

constexpr int kMaxLights = 8;

}  // namespace engine::gl
