/*
 * Turns a vertex and a fragment source into a linked program, for which a GL context must be
 * current. Each stage is compiled by itself; the first failure deletes the objects made so far,
 * puts a text naming the stage in the log and returns 0.
 */
#include "platform/render/gl/GLProgram.h"

#include <vector>

namespace engine::gl {
namespace {

GLuint Compile(GLenum type, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed char, so an empty log still reads as a terminated string.
        std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 1));
        glGetShaderInfoLog(shader, length, nullptr, buffer.data());
        log = std::string(type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + buffer.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint BuildProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string& log,
                    std::initializer_list<const char*> attributes) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, log);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    GLuint location = 0;
    // Locations take effect at linking, so this must come before glLinkProgram. Names the shader
    // lacks are ignored; with the default list a_uv0 gets location 4 whether or not a_normal is
    // used.
    for (const char* name : attributes) glBindAttribLocation(program, location++, name);
    glBindFragDataLocation(program, 0, "o_color");
    glLinkProgram(program);
    // Attached shaders are merely marked here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 1));
        glGetProgramInfoLog(program, length, nullptr, buffer.data());
        log = std::string("link: ") + buffer.data();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace engine::gl
