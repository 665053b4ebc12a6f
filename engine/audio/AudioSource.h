#pragma once
// Plays a clip on the process's audio output (AudioSystem).
//
// With `playOnStart` the source starts playing when its scene starts (its first frame), and again each
// time it is switched back on. Switching the source or its object off stops everything it plays, its
// one-shot copies included: a switched-off source is silent. Volume changes, through SetVolume or by
// writing `volume` (picked up at the end of the frame), reach the clip and its one-shot copies alike.
// Play on a source that is switched off, or without a clip, does nothing.

#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
  public:
    Ref<AudioClip> clip;
    float volume = 1;  // 0 .. 1
    bool loop = false;
    bool playOnStart = true;

    static void Reflect(TypeBuilder& b);

    void OnStart();
    void OnEnabled();
    void OnDisabled();
    void OnDestroyed();
    void OnLateFrame();

    // Starts the clip from its beginning (again, if it was playing).
    void Play();
    // Stops the clip and every one-shot copy of this source.
    void Stop();
    // Whether the clip started by Play is sounding (one-shot copies do not count).
    bool isPlaying() const;
    void SetVolume(float value);

    // Plays `c` once on top of whatever this source plays, at this source's volume times
    // `volumeScale`, unless `maxCopies` voices tagged as one-shots already play the same samples.
    // Returns whether a copy started. The one-shot player calls this.
    bool PlayCopy(const AudioClip& c, float volumeScale, int maxCopies);
    // One-shot copies of this source still sounding.
    int playingCopies() const;

    // The tag one-shot copies carry in the mixer.
    static constexpr uint32_t kOneShotTag = 1;

  private:
    struct Copy {
        AudioMixer::VoiceId voice;
        float scale;
    };
    AudioMixer* LiveMixer() const;  // null when the voices held belong to a mixer that is gone
    void PushVolume();
    void StopVoices();

    AudioMixer::VoiceId voice_;
    std::vector<Copy> copies_;
    uint64_t generation_ = 0;
    float pushedVolume_ = -1;
    bool started_ = false;
};

}  // namespace engine
