#pragma once
// A recorded run: what a run of the engine took from outside, frame by frame, so that it can be run
// again with the same outcome. InputRecorder makes one while the engine runs, InputReplayer plays one
// back; this class holds the data and its stored form.
//
// Per frame: the frame time and real time Tick was given, the screen size, the input changes in the
// order they were applied (InputEvent), the steering samples the game read in its physics steps
// (stored in steps of 1/kSampleScale, so a recorder hands the game the stored value, not the live
// one), and now and then a check value the game computes from its state, which a replay compares.
// Besides the frames: the shared random generator's state and a digest of the content folder at the
// start, named files of the data folder as they were at the start and at the end, and marks (moments
// of the outcome, such as "level 1 won", with their frame).
//
// Stored form, version 1 (integers little-endian; varint: 7 bits a byte, low bits first, high bit
// set on all but the last byte; zigzag: 0, -1, 1, -2 ... as 0, 1, 2, 3 ...; f32: IEEE 754 bits;
// string: varint byte length, then the bytes):
//   header   "FBPLAY", u16 version, u32 flags (0), u32 payload length, u32 CRC-32 of the payload
//            (the polynomial 0xEDB88320 of zip and PNG)
//   payload  u64 content digest, u32 × 4 random state,
//            varint start file count, then per file: string name, string bytes; the same for the
//            end files; varint mark count, then per mark: varint frame (from 1), string text;
//            varint frame count, then per frame:
//              u8 parts (bit 0 frame time, 1 real time, 2 screen size, 3 events, 4 samples, 5 check;
//                        bits 6 and 7 are 0); the parts that are set follow in this order:
//              f32 frame time; f32 real time; u16 width, u16 height;
//              varint event count, events; varint sample count, samples; u32 check.
//            A frame without bit 0, 1 or 2 has the value of the frame before (for the first frame:
//            1/60 s, 1/60 s and 960 × 540). A parts byte of 64 (bit 6 alone) is followed by a varint
//            n instead: the bytes of the last frame written out stand for the next n frames too
//            (a run of frames without input and with the stick held still costs three bytes).
//            At most kMaxFrames frames.
//   event    u8 kind (InputEvent::Kind in bits 0-3, bit 4 down or connected, bits 5-7 0), then by
//            kind: BeginFrame, Reset, GamepadConnected: nothing; Key, GamepadButton: u8 code;
//            MouseMove, MouseWheel: f32 x, f32 y; MouseButton: u8 button, f32 x, f32 y;
//            Touch: u8 pointer event type, zigzag varint finger key, f32 x, f32 y;
//            GamepadAxis: u8 axis, f32 value
//   sample   zigzag varint change of x, then of y, from the sample before (the first from 0, 0),
//            in steps of 1/kSampleScale
// Reading checks the signature, the version, the flags, the payload length against the file, the
// checksum, every count against the bytes left, every value's range, and that nothing is left over;
// any failure throws engine::ContentError naming the file, the frame and what is wrong. A repeat is
// read as a count on its frame (Frame::repeats), not expanded: a few bytes may stand for the longest
// recording, and what a recording holds in memory is in proportion to its file.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/input/InputEvent.h"

namespace engine {

class InputRecording {
  public:
    static constexpr uint16_t kVersion = 1;
    static constexpr int kSampleScale = 4096;
    static constexpr float kMaxSeconds = 3600;  // a frame time or real time above this is damage
    // What a recording may ask a replay for: frames (over four and a half hours at 60 a second) and a
    // screen side in pixels (what a window may have; the picture is drawn at the recorded size).
    static constexpr uint64_t kMaxFrames = uint64_t{1} << 20;
    static constexpr int kMaxScreenSide = 8192;
    static constexpr float kMaxPosition = 1e6f;  // pixels, for pointer positions and wheel steps
    static constexpr size_t kMaxFileBytes = size_t{256} << 20;

    struct Frame {
        float frameSeconds = 1.0f / 60.0f;
        float realSeconds = 1.0f / 60.0f;
        int screenWidth = 960;
        int screenHeight = 540;
        std::vector<InputEvent> events;
        std::vector<Vector2> samples;  // multiples of 1/kSampleScale within -1 .. 1
        std::optional<uint32_t> check;
        // This frame stands for 1 + `repeats` frames in a row: each further one is the same frame with
        // its steering samples moved on by `drift` (a multiple of 1/kSampleScale) from the one before,
        // so a stick turning at a steady rate repeats as well as one held still. Decode makes repeats
        // out of the stored form's; a recorder makes frames without. FrameCursor plays them out.
        uint64_t repeats = 0;
        Vector2 drift{0, 0};
        bool operator==(const Frame&) const = default;
    };
    struct Mark {
        uint64_t frame = 0;  // the frame it happened in, from 1 (0: before the first)
        std::string text;
        bool operator==(const Mark&) const = default;
    };

    uint64_t contentDigest = 0;
    Random::State random{};
    std::map<std::string, std::string> startFiles;  // name in the data folder → bytes
    std::map<std::string, std::string> endFiles;
    std::vector<Mark> marks;
    std::vector<Frame> frames;

    // Two recordings are the same when they play the same frames, however those are grouped into
    // repeats.
    bool operator==(const InputRecording& other) const;

    // The number of frames played, repeats included.
    uint64_t FrameCount() const;

    // Goes through the frames one by one, repeats played out, without expanding them.
    class FrameCursor {
      public:
        explicit FrameCursor(const std::vector<Frame>& frames) : frames_(&frames) {}
        // Moves to the next frame; false after the last.
        bool Next();
        // The frame moved to, with its samples as this repeat has them (and no repeats of its own).
        const Frame& frame() const { return frame_; }
        // Its number, from 1.
        uint64_t number() const { return number_; }

      private:
        const std::vector<Frame>* frames_;
        size_t index_ = 0;   // into frames_, of the frame after the one moved to
        uint64_t copy_ = 0;  // which repeat of frames_[index_ - 1] the frame is (0: the frame itself)
        uint64_t number_ = 0;
        Frame frame_;
    };

    // The stored value of a steering sample: each axis clamped to -1 .. 1 and rounded to the nearest
    // step of 1/kSampleScale.
    static Vector2 Quantize(Vector2 sample);

    // The CRC-32 the header holds for a payload.
    static uint32_t Checksum(std::string_view payload);

    static std::string Encode(const InputRecording& recording);
    // `where` names the source in error messages. Throws ContentError.
    static InputRecording Decode(std::string_view bytes, const std::string& where);

    // Writes through DurableFile, so a failed write leaves no half file; false with the reason in
    // `error` when it cannot, or when the recording has more frames than Load accepts (kMaxFrames).
    static bool Save(const InputRecording& recording, const std::filesystem::path& file,
                     std::string* error = nullptr);
    // Throws ContentError when the file cannot be read (missing, not a regular file, larger than
    // kMaxFileBytes) or is not a valid recording.
    static InputRecording Load(const std::filesystem::path& file);

    // FNV-1a 64 over every regular file under `folder`, sorted by relative path: the path's length
    // (u64) and bytes, then the file's length and bytes. 0 for a folder that cannot be read.
    static uint64_t FolderDigest(const std::filesystem::path& folder);
};

}  // namespace engine
