/*
 * Queues the handed-in paths in one list shared by the whole program.
 */
#include "engine/platform/UserFiles.h"

#include <utility>

namespace engine::platform {
namespace {

std::vector<std::filesystem::path>& Handed() {
    static std::vector<std::filesystem::path> files;
    return files;
}

}  // namespace

std::vector<std::filesystem::path> TakeHandedFiles() {
    // Leaves the list empty, so each entry is delivered once.
    return std::exchange(Handed(), {});
}

void HandIn(const std::filesystem::path& file) {
    if (!file.empty()) Handed().push_back(file);
}

}  // namespace engine::platform
