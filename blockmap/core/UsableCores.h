#pragma once
// How many processor cores this process may run on: the cores of its affinity mask (what `taskset`
// or a container's CPU set leaves it), not the machine's count. Work split among threads sizes its
// threads by this, so that a process held to four cores does not start fifteen threads that take
// turns on them.

namespace VimbleMapEditor::Core {

// At least 1. Read afresh on every call (the mask can change while the process runs).
int UsableCores();

}  // namespace VimbleMapEditor::Core
