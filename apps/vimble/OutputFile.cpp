/*
 * Checks and writes a command's result, either to standard output or to a durable file, turning
 * failures into CommandError. Write returns the stream that the result did not use, so a summary
 * cannot mix with the bytes.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstring>

#include "CommandError.h"
#include "engine/core/DurableFile.h"

void OutputFile::Check(const std::string& output) {
    std::string error;
    if (!IsStandardOutput(output) && !engine::DurableFile::CheckWrite(output, &error))
        throw CommandError(error);
}

std::FILE* OutputFile::Write(const std::string& output, std::string_view bytes) {
    if (IsStandardOutput(output)) {
        // Flushing here brings out errors that buffering would hide until exit.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            throw CommandError(std::string("standard output: writing failed: ") + std::strerror(errno));
        return stderr;
    }
    std::string error;
    if (!engine::DurableFile::Write(output, bytes, engine::DurableFile::kDefaultMode, &error))
        throw CommandError(error);
    return stdout;
}
