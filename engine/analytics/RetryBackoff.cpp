/*
 * Doubles a delay per counted failure up to a maximum, then randomises it.
 */
#include "engine/analytics/RetryBackoff.h"

#include <algorithm>

namespace engine {

RetryBackoff::RetryBackoff(Duration initial, Duration maximum)
    : initial_(std::max(initial, Duration(1))),
      maximum_(std::max(maximum, initial_)),
      random_(std::random_device{}()) {}

RetryBackoff::Duration RetryBackoff::Nominal(int failures) const {
    if (failures <= 0) return Duration(0);
    Duration delay = initial_;
    // Stopping at the maximum also keeps the doubling from overflowing: 1000 ms capped at 5000
    // gives 1000, 2000, 4000, 5000.
    for (int i = 1; i < failures && delay < maximum_; ++i)
        delay *= 2;
    return std::min(delay, maximum_);
}

RetryBackoff::Duration RetryBackoff::NextDelay() {
    if (failures_ < 1 << 20) ++failures_;
    const auto nominal = Nominal(failures_).count();
    // Rounds up: a nominal 5 draws from 3 to 5.
    const auto low = nominal - nominal / 2;
    std::uniform_int_distribution<std::int64_t> pick(low, nominal);
    return Duration(pick(random_));
}

}  // namespace engine
