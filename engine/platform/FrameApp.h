#pragma once
// A program as the platform runs it: one object that owns everything the run needs (on the heap, so
// that it outlives the function that made it) and is driven one frame at a time. The desktop driver
// calls Frame() until it returns false, waiting between frames until NextFrameDue(), then calls
// Shutdown() once. A page's driver hands Frame() to the browser's animation frames instead and calls
// Suspend() / Resume() as the page is hidden and shown again, and Shutdown() when it closes.
//
//   int main(int argc, char** argv) {
//       auto app = MyApp::Start(argc, argv);   // opens the window, loads the first scene
//       return engine::platform::RunDriver(std::move(app));
//   }
//
// Nothing in Frame() may block or sleep: frame pacing is the driver's.

#include <chrono>
#include <memory>

namespace engine::platform {

class FrameApp {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~FrameApp() = default;

    // One frame: events, the engine's tick, drawing, the buffer swap. False once the run is over.
    virtual bool Frame() = 0;
    // The page was hidden: flush what is queued, save settings and progress. The desktop driver never
    // calls it.
    virtual void Suspend() {}
    // The page came back.
    virtual void Resume() {}
    // Called once, after the last frame (or when the page closes): finish, flush, save. Returns the
    // program's exit status.
    virtual int Shutdown() = 0;

    // When the desktop driver is to start the next frame: a time that has passed (the default) starts
    // it at once. Real-time runs hold their frame rate with it; a page's driver goes by the
    // browser's frames instead.
    virtual Clock::time_point NextFrameDue() const { return {}; }
};

// Runs `app` to its end and returns Shutdown()'s exit status. A null app returns 1.
int RunDriver(std::unique_ptr<FrameApp> app);

}  // namespace engine::platform
