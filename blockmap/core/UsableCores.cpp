#include "blockmap/core/UsableCores.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace VimbleMapEditor::Core {

int UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    // Elsewhere (or when the mask cannot be read) the machine's count is the best guess there is.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace VimbleMapEditor::Core
