#pragma once
// Runs a command line through the shell, as a user would type it, and collects what it printed on
// stdout and stderr together and its exit status.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testing_support {

struct CommandRun {
    int status = -1;     // the exit status; -1 when it could not be started or did not exit
    std::string output;  // stdout and stderr together
};

inline CommandRun RunCommand(const std::string& commandLine) {
    CommandRun r;
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace testing_support
