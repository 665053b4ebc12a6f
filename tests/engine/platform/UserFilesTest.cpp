// Files handed between the user and the program on the desktop: a file dropped on the window comes out
// of TakeHandedFiles once, in the order dropped (SDL's copy of the name freed, which the sanitizer
// build's leak check sees); the desktop has no picker and hands nothing out.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/platform/UserFiles.h"
#include "engine/platform/Window.h"
#include "tests/engine/render/GlTestSupport.h"

using namespace engine::platform;
using Paths = std::vector<std::filesystem::path>;

namespace {

void Drop(const char* file) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(file);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

}  // namespace

TEST(UserFiles, FilesDroppedOnTheWindowAreHandedInOnceInTheirOrder) {
    testing_support::UseOffscreenVideo();
    TakeHandedFiles();  // nothing left over from another test
    Window window;
    WindowOptions options;
    options.offscreen = true;
    options.width = 32;
    options.height = 32;
    std::string error;
    ASSERT_TRUE(window.Open(options, &error)) << error;

    Drop("/maps/one.json");
    Drop("/maps/two words.vmap");
    ASSERT_TRUE(window.PollEvents());
    HandIn("");  // nothing to hand in
    HandIn("/elsewhere/three.json");
    EXPECT_EQ(TakeHandedFiles(), (Paths{"/maps/one.json", "/maps/two words.vmap", "/elsewhere/three.json"}));
    EXPECT_EQ(TakeHandedFiles(), Paths{}) << "handed out twice";
    ASSERT_TRUE(window.PollEvents());
    EXPECT_EQ(TakeHandedFiles(), Paths{});
}

TEST(UserFiles, TheDesktopHasNoPickerAndLeavesWrittenFilesWhereTheyAre) {
    EXPECT_FALSE(HasFilePicker());
    OpenFilePicker(".json");  // nothing to open: nothing happens
    EXPECT_EQ(TakeHandedFiles(), Paths{});
    EXPECT_EQ(HandOut("/tmp/map.json"), "");
}
