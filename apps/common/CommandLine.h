#pragma once
// What the programs' command lines share: checks CLI11 lacks, and one exit status for bad arguments.

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

class CommandLine {
  public:
    // Exit status of every program for arguments it cannot use.
    static constexpr int kBadArguments = 2;

    // A range check lets "nan" through (it compares false with both ends): this one does not.
    static CLI::Validator FiniteNumber() {
        return CLI::Validator(
            [](std::string& text) -> std::string {
                char* end = nullptr;
                const double value = std::strtod(text.c_str(), &end);
                if (end == text.c_str() || *end != '\0' || !std::isfinite(value))
                    return "'" + text + "' is not a finite number";
                return {};
            },
            "FINITE");
    }
    // Before a range check, which names any text it cannot read as a number "not in range".
    static CLI::Validator WholeNumber() {
        return CLI::Validator(
            [](std::string& text) -> std::string {
                char* end = nullptr;
                errno = 0;
                (void)std::strtoll(text.c_str(), &end, 10);
                if (text.empty() || end == text.c_str() || *end != '\0' || errno == ERANGE)
                    return "'" + text + "' is not a whole number";
                return {};
            },
            "WHOLE");
    }
    static CLI::Validator NotEmpty() {
        return CLI::Validator(
            [](std::string& text) -> std::string {
                return text.empty() ? "an empty value names nothing" : "";
            },
            "NOT EMPTY");
    }
    // An output that only a file can take (a picture, a recording): not empty, and not "-", which
    // would otherwise become a file of that name. `what` is "a picture" or the like.
    static CLI::Validator FileOnly(const std::string& what, const std::string& example) {
        return CLI::Validator(
            [what, example](std::string& text) -> std::string {
                if (text.empty()) return "an empty value names nothing";
                if (text == "-")
                    return what + " is written to a file: name " + example + ", not - (standard output)";
                return {};
            },
            "FILE");
    }
    static CLI::Validator PictureFile() { return FileOnly("a picture", "a PNG file"); }

    // Runs a program's work and turns an allocation that fails anywhere in it into a message and exit
    // status 1, where it would otherwise end the process with an abort.
    template <class Work>
    static int ExitOnOutOfMemory(const char* program, Work&& work) {
        try {
            return work();
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "%s: out of memory\n", program);
            return 1;
        }
    }

    // Parses, and on failure prints CLI11's message (or the help) and gives the exit status: 0 after
    // the help, kBadArguments otherwise. -1 when the program goes on.
    static int Parse(CLI::App& app, int argc, char** argv) {
        try {
            app.parse(argc, argv);
        } catch (const CLI::ParseError& e) {
            return app.exit(e) == 0 ? 0 : kBadArguments;
        }
        return -1;
    }
};
