#pragma once
// Fixture for the progress store: a fresh data folder (from GameEventsTest, which also catches what
// the store reports to analytics) and helpers to look at the files in it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/DurableFile.h"
#include "game/flow/SaveLoad.h"
#include "game/flow/SaveStream.h"
#include "tests/game/services/GameEventsTest.h"

namespace firebrigade {

class SaveStoreTest : public GameEventsTest {
  protected:
    using Bytes = std::vector<std::uint8_t>;

    void TearDown() override {
        engine::DurableFile::SetFaultHook({});
        GameEventsTest::TearDown();
    }

    std::filesystem::path File() const { return folder.Path() / "gamedata.bin"; }

    static Bytes Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Write(const std::filesystem::path& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes Encoded(const GameData& data) {
        auto bytes = SaveStream::Encode(data);
        return Bytes(bytes.begin(), bytes.end());
    }

    // Files in the data folder whose names start with `prefix`.
    std::vector<std::filesystem::path> FilesStartingWith(const std::string& prefix) const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
        return found;
    }

    // Events logged so far; nothing is sent, because the tests do not initialise analytics.
    static std::size_t EventsLogged() { return engine::AnalyticsClient::DefaultInstance().PendingEvents(); }
};

}  // namespace firebrigade
