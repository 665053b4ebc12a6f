/*
 * Checks what JsonParser accepts and the exact wording of what it refuses, since the messages are
 * how an author finds the mistake. Text goes through Outcome, which turns a parse into either
 * "parsed" or the message of the ContentError, so that tables of inputs can be compared as
 * strings. Most expectations are only the start of a message, which leaves the JSON library's own
 * wording free to go on. The last test does the same for ParseFile, with real entries in a
 * temporary folder.
 */
#include "engine/core/Json.h"
#include "engine/core/JsonParser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using engine::ContentError;
using engine::JsonParser;

namespace {

// Nested(2, "1") gives "[[1]]": `depth` counts the brackets around `inner`.
std::string Nested(int depth, const std::string& inner = "") {
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// The message of the error Parse throws, or "parsed".
std::string Outcome(const std::string& text) {
    // Only ContentError is caught, so an exception of another type escapes and fails the test.
    try {
        JsonParser::Parse(text, "x.json");
    } catch (const ContentError& e) {
        return e.what();
    }
    return "parsed";
}

}  // namespace

TEST(JsonParser, RefusesNestingBeyondTheLimitNamingWhereItWasPassed) {
    const int limit = JsonParser::kMaxDepth;
    // Each child opens two levels, an object and its array, after two for the root and `objects`.
    // With a limit of 10, the fifth object would be level 11, and its path is `objects[0]` with
    // four `.children[0]`, which is limit / 2 - 1. This count needs an even limit.
    std::string deepChildren = R"({"objects": [)";
    for (int i = 0; i < 20000; ++i)
        deepChildren += R"({"name": "A", "children": [)";
    struct Case {
        const char* what;
        std::string text;
        std::string outcome;  // "parsed", or the start of the message
    };
    const std::string refused =
        "x.json: arrays and objects are nested deeper than " + std::to_string(limit) + " levels at ";
    // The path names the bracket that would be level limit + 1. In the `offset` case six levels
    // are open before the first array, so with a limit of 10 the fifth array is refused, and its
    // path ends in four `[0]`, which is limit - 6.
    const Case cases[] = {
        {"arrays at the limit", Nested(limit), "parsed"},
        {"one array more", Nested(limit + 1), refused + Repeat("[0]", limit)},
        {"arrays 100,000 deep in a field",
         R"({"objects": [{"components": [{"fields": {"offset": )" + Nested(100000) + "}}]}]}",
         refused + "objects[0].components[0].fields.offset" + Repeat("[0]", limit - 6)},
        {"the index of the element that opens too deep", "[1, 2, " + Nested(limit) + "]",
         refused + "[2]" + Repeat("[0]", limit - 1)},
        // Cut off by the limit long before the missing closing brackets would matter.
        {"children 20,000 deep", deepChildren,
         refused + "objects[0]" + Repeat(".children[0]", limit / 2 - 1)},
        {"objects at the limit",
         Repeat(R"({"a": )", limit) + "1" + std::string(static_cast<size_t>(limit), '}'), "parsed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = Outcome(c.text);
        if (c.outcome == "parsed")
            EXPECT_EQ(got, "parsed");
        else
            EXPECT_EQ(got.substr(0, c.outcome.size()), c.outcome) << got.substr(0, 400);
    }
}

// For a number out of range the column is that of its last character: in the first case `1e400`
// fills columns 7 to 11.
TEST(JsonParser, SyntaxAndNumberErrorsNameTheFileLineAndColumn) {
    // The message starts with the file and the place; the library's reason follows in brackets.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"a\": 1e400}", "x.json: line 1, column 11: invalid JSON (number overflow parsing '1e400')"},
        {"{\n  \"a\": -1e400\n}",
         "x.json: line 2, column 13: invalid JSON (number overflow parsing '-1e400')"},
        {"{\"objects\": []} x",
         "x.json: line 1, column 17: invalid JSON (syntax error while parsing value - "
         "invalid literal"},
        {"{\"objects\": []}{}",
         "x.json: line 1, column 16: invalid JSON (syntax error while parsing value - "
         "unexpected '{'; expected end of input)"},
        {"",
         "x.json: line 1, column 1: invalid JSON (syntax error while parsing value - unexpected end of "
         "input"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(Outcome(text).substr(0, std::string(message).size()), message) << text;
    // The library reads a NUL byte as the end of the input: one after the value, or inside it, would
    // let what follows go unread.
    using namespace std::string_literals;
    // The `s` suffix keeps the whole length. Through a `const char*` each text would end at its
    // first NUL and the case would test nothing.
    const std::pair<std::string, const char*> nulCases[] = {
        {"{\"objects\": []}\0"s,
         "x.json: line 1, column 16: invalid JSON (a NUL byte, which JSON text never holds)"},
        {"{\"objects\": []}\n\0\0garbage"s, "x.json: line 2, column 1: invalid JSON (a NUL byte"},
        {"{\"a\": \"x\0y\"}"s, "x.json: line 1, column 9: invalid JSON (a NUL byte"},
        {"\0"s, "x.json: line 1, column 1: invalid JSON (a NUL byte"},
    };
    for (const auto& [text, message] : nulCases)
        EXPECT_EQ(Outcome(text).substr(0, std::string(message).size()), message) << text.size() << " bytes";
    // Space around the value is allowed, and a key whose value is null still counts as present.
    EXPECT_EQ(JsonParser::Parse(" {\"a\": [1, {\"b\": null}]}\n", "x.json")["a"][1].contains("b"), true);
}

TEST(JsonParser, OnlyRegularFilesAreRead) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("fb-json-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "folder.json");
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    std::ofstream(dir / "good.json") << R"({"objects": []})";
    // ParseFile gets the full path to open and the short name to report, so the expected messages
    // hold no trace of the temporary folder.
    auto outcome = [&](const char* name) {
        try {
            JsonParser::ParseFile(dir / name, name);
        } catch (const ContentError& e) {
            return std::string(e.what());
        }
        return std::string("parsed");
    };
    EXPECT_EQ(outcome("good.json"), "parsed");
    EXPECT_EQ(outcome("folder.json"), "folder.json: is a folder, not a file");
    // A named pipe would block the reader until someone writes to it.
    EXPECT_EQ(outcome("pipe.json"), "pipe.json: is not a regular file");
    EXPECT_EQ(outcome("missing.json"), "missing.json: cannot open the file (there is no such file)");
    std::filesystem::remove_all(dir);
}
