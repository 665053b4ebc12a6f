// Feeds arbitrary bytes to the recording reader. It must never crash, must refuse with a ContentError
// only, must hold what it accepts in memory in proportion to the input (repeats stay counts), and
// whatever it accepts must encode and read back to the same recording.
//
// The first input byte picks the mode: odd, the rest is a whole file; even, the rest is the payload,
// which the harness seals with a correct header and checksum so that the fuzzer reaches the frames
// behind the checksum test.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/ByteWriter.h"
#include "engine/core/ContentError.h"
#include "engine/input/InputRecording.h"

namespace {

std::string Seal(const uint8_t* payload, size_t size) {
    const std::string body(reinterpret_cast<const char*>(payload), size);
    std::string file = "FBPLAY";
    engine::ByteWriter w(file);
    w.Le<uint16_t>(engine::InputRecording::kVersion);
    w.Le<uint32_t>(0);
    w.Le(static_cast<uint32_t>(body.size()));
    w.Le(engine::InputRecording::Checksum(body));
    w.Bytes(body);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using engine::InputRecording;
    if (size == 0) return 0;
    const std::string bytes = (data[0] & 1) ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                            : Seal(data + 1, size - 1);
    InputRecording recording;
    try {
        recording = InputRecording::Decode(bytes, "fuzz");
    } catch (const engine::ContentError&) {
        return 0;
    }
    // Every frame takes at least one byte of the file.
    if (recording.frames.size() > bytes.size()) __builtin_trap();
    if (recording.FrameCount() > InputRecording::kMaxFrames) __builtin_trap();
    // Encoding plays the repeats out; long ones are left to the unit tests.
    if (recording.FrameCount() > 100000) return 0;
    const InputRecording reread = InputRecording::Decode(InputRecording::Encode(recording), "fuzz again");
    if (!(reread == recording)) __builtin_trap();
    return 0;
}
