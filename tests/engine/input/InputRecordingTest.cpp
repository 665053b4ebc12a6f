// The stored form of a recorded run: what goes in comes out, runs of still frames stay small, and a
// file that is damaged, cut off, foreign or out of range is refused with a message that says what.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/ByteWriter.h"
#include "engine/core/ContentError.h"
#include "engine/input/InputRecording.h"

using namespace engine;
using namespace std::string_literals;

namespace {

// Builds an event from the fields its kind uses and leaves the others at their defaults, so that
// comparing whole events stays meaningful.
InputEvent Change(InputEvent::Kind kind, uint8_t code = 0, bool down = false, Vector2 value = {0, 0}) {
    InputEvent e;
    e.kind = kind;
    e.code = code;
    e.down = down;
    e.value = value;
    return e;
}

// A touch needs two more fields than the other kinds: the key that tells fingers apart and the
// phase.
InputEvent Touch(long long key, PointerEvent::Type type, Vector2 at) {
    InputEvent e = Change(InputEvent::Kind::Touch, 0, false, at);
    e.touchKey = key;
    e.pointerType = type;
    return e;
}

// A recording with every kind of part: all kinds of input event, changing times and screen sizes,
// samples, a check, files and marks.
InputRecording Rich() {
    using K = InputEvent::Kind;
    // The refusal cases below start from this recording and change single parts by index, so the
    // order of its frames, events and marks matters to them.
    InputRecording r;
    r.contentDigest = 0x0123456789ABCDEFull;
    r.random = {{1, 2, 3, 0xFFFFFFFFu}};
    // The explicit length of 11, three control bytes and eight letters, keeps the leading zero
    // byte from ending the string.
    r.startFiles = {{"gamedata.bin", std::string("\0\1\2progress", 11)}};
    r.endFiles = {{"gamedata.bin", "later"}, {"other-file_2.txt", ""}};
    // Marks count frames from 1, with 0 for what happens before the first. The last one sits on
    // frame 3, the highest number three frames allow.
    r.marks = {{0, "scene 0 opened: Boot"}, {2, "level 1 won"}, {3, "scene 1 opened: Level 1"}};
    InputRecording::Frame a;
    a.frameSeconds = 0.02f;
    // Differs from the frame time, so mixing up the two when storing them would show.
    a.realSeconds = 0.0173f;
    // Later cases alter events 1 (key), 2 (mouse move), 3 (mouse button) and 8 (axis) of this
    // list; a new event belongs at the end.
    a.events = {Change(K::BeginFrame),
                Change(K::Key, static_cast<uint8_t>(InputKey::W), true),
                Change(K::MouseMove, 0, false, {10.5f, -3}),
                Change(K::MouseButton, 2, true, {640, 360}),
                Change(K::MouseWheel, 0, false, {0, -1}),
                Touch(-1234567890123LL, PointerEvent::Type::Cancel, {1.25f, 2.5f}),
                Change(K::GamepadConnected, 0, true),
                Change(K::GamepadButton, static_cast<uint8_t>(GamepadButton::DPadLeft), true),
                Change(K::GamepadAxis, static_cast<uint8_t>(GamepadAxis::RightTrigger), false, {-0.75f, 0}),
                Change(K::Reset)};
    // These values are whole multiples of 1/4096, so they survive storage exactly and the
    // recordings can be compared with ==.
    a.samples = {{1, -1}, {0.5f, 0.25f}};
    // Each frame starts as a copy of the one before, which gives the encoder both values that
    // change and values that stay: the third keeps the second's screen size but has no events,
    // samples or check.
    InputRecording::Frame b = a;
    b.events = {Touch(7, PointerEvent::Type::Down, {3, 4})};
    b.samples = {{-1, 1}};
    b.screenWidth = 1280;
    b.screenHeight = 720;
    b.check = 0xDEADBEEFu;
    InputRecording::Frame c = b;
    c.events.clear();
    c.samples.clear();
    c.check.reset();
    c.realSeconds = 0.5f;
    r.frames = {a, b, c};
    return r;
}

// Writes the lowest byte first, whatever the machine's own byte order: 0x01020304 becomes 04 03 02
// 01. The string must already reach at least four bytes past the position.
void PutU32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(static_cast<uint8_t>(v >> (8 * i)));
}

// Sets the header's payload length and checksum to match what follows the header, so that a case
// reaches the payload's own checks.
std::string Reseal(std::string bytes) {
    // The header takes 20 bytes, with the payload length at offset 12 and the checksum at 16.
    // Input shorter than that would make the subtraction wrap round.
    PutU32(bytes, 12, static_cast<uint32_t>(bytes.size() - 20));
    // The checksum covers only what follows the header, so writing it into the header does not
    // change its own value.
    PutU32(bytes, 16, InputRecording::Checksum(std::string_view(bytes).substr(20)));
    return bytes;
}

