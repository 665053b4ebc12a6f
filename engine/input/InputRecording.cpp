/*
 * Turns a recording into a compact byte string and back, and checks the values it reads before
 * handing them on. Encode builds the payload with Writer and puts a header with its length and
 * CRC-32 in front; Decode verifies that header, then walks the payload with Reader, which throws a
 * ContentError on the first thing that does not fit. Frames are stored as changes from the frame
 * before, so WriteFrame and ReadFrame must mirror each other field by field and pass through the
 * frames in the same order. Save and Load add the file access, while FolderDigest stands apart and
 * hashes a folder's contents.
 */
#include "engine/input/InputRecording.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/core/ContentError.h"
#include "engine/core/DurableFile.h"
#include "engine/input/InputKey.h"

namespace engine {
namespace {

// Six characters without a terminating zero, so sizeof gives exactly the signature's length.
constexpr char kMagic[6] = {'F', 'B', 'P', 'L', 'A', 'Y'};
// Signature 6, version 2, flags 4, payload length 4 and checksum 4 bytes make 20. Encode writes
// the fields in this order and Decode cuts the payload off at this offset.
constexpr size_t kHeaderSize = 20;
// One bit for each optional part of a frame, combined in the frame's first byte. The parts follow
// that byte in ascending order of their bits.
constexpr uint8_t kFrameTime = 1, kRealTime = 2, kScreen = 4, kEvents = 8, kSamples = 16, kCheck = 32;
constexpr uint8_t kKnownParts = 63;
// Lies outside kKnownParts, so a first byte of 64 cannot be confused with a frame's parts.
constexpr uint8_t kRepeat = 64;  // alone: the last frame written out, again, a varint number of times
constexpr uint64_t kMaxFrames = uint64_t{1} << 24;  // over three days at 60 frames a second
// An event's kind takes the low four bits of its first byte and the down flag the bit above, which
// leaves room for 16 kinds.
constexpr uint8_t kDownBit = 16;
constexpr size_t kMaxText = 1 << 20;

// The common reflected CRC-32, as used by zlib: the register starts with all bits set and is
// inverted at the end. The table holds the result of eight bit steps for each byte value and is
// built once, on the first call.
uint32_t Crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = table[(c ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Maps signed numbers to unsigned ones so that small changes of either sign stay short as varints:
// 0, -1, 1, -2 become 0, 1, 2, 3. For -3 the shift gives -6, and flipping all its bits gives 5.
uint64_t ZigZag(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
// The low bit carries the sign: 5 gives 2, and flipping all bits of 2 gives -3.
int64_t UnZigZag(uint64_t u) {
    return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
}

// Clamps to ±1 and rounds to the nearest whole step, halves away from zero. Quantize and
// WriteFrame both go through here, so the game's value and the stored one are rounded by the same
// rule.
int SampleSteps(float v) {
    return static_cast<int>(std::lround(std::clamp(v, -1.0f, 1.0f) * InputRecording::kSampleScale));
}

// Appends values to a string it does not own; the string must outlive the writer.
class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) {}
    // Writes the lowest byte first by shifting, so the result does not depend on the machine's
    // byte order. The unsigned copy keeps sign bits out of the shifts.
    template <class T>
    void Le(T value) {
        auto u = static_cast<std::make_unsigned_t<T>>(value);
        for (size_t i = 0; i < sizeof(T); ++i)
            out_.push_back(static_cast<char>(static_cast<uint8_t>(u >> (8 * i))));
    }
    void F32(float v) { Le(std::bit_cast<uint32_t>(v)); }
    // Seven bits to a byte, lowest first, with the high bit set while more follow: 300 becomes
    // 0xAC 0x02, and values below 128 take one byte.
    void Var(uint64_t v) {
        while (v >= 0x80) {
            out_.push_back(static_cast<char>(static_cast<uint8_t>(v | 0x80)));
            v >>= 7;
        }
        out_.push_back(static_cast<char>(static_cast<uint8_t>(v)));
    }
    void Text(std::string_view s) {
        Var(s.size());
        out_.append(s);
    }

  private:
    std::string& out_;
};

// Reads the payload; every read names what it reads, so that a cut-off or damaged file says where.
class Reader {
  public:
    // The name in `where` is kept by reference for messages, and the bytes are a view, so both
    // must stay alive as long as the reader.
    Reader(std::string_view bytes, const std::string& where) : bytes_(bytes), where_(where) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw ContentError(where_ + ": " + (frame > 0 ? fmt::format("frame {}: ", frame) : "") + what);
    }
    size_t left() const { return bytes_.size() - pos_; }
    // Compares with what is left instead of adding to the position, so a huge length from the file
    // cannot overflow the test.
    void Need(uint64_t n, const char* what) const {
        if (left() < n)
            Fail(fmt::format("the data ends inside {} ({} bytes needed, {} left)", what, n, left()));
    }
    template <class T>
    T Le(const char* what) {
        Need(sizeof(T), what);
        std::make_unsigned_t<T> u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<std::make_unsigned_t<T>>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
        pos_ += sizeof(T);
        return static_cast<T>(u);
    }
    float F32(const char* what) { return std::bit_cast<float>(Le<uint32_t>(what)); }
    uint64_t Var(const char* what) {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const auto b = Le<uint8_t>(what);
            // The tenth byte lands at shift 63, where a single bit still fits. A larger value,
            // including one with the continuation bit set, ends in the failure below.
            if (shift == 63 && b > 1) break;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        Fail(fmt::format("{} is not a number of at most 64 bits", what));
    }
    // A count of items that take at least `itemBytes` each: more than the bytes left cannot be right.
    uint64_t Count(const char* what, uint64_t itemBytes) {
        const uint64_t n = Var(what);
        // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
        // wrapping around and passing.
        if (n > left() / itemBytes)
            Fail(fmt::format("{} {} is more than the {} bytes left can hold", what, n, left()));
        return n;
    }
    std::string Text(const char* what) {
        const uint64_t n = Var(what);
        // The length is checked against the limit and then against the bytes left before the
        // string is allocated.
        if (n > kMaxText) Fail(fmt::format("{} is {} bytes long (at most {})", what, n, kMaxText));
        Need(n, what);
        std::string s(bytes_.substr(pos_, n));
        pos_ += n;
        return s;
    }

    // A reader of `bytes` that reports like `like` does.
    Reader(std::string_view bytes, const Reader& like) : bytes_(bytes), where_(like.where_) {}
    // Looks at the next byte without consuming it, so that Decode can tell a repeat from a frame.
    uint8_t Peek(const char* what) const {
        Need(1, what);
        return static_cast<uint8_t>(bytes_[pos_]);
    }
    size_t pos() const { return pos_; }
    // The bytes read since `from`, as a view into the same data rather than a copy.
    std::string_view Slice(size_t from) const { return bytes_.substr(from, pos_ - from); }

    uint64_t frame = 0;  // the frame being read, from 1, for messages

  private:
    std::string_view bytes_;
    const std::string& where_;
    size_t pos_ = 0;
};

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void CheckSeconds(Reader& r, float s, const char* what) {
    // Phrased as "not inside the range" because comparisons with NaN are false; a test for
    // "outside" would let NaN through.
    if (!(s >= 0 && s <= InputRecording::kMaxSeconds))
        r.Fail(fmt::format("{} {} s is outside 0 .. {} s", what, s, InputRecording::kMaxSeconds));
}

Vector2 ReadPosition(Reader& r, const char* what) {
    const float x = r.F32(what);  // x first: the order of a constructor's arguments is not fixed
    const Vector2 v(x, r.F32(what));
    // The finite test has to stand beside the limits, since NaN compares as not greater than them.
    if (!Finite(v) || std::fabs(v.x) > InputRecording::kMaxPosition ||
        std::fabs(v.y) > InputRecording::kMaxPosition)
        r.Fail(fmt::format("{} ({}, {}) is not a finite position within ±{} pixels", what, v.x, v.y,
                           InputRecording::kMaxPosition));
    return v;
}

// `count` is exclusive. Keys start at 1, which refuses InputKey::None; the other callers start at
// 0.
uint8_t ReadCode(Reader& r, const char* what, int first, int count) {
    const auto code = r.Le<uint8_t>(what);
    if (code < first || code >= count)
        r.Fail(fmt::format("{} {} is outside {} .. {}", what, code, first, count - 1));
    return code;
}

// Writes the fields that the event's kind uses; the rest are dropped and come back as defaults. A
// key press is 2 | 16 = 18 followed by the key's code, two bytes in all. ReadEvent has to read the
// same fields in the same order.
void WriteEvent(Writer& w, const InputEvent& e) {
    using K = InputEvent::Kind;
    w.Le<uint8_t>(static_cast<uint8_t>(static_cast<uint8_t>(e.kind) | (e.down ? kDownBit : 0)));
    switch (e.kind) {
        case K::Key:
        case K::GamepadButton:
            w.Le<uint8_t>(e.code);
            break;
        case K::MouseMove:
        case K::MouseWheel:
            w.F32(e.value.x);
            w.F32(e.value.y);
            break;
        case K::MouseButton:
            w.Le<uint8_t>(e.code);
            w.F32(e.value.x);
            w.F32(e.value.y);
            break;
        case K::Touch:
            w.Le<uint8_t>(static_cast<uint8_t>(e.pointerType));
            w.Var(ZigZag(e.touchKey));
            w.F32(e.value.x);
            w.F32(e.value.y);
            break;
        case K::GamepadAxis:
            w.Le<uint8_t>(e.code);
            w.F32(e.value.x);
            break;
        // BeginFrame, Reset and GamepadConnected are complete with the first byte, the last of
        // them carrying its state in the down bit.
        default:
            break;
    }
}

InputEvent ReadEvent(Reader& r) {
    using K = InputEvent::Kind;
    const auto head = r.Le<uint8_t>("an input event");
    const int kind = head & 15;
    // Kinds at or past Count are refused, and so are the three bits above the down flag.
    if (kind >= static_cast<int>(K::Count) || (head & ~(15 | kDownBit)))
        r.Fail(fmt::format("input event byte {:#04x} names no known kind of event", head));
    InputEvent e;
    e.kind = static_cast<K>(kind);
    e.down = (head & kDownBit) != 0;
    switch (e.kind) {
        case K::Key:
            e.code = ReadCode(r, "the key", 1, static_cast<int>(InputKey::Count));
            break;
        case K::GamepadButton:
            e.code = ReadCode(r, "the controller button", 0, static_cast<int>(GamepadButton::Count));
            break;
        case K::MouseMove:
            e.value = ReadPosition(r, "the mouse position");
            break;
        case K::MouseWheel:
            e.value = ReadPosition(r, "the wheel movement");
            break;
        case K::MouseButton:
            e.code = ReadCode(r, "the mouse button", 0, Input::kMouseButtons);
            e.value = ReadPosition(r, "the mouse position");
            break;
        case K::Touch: {
            // Cancel is the last touch type, so one past it is the exclusive bound. A type added
            // after it would be refused until this changes.
            e.pointerType = static_cast<PointerEvent::Type>(
                ReadCode(r, "the touch event type", 0, static_cast<int>(PointerEvent::Type::Cancel) + 1));
            e.touchKey = UnZigZag(r.Var("the finger key"));
            e.value = ReadPosition(r, "the touch position");
            break;
        }
        case K::GamepadAxis: {
            e.code = ReadCode(r, "the controller axis", 0, static_cast<int>(GamepadAxis::Count));
            const float v = r.F32("the axis value");
            if (!(v >= -1 && v <= 1)) r.Fail(fmt::format("the axis value {} is outside -1 .. 1", v));
            e.value = {v, 0};
            break;
        }
        default:
            break;
    }
    return e;
}

// The map iterates in name order, so the same set of files gives the same bytes.
void WriteFiles(Writer& w, const std::map<std::string, std::string>& files) {
    w.Var(files.size());
    for (const auto& [name, bytes] : files) {
        w.Text(name);
        w.Text(bytes);
    }
}

std::map<std::string, std::string> ReadFiles(Reader& r, const char* which) {
    std::map<std::string, std::string> files;
    // Each file takes at least two bytes: the length of its name and the length of its contents.
    const uint64_t n = r.Count(which, 2);
    for (uint64_t i = 0; i < n; ++i) {
        std::string name = r.Text("a file name");
        // Letters, digits, dots, underscores and hyphens leave no path separator, and "." and ".."
        // are refused, so a name stands for one entry in a folder and not for a path.
        const bool plain =
            !name.empty() && name != "." && name != ".." && std::all_of(name.begin(), name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
            });
        if (!plain) r.Fail(fmt::format("'{}' is not a plain file name", name));
        if (files.count(name)) r.Fail(fmt::format("the file '{}' is listed twice", name));
        files[name] = r.Text("a file's bytes");
    }
    return files;
}

// The steering sample before, in steps: samples are stored as changes from it.
struct SampleCursor {
    // Carried from frame to frame without a reset, also through frames that have no samples.
    // Writer and reader both start it at 0, 0.
    int x = 0, y = 0;
};

void WriteFrame(Writer& w, const InputRecording::Frame& f, const InputRecording::Frame& previous,
                SampleCursor& cursor) {
    uint8_t parts = 0;
    // Compares bits, not values, so that the reader gets back exactly the recorded float: 0 and -0
    // count as a change, while equal NaN patterns do not.
    if (std::bit_cast<uint32_t>(f.frameSeconds) != std::bit_cast<uint32_t>(previous.frameSeconds))
        parts |= kFrameTime;
    if (std::bit_cast<uint32_t>(f.realSeconds) != std::bit_cast<uint32_t>(previous.realSeconds))
        parts |= kRealTime;
    if (f.screenWidth != previous.screenWidth || f.screenHeight != previous.screenHeight) parts |= kScreen;
    if (!f.events.empty()) parts |= kEvents;
    if (!f.samples.empty()) parts |= kSamples;
    // Asks whether a check was set, not whether it is nonzero, so a check of 0 is written too.
    if (f.check) parts |= kCheck;
    w.Le<uint8_t>(parts);
    if (parts & kFrameTime) w.F32(f.frameSeconds);
    if (parts & kRealTime) w.F32(f.realSeconds);
    if (parts & kScreen) {
        w.Le<uint16_t>(static_cast<uint16_t>(f.screenWidth));
        w.Le<uint16_t>(static_cast<uint16_t>(f.screenHeight));
    }
    if (parts & kEvents) {
        w.Var(f.events.size());
        for (const InputEvent& e : f.events)
            WriteEvent(w, e);
    }
    if (parts & kSamples) {
        w.Var(f.samples.size());
        for (const Vector2& s : f.samples) {
            const int x = SampleSteps(s.x), y = SampleSteps(s.y);
            // From step 10 to step 7 the change is -3, stored as 5 in a single byte.
            w.Var(ZigZag(x - cursor.x));
            w.Var(ZigZag(y - cursor.y));
            cursor = {x, y};
        }
    }
    if (parts & kCheck) w.Le<uint32_t>(*f.check);
}

int ReadSampleAxis(Reader& r, int from, uint64_t index) {
    const int64_t change = UnZigZag(r.Var("a steering sample"));
    const int64_t most = InputRecording::kSampleScale;
    // Two samples within the range differ by at most 2 * most. A larger change is not added, as
    // the sum could overflow; it is replaced by a value that the next test refuses.
    const int64_t v = change >= -2 * most && change <= 2 * most ? from + change : 2 * most + 1;
    if (v < -most || v > most)
        r.Fail(fmt::format("steering sample {} leaves the range ±1 (a change of {} steps from {})", index,
                           change, from));
    return static_cast<int>(v);
}

// Times and screen size carry over from `previous` when their bit is clear. Events, samples and
// the check do not: without their bit the frame has none.
InputRecording::Frame ReadFrame(Reader& r, const InputRecording::Frame& previous, SampleCursor& cursor) {
    InputRecording::Frame f;
    f.frameSeconds = previous.frameSeconds;
    f.realSeconds = previous.realSeconds;
    f.screenWidth = previous.screenWidth;
    f.screenHeight = previous.screenHeight;
    const auto parts = r.Le<uint8_t>("a frame's parts");
    if (parts & ~kKnownParts) r.Fail(fmt::format("unknown frame parts {:#04x}", parts));
    if (parts & kFrameTime) {
        f.frameSeconds = r.F32("the frame time");
        CheckSeconds(r, f.frameSeconds, "the frame time");
    }
    if (parts & kRealTime) {
        f.realSeconds = r.F32("the real time");
        CheckSeconds(r, f.realSeconds, "the real time");
    }
    if (parts & kScreen) {
        f.screenWidth = r.Le<uint16_t>("the screen width");
        f.screenHeight = r.Le<uint16_t>("the screen height");
        const int most = InputRecording::kMaxScreenSide;
        if (f.screenWidth < 1 || f.screenHeight < 1 || f.screenWidth > most || f.screenHeight > most)
            r.Fail(fmt::format("the screen size {} × {} is outside 1 .. {} pixels", f.screenWidth,
                               f.screenHeight, most));
    }
    if (parts & kEvents) {
        const uint64_t n = r.Count("the event count", 1);
        // WriteFrame sets the bit only for a list that has entries, so an empty list here means
        // damaged data.
        if (n == 0) r.Fail("the frame says it has events but lists none");
        for (uint64_t k = 0; k < n; ++k)
            f.events.push_back(ReadEvent(r));
    }
    if (parts & kSamples) {
        // A sample is two varints, so at least two bytes.
        const uint64_t n = r.Count("the sample count", 2);
        if (n == 0) r.Fail("the frame says it has samples but lists none");
        const float scale = static_cast<float>(InputRecording::kSampleScale);
        for (uint64_t k = 0; k < n; ++k) {
            cursor.x = ReadSampleAxis(r, cursor.x, k + 1);
            cursor.y = ReadSampleAxis(r, cursor.y, k + 1);
            // The same division as in Quantize, so the game gets the same floats back for the same
            // steps.
            f.samples.emplace_back(static_cast<float>(cursor.x) / scale,
                                   static_cast<float>(cursor.y) / scale);
        }
    }
    if (parts & kCheck) f.check = r.Le<uint32_t>("the check value");
    return f;
}

}  // namespace

