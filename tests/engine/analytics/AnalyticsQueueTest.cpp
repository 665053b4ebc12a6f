#include "engine/analytics/AnalyticsQueue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "engine/analytics/AnalyticsWire.h"
#include "engine/core/DurableFile.h"
#include "tests/engine/core/TempFolder.h"

namespace {

using engine::AnalyticsQueue;
using engine::AnalyticsWire;
using engine::DurableFile;
namespace fs = std::filesystem;

std::string Line(const std::string& id) {
    return AnalyticsWire::EncodeEvent({id, "e-" + id, 0, "s", 1, {}});
}

std::vector<std::string> Ids(const AnalyticsQueue::Segment& segment) {
    std::vector<std::string> ids;
    for (const auto& entry : segment.entries)
        ids.push_back(entry.id);
    return ids;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AnalyticsQueueTest : public ::testing::Test {
  protected:
    void TearDown() override { DurableFile::SetFaultHook({}); }

    // The first segment of `queue` after appending `ids`; empty when there is none.
    static AnalyticsQueue::Segment AppendAndTake(AnalyticsQueue& queue,
                                                 std::initializer_list<const char*> ids) {
        for (const char* id : ids)
            queue.Append(Line(id));
        auto segment = queue.TakeOldest();
        EXPECT_TRUE(segment);
        return segment ? std::move(*segment) : AnalyticsQueue::Segment{};
    }
    // What a new queue on the same folder sends first, and how many delivered lines it skips.
    void ExpectTheNextRunToSend(const std::vector<std::string>& ids, std::size_t skipped) const {
        AnalyticsQueue reopened(Dir(), 100);
        EXPECT_EQ(reopened.Pending(), ids.size());
        auto segment = reopened.TakeOldest();
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->skipped, skipped);
        EXPECT_EQ(Ids(*segment), ids);
    }
    fs::path Dir() const { return folder.Path() / "analytics"; }
    testing_support::TempFolder folder;
};

TEST_F(AnalyticsQueueTest, AppendedLinesComeBackInOrderAndSettlingRemovesThem) {
    AnalyticsQueue queue(Dir(), 100);
    for (const char* id : {"a", "b", "c"})
        ASSERT_EQ(queue.Append(Line(id)), AnalyticsQueue::AppendResult::Queued);
    EXPECT_EQ(queue.Pending(), 3u);

    auto segment = queue.TakeOldest();
    ASSERT_TRUE(segment);
    EXPECT_EQ(Ids(*segment), (std::vector<std::string>{"a", "b", "c"}));
    // Events logged while a segment is out go to the next one, after it.
    queue.Append(Line("d"));
    for (auto& entry : segment->entries)
        entry.done = true;
    EXPECT_TRUE(queue.Settle(*segment));
    EXPECT_FALSE(fs::exists(segment->path));
    EXPECT_EQ(queue.Pending(), 1u);

    auto next = queue.TakeOldest();
    ASSERT_TRUE(next);
    EXPECT_EQ(Ids(*next), (std::vector<std::string>{"d"}));
}

TEST_F(AnalyticsQueueTest, CapacityCountsEverythingUndeliveredOnDisk) {
    {
        AnalyticsQueue queue(Dir(), 3);
        queue.Append(Line("a"));
        queue.Append(Line("b"));
        ASSERT_TRUE(queue.TakeOldest());  // a and b now wait in a segment
        queue.Append(Line("c"));
        EXPECT_EQ(queue.Append(Line("d")), AnalyticsQueue::AppendResult::Full);
    }
    AnalyticsQueue reopened(Dir(), 3);
    EXPECT_EQ(reopened.Pending(), 3u);
    EXPECT_EQ(reopened.Append(Line("e")), AnalyticsQueue::AppendResult::Full);
}

TEST_F(AnalyticsQueueTest, DeliveredPrefixIsRememberedAcrossRuns) {
    {
        AnalyticsQueue queue(Dir(), 100);
        auto segment = AppendAndTake(queue, {"a", "b", "c", "d"});
        ASSERT_EQ(segment.entries.size(), 4u);
        // a is acknowledged, c too, but b is not: only a can be recorded as delivered.
        segment.entries[0].done = true;
        segment.entries[2].done = true;
        EXPECT_FALSE(queue.Settle(segment));
        EXPECT_EQ(queue.Pending(), 2u);
    }
    ExpectTheNextRunToSend({"b", "c", "d"}, 1);
}

TEST_F(AnalyticsQueueTest, CursorWriteStoppedBeforeTheRenameKeepsTheOldCursor) {
    {
        AnalyticsQueue queue(Dir(), 100);
        auto segment = AppendAndTake(queue, {"a", "b", "c", "d"});
        ASSERT_EQ(segment.entries.size(), 4u);
        segment.entries[0].done = true;
        EXPECT_FALSE(queue.Settle(segment));
        const fs::path cursor = fs::path(segment.path).replace_extension(".done");
        ASSERT_EQ(ReadText(cursor), "1");

        // b is acknowledged too, but the process dies before the new cursor replaces the old one.
        DurableFile::SetFaultHook([](DurableFile::Step step, const fs::path& file) {
            return step == DurableFile::Step::Replace && file.extension() == ".tmp" ? DurableFile::kStopHere
                                                                                    : 0;
        });
        segment.entries[1].done = true;
        EXPECT_FALSE(queue.Settle(segment));
        DurableFile::SetFaultHook({});
        EXPECT_EQ(ReadText(cursor), "1");
        EXPECT_EQ(ReadText(fs::path(cursor) += ".tmp"), "2");
    }
    // The next run sends b again (the server keeps one copy) and nothing is lost or skipped.
    ExpectTheNextRunToSend({"b", "c", "d"}, 1);
}

TEST_F(AnalyticsQueueTest, TornLineFromACrashIsDroppedAndDoesNotSpoilTheNext) {
    fs::create_directories(Dir());
    {
        std::ofstream out(Dir() / "queue.jsonl", std::ios::binary);
        out << Line("a") << '\n' << R"({"id":"b","na)";  // killed in the middle of a write
    }
    AnalyticsQueue queue(Dir(), 100);
    EXPECT_EQ(queue.Pending(), 2u);
    queue.Append(Line("c"));
    auto segment = queue.TakeOldest();
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->damaged, 1u);
    EXPECT_EQ(Ids(*segment), (std::vector<std::string>{"a", "", "c"}));
    EXPECT_TRUE(segment->entries[1].done);
    segment->entries[0].done = segment->entries[2].done = true;
    EXPECT_TRUE(queue.Settle(*segment));
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST_F(AnalyticsQueueTest, NothingQueuedGivesNoSegment) {
    AnalyticsQueue queue(Dir(), 100);
    EXPECT_FALSE(queue.TakeOldest());
    EXPECT_EQ(queue.Pending(), 0u);
}

