// The page's side of UserFiles. The page (Module.fbPage) shows the picker, takes drops, writes what it
// is given into the program's file system and names it through fb_page_hand_in; a file handed out is
// read from there and offered as a download by the page. A page that offers neither (the game's) has
// no picker, and nothing is downloaded.
#include <emscripten/emscripten.h>

#include "engine/platform/UserFiles.h"

// clang-format off
EM_JS(int, fb_page_has_picker, (), {
    const page = Module.fbPage;
    return page && typeof page.pickFiles === "function" ? 1 : 0;
});

EM_JS(void, fb_page_pick_files, (const char* extensions), {
    const page = Module.fbPage;
    if (page && typeof page.pickFiles === "function") page.pickFiles(UTF8ToString(extensions));
});

// 1 when the page took the file as a download.
EM_JS(int, fb_page_download, (const char* path), {
    const page = Module.fbPage;
    if (!page || typeof page.download !== "function") return 0;
    const file = UTF8ToString(path);
    let bytes;
    try {
        bytes = FS.readFile(file);
    } catch (e) {
        console.warn("no file " + file + " to download");
        return 0;
    }
    return page.download(file.split("/").pop(), bytes) ? 1 : 0;
});
// clang-format on

namespace engine::platform {

bool HasFilePicker() {
    return fb_page_has_picker() != 0;
}

void OpenFilePicker(const std::string& extensions) {
    fb_page_pick_files(extensions.c_str());
}

std::string HandOut(const std::filesystem::path& file) {
    return fb_page_download(file.string().c_str()) != 0 ? "downloaded" : "";
}

}  // namespace engine::platform

extern "C" {

// The page wrote a file the user gave it (picked or dropped) at `path`.
EMSCRIPTEN_KEEPALIVE void fb_page_hand_in(const char* path) {
    if (path) engine::platform::HandIn(path);
}

}  // extern "C"
