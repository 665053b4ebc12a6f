/*
 * Checks that LogCapture takes the log lines while it lives and that the sink set before it
 * receives them again afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

using namespace engine;

TEST(Log, CaptureSeesLinesAndRestoresTheSink) {
    std::vector<std::string> outer;
    auto previous = Log::SetSink([&](LogLevel, std::string_view t) { outer.emplace_back(t); });
    {
        LogCapture capture;
        Log::Info("unsuccess called");
        Log::Warning("careful");
        EXPECT_EQ(capture.Count("unsuccess called"), 1);
        ASSERT_EQ(capture.Lines().size(), 2u);
        EXPECT_EQ(capture.Lines()[1].level, LogLevel::Warning);
    }
    Log::Error("after");
    // The sink writes to outer by reference, so it is replaced before outer goes.
    Log::SetSink(std::move(previous));
    EXPECT_EQ(outer, (std::vector<std::string>{"after"}));
}
