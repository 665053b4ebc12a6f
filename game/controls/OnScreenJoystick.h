#pragma once
// The player's stick. A finger (or the held mouse) that goes down on the lower part of the screen
// becomes the stick's centre, and dragging away from it tilts the stick, full tilt at `radius`
// pixels; lifting it centres the stick. While no finger steers, the arrow keys, WASD and a game
// controller's stick do. It draws its base and knob over the 3D view.
//
// Whoever else sets the axes (an autopilot, a test) keeps them until a finger or a key takes over:
// the stick only centres itself when its own input ends, never because it sees none.

#include <optional>

#include "engine/core/Math.h"
#include "game/crew/Joystick.h"

namespace firebrigade {

class OnScreenJoystick : public Joystick {
  public:
    float radius = 90;       // pixels of drag for full tilt; also the base circle's radius
    float touchArea = 0.5f;  // share of the screen height, from the bottom, where a drag may begin
    bool roundLimit = true;  // limit the tilt to the unit circle (false: to the unit square)
    engine::Vector2 restPosition{0.18f, 0.22f};  // where the idle stick is drawn, as shares of the
                                                 // screen from the bottom left (moved in as far as
                                                 // the knob needs to stay on screen)
    engine::Color baseColor{1, 1, 1, 0.25f};
    engine::Color knobColor{1, 1, 1, 0.6f};
    static constexpr float kKnobShare = 0.4f;  // the knob's radius as a share of `radius`

    static void Reflect(engine::TypeBuilder& b);

    void OnFrame();
    void OnGui();
    void Reset() override;
    void OnDisabled();

    bool dragging() const { return pointerId_.has_value(); }
    // Where the base and the knob are drawn, in screen pixels from the top left.
    engine::Vector2 BaseCentre() const;
    engine::Vector2 KnobCentre() const;

  private:
    engine::Vector2 Limit(engine::Vector2 tilt) const;
    void FollowPointer();
    void ReadAxes();

    std::optional<int> pointerId_;
    engine::Vector2 origin_{0, 0};  // screen pixels from the bottom left
    bool keysSteer_ = false;
};

}  // namespace firebrigade
