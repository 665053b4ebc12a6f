/*
 * Turns an InputRecording into bytes and back, stores it in a file, and computes the digest of a
 * folder. Encode builds the payload first (digest, random state, files, marks, frames) and then
 * puts a header with its length and CRC-32 in front. Decode checks that header before it reads the
 * payload, whose fields must be read in the order they were written. Frames are stored as
 * differences, so both sides carry the previous frame's values and a sample position (`cursor`)
 * along and must move them alike. Runs of frames with equal bytes are read into one Frame with a
 * repeat count, which FrameCursor unfolds.
 */
#include "engine/input/InputRecording.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <tuple>

#include "engine/core/BitCast.h"
#include "engine/core/ByteReader.h"
#include "engine/core/ByteWriter.h"
#include "engine/core/ContentError.h"
#include "engine/core/DurableFile.h"
#include "engine/input/InputKey.h"

namespace engine {
namespace {

using Frame = InputRecording::Frame;

constexpr char kMagic[6] = {'F', 'B', 'P', 'L', 'A', 'Y'};
// In bytes: the signature (6), the version (2), the flags (4), the payload length (4) and the
// checksum (4).
constexpr size_t kHeaderSize = 20;
// Bits of a frame's first byte, one for each part that follows it. The parts come in this order,
// lowest bit first, and an absent part costs no bytes.
constexpr uint8_t kFrameTime = 1, kRealTime = 2, kScreen = 4, kEvents = 8, kSamples = 16, kCheck = 32;
// The six part bits together (1 + 2 + 4 + 8 + 16 + 32). A new part must be added here too and must
// not take the bit of kRepeat.
constexpr uint8_t kKnownParts = 63;
constexpr uint8_t kRepeat = 64;  // alone: the last frame written out, again, a varint number of times
// Sits in an event's first byte above the kind, which has the four bits below it: room for 16
// kinds, of which InputEvent::Kind uses 10.
constexpr uint8_t kDownBit = 16;
constexpr size_t kMaxText = 1 << 20;
constexpr int64_t kMostSteps = InputRecording::kSampleScale;  // full tilt, in sample steps

// CRC-32 in its common reflected form, with a start value and a final XOR of all ones. The table
// is built on the first call; entry i is what remains after the eight bits of i are shifted out.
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

// Maps signed to unsigned so that small changes of either sign stay small and take few varint
// bytes: 0, -1, 1, -2 become 0, 1, 2, 3. The left shift is done unsigned because a large value
// would overflow as signed; v >> 63 is all ones for a negative v and so flips the other bits.
uint64_t ZigZag(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
// The inverse: the lowest bit is the sign, and its negation is 0 or all ones. For 3, the half is
// 1, and 1 ^ -1 gives -2.
int64_t UnZigZag(uint64_t u) {
    return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
}

// Clamps to ±1 and rounds to the nearest step, so a finite sample lands within ±kMostSteps. The
// writer, Quantize and the repeat code share it and so agree on the step a float stands for.
int SampleSteps(float v) {
    return static_cast<int>(std::lround(std::clamp(v, -1.0f, 1.0f) * InputRecording::kSampleScale));
}
float FromSteps(int64_t steps) {
    return static_cast<float>(steps) / static_cast<float>(InputRecording::kSampleScale);
}

// A steering sample in steps of 1/kSampleScale: samples are stored as changes from the one before.
struct Steps {
    int64_t x = 0, y = 0;
};

// The values a frame that leaves them out takes from the frame before.
struct Carried {
    float frameSeconds = 1.0f / 60.0f;
    float realSeconds = 1.0f / 60.0f;
    int screenWidth = 960;
    int screenHeight = 540;
    // The first frame of a file is compared with Carried(), which holds the values of a default
    // Frame. Writer and reader must start from the same ones, so changing those defaults changes
    // what existing files mean.
    explicit Carried(const Frame& f = {})
        : frameSeconds(f.frameSeconds),
          realSeconds(f.realSeconds),
          screenWidth(f.screenWidth),
          screenHeight(f.screenHeight) {}
};

// ---- writing

void WriteText(ByteWriter& w, std::string_view s) {
    w.Varint(s.size());
    w.Bytes(s);
}

// After the first byte come just the fields that the kind uses, in the order ReadEvent expects.
// Pressing A, for example, is the byte 2 | 16 = 18 and then the code 1. A value left in an unused
// field is not stored.
void WriteEvent(ByteWriter& w, const InputEvent& e) {
    using K = InputEvent::Kind;
    w.U8(static_cast<uint8_t>(static_cast<uint8_t>(e.kind) | (e.down ? kDownBit : 0)));
    switch (e.kind) {
        case K::Key:
        case K::GamepadButton:
            w.U8(e.code);
            break;
        case K::MouseMove:
        case K::MouseWheel:
            w.F32(e.value.x);
            w.F32(e.value.y);
            break;
        case K::MouseButton:
            w.U8(e.code);
            w.F32(e.value.x);
            w.F32(e.value.y);
            break;
        case K::Touch:
            w.U8(static_cast<uint8_t>(e.pointerType));
            w.Varint(ZigZag(e.touchKey));
            w.F32(e.value.x);
            w.F32(e.value.y);
            break;
        case K::GamepadAxis:
            w.U8(e.code);
            w.F32(e.value.x);
            break;
        // BeginFrame, Reset and GamepadConnected are complete with the first byte.
        default:
            break;
    }
}

// The map is sorted by name, so equal sets of files give equal bytes.
void WriteFiles(ByteWriter& w, const std::map<std::string, std::string>& files) {
    w.Varint(files.size());
    for (const auto& [name, bytes] : files) {
        WriteText(w, name);
        WriteText(w, bytes);
    }
}

void WriteMarks(ByteWriter& w, const std::vector<InputRecording::Mark>& marks) {
    w.Varint(marks.size());
    for (const InputRecording::Mark& m : marks) {
        w.Varint(m.frame);
        WriteText(w, m.text);
    }
}

// Writes what differs from `previous`, which the caller updates, and moves `cursor` to the frame's
// last sample. A frame without samples leaves the cursor alone, so the next sample is stored as a
// change from the last one written, not from zero.
void WriteFrame(ByteWriter& w, const Frame& f, const Carried& previous, Steps& cursor) {
    uint8_t parts = 0;
    // Times are compared by their bits and not with !=, so that they come back bit for bit: 0 and
    // -0 count as different, and a NaN equals itself.
    if (BitCast<uint32_t>(f.frameSeconds) != BitCast<uint32_t>(previous.frameSeconds)) parts |= kFrameTime;
    if (BitCast<uint32_t>(f.realSeconds) != BitCast<uint32_t>(previous.realSeconds)) parts |= kRealTime;
    if (f.screenWidth != previous.screenWidth || f.screenHeight != previous.screenHeight) parts |= kScreen;
    if (!f.events.empty()) parts |= kEvents;
    if (!f.samples.empty()) parts |= kSamples;
    // Tests for presence, so a check value of 0 is stored as well.
    if (f.check) parts |= kCheck;
    w.U8(parts);
    if (parts & kFrameTime) w.F32(f.frameSeconds);
    if (parts & kRealTime) w.F32(f.realSeconds);
    if (parts & kScreen) {
        // Both sides are written even when just one changed, and each must fit in 16 bits.
        w.Le(static_cast<uint16_t>(f.screenWidth));
        w.Le(static_cast<uint16_t>(f.screenHeight));
    }
    if (parts & kEvents) {
        w.Varint(f.events.size());
        for (const InputEvent& e : f.events)
            WriteEvent(w, e);
    }
    if (parts & kSamples) {
        w.Varint(f.samples.size());
        for (const Vector2& s : f.samples) {
            const Steps at{SampleSteps(s.x), SampleSteps(s.y)};
            w.Varint(ZigZag(at.x - cursor.x));
            w.Varint(ZigZag(at.y - cursor.y));
            cursor = at;
        }
    }
    if (parts & kCheck) w.Le(*f.check);
}

// Each frame is written as the changes from the one before; a run of frames that come out as the
// same bytes is written once with a repeat count.
void WriteFrames(ByteWriter& w, const InputRecording& rec) {
    // Repeats are included, and the reader stops by this count.
    w.Varint(rec.FrameCount());
    Carried previous;
    Steps cursor;
    std::string last, current;
    uint64_t repeats = 0;
    auto flushRepeats = [&] {
        if (repeats == 0) return;
        w.U8(kRepeat);
        w.Varint(repeats);
        repeats = 0;
    };
    // Walks the frames unfolded, so runs are found afresh and the bytes do not depend on how
    // rec.frames groups them.
    InputRecording::FrameCursor frames(rec.frames);
    while (frames.Next()) {
        current.clear();
        ByteWriter fw(current);
        WriteFrame(fw, frames.frame(), previous, cursor);
        // Needed for repeated frames too, as is the cursor's move in WriteFrame: the next frame's
        // changes are measured from the latest frame, not from the last one written out.
        previous = Carried(frames.frame());
        // Equal bytes mean equal changes, not equal values: frames with one sample each at 10, 12
        // and 14 steps store +10, +2 and +2, so the third repeats the second. `last` starts empty
        // and a frame has at least its parts byte, so the first frame cannot pass for a repeat.
        if (current == last) {
            ++repeats;
            continue;
        }
        // The count belongs to the frame written before, so it has to go out ahead of this one.
        flushRepeats();
        w.Bytes(current);
        std::swap(last, current);
    }
    // A run that reaches the end of the recording is still waiting to be written.
    flushRepeats();
}

// ---- reading

// Reads the payload; every read names what it reads, so that a cut-off or damaged file says where.
class RecordingReader : public ByteReader {
  public:
    // Keeps a reference to `where`, so that string must outlive the reader.
    RecordingReader(std::string_view bytes, const std::string& where) : ByteReader(bytes), where_(where) {}

    // A count of items that take at least `itemBytes` each: more than the bytes left cannot be right.
    uint64_t Count(const char* what, uint64_t itemBytes) {
        const uint64_t n = Varint(what);
        // Dividing instead of multiplying keeps a huge count from overflowing past the test. With
        // 10 bytes left and items of at least 2, the largest count that passes is 5. `itemBytes`
        // must not be 0.
        if (n > left() / itemBytes)
            Fail(fmt::format("{} {} is more than the {} bytes left can hold", what, n, left()));
        return n;
    }
    std::string Text(const char* what) {
        const uint64_t n = Varint(what);
        if (n > kMaxText) Fail(fmt::format("{} is {} bytes long (at most {})", what, n, kMaxText));
        return std::string(Take(n, what));
    }

    uint64_t frame = 0;  // the frame being read, from 1, for messages

  protected:
    std::string Describe(const std::string& what) const override {
        return where_ + ": " + (frame > 0 ? fmt::format("frame {}: ", frame) : "") + what;
    }

  private:
    const std::string& where_;
};

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The payload, once the header has been checked against it.
std::string_view ReadHeader(std::string_view bytes, const std::string& where) {
    RecordingReader head(bytes, where);
    // The signature is tested on the raw bytes first, so that a short file of another kind is
    // reported as such and not as a cut-off header. The version follows, because another version
    // may lay out the rest differently.
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        head.Fail("not a play recording (it does not start with \"FBPLAY\")");
    head.Need(kHeaderSize, "the header");
    head.Skip(sizeof kMagic, "the signature");
    if (const auto version = head.Le<uint16_t>("the version"); version != InputRecording::kVersion)
        head.Fail(
            fmt::format("the recording has format version {}; this program reads version {} "
                        "(record the play again with this build)",
                        version, InputRecording::kVersion));
    if (const auto flags = head.Le<uint32_t>("the flags"); flags != 0)
        head.Fail(fmt::format("unknown header flags {:#x}", flags));
    const auto length = head.Le<uint32_t>("the payload length");
    const auto crc = head.Le<uint32_t>("the checksum");
    // Comes before the checksum, so that a truncated file is reported as cut off and not just as
    // damaged.
    if (length != head.left())
        head.Fail(
            fmt::format("the header announces {} bytes of play data, but the file holds {} (cut off "
                        "or padded)",
                        length, head.left()));
    const std::string_view payload = bytes.substr(kHeaderSize);
    if (Crc32(payload) != crc) head.Fail("the checksum does not match: the file is damaged");
    return payload;
}

std::map<std::string, std::string> ReadFiles(RecordingReader& r, const char* which) {
    std::map<std::string, std::string> files;
    const uint64_t n = r.Count(which, 2);
    for (uint64_t i = 0; i < n; ++i) {
        std::string name = r.Text("a file name");
        // A name is one path component: without a separator and not "..", it stays inside the
        // folder it is joined to. The cast is needed because isalnum is undefined for negative
        // char values.
        const bool plain =
            !name.empty() && name != "." && name != ".." && std::all_of(name.begin(), name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
            });
        if (!plain) r.Fail(fmt::format("'{}' is not a plain file name", name));
        // Without this, the second entry would silently replace the first in the map.
        if (files.count(name)) r.Fail(fmt::format("the file '{}' is listed twice", name));
        files[name] = r.Text("a file's bytes");
    }
    return files;
}

std::vector<InputRecording::Mark> ReadMarks(RecordingReader& r) {
    std::vector<InputRecording::Mark> marks;
    const uint64_t n = r.Count("the mark count", 2);
    for (uint64_t i = 0; i < n; ++i) {
        InputRecording::Mark m;
        m.frame = r.Varint("a mark's frame");
        m.text = r.Text("a mark's text");
        // Marks may share a frame but not go back. Decode relies on this order when it checks the
        // last mark alone.
        if (!marks.empty() && m.frame < marks.back().frame)
            r.Fail(fmt::format("mark '{}' at frame {} comes after one at frame {}", m.text, m.frame,
                               marks.back().frame));
        marks.push_back(std::move(m));
    }
    return marks;
}

void CheckSeconds(RecordingReader& r, float s, const char* what) {
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!(s >= 0 && s <= InputRecording::kMaxSeconds))
        r.Fail(fmt::format("{} {} s is outside 0 .. {} s", what, s, InputRecording::kMaxSeconds));
}

Vector2 ReadPosition(RecordingReader& r, const char* what) {
    const float x = r.F32(what);  // x first: the order of a constructor's arguments is not fixed
    const Vector2 v(x, r.F32(what));
    // Finite is what catches a NaN, since it would slip through the two size comparisons.
    if (!Finite(v) || std::fabs(v.x) > InputRecording::kMaxPosition ||
        std::fabs(v.y) > InputRecording::kMaxPosition)
        r.Fail(fmt::format("{} ({}, {}) is not a finite position within ±{} pixels", what, v.x, v.y,
                           InputRecording::kMaxPosition));
    return v;
}

// Accepts first .. count - 1. Keys pass 1 as `first`, which leaves out InputKey::None.
uint8_t ReadCode(RecordingReader& r, const char* what, int first, int count) {
    const auto code = r.U8(what);
    if (code < first || code >= count)
        r.Fail(fmt::format("{} {} is outside {} .. {}", what, code, first, count - 1));
    return code;
}

InputEvent ReadEvent(RecordingReader& r) {
    using K = InputEvent::Kind;
    const auto head = r.U8("an input event");
    const int kind = head & 15;
    // The known kinds end at 9, so 10 .. 15 are refused, and so is a byte with one of its top
    // three bits set.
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
            // PointerEvent::Type has no Count, so its last value sets the bound; a type added
            // after Cancel must be named here.
            e.pointerType = static_cast<PointerEvent::Type>(
                ReadCode(r, "the touch event type", 0, static_cast<int>(PointerEvent::Type::Cancel) + 1));
            e.touchKey = UnZigZag(r.Varint("the finger key"));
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

[[noreturn]] void FailSample(RecordingReader& r, uint64_t index, int64_t change, int64_t from) {
    r.Fail(fmt::format("steering sample {} leaves the range ±1 (a change of {} steps from {})", index, change,
                       from));
}

int64_t ReadSampleAxis(RecordingReader& r, int64_t from, uint64_t index) {
    const int64_t change = UnZigZag(r.Varint("a steering sample"));
    // The widest valid change goes from one end of the range to the other, 2 * kMostSteps. A
    // larger one is not added, as the sum could overflow; a value just past any valid result takes
    // its place and fails the next test.
    const int64_t v =
        change >= -2 * kMostSteps && change <= 2 * kMostSteps ? from + change : 2 * kMostSteps + 1;
    if (v < -kMostSteps || v > kMostSteps) FailSample(r, index, change, from);
    return v;
}

// The position is kept in whole steps and turned into a float just for storing, so rounding does
// not add up from sample to sample.
void ReadSamples(RecordingReader& r, Frame& f, Steps& cursor) {
    const uint64_t n = r.Count("the sample count", 2);
    // The writer leaves the part bit out for an empty list, so a zero here is an error.
    if (n == 0) r.Fail("the frame says it has samples but lists none");
    for (uint64_t k = 0; k < n; ++k) {
        cursor.x = ReadSampleAxis(r, cursor.x, k + 1);
        cursor.y = ReadSampleAxis(r, cursor.y, k + 1);
        f.samples.emplace_back(FromSteps(cursor.x), FromSteps(cursor.y));
    }
}

// The mirror of WriteFrame: times and screen size left out come from `previous`, while events,
// samples and check stay empty. The repeat count and the drift are up to ReadFrames.
Frame ReadFrame(RecordingReader& r, const Carried& previous, Steps& cursor) {
    Frame f;
    f.frameSeconds = previous.frameSeconds;
    f.realSeconds = previous.realSeconds;
    f.screenWidth = previous.screenWidth;
    f.screenHeight = previous.screenHeight;
    const auto parts = r.U8("a frame's parts");
    // ReadFrames has already taken a byte of exactly kRepeat, so what fails here is that bit mixed
    // with others, or bit 128.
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
        if (n == 0) r.Fail("the frame says it has events but lists none");
        for (uint64_t k = 0; k < n; ++k)
            f.events.push_back(ReadEvent(r));
    }
    if (parts & kSamples) ReadSamples(r, f, cursor);
    if (parts & kCheck) f.check = r.Le<uint32_t>("the check value");
    return f;
}

// Frame `f` (number `first`, read from the sample `before`) is played again up to its repeat
// `lastCopy`: a repeat re-reads its bytes, so each one moves the samples on by the frame's drift, and
// sample j of repeat k is at s(j) + k × drift. Fails at the first repeated sample that leaves the
// range, with the message reading the repeats one by one would give.
void CheckRepeatedSamples(RecordingReader& r, const Frame& f, uint64_t first, Steps before,
                          uint64_t lastCopy) {
    const auto steps = [](Vector2 v, int axis) -> int64_t { return SampleSteps(axis == 0 ? v.x : v.y); };
    // (repeat, sample, axis) of the first value out of range, in the order they are read.
    std::optional<std::tuple<uint64_t, size_t, int>> out;
    for (size_t j = 0; j < f.samples.size(); ++j)
        for (int axis = 0; axis < 2; ++axis) {
            const int64_t d = steps(f.drift, axis), s = steps(f.samples[j], axis);
            // Without drift, repeats stay on values that were in range when first read; the
            // division below also needs d to be non-zero.
            if (d == 0) continue;
            // The distance to the limit on the side the drift heads for, divided by the step,
            // gives the last repeat that fits; one more is the first outside. With a limit of 100,
            // s = 90 and d = 4: 10 / 4 is 2, repeat 2 is at 98 and repeat 3 at 102.
            const uint64_t copy = static_cast<uint64_t>((kMostSteps - (d > 0 ? s : -s)) / std::abs(d)) + 1;
            // Tuples compare by repeat, then sample, then axis, which is the reading order, so the
            // smallest is the first failure.
            if (copy <= lastCopy && (!out || std::tie(copy, j, axis) < *out)) out = {copy, j, axis};
        }
    if (!out) return;
    const auto [copy, j, axis] = *out;
    const int64_t d = steps(f.drift, axis);
    const int64_t last = steps(f.samples.back(), axis);
    const int64_t previous = j > 0 ? steps(f.samples[j - 1], axis) : axis == 0 ? before.x : before.y;
    const int64_t change = steps(f.samples[j], axis) - previous;
    // A later sample is a change from its neighbour in the same repeat. The first sample is a
    // change from the last one of the copy before, hence copy - 1.
    const int64_t from =
        j > 0 ? previous + static_cast<int64_t>(copy) * d : last + static_cast<int64_t>(copy - 1) * d;
    r.frame = first + copy;
    FailSample(r, j + 1, change, from);
}

void ReadFrames(RecordingReader& r, InputRecording& rec) {
    const uint64_t frames = r.Varint("the frame count");
    if (frames > InputRecording::kMaxFrames)
        r.Fail(fmt::format("the frame count {} is more than {}", frames, InputRecording::kMaxFrames));
    // A frame written out takes at least one byte, so a false count cannot reserve more entries
    // than there are bytes left.
    rec.frames.reserve(std::min<uint64_t>(frames, r.left()));
    Steps cursor, before;  // the sample now, and before the last frame written out
    uint64_t read = 0,
             lastFirst = 0;  // frames read, repeats included; the number of the last one written out
    while (read < frames) {
        r.frame = read + 1;
        // Looked at without being taken, because ReadFrame reads this byte itself when it starts a
        // frame.
        if (r.Peek("a frame's parts") == kRepeat) {
            r.U8("a frame's parts");
            const uint64_t n = r.Varint("a repeat count");
            if (rec.frames.empty()) r.Fail("a repeat comes before any frame");
            if (n == 0 || n > frames - read)
                r.Fail(
                    fmt::format("a repeat of {} frames does not fit the {} frames left", n, frames - read));
            Frame& f = rec.frames.back();
            // Repeat entries in a row extend the same frame, so the new count goes on top of the
            // one it has. The check must pass before the cursor moves, as later samples build on a
            // position within the range.
            CheckRepeatedSamples(r, f, lastFirst, before, f.repeats + n);
            f.repeats += n;
            const auto steps = static_cast<int64_t>(n);
            // Puts the cursor where reading the n copies one by one would have left it: 3 repeats
            // with a drift of 2 steps move it by 6.
            cursor.x += steps * SampleSteps(f.drift.x);
            cursor.y += steps * SampleSteps(f.drift.y);
            read += n;
            continue;
        }
        before = cursor;
        Frame f = ReadFrame(r, rec.frames.empty() ? Carried() : Carried(rec.frames.back()), cursor);
        // How far the whole frame moved the sample position, which is what each repeat adds to its
        // samples. It is zero for a frame without samples.
        f.drift = {FromSteps(cursor.x - before.x), FromSteps(cursor.y - before.y)};
        rec.frames.push_back(std::move(f));
        lastFirst = ++read;
    }
    // Later messages concern the whole recording, so they carry no frame number.
    r.frame = 0;
}

}  // namespace

