// The desktop's side of UserFiles: files come by drop on the window (Window::PollEvents), and a file
// written is already where the user named it.
#include "engine/platform/UserFiles.h"

namespace engine::platform {

bool HasFilePicker() {
    return false;
}

void OpenFilePicker(const std::string&) {}

std::string HandOut(const std::filesystem::path&) {
    return {};
}

}  // namespace engine::platform