// A sealed file whose frame part is `frames` (its frame count and frames) written by hand. The frame
// count is the last thing before the frames, so it is the last byte of a recording without frames.
std::string WithFrames(const std::string& frames) {
    InputRecording r;
    // An all-zero random state is refused, and that refusal would hide the one the case is after.
    r.random = {{1, 1, 1, 1}};
    std::string bytes = InputRecording::Encode(r);
    // Takes off the frame count of zero, so that the count at the start of the given bytes takes
    // its place.
    bytes.pop_back();
    return Reseal(bytes + frames);
}

// A varint, as the frame part writes counts.
std::string Varint(uint64_t n) {
    std::string bytes;
    ByteWriter(bytes).Varint(n);
    return bytes;
}

// The frames of a recording as a replay plays them, repeats played out.
std::vector<InputRecording::Frame> PlayedOut(const InputRecording& r) {
    std::vector<InputRecording::Frame> frames;
    InputRecording::FrameCursor cursor(r.frames);
    while (cursor.Next())
        frames.push_back(cursor.frame());
    return frames;
}

// Returns the decoder's message, or a text that matches none of the expected ones if the bytes
// were accepted. Only ContentError counts as a refusal; another exception leaves the function and
// fails the test.
std::string Refusal(const std::string& bytes) {
    try {
        InputRecording::Decode(bytes, "play.fbplay");
    } catch (const ContentError& e) {
        return e.what();
    }
    return "(accepted)";
}

}  // namespace

TEST(InputRecordingTest, WhatIsEncodedDecodesTheSame) {
    const InputRecording rich = Rich();
    // Compares the whole recording at once, files, marks and random state included.
    EXPECT_EQ(InputRecording::Decode(InputRecording::Encode(rich), "rich"), rich);

    InputRecording still;
    still.random = {{5, 6, 7, 8}};
    still.frames.assign(5000, InputRecording::Frame{});
    for (auto& f : still.frames)
        f.samples = {{0.25f, -0.5f}};
    // A single check in the middle makes this frame unlike its neighbours, so it cannot be folded
    // into a repeat.
    still.frames[2500].check = 42;
    const std::string bytes = InputRecording::Encode(still);
    EXPECT_EQ(InputRecording::Decode(bytes, "still"), still);
    // Two runs of repeated frames around the one with a check: a handful of bytes, not thousands.
    EXPECT_LT(bytes.size(), 120u) << "still frames are stored as repeats";
}

TEST(InputRecordingTest, RepeatsAreKeptAsCountsNotExpanded) {
    // One frame and a repeat of the longest run a replay plays: a few bytes stand for a million
    // frames, and reading them makes one frame with a count.
    const uint64_t most = InputRecording::kMaxFrames;
    const InputRecording longest =
        InputRecording::Decode(WithFrames(Varint(most) + "\x00\x40"s + Varint(most - 1)), "long.fbplay");
    ASSERT_EQ(longest.frames.size(), 1u);
    EXPECT_EQ(longest.frames[0].repeats, most - 1);
    EXPECT_EQ(longest.FrameCount(), most);
    // What is saved can be loaded: a frame more than a replay runs is not written at all.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("long-" + std::to_string(::getpid()) + ".fbplay");
    std::string error;
    ASSERT_TRUE(InputRecording::Save(longest, file, &error)) << error;
    EXPECT_EQ(InputRecording::Load(file), longest);
    InputRecording tooLong = longest;
    ++tooLong.frames[0].repeats;
    std::filesystem::remove(file);
    EXPECT_FALSE(InputRecording::Save(tooLong, file, &error));
    EXPECT_NE(error.find("the play has 1048577 frames, more than the 1048576 a replay runs"),
              std::string::npos)
        << error;
    EXPECT_FALSE(std::filesystem::exists(file));

    // A stick turning at a steady rate: every frame's sample one step on from the last, each frame
    // the same bytes. Stored as one repeat, read back as one frame with a drift, played out the same.
    InputRecording turning;
    turning.random = {{3, 1, 4, 1}};
    for (int step = -2000; step < 2000; ++step) {
        InputRecording::Frame f;
        f.samples = {{static_cast<float>(step) / 4096, 0.5f}};
        turning.frames.push_back(f);
    }
    turning.frames[100].check = 7;  // a frame in between that is not like the others
    const std::string bytes = InputRecording::Encode(turning);
    EXPECT_LT(bytes.size(), 100u);
    const InputRecording back = InputRecording::Decode(bytes, "turning");
    EXPECT_LE(back.frames.size(), 4u);
    EXPECT_EQ(back.FrameCount(), 4000u);
    EXPECT_EQ(PlayedOut(back), turning.frames);
    EXPECT_EQ(back, turning);
    EXPECT_EQ(InputRecording::Encode(back), bytes) << "a recording read back writes the same bytes";

    // Frames with repeats of their own play out as the frames they stand for.
    InputRecording grouped;
    grouped.random = turning.random;
    grouped.frames.resize(1);
    grouped.frames[0].samples = {{-2000.0f / 4096, 0.5f}};
    grouped.frames[0].drift = {1.0f / 4096, 0};
    grouped.frames[0].repeats = 99;
    grouped.frames.push_back(turning.frames[100]);
    grouped.frames.push_back(turning.frames[101]);
    grouped.frames.back().drift = {1.0f / 4096, 0};
    grouped.frames.back().repeats = 3898;
    EXPECT_EQ(grouped, turning);
    EXPECT_EQ(InputRecording::Encode(grouped), bytes);
    grouped.frames.back().repeats = 3897;
    EXPECT_FALSE(grouped == turning) << "one frame short";
}

