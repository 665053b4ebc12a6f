#pragma once
// Where a command's result goes: "-" is standard output (the command's summary then goes to standard
// error), any other name a file, replaced through engine::DurableFile (links followed, anything but a
// regular file refused, the old file kept when the write fails).

#include <cstdio>
#include <string>
#include <string_view>

class OutputFile {
  public:
    static bool IsStandardOutput(const std::string& output) { return output == "-"; }

    // Throws CommandError, with the message the write would give, when `output` cannot be written now.
    // Commands call it before their work so that a bad output fails at once, not after the work.
    static void Check(const std::string& output);

    // Writes `bytes` and returns the stream the summary goes to; throws CommandError naming the file
    // when the write fails.
    static std::FILE* Write(const std::string& output, std::string_view bytes);
};
