/*
 * Plays a clip through the mixer shared by the audio system, as one main voice that Play restarts
 * and a list of one-shot copies that may overlap it. Voice ids mean something only to the mixer
 * generation they came from, so generation_ records it and LiveMixer checks it before stored ids
 * are used. Every late frame passes on a changed volume and forgets copies that have ended.
 * Stopping, disabling and destroying silence the main voice and the copies alike.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Reflection.h"

namespace engine {

void AudioSource::Reflect(TypeBuilder& b) {
    b.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .With<RangeAttribute>(0.0f, 1.0f)
        .Field("loop", &AudioSource::loop)
        .Field("playOnStart", &AudioSource::playOnStart);
}

// Null when there is no mixer or when the audio system has moved to another generation since this
// source last played; the stored ids must not reach the newer mixer.
AudioMixer* AudioSource::LiveMixer() const {
    AudioMixer* m = AudioSystem::mixer();
    return m && generation_ == AudioSystem::generation() ? m : nullptr;
}

void AudioSource::OnStart() {
    started_ = true;
    if (playOnStart) Play();
}

void AudioSource::OnEnabled() {
    // The first enabling comes before the fields of a new component are set; Start plays then.
    if (started_ && playOnStart) Play();
}

void AudioSource::OnDisabled() {
    StopVoices();
}

void AudioSource::OnDestroyed() {
    StopVoices();
}

void AudioSource::StopVoices() {
    if (AudioMixer* m = LiveMixer()) {
        m->Stop(voice_);
        for (const Copy& c : copies_)
            m->Stop(c.voice);
    }
    voice_ = {};
    copies_.clear();
}

void AudioSource::Play() {
    if (!IsLive() || !clip) return;
    AudioMixer* m = AudioSystem::mixer();
    if (!m) return;
    // Only the main voice is restarted; copies of the same generation play on.
    if (AudioMixer* live = LiveMixer()) live->Stop(voice_);
    if (generation_ != AudioSystem::generation()) copies_.clear();
    generation_ = AudioSystem::generation();
    pushedVolume_ = std::clamp(volume, 0.0f, 1.0f);
    voice_ = m->Play(clip->pcm(), pushedVolume_, loop);
}

void AudioSource::Stop() {
    StopVoices();
}

bool AudioSource::isPlaying() const {
    AudioMixer* m = LiveMixer();
    return m && m->IsPlaying(voice_);
}

void AudioSource::SetVolume(float value) {
    volume = value;
    PushVolume();
}

void AudioSource::PushVolume() {
    const float v = std::clamp(volume, 0.0f, 1.0f);
    if (v == pushedVolume_) return;
    pushedVolume_ = v;
    AudioMixer* m = LiveMixer();
    if (!m) return;
    m->SetVolume(voice_, v);
    // Each copy keeps its own scale, so a source volume of 0.5 and a scale of 0.4 give 0.2.
    for (const Copy& c : copies_)
        m->SetVolume(c.voice, v * c.scale);
}

void AudioSource::OnLateFrame() {
    PushVolume();
    if (AudioMixer* m = LiveMixer())
        std::erase_if(copies_, [&](const Copy& c) { return !m->IsPlaying(c.voice); });
    else
        copies_.clear();
}

bool AudioSource::PlayCopy(const AudioClip& c, float volumeScale, int maxCopies) {
    if (!IsLive()) return false;
    AudioMixer* m = AudioSystem::mixer();
    if (!m) return false;
    const auto pcm = c.pcm();
    // The limit counts one-shots of these samples in the whole mixer, so sources playing the same
    // clip share it.
    if (!pcm || m->CountPlaying(pcm.get(), kOneShotTag) >= maxCopies) return false;
    // Ids from an earlier generation are dropped before the new one is adopted; otherwise
    // LiveMixer would accept them as current.
    if (generation_ != AudioSystem::generation()) {
        voice_ = {};
        copies_.clear();
        generation_ = AudioSystem::generation();
    }
    std::erase_if(copies_, [&](const Copy& copy) { return !m->IsPlaying(copy.voice); });
    const float scale = std::clamp(volumeScale, 0.0f, 1.0f);
    pushedVolume_ = std::clamp(volume, 0.0f, 1.0f);
    const AudioMixer::VoiceId id = m->Play(pcm, pushedVolume_ * scale, false, kOneShotTag);
    if (!id) return false;
    copies_.push_back(Copy{id, scale});
    return true;
}

int AudioSource::playingCopies() const {
    AudioMixer* m = LiveMixer();
    if (!m) return 0;
    return static_cast<int>(
        std::count_if(copies_.begin(), copies_.end(), [&](const Copy& c) { return m->IsPlaying(c.voice); }));
}

}  // namespace engine
