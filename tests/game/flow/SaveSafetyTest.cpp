// What the store does with damaged files and with saves that do not finish.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "tests/game/flow/SaveStoreTest.h"
#include "tests/game/flow/StreamBuilder.h"

using namespace firebrigade;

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
        {"larger than any progress file, no record at its start", Bytes(SaveLoad::kMaxFileSize + 1, 0x0B)},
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

TEST_F(SaveSafetyTest, ExtraBytesAfterTheEndRecordAreIgnoredHoweverMany) {
    for (std::size_t extra : {std::size_t{3}, SaveLoad::kMaxFileSize}) {
        Bytes longer = Encoded(GameData(6, 1200, 5, 3, 17));
        longer.resize(longer.size() + extra, 0xFF);
        Write(File(), longer);
        EXPECT_EQ(SaveLoad::Load(), GameData(6, 1200, 5, 3, 17)) << extra;
        EXPECT_TRUE(FilesStartingWith("gamedata.bin.corrupt-").empty()) << extra;
    }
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

TEST_F(SaveSafetyTest, WhatCannotBeReadOrKeptAsideIsLeftAloneForTheWholeRun) {
    using engine::DurableFile;
    using Step = DurableFile::Step;
    const Bytes stored = Encoded(GameData(6, 1200, 5, 3, 17));
    const Bytes damaged(stored.begin(), stored.begin() + 150);
    auto failing = [](Step step, int error) {
        return [step, error](Step s, const fs::path&) { return s == step ? error : 0; };
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> make;
        DurableFile::FaultHook fault;  // for the run
        fs::file_type type;            // what is in the file's place afterwards
        Bytes content;                 // its bytes, when a file
        const char* warning;
        bool readsOnceTheFaultIsGone;
    };
    const Case cases[] = {
        {"not permitted", [&](const fs::path& f) { Write(f, stored); }, failing(Step::Open, EACCES),
         fs::file_type::regular, stored, "Permission denied", true},
        {"too many open files", [&](const fs::path& f) { Write(f, stored); }, failing(Step::Open, EMFILE),
         fs::file_type::regular, stored, "Too many open files", true},
        {"a disk error", [&](const fs::path& f) { Write(f, stored); }, failing(Step::ReadBytes, EIO),
         fs::file_type::regular, stored, "Input/output error", true},
        {"a folder in its place",
         [](const fs::path& f) { fs::create_directory(f); },
         nullptr,
         fs::file_type::directory,
         {},
         "is a folder, not a regular file",
         false},
        // Opened for reading without a writer, a FIFO would block the game for ever.
        {"a FIFO in its place",
         [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); },
         nullptr,
         fs::file_type::fifo,
         {},
         "is a FIFO, not a regular file",
         false},
        {"damaged, and it cannot be moved aside", [&](const fs::path& f) { Write(f, damaged); },
         failing(Step::KeepAside, EBUSY), fs::file_type::regular, damaged, "cannot be moved aside", false},
    };
    int run = 0;
    for (const auto& c : cases) {
        // Each case is a run of its own, in a data folder of its own.
        const fs::path data = folder.Path() / std::to_string(++run);
        fs::create_directory(data);
        engine::Application::SetDataFolder(data);
        c.make(data / "gamedata.bin");
        DurableFile::SetFaultHook(c.fault);
        log.Clear();

        // What a run does: the boot loader counts the session, a level reads, a purchase saves.
        EXPECT_EQ(SaveLoad::Load(), GameData::Defaults()) << c.what;
        SaveLoad::Save(1, 0, 3, 0, 1);
        EXPECT_EQ(SaveLoad::Load(), GameData::Defaults()) << c.what;
        SaveLoad::IncreaseMoney(-500);
        DurableFile::SetFaultHook({});

        const fs::path file = data / "gamedata.bin";
        EXPECT_EQ(fs::symlink_status(file).type(), c.type) << c.what;
        if (c.type == fs::file_type::regular) {
            EXPECT_EQ(Read(file), c.content) << c.what;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1) << c.what;
        int warnings = 0;
        for (const auto& line : log.Lines())
            if (line.level == engine::LogLevel::Warning) {
                ++warnings;
                EXPECT_NE(line.text.find(c.warning), std::string::npos) << c.what << ": " << line.text;
                EXPECT_NE(line.text.find("left as it is"), std::string::npos) << c.what << ": " << line.text;
            }
        EXPECT_EQ(warnings, 1) << c.what;
        if (c.readsOnceTheFaultIsGone) {
            EXPECT_EQ(SaveLoad::Load(), GameData(6, 1200, 5, 3, 17)) << c.what;
        }
    }
    // None of them is a first run.
    EXPECT_EQ(EventsLogged(), 0u);
    engine::Application::SetDataFolder(folder.Path());
}

TEST_F(SaveSafetyTest, LinkedProgressFileIsReadAndItsTargetReplaced) {
    const fs::path elsewhere = folder.Path() / "synced";
    fs::create_directory(elsewhere);
    Write(elsewhere / "progress", Encoded(GameData(2, 300, 4, 1, 5)));
    fs::create_symlink(elsewhere / "progress", File());
    EXPECT_EQ(SaveLoad::Load(), GameData(2, 300, 4, 1, 5));
    SaveLoad::IncreaseMoney(200);
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_EQ(Read(elsewhere / "progress"), Encoded(GameData(2, 500, 4, 1, 5)));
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
    SaveLoad::IncreaseMoney(100);
    EXPECT_EQ(log.Count("Cannot save the progress (" + SaveLoad::Path() +
                        ": cannot create gamedata.bin.tmp: Is a directory); the previous progress is kept"),
              1);
    EXPECT_EQ(SaveLoad::Load(), GameData(4, 900, 5, 1, 8));

    // A full disk: the reason is given and nothing is left behind.
    fs::remove(SaveLoad::Path() + ".tmp");
    engine::DurableFile::SetFaultHook([](engine::DurableFile::Step step, const fs::path&) {
        return step == engine::DurableFile::Step::WriteBytes ? ENOSPC : 0;
    });
    SaveLoad::Save(5, 0, 6, 2, 9);
    engine::DurableFile::SetFaultHook({});
    EXPECT_TRUE(log.Contains("No space left on device"));
    EXPECT_EQ(SaveLoad::Load(), GameData(4, 900, 5, 1, 8));
    EXPECT_EQ(FilesStartingWith("gamedata.bin"), std::vector<fs::path>{File()});
}

TEST_F(SaveSafetyTest, FirstRunInAFolderThatCannotBeWrittenStillPlaysFromTheDefaults) {
    // A data folder that is a file: nothing can be created in it.
    fs::path blocked = folder.Path() / "blocked";
    Write(blocked, {1});
    // Analytics keeps its queue in the folder it opened in: it is opened here, so that the event is not
    // lost with the saves.
    engine::AnalyticsClient::DefaultInstance().DeviceId();
    engine::Application::SetDataFolder(blocked);
    // The boot loader, a level start reading once per fire, a purchase: the file stays missing.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(SaveLoad::Load(), GameData(1, 0, 3, 0, 0));
    SaveLoad::IncreaseMoney(100);
    // One warning in all, the data folder's own: the saves that fail there add none.
    int warnings = 0;
    for (const auto& line : log.Lines())
        warnings += line.level == engine::LogLevel::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(log.Contains("The data folder " + blocked.string() +
                             " cannot be made (Not a directory): progress, settings and queued analytics are "
                             "not kept in this run"));
    // One first session for the run, not one per Load.
    EXPECT_EQ(EventsLogged(), 1u);
    engine::Application::SetDataFolder(folder.Path());
}

}  // namespace
