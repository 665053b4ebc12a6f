#pragma once
// What the fire engine needs of the on-screen stick: two axes from -1 to 1 and a way to centre them.
// The on-screen control derives from this and feeds the axes from touches; tests and autopilots set
// them directly.
//
// The fire engine reads the stick through Steering(), once per physics step. That read is where a
// play recording listens (the steering tap sees what the stick says and answers what the engine
// gets), and where a replay answers in the stick's place, whoever else sets the axes.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace firebrigade {

class Joystick : public engine::Component {
  public:
    static void Reflect(engine::TypeBuilder& b);

    virtual float Horizontal() const { return horizontal_; }
    virtual float Vertical() const { return vertical_; }
    // Values outside -1 .. 1 are clamped.
    void SetAxes(float horizontal, float vertical);
    // Centres the stick, as when the finger is lifted.
    virtual void Reset();

    // (horizontal, vertical) as the fire engine is to use them: the axes, or what the tap answers.
    engine::Vector2 Steering();
    // Given the stick and its axes, returns the axes the reader gets. One tap at a time; an empty
    // function removes it. Main thread only.
    using SteeringTap = std::function<engine::Vector2(Joystick&, engine::Vector2)>;
    static void SetSteeringTap(SteeringTap tap);

  private:
    float horizontal_ = 0;
    float vertical_ = 0;
};

}  // namespace firebrigade
