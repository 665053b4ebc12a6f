/*
 * Checks a retry delay that doubles with each failure up to a cap, both its exact nominal value
 * and the jittered one handed out.
 */
#include "engine/analytics/RetryBackoff.h"

#include <gtest/gtest.h>

namespace {

using engine::RetryBackoff;
using ms = std::chrono::milliseconds;

TEST(RetryBackoffTest, NominalDelayDoublesUpToTheCap) {
    RetryBackoff backoff(ms(100), ms(1000));
    EXPECT_EQ(backoff.Nominal(0), ms(0));
    EXPECT_EQ(backoff.Nominal(1), ms(100));
    EXPECT_EQ(backoff.Nominal(2), ms(200));
    EXPECT_EQ(backoff.Nominal(4), ms(800));
    // Doubling alone would give 1600 for the fifth failure, so the cap of 1000 applies.
    EXPECT_EQ(backoff.Nominal(5), ms(1000));
    EXPECT_EQ(backoff.Nominal(1000), ms(1000));
}

TEST(RetryBackoffTest, JitteredDelayStaysInTheUpperHalfAndVaries) {
    RetryBackoff backoff(ms(1000), ms(64000));
    bool varied = false;
    for (int round = 0; round < 20; ++round) {
        backoff.Reset();
        ms first{};
        // Failure 7 reaches 64000 by doubling alone and failure 8 would be 128000, so the last
        // round of the loop sits on the cap.
        for (int failure = 1; failure <= 8; ++failure) {
            ms delay = backoff.NextDelay();
            ms nominal = backoff.Nominal(failure);
            EXPECT_GE(delay, nominal / 2) << failure;
            EXPECT_LE(delay, nominal) << failure;
            if (failure == 1 && round > 0) varied = varied || delay != first;
            if (failure == 1) first = delay;
        }
        EXPECT_EQ(backoff.Failures(), 8);
    }
    EXPECT_TRUE(varied);
}

TEST(RetryBackoffTest, ResetStartsOverFromTheInitialDelay) {
    RetryBackoff backoff(ms(10), ms(10000));
    for (int i = 0; i < 6; ++i)
        backoff.NextDelay();
    backoff.Reset();
    // Without the reset this seventh delay would have a nominal value of 640 and be at least 320.
    EXPECT_LE(backoff.NextDelay(), ms(10));
}

}  // namespace
