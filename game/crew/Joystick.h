#pragma once
// What the fire engine needs of the on-screen stick: two axes from -1 to 1 and a way to centre them.
// The on-screen control derives from this and feeds the axes from touches; tests and autopilots set
// them directly.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class Joystick : public engine::Component {
  public:
    static void Reflect(engine::TypeBuilder& b);

    virtual float Horizontal() const { return horizontal_; }
    virtual float Vertical() const { return vertical_; }
    // Values outside -1 .. 1 are clamped.
    void SetAxes(float horizontal, float vertical);
    // Centres the stick, as when the finger is lifted.
    virtual void Reset();

  private:
    float horizontal_ = 0;
    float vertical_ = 0;
};
