#pragma once
// Parsing the JSON of content and settings files. Every failure is a ContentError that names the file:
// a syntax error with its line and column, a number too large for a double, a file that is missing,
// a folder or not a regular file, and nesting deeper than kMaxDepth, which is refused while parsing
// (with the path to where the limit was passed) so that no reader that walks the value recursively
// can run out of stack on it.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/ContentError.h"
#include "engine/core/JsonFwd.h"

namespace engine {

class JsonParser {
  public:
    // Arrays and objects inside one another, the outermost one counting as 1. Content files need
    // about 15; maps and settings fewer.
    static constexpr int kMaxDepth = 128;
    // The largest file read: a map of a million blocks takes 125 MiB.
    static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

    // `name` is what messages call the text (usually its file).
    static Json Parse(std::string_view text, const std::string& name);
    static Json ParseFile(const std::filesystem::path& file, const std::string& name);
    // The bytes of a file read as ParseFile reads it (without blocking, regular files only, at most
    // `maxBytes`), for readers of other stored forms; the same ContentErrors when it cannot be read.
    static std::string ReadFile(const std::filesystem::path& file, const std::string& name,
                                std::size_t maxBytes = kMaxFileBytes);
};

}  // namespace engine
