#pragma once
// Our mixer: a fixed set of voices, each playing one sample buffer at a volume, summed and clamped
// into signed 16-bit stereo at 48 kHz.
//
// Threads: Play / SetVolume / Stop / IsPlaying and the other queries are for the main thread; Mix is for
// the audio thread (or whoever pulls the samples). They share the voice table under one mutex that each
// side holds only to copy a few values per voice, never while mixing, so neither waits for long.
// Sample buffers are shared pointers; a buffer whose voice was stopped or replaced is kept until a mix
// that started afterwards has finished, so the audio thread never reads freed samples and never frees
// them itself.
//
// A voice's volume change is spread over the first 10 ms of the next mix (no clicks). Clips at other
// rates are resampled linearly; mono clips sound on both channels.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/PcmBuffer.h"

namespace engine {

class AudioMixer {
  public:
    // Names one voice for as long as it plays; an id whose voice ended names nothing, even after its
    // slot is reused.
    struct VoiceId {
        uint32_t slot = 0;
        uint32_t generation = 0;  // 0: no voice
        explicit operator bool() const { return generation != 0; }
        bool operator==(const VoiceId&) const = default;
    };

    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kRampFrames = kSampleRate / 100;

    explicit AudioMixer(int voiceCount = 64);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Starts a voice; an empty id when every voice is busy or there are no samples. `tag` groups voices
    // for CountPlaying (the one-shot player tags its copies).
    VoiceId Play(std::shared_ptr<const PcmBuffer> pcm, float volume, bool loop, uint32_t tag = 0);
    void SetVolume(VoiceId id, float volume);  // clamped to [0, 1]
    void Stop(VoiceId id);
    // False once a voice has been stopped or has played to its end (as of the last mix).
    bool IsPlaying(VoiceId id) const;
    // Voices with these samples and this tag still playing.
    int CountPlaying(const PcmBuffer* pcm, uint32_t tag) const;
    int playingCount() const;
    int voiceCount() const { return static_cast<int>(control_.size()); }

    void SetMasterVolume(float volume);
    float masterVolume() const;

    // Audio thread: writes `frames` stereo frames (2 × frames samples).
    void Mix(int16_t* out, int frames);
    // Frames mixed so far.
    uint64_t mixedFrames() const;

  private:
    struct Control {  // written by the main thread
        std::shared_ptr<const PcmBuffer> pcm;
        float volume = 0;
        bool loop = false;
        bool active = false;
        uint32_t tag = 0;
        uint32_t generation = 0;
    };
    struct Work {  // the audio thread's own copy and play state
        const PcmBuffer* pcm = nullptr;
        float target = 0;
        float volume = 0;
        double position = 0;
        bool loop = false;
        bool live = false;
        bool endedNow = false;
        uint32_t generation = 0;
    };
    struct Retired {
        std::shared_ptr<const PcmBuffer> pcm;
        uint64_t mixMark;
    };

    bool Playing(size_t slot) const;  // with mutex_ held
    void Retire(std::shared_ptr<const PcmBuffer> pcm);
    void MixVoice(Work& w, int frames);

    mutable std::mutex mutex_;
    std::vector<Control> control_;
    std::vector<uint32_t> ended_;  // per slot, the generation that played to its end
    std::vector<Retired> retired_;
    uint32_t nextGeneration_ = 0;
    uint64_t mixCount_ = 0;
    uint64_t mixedFrames_ = 0;
    float master_ = 1;

    // Audio thread only.
    std::vector<Work> work_;
    std::vector<float> accum_;
};

}  // namespace engine