uint32_t InputRecording::Checksum(std::string_view payload) {
    return Crc32(payload);
}

Vector2 InputRecording::Quantize(Vector2 sample) {
    const float scale = static_cast<float>(kSampleScale);
    return {static_cast<float>(SampleSteps(sample.x)) / scale,
            static_cast<float>(SampleSteps(sample.y)) / scale};
}

std::string InputRecording::Encode(const InputRecording& rec) {
    std::string payload;
    // The payload is built first because the header needs its size and checksum.
    Writer w(payload);
    w.Le<uint64_t>(rec.contentDigest);
    for (const uint32_t word : rec.random.s)
        w.Le<uint32_t>(word);
    WriteFiles(w, rec.startFiles);
    WriteFiles(w, rec.endFiles);
    w.Var(rec.marks.size());
    for (const Mark& m : rec.marks) {
        w.Var(m.frame);
        w.Text(m.text);
    }
    w.Var(rec.frames.size());
    // Each frame is written as the changes from the one before; a run of frames that come out as the
    // same bytes is written once with a repeat count.
    InputRecording::Frame previous;
    SampleCursor cursor;
    std::string last, current;
    uint64_t repeats = 0;
    auto flushRepeats = [&] {
        if (repeats == 0) return;
        w.Le<uint8_t>(kRepeat);
        w.Var(repeats);
        repeats = 0;
    };
    // Five frames with equal times and screen size and nothing else come out as the first frame's
    // changes, one 0 byte for the second, and then 64 and 3 for the rest. Steady steering shrinks
    // as well: equal changes give equal bytes although the samples differ.
    for (const Frame& f : rec.frames) {
        current.clear();
        Writer fw(current);
        WriteFrame(fw, f, previous, cursor);
        // Must happen for repeated frames too, since the next frame is compared with this one.
        previous = f;
        if (current == last) {
            ++repeats;
            continue;
        }
        // A repeat refers to the frame written out last, so the pending count has to go out before
        // a different frame does.
        flushRepeats();
        payload += current;
        std::swap(last, current);
    }
    // A run that lasts to the end of the recording has no later frame to flush it.
    flushRepeats();

    std::string out(kMagic, sizeof kMagic);
    Writer h(out);
    h.Le<uint16_t>(kVersion);
    h.Le<uint32_t>(0);
    h.Le<uint32_t>(static_cast<uint32_t>(payload.size()));
    h.Le<uint32_t>(Crc32(payload));
    out += payload;
    return out;
}