TEST(InputRecordingTest, SamplesAreStoredInStepsOfAFourThousandAndNinetySixth) {
    // Values are multiplied by 4096 and rounded: -0.00013 gives -0.53 and so step -1, 0.00005
    // gives 0.2 and so 0, and 0.3 gives 1228.8 and so 1229.
    const struct {
        Vector2 given, stored;
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{1, -1}, {1, -1}},
        {{0.5f, 0.25f}, {0.5f, 0.25f}},
        {{1.7f, -3}, {1, -1}},                                    // clamped
        {{0.00005f, -0.00013f}, {0, -1.0f / 4096}},               // rounded to the nearest step
        {{0.70710678f, 0.3f}, {2896.0f / 4096, 1229.0f / 4096}},  // a diagonal and a slow tilt
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.given.x << ", " << c.given.y);
        // Quantize must agree with a trip through the file, checked below with the raw value, so
        // that a game using it sees the same samples when recorded and when replayed.
        EXPECT_EQ(InputRecording::Quantize(c.given), c.stored);
        InputRecording r;
        r.random = {{1, 1, 1, 1}};
        r.frames.resize(1);
        r.frames[0].samples = {c.given};
        EXPECT_EQ(InputRecording::Decode(InputRecording::Encode(r), "r").frames[0].samples[0], c.stored);
    }
}

