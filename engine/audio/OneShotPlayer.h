#pragma once
// Plays a source's clip once on top of what the source plays, as the game's one-shot effects need.
// Copies sound at the source's volume (following it while they play) times the player's volume, and
// stop with the source. At most maxCopies() copies of one clip sound at once; a call beyond that is
// dropped, so a crowd of firemen chopping together does not pile up into a roar.

namespace engine {

class AudioClip;
class AudioSource;

class OneShotPlayer {
  public:
    static constexpr int kDefaultMaxCopies = 4;

    // Plays source.clip once; false when nothing started (no clip, source off, no output, cap reached).
    static bool PlayOnce(AudioSource& source);
    static bool PlayOnce(AudioSource& source, const AudioClip& clip);

    static float volume();
    static void SetVolume(float volume);  // 0 .. 1
    static int maxCopies();
    static void SetMaxCopies(int copies);  // at least 1
};

}  // namespace engine
