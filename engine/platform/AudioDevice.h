#pragma once
// The sound device of this platform, for programs that play to the player (headless runs and tests
// open the AudioSystem on a NullAudioBackend instead).

namespace engine::platform {

// Opens the AudioSystem on the platform's sound device. False, with a warning logged and the
// AudioSystem left closed, when there is none.
bool OpenAudioDevice();

}  // namespace engine::platform
