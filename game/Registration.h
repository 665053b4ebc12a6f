#pragma once

namespace firebrigade {

// The one place that makes every type the game's content files may name known to the engine: the
// engine modules' components and data assets, then the game's own. The game, the viewer, tests and
// benchmarks call it; calling it again is harmless. The test tooling that plays levels by itself is not
// among them: RegisterAutoplayTypes (game/autoplay/Registration.h) names it for those who attach it.
void RegisterGameTypes();

}  // namespace firebrigade
