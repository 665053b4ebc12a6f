/*
 * Enters the audio component and the clip asset in the shared type registry, each with its type
 * name and menu entry.
 */
#include "engine/audio/Registration.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void RegisterAudioTypes() {
    auto& r = TypeRegistry::Get();
    r.RegisterComponent<AudioSource>("AudioSource").Menu("Audio/Audio Source");
    r.RegisterAsset<AudioClip>("AudioClip").CreateMenu("Audio Clip", 410, "New Audio Clip");
}

}  // namespace engine
