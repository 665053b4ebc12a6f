// Feeds arbitrary bytes to the binary map reader. It must never crash, must refuse with a
// ContentError only, and whatever it accepts must encode and read back to the same map.
//
// The first input byte picks the mode: odd, the rest is a whole file; even, the rest is the part
// between header and checksum, which the harness seals with a correct header and checksum so that
// the fuzzer reaches the layer and block parsing behind the checksum test.

#include <cstddef>
#include <cstdint>
#include <string>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapBinary.h"
#include "blockmap/core/VimbleMapDigest.h"
#include "engine/core/Reflection.h"

namespace {

uint64_t Fnv(const std::string& s) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (char c : s)
        h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
    return h;
}

template <class T>
void Le(std::string& out, T v) {
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>(static_cast<uint64_t>(v) >> (8 * i)));
}

std::string Seal(const uint8_t* payload, size_t size) {
    std::string file = "VMAP";
    Le<uint16_t>(file, 1);
    Le<uint16_t>(file, 0);
    Le<uint64_t>(file, size);
    file.append(reinterpret_cast<const char*>(payload), size);
    Le<uint64_t>(file, Fnv(file));
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using VimbleMapEditor::Core::VimbleMapBinary;
    if (size == 0) return 0;
    const std::string bytes = (data[0] & 1) ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                            : Seal(data + 1, size - 1);
    std::unique_ptr<VimbleMapEditor::Core::VimbleMap> map;
    try {
        map = VimbleMapBinary::Decode(bytes, "fuzz");
    } catch (const engine::ContentError&) {
        return 0;
    }
    const std::string again = VimbleMapBinary::Encode(*map);
    const auto reread = VimbleMapBinary::Decode(again, "fuzz again");
    if (VimbleMapEditor::Core::MapDigest(*reread) != VimbleMapEditor::Core::MapDigest(*map)) __builtin_trap();
    return 0;
}
