/*
 * Keeps a picture's pixels and uploads them as an OpenGL texture when a draw handle is first asked
 * for. A generation number shared by all textures stands for the current context. ContextChanged
 * raises it, after which DrawHandle uploads again, the entry points are loaded again, and the
 * destructor leaves names from an earlier context alone.
 */
#include "engine/gui/GuiTexture.h"

#include <SDL2/SDL.h>

#include <cstdint>

namespace engine::gui {
namespace {

// The few OpenGL entry points a texture upload needs, taken from the current context through SDL so
// that no GL library is linked (the same calls exist in OpenGL 3.3 core and OpenGL ES 3.0).
using GenTexturesFn = void (*)(int, unsigned*);
using DeleteTexturesFn = void (*)(int, const unsigned*);
using BindTextureFn = void (*)(unsigned, unsigned);
using TexParameteriFn = void (*)(unsigned, unsigned, int);
using TexImage2DFn = void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
using PixelStoreiFn = void (*)(unsigned, int);
using GetIntegervFn = void (*)(unsigned, int*);

constexpr unsigned kTexture2D = 0x0DE1, kTextureBinding2D = 0x8069, kRgba = 0x1908, kUnsignedByte = 0x1401;
constexpr unsigned kMinFilter = 0x2801, kMagFilter = 0x2800, kLinear = 0x2601;
constexpr unsigned kWrapS = 0x2802, kWrapT = 0x2803, kClampToEdge = 0x812F, kUnpackAlignment = 0x0CF5;

struct TextureFunctions {
    GenTexturesFn genTextures = nullptr;
    DeleteTexturesFn deleteTextures = nullptr;
    BindTextureFn bindTexture = nullptr;
    TexParameteriFn texParameteri = nullptr;
    TexImage2DFn texImage2D = nullptr;
    PixelStoreiFn pixelStorei = nullptr;
    GetIntegervFn getIntegerv = nullptr;
    // The upload needs the whole set, so one missing entry point counts as having none.
    bool complete() const {
        return genTextures && deleteTextures && bindTexture && texParameteri && texImage2D && pixelStorei &&
               getIntegerv;
    }
};

template <class Fn>
Fn Load(const char* name) {
    return reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
}

// Loaded again for every context: entry points may differ between drivers.
TextureFunctions& Functions(std::uint64_t generation) {
    static TextureFunctions f;
    // Generations start at 1, so this 0 makes the first call load.
    static std::uint64_t loadedFor = 0;
    if (loadedFor != generation) {
        loadedFor = generation;
        f = {};
        if (SDL_GL_GetCurrentContext()) {
            f.genTextures = Load<GenTexturesFn>("glGenTextures");
            f.deleteTextures = Load<DeleteTexturesFn>("glDeleteTextures");
            f.bindTexture = Load<BindTextureFn>("glBindTexture");
            f.texParameteri = Load<TexParameteriFn>("glTexParameteri");
            f.texImage2D = Load<TexImage2DFn>("glTexImage2D");
            f.pixelStorei = Load<PixelStoreiFn>("glPixelStorei");
            f.getIntegerv = Load<GetIntegervFn>("glGetIntegerv");
        }
    }
    return f;
}

std::uint64_t& Generation() {
    static std::uint64_t generation = 1;
    return generation;
}

}  // namespace

GuiTexture::GuiTexture(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {}

GuiTexture::~GuiTexture() {
    // A name from an earlier generation must not be deleted: in the new context the same number
    // may belong to another texture.
    if (name_ == 0 || generation_ != Generation() || !SDL_GL_GetCurrentContext()) return;
    TextureFunctions& f = Functions(Generation());
    if (f.complete()) f.deleteTextures(1, &name_);
}

void GuiTexture::ContextChanged() {
    ++Generation();
}

void* GuiTexture::DrawHandle() {
    if (name_ != 0 && generation_ == Generation())
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(name_));
    // Forgets a name from an earlier context, so that a failure below does not leave it behind.
    name_ = 0;
    // Four bytes per pixel: a 2 by 3 picture needs 24. With fewer, the upload would read past the
    // end of the buffer. The cast comes first so that the product is computed in size_t and not in
    // int.
    if (width_ <= 0 || height_ <= 0 || pixels_.size() < static_cast<size_t>(width_) * height_ * 4)
        return nullptr;
    TextureFunctions& f = Functions(Generation());
    if (!f.complete()) return nullptr;
    // The texture bound until now is bound again after the upload, so code that counts on its
    // binding is not disturbed.
    int previous = 0;
    f.getIntegerv(kTextureBinding2D, &previous);
    f.genTextures(1, &name_);
    f.bindTexture(kTexture2D, name_);
    // OpenGL's default minifying filter expects mipmaps. Only level 0 is uploaded here, so without
    // this setting the texture would be incomplete.
    f.texParameteri(kTexture2D, kMinFilter, static_cast<int>(kLinear));
    f.texParameteri(kTexture2D, kMagFilter, static_cast<int>(kLinear));
    f.texParameteri(kTexture2D, kWrapS, static_cast<int>(kClampToEdge));
    f.texParameteri(kTexture2D, kWrapT, static_cast<int>(kClampToEdge));
    // The rows have no padding. With an alignment of 8 left by other code, a row of 3 pixels (12
    // bytes) would be read as 16.
    f.pixelStorei(kUnpackAlignment, 1);
    f.texImage2D(kTexture2D, 0, static_cast<int>(kRgba), width_, height_, 0, kRgba, kUnsignedByte,
                 pixels_.data());
    f.bindTexture(kTexture2D, static_cast<unsigned>(previous));
    generation_ = Generation();
    // If no name was made, the result is null and the next call tries again.
    return name_ ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(name_)) : nullptr;
}

}  // namespace engine::gui
