/*
 * Plays effects by index at the slider's current volume: Switch mutes or unmutes a source without
 * starting it, and PlayOnce triggers one. Both go through Source and do nothing when it returns
 * null.
 */
#include "game/sound/Sound.h"

#include "engine/audio/OneShotPlayer.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Slider.h"

namespace firebrigade {

void Sound::Reflect(engine::TypeBuilder& b) {
    b.Field("SoundSlider", &Sound::SoundSlider).Field("SoundAudioSources", &Sound::SoundAudioSources);
}

float Sound::Volume() const {
    return SoundSlider ? SoundSlider->value : 1.0f;
}

engine::AudioSource* Sound::Source(int index) const {
    // With five sources, indices 0 to 4 pass and -1 or 5 give null, so a scene with a shorter list
    // simply stays silent for the rest.
    if (index < 0 || index >= static_cast<int>(SoundAudioSources.size())) return nullptr;
    return SoundAudioSources[static_cast<size_t>(index)].Get();
}

void Sound::Switch(int index, bool onOff) {
    if (engine::AudioSource* source = Source(index)) source->SetVolume(onOff ? Volume() : 0.0f);
}

void Sound::PlayOnce(int index) {
    engine::AudioSource* source = Source(index);
    if (!source) return;
    engine::OneShotPlayer::PlayOnce(*source);
    source->SetVolume(Volume());
}

}  // namespace firebrigade
