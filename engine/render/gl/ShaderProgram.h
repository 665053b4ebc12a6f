#pragma once
// A linked GLSL program. Sources are written once without a #version line, in the common subset of
// GLSL 3.30 and GLSL ES 3.00; Build puts the prefix of the context's dialect in front.

#include <string>
#include <string_view>

namespace engine::render {

enum class GlslDialect { Desktop330, Es300 };

class ShaderProgram {
  public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ShaderProgram(ShaderProgram&& other) noexcept;
    ShaderProgram& operator=(ShaderProgram&& other) noexcept;

    // "#version 330 core" or "#version 300 es" with default precisions.
    static std::string Prefix(GlslDialect dialect);
    // The dialect of the current context, read from its version string.
    static GlslDialect CurrentDialect();

    // Compiles and links; on failure returns false and puts the compiler's messages in `log`.
    bool Build(std::string_view vertexSource, std::string_view fragmentSource, GlslDialect dialect,
               std::string* log = nullptr);
    void Use() const;
    int Uniform(const char* name) const;
    unsigned id() const { return program_; }

  private:
    void Release();
    unsigned program_ = 0;
};

}  // namespace engine::render
