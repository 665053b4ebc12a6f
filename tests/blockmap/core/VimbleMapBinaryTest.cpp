/*
 * Exercises the binary map codec by round trip and by deliberate damage. The tests encode the one
 * map that Sample() builds, then decode it straight back or change bytes at known offsets first.
 * Damage left unsealed must be rejected, while edits passed through Reseal() carry a fresh
 * checksum and so reach the checks on the content itself. Those offsets depend on Sample()'s exact
 * contents, so a change there means recomputing them.
 */
#include "blockmap/core/VimbleMapBinary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapDigest.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

using namespace VimbleMapEditor::Core;

namespace {

// Layer 0 ends up with six slots, layer 1 is null and layer 2 is unnamed, empty and hidden, so a
// round trip meets missing entries at both levels.
std::unique_ptr<VimbleMap> Sample() {
    auto map = std::make_unique<VimbleMap>();
    map->name = "Sampl\xC3\xA9";
    VimbleLayer& a = map->AddLayer("Ground");
    for (int i = 0; i < 5; ++i) {
        auto b = std::make_unique<VimbleBlock>();
        // The first three blocks put one axis each at a 16-bit limit: x at -32768, y at 65535, z
        // at 32767.
        b->SetPosition({i == 0 ? -32768 : i, i == 1 ? 65535 : i, i == 2 ? 32767 : -i});
        b->SetRotZ(i % 4);
        b->SetIndex(i == 3 ? -1 : i * 1000);
        if (i % 2) b->SetData("data " + std::to_string(i));
        a.Blocks.push_back(std::move(b));
    }
    // Shifts the later blocks up by one: the block made with i = 3, with index -1 and "data 3",
    // ends in slot 4. The tests address blocks by these shifted slots.
    a.Blocks.insert(a.Blocks.begin() + 2, nullptr);
    map->Layers().push_back(nullptr);
    map->AddLayer("").Visible = false;
    return map;
}

// 64-bit FNV-1a, which must agree with the checksum Decode expects. The cast to uint8_t keeps
// bytes from 0x80 up, such as the last two of the map name, from being sign-extended where char is
// signed.
uint64_t Fnv(std::string_view s) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (char c : s)
        h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
    return h;
}

// Re-seals bytes after an edit, so that the check behind the checksum is reached.
std::string Reseal(std::string bytes) {
    // The last 8 bytes hold the checksum, low byte first, and are left out of the hash. Input
    // shorter than 8 bytes would make size() - 8 wrap.
    const uint64_t h = Fnv(std::string_view(bytes).substr(0, bytes.size() - 8));
    for (int i = 0; i < 8; ++i)
        bytes[bytes.size() - 8 + static_cast<size_t>(i)] = static_cast<char>(h >> (8 * i));
    return bytes;
}

// An empty result means that Decode accepted the bytes, so a search in it for an expected message
// fails the test.
std::string ErrorOf(const std::string& bytes) {
    try {
        VimbleMapBinary::Decode(bytes, "m.vmap");
    } catch (const engine::ContentError& e) {
        return e.what();
    }
    return "";
}

// The offset of the first block record of layer 0 in Sample(): header, name, layer count, presence,
// layer name, visibility, block count.
constexpr size_t kFirstRecord = 16 + 4 + 7 + 4 + 1 + 4 + 6 + 1 + 4;

}  // namespace

TEST(VimbleMapBinary, RoundTripsEveryField) {
    const auto map = Sample();
    const std::string bytes = VimbleMapBinary::Encode(*map);
    EXPECT_TRUE(VimbleMapBinary::HasSignature(bytes));
    const auto back = VimbleMapBinary::Decode(bytes, "m.vmap");
    EXPECT_EQ(MapDigest(*back), MapDigest(*map));
    EXPECT_EQ(back->name, map->name);
    EXPECT_EQ((*back)[1], nullptr);
    EXPECT_FALSE((*back)[2]->Visible);
    EXPECT_EQ((*back)(2, 0), nullptr);
    EXPECT_EQ((*back)(3, 0)->Data(), "");
    EXPECT_EQ((*back)(4, 0)->Data(), "data 3");
    EXPECT_EQ(VimbleMapBinary::Encode(*back), bytes);

    const auto file = std::filesystem::temp_directory_path() /
                      ("vimble-binary-roundtrip-" + std::to_string(::getpid()) + ".vmap");
    VimbleMapBinary::Save(*map, file);
    EXPECT_EQ(MapDigest(*VimbleMapBinary::Load(file)), MapDigest(*map));
    std::filesystem::remove(file);
}