uint32_t InputRecording::Checksum(std::string_view payload) {
    return Crc32(payload);
}

// Goes through the same two conversions as writing and reading, so the game can steer with the
// value a replay will read back. Input beyond ±1 is clamped.
Vector2 InputRecording::Quantize(Vector2 sample) {
    return {FromSteps(SampleSteps(sample.x)), FromSteps(SampleSteps(sample.y))};
}

uint64_t InputRecording::FrameCount() const {
    uint64_t n = 0;
    for (const Frame& f : frames)
        n += 1 + f.repeats;
    return n;
}

// `index_` is one past the stored frame being played and `copy_` counts its repeats given out so
// far. For A with 2 repeats and then B, the calls give A, A + drift, A + 2 × drift, B, and then
// false. Repeats change the samples alone; events, times and check stay the same.
bool InputRecording::FrameCursor::Next() {
    if (index_ > 0 && copy_ < (*frames_)[index_ - 1].repeats) {
        ++copy_;
        const Vector2 drift = (*frames_)[index_ - 1].drift;
        for (Vector2& s : frame_.samples)
            s += drift;
        ++number_;
        return true;
    }
    if (index_ >= frames_->size()) return false;
    frame_ = (*frames_)[index_++];
    // Cleared so that a frame taken from a run looks the same as one stored singly, which
    // operator== needs.
    frame_.repeats = 0;
    frame_.drift = {0, 0};
    copy_ = 0;
    ++number_;
    return true;
}

