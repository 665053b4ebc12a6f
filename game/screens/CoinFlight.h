#pragma once
// Coins flying from one widget to another when money is banked: `coins` pictures leave the middle of
// `from` one after the other and arc into the middle of `to` within `seconds` of real time, each
// growing and shrinking on its way. It draws nothing while no flight runs; Play() starts one (a
// flight under way starts again). The money label it flies to counts up meanwhile (Label's
// countSeconds), so the amount is seen going into the badge.

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"

namespace firebrigade {

class CoinFlight : public engine::ui::Widget {
  public:
    engine::Ref<engine::ui::Widget> from;
    engine::Ref<engine::ui::Widget> to;
    engine::ui::Sprite coin;
    int coins = 8;
    float seconds = 0.9f;  // from the first coin leaving to the last arriving
    float coinSize = 72;   // canvas units
    float arc = 0.25f;     // how far the path bows out, a share of its length

    static void Reflect(engine::TypeBuilder& b);

    void Play();
    bool flying() const;
    // Where coin `index` is now, in pixels from the top left, and its size there in pixels; false
    // when it has not left yet or has arrived.
    bool CoinAt(int index, engine::Vector2& at, float& size) const;
    void Draw(const engine::ui::Placement& p) override;

  private:
    double start_ = -1;  // real seconds; below 0 before the first flight
    engine::Vector2 fromAt_{0, 0}, toAt_{0, 0};
};

}  // namespace firebrigade
