/*
 * Checks that an event runs its handlers in the order they were added, and that a handler added by
 * another handler during a raise first runs in the next one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Event.h"

using namespace engine;

TEST(Event, RaisesHandlersInOrderAndCopesWithChangesWhileRaising) {
    Event e;
    e.Invoke();  // no handlers: nothing happens
    std::vector<int> calls;
    Event::Token second = 0;
    e += [&] { calls.push_back(1); };
    second = e += [&] { calls.push_back(2); };
    e += [&] {
        calls.push_back(3);
        e.Remove(second);
        e += [&] { calls.push_back(4); };
    };
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    calls.clear();
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 4}));
}