InputRecording InputRecording::Decode(std::string_view bytes, const std::string& where) {
    Reader head(bytes, where);
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        head.Fail("not a play recording (it does not start with \"FBPLAY\")");
    head.Need(kHeaderSize, "the header");
    // Four and two bytes step over the six-byte signature that was compared above.
    head.Le<uint32_t>("the signature");
    head.Le<uint16_t>("the signature");
    if (const auto version = head.Le<uint16_t>("the version"); version != kVersion)
        head.Fail(
            fmt::format("the recording has format version {}; this program reads version {} "
                        "(record the play again with this build)",
                        version, kVersion));
    if (const auto flags = head.Le<uint32_t>("the flags"); flags != 0)
        head.Fail(fmt::format("unknown header flags {:#x}", flags));
    const auto length = head.Le<uint32_t>("the payload length");
    const auto crc = head.Le<uint32_t>("the checksum");
    if (length != head.left())
        head.Fail(
            fmt::format("the header announces {} bytes of play data, but the file holds {} (cut off "
                        "or padded)",
                        length, head.left()));
    const std::string_view payload = bytes.substr(kHeaderSize);
    // Checked before the payload is parsed, so that damage is reported as such and not as some odd
    // value further in.
    if (Crc32(payload) != crc) head.Fail("the checksum does not match: the file is damaged");

    Reader r(payload, where);
    InputRecording rec;
    rec.contentDigest = r.Le<uint64_t>("the content digest");
    for (uint32_t& word : rec.random.s)
        word = r.Le<uint32_t>("the random state");
    if (rec.random == Random::State{}) r.Fail("the random state is all zero, which no seed gives");
    rec.startFiles = ReadFiles(r, "the start file count");
    rec.endFiles = ReadFiles(r, "the end file count");
    const uint64_t marks = r.Count("the mark count", 2);
    for (uint64_t i = 0; i < marks; ++i) {
        Mark m;
        m.frame = r.Var("a mark's frame");
        m.text = r.Text("a mark's text");
        // Marks may share a frame but not go backwards. With this order kept, testing the last
        // mark against the frame count at the end covers them all.
        if (!rec.marks.empty() && m.frame < rec.marks.back().frame)
            r.Fail(fmt::format("mark '{}' at frame {} comes after one at frame {}", m.text, m.frame,
                               rec.marks.back().frame));
        rec.marks.push_back(std::move(m));
    }
    const uint64_t frames = r.Var("the frame count");
    // Repeats let a few bytes stand for many frames, so the bytes left cannot bound this count and
    // a fixed limit does.
    if (frames > kMaxFrames) r.Fail(fmt::format("the frame count {} is more than {}", frames, kMaxFrames));
    // Reserves no more entries than there are bytes left, so a large count in a short file does
    // not claim memory up front.
    rec.frames.reserve(std::min<uint64_t>(frames, r.left()));
    Frame previous;
    SampleCursor cursor;
    std::string_view last;  // the bytes of the last frame written out, for repeats
    while (rec.frames.size() < frames) {
        r.frame = rec.frames.size() + 1;
        const size_t begin = r.pos();
        if (r.Peek("a frame's parts") == kRepeat) {
            r.Le<uint8_t>("a frame's parts");
            const uint64_t n = r.Var("a repeat count");
            if (last.empty()) r.Fail("a repeat comes before any frame");
            // The frames left are at least 1 inside this loop, so the subtraction cannot wrap, and
            // a repeat can never run past the announced count.
            if (n == 0 || n > frames - rec.frames.size())
                r.Fail(fmt::format("a repeat of {} frames does not fit the {} frames left", n,
                                   frames - rec.frames.size()));
            for (uint64_t k = 0; k < n; ++k) {
                // Reads the same bytes again, but on top of the running frame and cursor, so
                // changes add up: if the last frame moved x from step 4 to 6, two repeats give 8
                // and 10. The range checks run each time.
                Reader again(last, r);
                again.frame = rec.frames.size() + 1;
                previous = ReadFrame(again, previous, cursor);
                rec.frames.push_back(previous);
            }
            continue;
        }
        previous = ReadFrame(r, previous, cursor);
        // Repeats leave `last` alone, matching Encode, which keeps comparing with the frame it
        // wrote out.
        last = r.Slice(begin);
        rec.frames.push_back(previous);
    }
    // The messages below concern the whole recording, so the frame number is taken out of them.
    r.frame = 0;
    if (r.left() > 0) r.Fail(fmt::format("{} bytes follow the last frame", r.left()));
    if (!rec.marks.empty() && rec.marks.back().frame > rec.frames.size())
        r.Fail(fmt::format("mark '{}' is at frame {}, after the last frame {}", rec.marks.back().text,
                           rec.marks.back().frame, rec.frames.size()));
    return rec;
}