TEST(VimbleMapBinary, EveryCutOffFileIsRejected) {
    const std::string bytes = VimbleMapBinary::Encode(*Sample());
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(VimbleMapBinary::Decode(bytes.substr(0, n), "m"), engine::ContentError) << n;
    EXPECT_NE(ErrorOf(bytes + "x").find("cut off or padded"), std::string::npos);
}

TEST(VimbleMapBinary, EveryFlippedByteIsRejected) {
    const std::string bytes = VimbleMapBinary::Encode(*Sample());
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string damaged = bytes;
        // XOR with a nonzero mask guarantees a changed byte. No reseal follows, and the loop
        // covers the checksum bytes too.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x10);
        EXPECT_THROW(VimbleMapBinary::Decode(damaged, "m"), engine::ContentError) << i;
    }
}

TEST(VimbleMapBinary, ARotationAboveThreeIsClampedWithOneWarningNamingTheFirstBlock) {
    std::string bytes = VimbleMapBinary::Encode(*Sample());
    // Records are 12 bytes with the rotation at offset 1, and a missing block still takes a whole
    // record. Slot 4 therefore starts at 47 + 48 = 95.
    bytes[kFirstRecord + 12 + 1] = 7;      // block 1
    bytes[kFirstRecord + 4 * 12 + 1] = 9;  // block 4 (block 2 is missing)
    bytes = Reseal(bytes);
    engine::LogCapture log;
    const auto map = VimbleMapBinary::Decode(bytes, "m.vmap");
    std::vector<int> rotations;
    for (const auto& b : (*map)[0]->Blocks)
        rotations.push_back(b ? b->RotZ() : -1);
    EXPECT_EQ(rotations, (std::vector<int>{0, 3, -1, 2, 3, 0}));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(
        log.Lines()[0].text,
        "m.vmap: layer 0 'Ground': block 1: rotation 7 is outside 0 to 3 quarter turns: read as 3 (here "
        "and in any further block of the file)");
}

TEST(VimbleMapBinary, SealedButInvalidContentIsNamedWhereItIs) {
    const std::string good = VimbleMapBinary::Encode(*Sample());
    struct Case {
        const char* what;
        std::string (*edit)(std::string);
        std::string message;
    };
    const Case cases[] = {
        {"not a map",
         [](std::string b) {
             // Left unsealed: the signature message must win over the checksum one.
             b[0] = 'X';
             return b;
         },
         "m.vmap: not a binary block map"},
        {"newer version",
         [](std::string b) {
             b[4] = 2;
             return Reseal(b);
         },
         "format version 2 is not one this program reads"},
        {"header flags",
         [](std::string b) {
             b[6] = 1;
             return Reseal(b);
         },
         "unknown header flags 0x1"},
        {"record flags",
         [](std::string b) {
             b[kFirstRecord] = 9;
             return Reseal(b);
         },
         "layer 0 'Ground': block 0: flags 0x9"},
        {"data on a missing block",
         [](std::string b) {
             b[kFirstRecord + 24] = 2;
             return Reseal(b);
         },
         "block 2: flags 0x2"},
        {"visibility",
         [](std::string b) {
             b[kFirstRecord - 5] = 3;
             return Reseal(b);
         },
         "layer 0 'Ground': visibility byte 3"},
        {"block count",
         [](std::string b) {
             // Last byte of the block count: low byte first, 6 becomes 0x10000006, far more
             // records than the file holds.
             b[kFirstRecord - 1] = 0x10;
             return Reseal(b);
         },
         "layer 0 'Ground': the file ends at byte"},
        {"layer count",
         [](std::string b) {
             b[16 + 4 + 7 + 3] = 0x7f;
             return Reseal(b);
         },
         "inside the layers"},
        {"checksum",
         [](std::string b) {
             b[kFirstRecord + 4] ^= 1;
             return b;
         },
         "the checksum does not match"},
    };
    for (const Case& c : cases) {
        const std::string message = ErrorOf(c.edit(good));
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
}
