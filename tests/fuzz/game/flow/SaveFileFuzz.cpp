// Feeds arbitrary bytes to the progress reader. It must never crash or misbehave, must explain every
// refusal, and whatever it accepts must come back the same after writing and reading again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "game/flow/SaveStream.h"

using namespace firebrigade;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto decoded = SaveStream::Decode(std::span<const std::uint8_t>(data, size), &error);
    if (!decoded) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    auto bytes = SaveStream::Encode(*decoded);
    std::string again;
    auto reread = SaveStream::Decode(bytes, &again);
    if (!reread || !(*reread == *decoded)) __builtin_trap();
    return 0;
}
