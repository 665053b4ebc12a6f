/*
 * Holds one process-wide volume and copy cap and hands both to AudioSource::PlayCopy, which
 * decides whether a copy starts.
 */
#include "engine/audio/OneShotPlayer.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"

namespace engine {

namespace {
float g_volume = 1;
int g_maxCopies = OneShotPlayer::kDefaultMaxCopies;
}  // namespace

bool OneShotPlayer::PlayOnce(AudioSource& source) {
    const AudioClip* c = source.clip.Get();
    return c && PlayOnce(source, *c);
}

bool OneShotPlayer::PlayOnce(AudioSource& source, const AudioClip& clip) {
    return source.PlayCopy(clip, g_volume, g_maxCopies);
}

float OneShotPlayer::volume() {
    return g_volume;
}

// Copies already sounding keep the scale they started with; a new value reaches later copies only.
void OneShotPlayer::SetVolume(float volume) {
    g_volume = std::clamp(volume, 0.0f, 1.0f);
}

int OneShotPlayer::maxCopies() {
    return g_maxCopies;
}

void OneShotPlayer::SetMaxCopies(int copies) {
    g_maxCopies = std::max(copies, 1);
}

}  // namespace engine
