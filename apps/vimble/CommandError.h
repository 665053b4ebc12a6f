#pragma once
// How the tool's commands end a run for a reason other than a file's content (which throws
// engine::ContentError): an output that cannot be written, a seed file that cannot be read, an
// argument that is missing. The message names the file; main prints it and exits with `status`.

#include <stdexcept>
#include <string>

struct CommandError : std::runtime_error {
    static constexpr int kFailed = 1;
    static constexpr int kBadArguments = 2;  // the status of arguments CLI11 turns away

    explicit CommandError(const std::string& what, int exitStatus = kFailed)
        : std::runtime_error(what), status(exitStatus) {}

    int status;
};
