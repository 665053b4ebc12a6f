#pragma once
// The readers the export tests hand files to, installed by scripts/setup: Khronos' glTF validator (on
// Node) and assimp's command line. A test without them is skipped, saying what to install.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "tests/engine/core/RunCommand.h"

namespace export_test {

using ShellRun = testing_support::CommandRun;

inline ShellRun Shell(const std::string& command) {
    return testing_support::RunCommand(command);
}

inline bool HasCommand(const std::string& name) {
    return Shell("command -v " + name).status == 0;
}

inline std::filesystem::path Scratch(const std::string& name) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vimble-export-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

inline bool HasValidator() {
    return HasCommand("node") && std::filesystem::exists(GLTF_VALIDATOR_DIR);
}

// The validator's verdict: {"numErrors", "numWarnings", "messages"}; null when it did not run.
inline nlohmann::json Validate(const std::filesystem::path& file, std::string& output) {
    const ShellRun run = Shell(std::string("node '") + VALIDATE_SCRIPT + "' '" + GLTF_VALIDATOR_DIR + "' '" +
                               file.string() + "'");
    output = run.output;
    if (run.status != 0 && run.status != 1) return nullptr;
    return nlohmann::json::parse(run.output, nullptr, false);
}

// `assimp info --raw` (no post-processing: what the file holds) totals.
struct AssimpCounts {
    int nodes = -1, meshes = -1, vertices = -1, faces = -1;
};
inline AssimpCounts AssimpInfo(const std::filesystem::path& file, std::string& output) {
    const ShellRun run = Shell("assimp info '" + file.string() + "' --raw");
    output = run.output;
    AssimpCounts c;
    std::smatch m;
    if (std::regex_search(run.output, m, std::regex(R"(\nNodes:\s+(\d+))"))) c.nodes = std::stoi(m[1]);
    if (std::regex_search(run.output, m, std::regex(R"(\nMeshes:\s+(\d+))"))) c.meshes = std::stoi(m[1]);
    if (std::regex_search(run.output, m, std::regex(R"(\nVertices:\s+(\d+))"))) c.vertices = std::stoi(m[1]);
    if (std::regex_search(run.output, m, std::regex(R"(\nFaces:\s+(\d+))"))) c.faces = std::stoi(m[1]);
    return c;
}

}  // namespace export_test
