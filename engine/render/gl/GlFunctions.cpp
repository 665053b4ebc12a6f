/*
 * Defines one global function pointer per entry of ENGINE_GL_FUNCTIONS, fills them through the
 * caller's lookup and remembers whether the latest load found them all.
 */
#include "engine/render/gl/GlFunctions.h"

namespace engine::render::gl {

#define ENGINE_GL_DEFINE(name, type) PFNGL##type##PROC name = nullptr;
ENGINE_GL_FUNCTIONS(ENGINE_GL_DEFINE)
#undef ENGINE_GL_DEFINE

namespace {
bool loaded = false;
}

bool Load(ProcLookup lookup, std::string* missing) {
    bool ok = true;
// A miss does not end the loading: later pointers are still filled, but only the first name is
// reported.
#define ENGINE_GL_LOAD(name, type)                                  \
    name = reinterpret_cast<PFNGL##type##PROC>(lookup("gl" #name)); \
    if (!name && ok) {                                              \
        ok = false;                                                 \
        if (missing) *missing = "gl" #name;                         \
    }
    ENGINE_GL_FUNCTIONS(ENGINE_GL_LOAD)
#undef ENGINE_GL_LOAD
    loaded = ok;
    return ok;
}

bool Loaded() {
    return loaded;
}

}  // namespace engine::render::gl
