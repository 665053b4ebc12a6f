// The page's driver (the browser build's RunDriver): the app's frames run in the browser's animation
// frames, and the page's visibility and close reach the app as Suspend, Resume and Shutdown. main()
// returns at once; the app lives on the heap for as long as the page.
//
// While the page is hidden nothing runs: no frames (so the game's timer stands still), no sound (the
// page's audio context is suspended). Shutdown comes when the page closes for good (not when it only
// goes into the back-forward cache). The data folder is written back to IndexedDB after every frame
// that changed it (web/runtime.js); Suspend and Shutdown start that at once.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/platform/FrameApp.h"

// clang-format off
// Writes the data folder back to IndexedDB now (web/runtime.js).
EM_JS(void, fb_page_store, (), {
    if (Module.fbStorage) Module.fbStorage.flush();
});

// The page shows the game once its first frame is drawn. For tests and benchmarks it counts the
// frames, the game's own clock (the scaled seconds its timers count down by) and the milliseconds
// spent in the frames' code (the drawing commands are carried out afterwards, elsewhere).
EM_JS(void, fb_page_frame, (double frames, double gameSeconds, double frameMs), {
    const page = Module.fbPage;
    if (!page) return;
    page.frames = frames;
    page.gameSeconds = gameSeconds;
    page.frameMs = (page.frameMs || 0) + frameMs;
    if (frames === 1) page.ready();
});

// SDL plays through one Web Audio context of the page's; suspending it holds every sound where it is.
EM_JS(void, fb_page_sound, (int on), {
    const context = Module.SDL2 && Module.SDL2.audioContext;
    if (context) on ? context.resume() : context.suspend();
});
// clang-format on

namespace engine::platform {
namespace {

struct Page {
    std::unique_ptr<FrameApp> app;
    long long frames = 0;
    bool suspended = false;
    bool over = false;
};

Page* page = nullptr;  // made once, never freed: the page's life is the program's

void StoreNow() {
    fb_page_store();
}

void End() {
    if (!page || page->over) return;
    page->over = true;
    emscripten_cancel_main_loop();
    const int status = page->app->Shutdown();
    StoreNow();
    std::printf("the run ended with status %d\n", status);
    std::fflush(stdout);
}

void RunFrame(void*) {
    if (!page || page->over || page->suspended) return;
    const double start = emscripten_get_now();
    if (!page->app->Frame()) {
        End();
        return;
    }
    const Engine* engine = Engine::Current();
    fb_page_frame(static_cast<double>(++page->frames), engine ? engine->time().time : 0.0,
                  emscripten_get_now() - start);
}

void SetSound(bool on) {
    fb_page_sound(on ? 1 : 0);
}

}  // namespace

int RunDriver(std::unique_ptr<FrameApp> app) {
    if (!app) return 1;
    page = new Page{std::move(app)};
    // 0 frames a second: the browser's animation frames, which stop by themselves in a hidden tab.
    emscripten_set_main_loop_arg(RunFrame, nullptr, 0, 0);
    return 0;
}

}  // namespace engine::platform

using engine::platform::page;

extern "C" {

// The page is hidden (another tab, the phone locked, the app switcher).
EMSCRIPTEN_KEEPALIVE void fb_page_suspend() {
    if (!page || page->over || page->suspended) return;
    page->suspended = true;
    emscripten_pause_main_loop();
    engine::platform::SetSound(false);
    page->app->Suspend();
    engine::platform::StoreNow();
}

// The page is shown again.
EMSCRIPTEN_KEEPALIVE void fb_page_resume() {
    if (!page || page->over || !page->suspended) return;
    page->suspended = false;
    page->app->Resume();
    engine::platform::SetSound(true);
    emscripten_resume_main_loop();
}

// The page is closing for good.
EMSCRIPTEN_KEEPALIVE void fb_page_close() {
    engine::platform::End();
}

}  // extern "C"
