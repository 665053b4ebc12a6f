/*
 * Checks that a thread team splits work among its members without losing or repeating any, stays
 * within its capacity, and passes an exception on to the caller while remaining usable. The jobs
 * count their work in atomics, since members run on several threads, and the totals are read after
 * the job has returned. On Linux a further test checks that the core count follows the affinity
 * mask.
 */
#include "blockmap/core/ThreadTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "blockmap/core/UsableCores.h"

#if defined(__linux__)
#include <sched.h>
#endif

using namespace VimbleMapEditor::Core;

TEST(ThreadTeam, ForEachCoversEveryIndexOnceWhateverTheSplit) {
    struct Case {
        int capacity, members;
        size_t count, grain;
    };
    // Besides plain splits, these cover more members than capacity (8 on 3), a grain larger than
    // the count (100 for 1 index), and no work at all, where no index may be touched.
    const Case cases[] = {
        {1, 1, 1000, 7}, {4, 4, 1000, 1}, {4, 2, 1000, 64},  {3, 8, 10, 3},
        {6, 6, 1, 100},  {2, 2, 0, 5},    {4, 4, 999, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capacity) + " " + std::to_string(c.members) + " " +
                     std::to_string(c.count));
        ThreadTeam team(c.capacity);
        // Twice: a team serves job after job.
        for (int round = 0; round < 2; ++round) {
            // Atomic counters make an index handed out twice show up as 2 instead of as a data
            // race.
            std::vector<std::atomic<int>> seen(c.count);
            team.ForEach(c.members, c.count, c.grain, [&](size_t begin, size_t end) {
                EXPECT_LE(end - begin, c.grain);
                for (size_t i = begin; i < end; ++i)
                    seen[i].fetch_add(1);
            });
            for (size_t i = 0; i < c.count; ++i)
                ASSERT_EQ(seen[i].load(), 1) << i;
        }
    }
}

TEST(ThreadTeam, RunsMembersAtOnceUpToItsCapacity) {
    ThreadTeam team(3);
    std::atomic<int> inside{0}, most{0};
    std::vector<std::atomic<int>> runs(8);
    for (int job = 0; job < 20; ++job)
        team.Run(8, [&](int member) {
            // Eight members are asked for but the team has three, so member numbers must stay
            // within 0 to 2.
            ASSERT_LT(member, 3);
            runs[static_cast<size_t>(member)].fetch_add(1);
            const int now = inside.fetch_add(1) + 1;
            // Raises the maximum to now. A failed exchange reloads seen, so the loop ends once the
            // stored value is at least as large.
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::yield();
            inside.fetch_sub(1);
        });
    EXPECT_EQ(runs[0].load(), 20);  // the calling thread takes part in every job
    // Only the upper limit is checked, because how many members really overlap depends on the
    // scheduler.
    EXPECT_LE(most.load(), 3);
}

TEST(ThreadTeam, WhatAnyMemberThrowsComesOutOfTheJobOnceEveryMemberIsDone) {
    struct Case {
        const char* what;
        std::function<void(ThreadTeam&)> job;
    };
    const Case cases[] = {
        {"the calling thread's part",
         [](ThreadTeam& team) {
             team.Run(4, [](int member) {
                 if (member == 0) throw std::runtime_error("stop");
             });
         }},
        // Whichever member takes range 37, the error comes out of ForEach on the calling thread.
        {"one range of many",
         [](ThreadTeam& team) {
             // With a grain of 1 each range is a single index, so exactly one of the 100 ranges
             // begins at 37 and throws.
             team.ForEach(4, 100, 1, [](size_t begin, size_t) {
                 std::this_thread::yield();
                 if (begin == 37) throw std::runtime_error("stop");
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreadTeam team(4);
        EXPECT_THROW(c.job(team), std::runtime_error);
        // Nobody is left inside the job, and the next one runs as usual.
        std::atomic<int> ran{0};
        team.ForEach(4, 50, 1, [&](size_t begin, size_t end) { ran.fetch_add(int(end - begin)); });
        EXPECT_EQ(ran.load(), 50);
    }
}

#if defined(__linux__)
TEST(UsableCores, CountsTheCoresOfTheAffinityNotOfTheMachine) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&all));
    // Held to one core, as `taskset -c` holds a process.
    int first = 0;
    // A running thread has at least one allowed core, so the search ends. It need not be core 0.
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // An EXPECT and not an ASSERT, so that the full mask is put back below even if this fails.
    EXPECT_EQ(UsableCores(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}
#endif
