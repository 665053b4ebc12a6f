#pragma once
// Makes the audio module's component and data-asset types known to content files.

namespace engine {

// Registers "AudioSource" and the "AudioClip" data asset; calling it again is harmless.
void RegisterAudioTypes();

}  // namespace engine
