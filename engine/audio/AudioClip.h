#pragma once
// A sound: sample data with its rate and channel count.
//
// Clips are made in code (FromS16, FromFloat), loaded from small WAV files (LoadWav), or taken from the
// library of synthesised effects (AudioClipLibrary). As a data asset a clip names where its samples come
// from, and they are produced when first asked for:
//   {"type": "AudioClip", "fields": {"library": "WoodChop"}}
//   {"type": "AudioClip", "fields": {"file": "audio/siren.wav"}}   (relative to the content folder)

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/PcmBuffer.h"
#include "engine/core/DataAsset.h"

namespace engine {

class AudioClip : public DataAsset {
  public:
    std::string library;  // name of a synthesised effect
    std::string file;     // WAV file under the content folder

    static void Reflect(AssetBuilder& b);

    static std::unique_ptr<AudioClip> FromS16(std::string name, int sampleRate, int channels,
                                              std::vector<int16_t> interleaved);
    static std::unique_ptr<AudioClip> FromFloat(std::string name, int sampleRate, int channels,
                                                std::vector<float> interleaved);
    // Reads a WAV file of any format SDL reads, kept as 16-bit samples at the file's own rate (more than
    // two channels are mixed down to two). Null, with an error in the log naming the file, on failure.
    static std::unique_ptr<AudioClip> LoadWav(const std::string& path);

    // The samples, produced from `library` or `file` on first use; null when there are none (a failure
    // is logged once).
    std::shared_ptr<const PcmBuffer> pcm() const;

    int frequency() const;
    int channels() const;
    int samples() const;  // frames
    float length() const;

  private:
    mutable std::shared_ptr<const PcmBuffer> pcm_;
    mutable bool resolved_ = false;
};

}  // namespace engine