bool InputRecording::Save(const InputRecording& recording, const std::filesystem::path& file,
                          std::string* error) {
    return DurableFile::Write(file, Encode(recording), DurableFile::kDefaultMode, error);
}

InputRecording InputRecording::Load(const std::filesystem::path& file) {
    // The size limit goes into the read itself, so Decode is not given a file beyond it.
    const DurableFile::ReadResult read = DurableFile::Read(file, kMaxFileBytes);
    switch (read.status) {
        case DurableFile::ReadStatus::Read:
            return Decode(read.bytes, file.string());
        case DurableFile::ReadStatus::Missing:
            throw ContentError(file.string() + ": no such file");
        case DurableFile::ReadStatus::TooLarge:
            throw ContentError(fmt::format("{}: larger than {} MB, which no recording is", file.string(),
                                           kMaxFileBytes >> 20));
        default:
            throw ContentError(file.string() + ": " + read.error);
    }
}

// Hashes the relative names and contents of the regular files below the folder with 64-bit FNV-1a.
// Returns 0 when walking the folder ends in an error.
uint64_t InputRecording::FolderDigest(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec) return 0;
    // Directory iteration has no fixed order, and the hash depends on order.
    std::sort(files.begin(), files.end());
    uint64_t h = 0xCBF29CE484222325ull;
    auto add = [&h](const char* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= static_cast<uint8_t>(bytes[i]);
            h *= 0x100000001B3ull;
        }
    };
    // Each name and each file goes in after its length, so that no two folders read the same.
    auto addLength = [&add](uint64_t n) {
        char le[8];
        for (int i = 0; i < 8; ++i)
            le[i] = static_cast<char>(static_cast<uint8_t>(n >> (8 * i)));
        add(le, sizeof le);
    };
    std::vector<char> chunk(1 << 16);
    for (const fs::path& p : files) {
        // The generic form uses forward slashes, so a name hashes alike whatever the platform's
        // separator is.
        const std::string name = fs::relative(p, folder, ec).generic_string();
        addLength(name.size());
        add(name.data(), name.size());
        addLength(fs::file_size(p, ec));
        std::ifstream in(p, std::ios::binary);
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // The last read usually comes up short and ends the loop, but the bytes it did get
            // still count.
            add(chunk.data(), static_cast<size_t>(in.gcount()));
        }
    }
    return h;
}

}  // namespace engine
