#pragma once
// Where mixed samples go: a device that pulls them on its own thread, or a buffer for tests.

namespace engine {

class AudioMixer;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // Starts pulling from `mixer`, which outlives the backend's use of it (Stop comes first).
    // False, with the reason in the log, when the output cannot be opened.
    virtual bool Start(AudioMixer& mixer) = 0;
    // Returns once no mix is running any more.
    virtual void Stop() = 0;
    virtual const char* name() const = 0;
};

}  // namespace engine
