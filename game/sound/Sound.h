#pragma once
// The one way the game plays its sound effects. Each effect has its own source, by index:
//   0 engine running (loop)   1 door kick   2 wood chop   3 fire fighting (loop)   4 glass kick
// The loops must be set to loop and play from the scene start; they are switched on and off by their
// volume alone, so switching never restarts them. Whoever switched a loop last wins: the fire-fighting
// loop is shared by the whole crew.

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace engine::ui {
class Slider;
}

namespace firebrigade {

class Sound : public engine::Component {
  public:
    static constexpr int kCrownRun = 0;
    static constexpr int kKickDoor = 1;
    static constexpr int kKickWood = 2;
    static constexpr int kFireSound = 3;
    static constexpr int kKickGlass = 4;

    engine::Ref<engine::ui::Slider> SoundSlider;  // the effect volume, 0 .. 1
    std::vector<engine::Ref<engine::AudioSource>> SoundAudioSources;

    static void Reflect(engine::TypeBuilder& b);

    void CrownRun(bool onOff) { Switch(kCrownRun, onOff); }
    void FireSound(bool onOff) { Switch(kFireSound, onOff); }
    void KickDoor() { PlayOnce(kKickDoor); }
    void KickWood() { PlayOnce(kKickWood); }
    void KickGlass() { PlayOnce(kKickGlass); }

    // The slider's value, read at every call; full volume while no slider is set.
    float Volume() const;

  private:
    engine::AudioSource* Source(int index) const;
    void Switch(int index, bool onOff);
    void PlayOnce(int index);
};

}  // namespace firebrigade
