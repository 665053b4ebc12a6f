#pragma once
// Set-up shared by the tests that draw: SDL's offscreen video driver (no display needed) and the
// GL driver libraries kept loaded for the whole run. Mesa unloads its driver when the last context
// goes, and the sanitizer's leak check would then report the driver's own process-lifetime
// allocations from an unknown module; kept loaded, they stay reachable and are not reported.

#include <dlfcn.h>
#include <stdlib.h>

namespace testing_support {

inline void UseOffscreenVideo() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    static const bool resident = [] {
        // libEGL first: it and Mesa's EGL keep matching state (the bound API) only while both stay.
        for (const char* lib :
             {"libEGL.so.1", "libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
              "/usr/lib/dri/swrast_dri.so", "libGL.so.1", "libGLX_mesa.so.0"})
            dlopen(lib, RTLD_NOW | RTLD_NODELETE);
        return true;
    }();
    (void)resident;
}

}  // namespace testing_support
