#include "engine/core/JsonParser.h"

#include <fmt/format.h>

#include <vector>

#include "engine/core/DurableFile.h"
#include "engine/core/Json.h"

namespace engine {
namespace {

// Builds the value as the library's own reader does and keeps, beside it, where in the document the
// parser is: one frame per open array or object, with the key or the number of elements read so far.
class DepthLimitedReader {
  public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    DepthLimitedReader(Json& result, std::string_view text, const std::string& name)
        : dom_(result, true), text_(text), name_(name) {}

    bool null() { return Element(dom_.null()); }
    bool boolean(bool v) { return Element(dom_.boolean(v)); }
    bool number_integer(number_integer_t v) { return Element(dom_.number_integer(v)); }
    bool number_unsigned(number_unsigned_t v) { return Element(dom_.number_unsigned(v)); }
    bool number_float(number_float_t v, const string_t& s) { return Element(dom_.number_float(v, s)); }
    bool string(string_t& v) { return Element(dom_.string(v)); }
    bool binary(binary_t& v) { return Element(dom_.binary(v)); }
    bool start_object(std::size_t n) {
        Open(false);
        return dom_.start_object(n);
    }
    bool key(string_t& k) {
        frames_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() {
        frames_.pop_back();
        return Element(dom_.end_object());
    }
    bool start_array(std::size_t n) {
        Open(true);
        return dom_.start_array(n);
    }
    bool end_array() {
        frames_.pop_back();
        return Element(dom_.end_array());
    }
    template <class Exception>
    [[noreturn]] bool parse_error(std::size_t position, const std::string&, const Exception& e) {
        Fail(position, e.what());
    }
    // For what is refused before the library reads; `position` counts from 1.
    [[noreturn]] void Refuse(std::size_t position, const std::string& what) const { Fail(position, what); }

  private:
    struct Frame {
        bool array = false;
        std::size_t count = 0;  // elements of an array read so far: the index of the next one
        std::string key;        // of an object: the key of the member being read
    };

    // One more complete element in the enclosing array.
    bool Element(bool keep) {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
        return keep;
    }

    void Open(bool array) {
        if (frames_.size() >= static_cast<std::size_t>(JsonParser::kMaxDepth))
            throw ContentError(fmt::format("{}: arrays and objects are nested deeper than {} levels at {}",
                                           name_, JsonParser::kMaxDepth, Path()));
        frames_.push_back({array, 0, {}});
    }

    // Where the element being opened sits: "objects[0].children[3]".
    std::string Path() const {
        std::string out;
        for (const Frame& f : frames_) {
            if (f.array) {
                out += "[" + std::to_string(f.count) + "]";
            } else {
                if (!out.empty()) out += '.';
                // A key is shown in full unless it is absurdly long.
                out += f.key.size() <= 40 ? f.key : f.key.substr(0, 40) + "...";
            }
        }
        return out.empty() ? "the top level" : out;
    }

    [[noreturn]] void Fail(std::size_t position, std::string what) const {
        // Turn the byte offset into a line and column a person can find.
        size_t line = 1, column = 1;
        for (size_t i = 0; i + 1 < position && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        // Keep the library's reason, without its own prefix and position.
        if (what.starts_with("[json.exception.")) {
            const size_t close = what.find("] ");
            if (close != std::string::npos) what = what.substr(close + 2);
        }
        if (what.starts_with("parse error")) {
            const size_t cut = what.find(": ");
            if (cut != std::string::npos) what = what.substr(cut + 2);
        }
        throw ContentError(
            fmt::format("{}: line {}, column {}: invalid JSON ({})", name_, line, column, what));
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::string_view text_;
    const std::string& name_;
    std::vector<Frame> frames_;
};

}  // namespace

Json JsonParser::Parse(std::string_view text, const std::string& name) {
    Json result;
    DepthLimitedReader reader(result, text, name);
    // The library takes a NUL byte for the end of the input, so anything after one would be ignored;
    // JSON text holds none (a string spells it \u0000).
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        reader.Refuse(nul + 1, "a NUL byte, which JSON text never holds");
    Json::sax_parse(text.begin(), text.end(), &reader);
    return result;
}

Json JsonParser::ParseFile(const std::filesystem::path& file, const std::string& name) {
    return Parse(ReadFile(file, name), name);
}

std::string JsonParser::ReadFile(const std::filesystem::path& file, const std::string& name,
                                 std::size_t maxBytes) {
    // Opened without blocking and read only when it is a regular file: a named pipe in a file's place
    // would wait for a writer, a device could be endless.
    DurableFile::ReadResult read = DurableFile::Read(file, maxBytes);
    switch (read.status) {
        case DurableFile::ReadStatus::Read:
            return std::move(read.bytes);
        case DurableFile::ReadStatus::Missing:
            throw ContentError(name + ": cannot open the file (there is no such file)");
        case DurableFile::ReadStatus::NotRegular: {
            std::error_code ec;
            if (std::filesystem::is_directory(file, ec))
                throw ContentError(name + ": is a folder, not a file");
            throw ContentError(name + ": is not a regular file");
        }
        case DurableFile::ReadStatus::TooLarge:
            throw ContentError(
                fmt::format("{}: is larger than the {} MiB a content file may be", name, maxBytes >> 20));
        case DurableFile::ReadStatus::Failed:
            break;
    }
    // The system's reason comes last in the reader's message.
    const size_t reason = read.error.rfind(": ");
    throw ContentError(name + ": cannot read the file" +
                       (reason == std::string::npos ? std::string() : read.error.substr(reason)));
}

}  // namespace engine
