/*
 * Turns a pair of GLSL sources into one linked GL program and owns its handle. Build puts the
 * dialect's prefix before both sources, compiles each, links them and keeps only the program,
 * which Use and Uniform then work on. Handle 0 means no program: the state after default
 * construction, a move away or a failed Build. Build, Use and Uniform need a current context with
 * its GL functions loaded.
 */
#include "engine/render/gl/ShaderProgram.h"

#include <cstring>
#include <utility>

#include "engine/render/gl/GlFunctions.h"

namespace engine::render {
namespace {

GLuint Compile(GLenum stage, const std::string& source, std::string* log) {
    const GLuint shader = gl::CreateShader(stage);
    const char* text = source.c_str();
    gl::ShaderSource(shader, 1, &text, nullptr);
    gl::CompileShader(shader);
    GLint ok = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (log) {
            char buffer[2048] = {};
            gl::GetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
            *log = std::string(stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + buffer;
        }
        gl::DeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    Release();
}

ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept : program_(std::exchange(other.program_, 0)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
    // Without this test a move onto itself would delete the program and leave 0.
    if (this != &other) {
        Release();
        program_ = std::exchange(other.program_, 0);
    }
    return *this;
}

void ShaderProgram::Release() {
    // The pointer test lets objects be destroyed even when the GL functions were never loaded.
    if (program_ && gl::DeleteProgram) gl::DeleteProgram(program_);
    program_ = 0;
}

std::string ShaderProgram::Prefix(GlslDialect dialect) {
    if (dialect == GlslDialect::Es300)
        return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    return "#version 330 core\n";
}

GlslDialect ShaderProgram::CurrentDialect() {
    const auto* version = reinterpret_cast<const char*>(gl::GetString(GL_VERSION));
    // Compares nine characters, so "OpenGL ES 3.0" gives Es300, while "3.3.0" or a null string
    // gives Desktop330.
    return version && std::strncmp(version, "OpenGL ES", 9) == 0 ? GlslDialect::Es300
                                                                 : GlslDialect::Desktop330;
}

bool ShaderProgram::Build(std::string_view vertexSource, std::string_view fragmentSource, GlslDialect dialect,
                          std::string* log) {
    // The old program goes first, so a failed rebuild leaves none, not the previous one.
    Release();
    const std::string prefix = Prefix(dialect);
    const GLuint vs = Compile(GL_VERTEX_SHADER, prefix + std::string(vertexSource), log);
    if (!vs) return false;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, prefix + std::string(fragmentSource), log);
    if (!fs) {
        gl::DeleteShader(vs);
        return false;
    }
    program_ = gl::CreateProgram();
    gl::AttachShader(program_, vs);
    gl::AttachShader(program_, fs);
    gl::LinkProgram(program_);
    // Still attached, the shaders are only marked here; GL frees them along with the program.
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = 0;
    gl::GetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (log) {
            char buffer[2048] = {};
            gl::GetProgramInfoLog(program_, sizeof buffer, nullptr, buffer);
            *log = std::string("link: ") + buffer;
        }
        Release();
        return false;
    }
    return true;
}

void ShaderProgram::Use() const {
    gl::UseProgram(program_);
}

int ShaderProgram::Uniform(const char* name) const {
    // Gives -1 for a name that is not an active uniform, including one the linker dropped as
    // unused; GL ignores values set at -1.
    return gl::GetUniformLocation(program_, name);
}

}  // namespace engine::render
