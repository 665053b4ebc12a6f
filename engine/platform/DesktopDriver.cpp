// The desktop's driver: the frames back to back on this thread, each started when the app says it is
// due.
#include <thread>

#include "engine/platform/FrameApp.h"

namespace engine::platform {

int RunDriver(std::unique_ptr<FrameApp> app) {
    if (!app) return 1;
    while (app->Frame()) {
        const FrameApp::Clock::time_point due = app->NextFrameDue();
        if (due > FrameApp::Clock::now()) std::this_thread::sleep_until(due);
    }
    return app->Shutdown();
}

}  // namespace engine::platform