TEST(InputRecordingTest, DamagedForeignOrOutOfRangeFilesAreRefused) {
    const std::string good = InputRecording::Encode(Rich());
    auto changed = [](const std::function<void(InputRecording&)>& change) {
        InputRecording r = Rich();
        change(r);
        return InputRecording::Encode(r);
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"empty", "", "not a play recording"},
        {"another format", "\x89PNG\r\n\x1a\n" + good.substr(8), "not a play recording"},
        {"wrong magic", "FBPLAX" + good.substr(6), "not a play recording"},
        {"cut inside the header", good.substr(0, 13), "the data ends inside the header"},
        {"another version", good.substr(0, 6) + std::string("\x02\x00", 2) + good.substr(8),
         "format version 2; this program reads version 1"},
        {"header flags", good.substr(0, 8) + "\x01" + good.substr(9), "unknown header flags 0x1"},
        {"cut off", good.substr(0, good.size() - 1), "cut off or padded"},
        {"padded", good + '\0', "cut off or padded"},
        {"a changed byte", good.substr(0, 40) + static_cast<char>(good[40] ^ 0x10) + good.substr(41),
         "the checksum does not match: the file is damaged"},
        {"a negative frame time", changed([](auto& r) { r.frames[1].frameSeconds = -0.02f; }),
         "frame 2: the frame time -0.02 s is outside 0 .. 3600 s"},
        {"a real time that is not a number", changed([](auto& r) { r.frames[2].realSeconds = nan; }),
         "frame 3: the real time nan s is outside"},
        {"a frame of two hours", changed([](auto& r) { r.frames[0].frameSeconds = 7200; }),
         "frame 1: the frame time 7200 s"},
        {"no screen", changed([](auto& r) { r.frames[1].screenWidth = 0; }),
         "frame 2: the screen size 0 × 720 is outside 1 .. 8192 pixels"},
        {"an unknown key", changed([](auto& r) { r.frames[0].events[1].code = 200; }),
         "frame 1: the key 200 is outside 1 .. "},
        {"no key", changed([](auto& r) { r.frames[0].events[1].code = 0; }), "frame 1: the key 0 is outside"},
        {"a fourth mouse button", changed([](auto& r) { r.frames[0].events[3].code = 3; }),
         "the mouse button 3 is outside 0 .. 2"},
        {"a pointer at infinity",
         changed([](auto& r) { r.frames[0].events[2].value.x = std::numeric_limits<float>::infinity(); }),
         "the mouse position (inf, -3) is not a finite position"},
        {"a touch far off the screen", changed([](auto& r) { r.frames[1].events[0].value.y = 3e7f; }),
         "frame 2: the touch position (3, 30000000) is not a finite position"},
        {"an unknown touch phase",
         changed([](auto& r) { r.frames[1].events[0].pointerType = static_cast<PointerEvent::Type>(9); }),
         "the touch event type 9 is outside 0 .. 3"},
        {"an axis past full tilt", changed([](auto& r) { r.frames[0].events[8].value.x = 1.5f; }),
         "the axis value 1.5 is outside -1 .. 1"},
        {"an unknown controller axis", changed([](auto& r) { r.frames[0].events[8].code = 6; }),
         "the controller axis 6 is outside 0 .. 5"},
        {"an unknown kind of event", WithFrames(std::string("\x01\x08\x01\x0A", 4)),
         "frame 1: input event byte 0x0a names no known kind of event"},
        {"stray bits on an event", WithFrames(std::string("\x01\x08\x01\x20", 4)),
         "input event byte 0x20 names no known kind"},
        {"events announced but none listed", WithFrames(std::string("\x01\x08\x00", 3)),
         "the frame says it has events but lists none"},
        {"a mark after the last frame", changed([](auto& r) {
             r.marks.push_back({4, "later"});
         }),
         "mark 'later' is at frame 4, after the last frame 3"},
        {"marks out of order", changed([](auto& r) { std::swap(r.marks[0], r.marks[1]); }),
         "mark 'scene 0 opened: Boot' at frame 0 comes after one at frame 2"},
        {"a file outside the data folder", changed([](auto& r) { r.endFiles["../gamedata.bin"] = "x"; }),
         "'../gamedata.bin' is not a plain file name"},
        {"a file without a name", changed([](auto& r) { r.startFiles[""] = "x"; }),
         "'' is not a plain file name"},
        {"a random state no seed gives", changed([](auto& r) { r.random = {}; }),
         "the random state is all zero"},
        {"unknown frame parts", WithFrames(std::string("\x01\x80", 2)), "frame 1: unknown frame parts 0x80"},
        {"a sample past full tilt", WithFrames(std::string("\x01\x10\x01\x82\x40\x00", 6)),
         "frame 1: steering sample 1 leaves the range ±1 (a change of 4097 steps from 0)"},
        {"a sample change far past full tilt",
         WithFrames(std::string("\x01\x10\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01\x00", 14)),
         "frame 1: steering sample 1 leaves the range"},
        {"a varint of more than 64 bits",
         WithFrames(std::string("\x01\x10\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x00", 14)),
         "a steering sample is not a number of at most 64 bits"},
        {"more frames than a replay runs", WithFrames(std::string("\x81\x80\x40", 3)),
         "the frame count 1048577 is more than 1048576"},
        {"one frame repeated for days", WithFrames(Varint(1 << 24) + "\x00\x40"s + Varint((1 << 24) - 1)),
         "the frame count 16777216 is more than 1048576"},
        // Repeats of a frame whose samples move: each repeat moves them on again, until one passes
        // full tilt (steps of 1/4096; the sample's change is stored zigzagged).
        {"a repeat that turns the stick past full tilt",
         WithFrames(Varint(5) + "\x10\x01" + Varint(8000) + "\x00\x40\x04"s),
         "frame 2: steering sample 1 leaves the range ±1 (a change of 4000 steps from 4000)"},
        {"a repeat whose second sample leaves on the other axis",
         WithFrames(Varint(3) + "\x10\x02" + Varint(2000) + "\x00"s + Varint(2000) + Varint(5999) +
                    "\x40\x02"),
         "frame 2: steering sample 2 leaves the range ±1 (a change of -3000 steps from -3000)"},
        {"a slow turn repeated one frame too long",
         WithFrames(Varint(4097) + "\x10\x01" + Varint(2) + "\x00\x40"s + Varint(4096)),
         "frame 4097: steering sample 1 leaves the range ±1 (a change of 1 steps from 4096)"},
        {"fewer frames than announced", WithFrames(std::string("\x03\x00\x00", 3)),
         "frame 3: the data ends inside a frame's parts"},
        {"a repeat before any frame", WithFrames(std::string("\x02\x40\x01", 3)),
         "frame 1: a repeat comes before any frame"},
        {"a repeat past the last frame", WithFrames(std::string("\x02\x00\x40\x02", 4)),
         "frame 2: a repeat of 2 frames does not fit the 1 frames left"},
        {"bytes after the last frame", WithFrames(std::string("\x01\x00\x00", 3)),
         "1 bytes follow the last frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = Refusal(c.bytes);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(message.rfind("play.fbplay: ", 0), 0u) << message;
    }
}
