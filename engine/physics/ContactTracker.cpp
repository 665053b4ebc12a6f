/*
 * Gathers the contact points of one step, merges them into one sample per pair and compares these
 * with the pairs of the step before to produce events. Add takes the points one by one, then
 * Finish closes the step. Finish keeps the merged, sorted list as the memory for the next step,
 * and Forget edits that memory when a collider goes.
 */
#include "engine/physics/ContactTracker.h"

#include <algorithm>
#include <utility>

namespace engine::detail {
namespace {
bool KeyLess(const ContactSample& x, const ContactSample& y) {
    return x.a != y.a ? x.a < y.a : x.b < y.b;
}
bool SameKey(const ContactSample& x, const ContactSample& y) {
    return x.a == y.a && x.b == y.b;
}
}  // namespace

void ContactTracker::Add(uint32_t serialA, uint32_t serialB, bool trigger, const Vector3& impulseOnA,
                         const Vector3& normalOnA, const Vector3& point) {
    ContactSample s;
    // The smaller serial is stored first, so a pair has one key whichever way round it is
    // reported. Serials 7 and 3 become a = 3, b = 7, and impulse and normal are negated because
    // they now refer to the other collider.
    const bool swap = serialB < serialA;
    s.a = swap ? serialB : serialA;
    s.b = swap ? serialA : serialB;
    s.trigger = trigger;
    s.impulseOnA = swap ? -impulseOnA : impulseOnA;
    s.normalOnA = swap ? -normalOnA : normalOnA;
    s.pointSum = point;
    s.points = 1;
    current_.push_back(s);
}

void ContactTracker::Finish(std::vector<ContactEvent>& events) {
    // Merge the points of each pair.
    std::stable_sort(current_.begin(), current_.end(), KeyLess);
    // w counts the pairs kept. Sorting has put equal keys side by side, so comparing with the last
    // kept entry is enough. Vectors are summed, not averaged; points holds the divisor.
    size_t w = 0;
    for (size_t r = 0; r < current_.size(); ++r) {
        if (w > 0 && SameKey(current_[w - 1], current_[r])) {
            ContactSample& m = current_[w - 1];
            m.impulseOnA += current_[r].impulseOnA;
            m.normalOnA += current_[r].normalOnA;
            m.pointSum += current_[r].pointSum;
            m.points += current_[r].points;
        } else {
            current_[w++] = current_[r];
        }
    }
    current_.resize(w);

    // Walk both sorted lists together.
    size_t i = 0, j = 0;
    while (i < current_.size() || j < previous_.size()) {
        // With current (1,2), (1,4) and previous (1,2), (2,3), the pair (1,2) goes on, (1,4)
        // enters and (2,3) exits.
        if (j >= previous_.size() || (i < current_.size() && KeyLess(current_[i], previous_[j]))) {
            const ContactSample& s = current_[i++];
            if (s.trigger) {
                events.push_back({ContactEventType::TriggerEnter, s});
                events.push_back({ContactEventType::TriggerStay, s});
            } else {
                events.push_back({ContactEventType::CollisionEnter, s});
            }
        } else if (i >= current_.size() || KeyLess(previous_[j], current_[i])) {
            const ContactSample& s = previous_[j++];
            events.push_back(
                {s.trigger ? ContactEventType::TriggerExit : ContactEventType::CollisionExit, s});
        } else {
            const ContactSample& s = current_[i++];
            const ContactSample& before = previous_[j++];
            if (s.trigger != before.trigger) {  // a collider turned into a trigger or back
                events.push_back(
                    {before.trigger ? ContactEventType::TriggerExit : ContactEventType::CollisionExit,
                     before});
                events.push_back(
                    {s.trigger ? ContactEventType::TriggerEnter : ContactEventType::CollisionEnter, s});
                if (s.trigger) events.push_back({ContactEventType::TriggerStay, s});
            } else if (s.trigger) {
                events.push_back({ContactEventType::TriggerStay, s});
            }
        }
    }
    std::swap(previous_, current_);
    current_.clear();
}

void ContactTracker::Forget(uint32_t serial) {
    // After Finish current_ is empty, so previous_ holds every remembered pair.
    std::erase_if(previous_, [serial](const ContactSample& s) { return s.a == serial || s.b == serial; });
}

}  // namespace engine::detail
