#pragma once
// Internal: turns the touching collider pairs of each physics step into enter / stay / exit events.
// Pairs are named by the colliders' serials (the order they joined the world), which keeps the event
// order the same from run to run.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Collider;

namespace detail {

struct ContactSample {
    uint32_t a = 0, b = 0;  // serials, a < b
    bool trigger = false;
    Vector3 impulseOnA{0, 0, 0};
    Vector3 normalOnA{0, 0, 0};  // from b towards a, summed over points
    Vector3 pointSum{0, 0, 0};
    int points = 0;
};

enum class ContactEventType : unsigned char {
    TriggerEnter,
    TriggerStay,
    TriggerExit,
    CollisionEnter,
    CollisionExit
};

struct ContactEvent {
    ContactEventType type;
    ContactSample sample;
};

class ContactTracker {
  public:
    // Adds one touching contact point of this step (or merges it into its pair).
    void Add(uint32_t serialA, uint32_t serialB, bool trigger, const Vector3& impulseOnA,
             const Vector3& normalOnA, const Vector3& point);
    // Ends the step: appends this step's events in pair order. A pair that starts touching gets an
    // enter (and, for a trigger, a stay in the same step); one that goes on touching a stay (triggers
    // only); one that stopped an exit.
    void Finish(std::vector<ContactEvent>& events);
    // A collider left the world: its pairs are dropped without exit events.
    void Forget(uint32_t serial);
    size_t pairCount() const { return previous_.size(); }

  private:
    std::vector<ContactSample> current_;
    std::vector<ContactSample> previous_;  // sorted by (a, b)
};

}  // namespace detail
}  // namespace engine
