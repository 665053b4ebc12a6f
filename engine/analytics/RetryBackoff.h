#pragma once
// Delays between attempts after consecutive failures: exponential growth with jitter, capped.

#include <chrono>
#include <cstdint>
#include <random>

namespace engine {

class RetryBackoff {
  public:
    using Duration = std::chrono::milliseconds;

    RetryBackoff(Duration initial, Duration maximum);

    // Counts one more failure and returns how long to wait before the next attempt: the nominal delay
    // initial * 2^(failures - 1), capped at the maximum, then drawn uniformly from its upper half so
    // that many devices failing together do not retry in lock-step.
    Duration NextDelay();
    // The nominal (jitter-free) delay after `failures` consecutive failures.
    Duration Nominal(int failures) const;
    void Reset() { failures_ = 0; }
    int Failures() const { return failures_; }

  private:
    Duration initial_;
    Duration maximum_;
    int failures_ = 0;
    std::minstd_rand random_;
};

}  // namespace engine
