#include "game/screens/CoinFlight.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/gui/DrawSurface.h"

namespace firebrigade {

namespace {

double Now() {
    return engine::Engine::Current() ? engine::Time::realSeconds() : 0.0;
}

// Each coin takes this share of the flight's time; their starts spread over the rest.
constexpr float kOneCoin = 0.55f;

}  // namespace

void CoinFlight::Reflect(engine::TypeBuilder& b) {
    Widget::Reflect(b);
    b.Field("from", &CoinFlight::from)
        .Field("to", &CoinFlight::to)
        .Field("coin", &CoinFlight::coin)
        .Field("coins", &CoinFlight::coins)
        .Field("seconds", &CoinFlight::seconds)
        .Field("coinSize", &CoinFlight::coinSize)
        .Field("arc", &CoinFlight::arc);
}

void CoinFlight::Play() {
    if (!from || !to) return;
    // The ends are taken now: the panel the coins leave may be hidden by the same press.
    fromAt_ = from->ScreenRect().center();
    toAt_ = to->ScreenRect().center();
    start_ = Now();
}

bool CoinFlight::flying() const {
    return start_ >= 0 && Now() - start_ < seconds;
}

bool CoinFlight::CoinAt(int index, engine::Vector2& at, float& size) const {
    if (!flying() || index < 0 || index >= coins || seconds <= 0) return false;
    const float elapsed = static_cast<float>(Now() - start_) / seconds;  // 0 .. 1 over the flight
    const float leaves =
        coins > 1 ? (1 - kOneCoin) * static_cast<float>(index) / static_cast<float>(coins - 1) : 0;
    const float t = (elapsed - leaves) / kOneCoin;
    if (t < 0 || t >= 1) return false;
    const float eased = t * t * (3 - 2 * t);
    const engine::Vector2 line = toAt_ - fromAt_;
    // Bowed out to one side, alternating so that the coins fan out.
    const engine::Vector2 normal = engine::Vector2(-line.y, line.x) * (index % 2 ? -arc : arc);
    at = fromAt_ + line * eased + normal * (4 * eased * (1 - eased));
    const auto placement = ScreenPlacement();
    size = coinSize * (placement ? placement->unit.y : 1.0f) * (1 + 0.5f * std::sin(eased * 3.14159265f));
    return true;
}

void CoinFlight::Draw(const engine::ui::Placement&) {
    engine::gui::DrawSurface& s = engine::gui::DrawSurface::Current();
    if (!s.active() || !coin || !flying()) return;
    for (int i = 0; i < coins; ++i) {
        engine::Vector2 at;
        float size = 0;
        if (CoinAt(i, at, size))
            s.Image({at.x - size / 2, at.y - size / 2, size, size}, *coin.texture, {1, 1, 1, 1});
    }
}

}  // namespace firebrigade