// Compares the frames unfolded, so a recording with one entry per frame equals its decoded form
// with runs folded.
bool InputRecording::operator==(const InputRecording& other) const {
    if (contentDigest != other.contentDigest || !(random == other.random) || startFiles != other.startFiles ||
        endFiles != other.endFiles || marks != other.marks)
        return false;
    FrameCursor a(frames), b(other.frames);
    for (;;) {
        const bool more = a.Next();
        // Both cursors advance once per turn and stay in step; if one ends first, the lengths
        // differ.
        if (more != b.Next()) return false;
        if (!more) return true;
        if (!(a.frame() == b.frame())) return false;
    }
}

std::string InputRecording::Encode(const InputRecording& rec) {
    std::string payload;
    ByteWriter w(payload);
    w.Le(rec.contentDigest);
    for (const uint32_t word : rec.random.s)
        w.Le(word);
    WriteFiles(w, rec.startFiles);
    WriteFiles(w, rec.endFiles);
    WriteMarks(w, rec.marks);
    WriteFrames(w, rec);

    // kMagic has no terminating zero, so its size must be given.
    std::string out(kMagic, sizeof kMagic);
    ByteWriter h(out);
    h.Le<uint16_t>(kVersion);
    h.Le<uint32_t>(0);
    h.Le(static_cast<uint32_t>(payload.size()));
    h.Le(Crc32(payload));
    out += payload;
    return out;
}

