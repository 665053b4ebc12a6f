#pragma once
// The OpenGL entry points the renderer uses, looked up in the current context by whoever made it (the
// platform's window), so that no GL library is linked and the same list serves an OpenGL ES 3.0 build.
// Only functions that exist in both OpenGL 3.3 core and OpenGL ES 3.0 belong here.
//
//   gl::Load(lookup);        after a context was made current; false if something is missing
//   gl::Clear(GL_COLOR_BUFFER_BIT);

#include <GL/glcorearb.h>

#include <string>

// X(name without the gl prefix, PFN type suffix)
#define ENGINE_GL_FUNCTIONS(X)                          \
    X(GetString, GETSTRING)                             \
    X(GetIntegerv, GETINTEGERV)                         \
    X(GetError, GETERROR)                               \
    X(Viewport, VIEWPORT)                               \
    X(Scissor, SCISSOR)                                 \
    X(ClearColor, CLEARCOLOR)                           \
    X(ClearDepthf, CLEARDEPTHF)                         \
    X(Clear, CLEAR)                                     \
    X(Enable, ENABLE)                                   \
    X(Disable, DISABLE)                                 \
    X(BlendFunc, BLENDFUNC)                             \
    X(DepthMask, DEPTHMASK)                             \
    X(DepthFunc, DEPTHFUNC)                             \
    X(CullFace, CULLFACE)                               \
    X(FrontFace, FRONTFACE)                             \
    X(ReadPixels, READPIXELS)                           \
    X(PixelStorei, PIXELSTOREI)                         \
    X(Finish, FINISH)                                   \
    X(ReadBuffer, READBUFFER)                           \
    X(BindFramebuffer, BINDFRAMEBUFFER)                 \
    X(GenFramebuffers, GENFRAMEBUFFERS)                 \
    X(DeleteFramebuffers, DELETEFRAMEBUFFERS)           \
    X(FramebufferTexture2D, FRAMEBUFFERTEXTURE2D)       \
    X(CheckFramebufferStatus, CHECKFRAMEBUFFERSTATUS)   \
    X(DrawBuffers, DRAWBUFFERS)                         \
    X(GenRenderbuffers, GENRENDERBUFFERS)               \
    X(DeleteRenderbuffers, DELETERENDERBUFFERS)         \
    X(BindRenderbuffer, BINDRENDERBUFFER)               \
    X(RenderbufferStorage, RENDERBUFFERSTORAGE)         \
    X(FramebufferRenderbuffer, FRAMEBUFFERRENDERBUFFER) \
    X(GenTextures, GENTEXTURES)                         \
    X(DeleteTextures, DELETETEXTURES)                   \
    X(BindTexture, BINDTEXTURE)                         \
    X(ActiveTexture, ACTIVETEXTURE)                     \
    X(TexImage2D, TEXIMAGE2D)                           \
    X(TexParameteri, TEXPARAMETERI)                     \
    X(PolygonOffset, POLYGONOFFSET)                     \
    X(GenBuffers, GENBUFFERS)                           \
    X(DeleteBuffers, DELETEBUFFERS)                     \
    X(BindBuffer, BINDBUFFER)                           \
    X(BufferData, BUFFERDATA)                           \
    X(BufferSubData, BUFFERSUBDATA)                     \
    X(GenVertexArrays, GENVERTEXARRAYS)                 \
    X(DeleteVertexArrays, DELETEVERTEXARRAYS)           \
    X(BindVertexArray, BINDVERTEXARRAY)                 \
    X(EnableVertexAttribArray, ENABLEVERTEXATTRIBARRAY) \
    X(VertexAttribPointer, VERTEXATTRIBPOINTER)         \
    X(VertexAttribDivisor, VERTEXATTRIBDIVISOR)         \
    X(CreateShader, CREATESHADER)                       \
    X(ShaderSource, SHADERSOURCE)                       \
    X(CompileShader, COMPILESHADER)                     \
    X(GetShaderiv, GETSHADERIV)                         \
    X(GetShaderInfoLog, GETSHADERINFOLOG)               \
    X(DeleteShader, DELETESHADER)                       \
    X(CreateProgram, CREATEPROGRAM)                     \
    X(AttachShader, ATTACHSHADER)                       \
    X(BindAttribLocation, BINDATTRIBLOCATION)           \
    X(LinkProgram, LINKPROGRAM)                         \
    X(GetProgramiv, GETPROGRAMIV)                       \
    X(GetProgramInfoLog, GETPROGRAMINFOLOG)             \
    X(DeleteProgram, DELETEPROGRAM)                     \
    X(UseProgram, USEPROGRAM)                           \
    X(GetUniformLocation, GETUNIFORMLOCATION)           \
    X(Uniform1i, UNIFORM1I)                             \
    X(Uniform1f, UNIFORM1F)                             \
    X(Uniform2f, UNIFORM2F)                             \
    X(Uniform3f, UNIFORM3F)                             \
    X(Uniform4f, UNIFORM4F)                             \
    X(Uniform4fv, UNIFORM4FV)                           \
    X(UniformMatrix4fv, UNIFORMMATRIX4FV)               \
    X(DrawArrays, DRAWARRAYS)                           \
    X(DrawElements, DRAWELEMENTS)                       \
    X(DrawArraysInstanced, DRAWARRAYSINSTANCED)         \
    X(DrawElementsInstanced, DRAWELEMENTSINSTANCED)

namespace engine::render::gl {

#define ENGINE_GL_DECLARE(name, type) extern PFNGL##type##PROC name;
ENGINE_GL_FUNCTIONS(ENGINE_GL_DECLARE)
#undef ENGINE_GL_DECLARE

// The context's lookup of an entry point by name ("glClear"); null for one it does not have.
using ProcLookup = void* (*)(const char* name);

// Loads every entry point from the current context through `lookup`. Returns false (and names the
// first missing function in `missing`) when one cannot be found.
bool Load(ProcLookup lookup, std::string* missing = nullptr);
bool Loaded();

}  // namespace engine::render::gl
