#pragma once

namespace firebrigade {

// Names the components that play a level by themselves (the autopilot, the screen pilot). They are
// test tooling, not part of the shipped game: no content file names them, so RegisterGameTypes leaves
// them out and the programs and tests that attach them call this as well. Calling it again is harmless.
void RegisterAutoplayTypes();

}  // namespace firebrigade