InputRecording InputRecording::Decode(std::string_view bytes, const std::string& where) {
    RecordingReader r(ReadHeader(bytes, where), where);
    InputRecording rec;
    rec.contentDigest = r.Le<uint64_t>("the content digest");
    for (uint32_t& word : rec.random.s)
        word = r.Le<uint32_t>("the random state");
    if (rec.random == Random::State{}) r.Fail("the random state is all zero, which no seed gives");
    rec.startFiles = ReadFiles(r, "the start file count");
    rec.endFiles = ReadFiles(r, "the end file count");
    rec.marks = ReadMarks(r);
    ReadFrames(r, rec);
    if (!r.atEnd()) r.Fail(fmt::format("{} bytes follow the last frame", r.left()));
    const uint64_t count = rec.FrameCount();
    // Marks precede the frames in the payload, so they can be checked just now that the count is
    // known. A mark at frame 0 is accepted.
    if (!rec.marks.empty() && rec.marks.back().frame > count)
        r.Fail(fmt::format("mark '{}' is at frame {}, after the last frame {}", rec.marks.back().text,
                           rec.marks.back().frame, count));
    return rec;
}

bool InputRecording::Save(const InputRecording& recording, const std::filesystem::path& file,
                          std::string* error) {
    // Decode refuses a longer recording, so this stops before anything is written. `error` may be
    // null.
    if (const uint64_t frames = recording.FrameCount(); frames > kMaxFrames) {
        if (error)
            *error = fmt::format("{}: the play has {} frames, more than the {} a replay runs", file.string(),
                                 frames, kMaxFrames);
        return false;
    }
    return DurableFile::Write(file, Encode(recording), DurableFile::kDefaultMode, error);
}

