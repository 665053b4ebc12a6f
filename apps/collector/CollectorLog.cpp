/*
 * Stamps each message with the time and its level and writes it to standard error; the three
 * public calls share Write(), whose mutex keeps lines from different threads apart.
 */
#include "apps/collector/CollectorLog.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <mutex>

namespace collector {
namespace {

std::mutex logMutex;

void Write(std::string_view level, std::string_view message) {
    const auto now =
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    std::string line = fmt::format("{:%Y-%m-%dT%H:%M:%S}Z {}{}\n", now, level, message);
    // The line is formatted before the lock is taken, so threads wait only for the output.
    std::lock_guard lock(logMutex);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

void CollectorLog::Info(std::string_view message) {
    Write("", message);
}

void CollectorLog::Warning(std::string_view message) {
    Write("warning: ", message);
}

void CollectorLog::Error(std::string_view message) {
    Write("error: ", message);
}

}  // namespace collector
