#pragma once
// Runs one of the project's programs and collects what it printed and its exit code.

#include <string>
#include <utility>

#include "tests/engine/core/RunCommand.h"

namespace e2e {

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

inline RunResult Run(const std::string& commandLine) {
    testing_support::CommandRun run = testing_support::RunCommand(commandLine);
    return {run.status, std::move(run.output)};
}

}  // namespace e2e
