// What the store does with damaged files and with saves that do not finish.
#include <gtest/gtest.h>

#include <set>

#include "tests/game/flow/SaveStoreTest.h"
#include "tests/game/flow/StreamBuilder.h"

namespace {

namespace fs = std::filesystem;

using SaveSafetyTest = SaveStoreTest;

TEST_F(SaveSafetyTest, DamagedFileIsKeptAsideWarnedAboutAndReplacedByTheDefaults) {
    const Bytes good = Encoded(GameData(6, 1200, 5, 3, 17));
    auto cut = [&](std::size_t size) {
        return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    };
    auto patched = [&](std::size_t offset, std::uint8_t value) {
        Bytes bytes = good;
        bytes[offset] = value;
        return bytes;
    };
    Bytes inserted = good;
    inserted.insert(inserted.begin() + 150, 0x20);
    Bytes noise(212);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>(i * 151 + 7);
    StreamBuilder otherRecord;
    otherRecord.Header().Library(2).Byte(0x05).Int32(1).String("Settings").Int32(0).Int32(2).End();

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"truncated in the header", cut(9)},
        {"truncated in the library name", cut(60)},
        {"truncated in the member names", cut(130)},
        {"truncated in the values", cut(200)},
        {"truncated before the end record", cut(211)},
        {"another record", otherRecord.bytes},
        {"another class name", patched(100, 'X')},
        {"a member renamed", patched(125, 'X')},
        {"a byte inserted", inserted},
        {"noise", noise},
    };
    for (const auto& c : cases) {
        for (const auto& old : FilesStartingWith("gamedata.bin.corrupt-"))
            fs::remove(old);
        Write(File(), c.bytes);
        log.Clear();

        EXPECT_EQ(SaveLoad::Load(), GameData(1, 0, 3, 0, 0)) << c.what;

        auto aside = FilesStartingWith("gamedata.bin.corrupt-");
        ASSERT_EQ(aside.size(), 1u) << c.what;
        EXPECT_EQ(Read(aside[0]), c.bytes) << c.what;
        EXPECT_EQ(Read(File()), Encoded(GameData(1, 0, 3, 0, 0))) << c.what;
        bool warned = false;
        for (const auto& line : log.Lines())
            warned = warned || (line.level == engine::LogLevel::Warning &&
                                line.text.find("is damaged") != std::string::npos &&
                                line.text.find(aside[0].filename().string()) != std::string::npos);
        EXPECT_TRUE(warned) << c.what;
        // The next run is clean.
        log.Clear();
        EXPECT_EQ(SaveLoad::Load(), GameData(1, 0, 3, 0, 0)) << c.what;
        EXPECT_TRUE(log.Lines().empty()) << c.what;
    }
    // A damaged file is not a first run.
    EXPECT_EQ(EventsLogged(), 0u);
}

TEST_F(SaveSafetyTest, ExtraBytesAfterTheEndRecordAreIgnored) {
    Bytes longer = Encoded(GameData(6, 1200, 5, 3, 17));
    longer.insert(longer.end(), {0x00, 0xFF, 0x0B});
    Write(File(), longer);
    EXPECT_EQ(SaveLoad::Load(), GameData(6, 1200, 5, 3, 17));
    EXPECT_TRUE(FilesStartingWith("gamedata.bin.corrupt-").empty());
}

TEST_F(SaveSafetyTest, EveryDamagedFileGetsItsOwnName) {
    for (int i = 0; i < 3; ++i) {
        Write(File(), Bytes{0x00, static_cast<std::uint8_t>(i)});
        SaveLoad::Load();
    }
    auto aside = FilesStartingWith("gamedata.bin.corrupt-");
    ASSERT_EQ(aside.size(), 3u);
    std::set<Bytes> contents;
    for (const auto& path : aside)
        contents.insert(Read(path));
    EXPECT_EQ(contents.size(), 3u);
}

TEST_F(SaveSafetyTest, SomethingUnreadableInThePlaceOfTheFileIsMovedAside) {
    fs::create_directory(File());
    EXPECT_EQ(SaveLoad::Load(), GameData(1, 0, 3, 0, 0));
    auto aside = FilesStartingWith("gamedata.bin.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::is_directory(aside[0]));
    EXPECT_EQ(Read(File()), Encoded(GameData(1, 0, 3, 0, 0)));
    EXPECT_EQ(EventsLogged(), 0u);
}

TEST_F(SaveSafetyTest, SaveStoppedBetweenWritingAndRenamingLeavesTheOldProgress) {
    SaveLoad::Save(4, 900, 5, 1, 8);
    fs::path temporary;
    engine::DurableFile::SetFaultHook([&](engine::DurableFile::Step step, const fs::path& file) {
        if (step != engine::DurableFile::Step::Replace) return 0;
        temporary = file;
        return engine::DurableFile::kStopHere;  // the process dies here
    });
    SaveLoad::Save(5, 0, 6, 2, 9);
    engine::DurableFile::SetFaultHook({});

    // The new record was complete on disk, beside the old file, which is untouched.
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(fs::path(temporary).parent_path(), folder.Path());
    EXPECT_EQ(Read(temporary), Encoded(GameData(5, 0, 6, 2, 9)));
    EXPECT_EQ(Read(File()), Encoded(GameData(4, 900, 5, 1, 8)));
    EXPECT_EQ(SaveLoad::Load(), GameData(4, 900, 5, 1, 8));

    // The next save goes through and leaves no temporary file behind.
    SaveLoad::IncreaseMoney(100);
    EXPECT_EQ(SaveLoad::Load(), GameData(4, 1000, 5, 1, 8));
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(EventsLogged(), 0u);
}

TEST_F(SaveSafetyTest, SaveThatCannotWriteKeepsTheOldProgressAndSaysSo) {
    SaveLoad::Save(4, 900, 5, 1, 8);
    // The temporary file's place is taken, so the write fails as on a full or broken disk.
    fs::create_directory(SaveLoad::Path() + ".tmp");
    SaveLoad::Save(5, 0, 6, 2, 9);
    EXPECT_TRUE(log.Contains("Cannot save the progress"));
    EXPECT_EQ(SaveLoad::Load(), GameData(4, 900, 5, 1, 8));
}

TEST_F(SaveSafetyTest, FirstRunInAFolderThatCannotBeWrittenStillPlaysFromTheDefaults) {
    // A data folder that is a file: nothing can be created in it.
    fs::path blocked = folder.Path() / "blocked";
    Write(blocked, {1});
    engine::Application::SetDataFolder(blocked);
    EXPECT_EQ(SaveLoad::Load(), GameData(1, 0, 3, 0, 0));
    EXPECT_TRUE(log.Contains("Cannot save the progress"));
    engine::Application::SetDataFolder(folder.Path());
}

}  // namespace