// Throws ContentError when the file is missing, too large or cannot be read.
InputRecording InputRecording::Load(const std::filesystem::path& file) {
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

// Depends on the relative names and bytes of the regular files, not on where the folder lies.
// Returns 0 when the walk fails, for example because the folder does not exist.
uint64_t InputRecording::FolderDigest(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec) return 0;
    // Directory iteration has no fixed order, and the hash depends on the order in which data is
    // added.
    std::sort(files.begin(), files.end());
    Fnv1a64 h;
    // Each name and each file goes in after its length, so that no two folders read the same.
    auto addLength = [&h](uint64_t n) {
        std::string le;
        ByteWriter(le).Le(n);
        h.Add(le);
    };
    std::vector<char> chunk(1 << 16);
    for (const fs::path& p : files) {
        const std::string name = fs::relative(p, folder, ec).generic_string();
        // Without lengths, a file "ab" holding "c" and a file "a" holding "bc" would both add
        // "abc".
        addLength(name.size());
        h.Add(name);
        addLength(fs::file_size(p, ec));
        std::ifstream in(p, std::ios::binary);
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // The last read usually comes up short and ends the loop, but its bytes still count,
            // hence gcount: 70000 bytes arrive as 65536 and then 4464.
            h.Add(std::string_view(chunk.data(), static_cast<size_t>(in.gcount())));
        }
    }
    return h.value();
}

}  // namespace engine