// A FIFO where a queue file belongs must not block the game: opening one for reading or writing
// would wait for a peer that never comes. Such a file reads as empty and takes no events.
TEST_F(AnalyticsQueueTest, AFifoInPlaceOfAQueueFileNeitherBlocksNorTakesEvents) {
    struct Case {
        const char* what;
        const char* fifo;
        bool appendWorks;
    };
    const Case cases[] = {
        {"the open queue", "queue.jsonl", false},
        {"a segment", "segment-0000000001.jsonl", true},
        {"a segment's cursor", "segment-0000000001.done", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Dir());
        fs::create_directories(Dir());
        if (std::string(c.fifo).ends_with(".done"))
            std::ofstream(Dir() / "segment-0000000001.jsonl") << Line("a") << "\n";
        ASSERT_EQ(::mkfifo((Dir() / c.fifo).c_str(), 0600), 0);
        AnalyticsQueue queue(Dir(), 100);
        EXPECT_EQ(queue.Append(Line("b")) == AnalyticsQueue::AppendResult::Queued, c.appendWorks);
        // Whatever is taken, nothing hangs, and only real events come out.
        for (int i = 0; i < 3; ++i) {
            auto segment = queue.TakeOldest();
            if (!segment) break;
            for (auto& entry : segment->entries) {
                EXPECT_FALSE(entry.id.empty());
                entry.done = true;
            }
            queue.Settle(*segment);
        }
    }
}

}  // namespace
