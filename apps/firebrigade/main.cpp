// The game's main program: opens the scene list at scene 0 and runs the frame loop, in a window or
// headless at a fixed frame time.
//
//   firebrigade [--headless] [--offscreen] [--frames N] [--frame-time S] [--screenshot FILE]
//               [--screenshot-frame K] [--screenshot-at MOMENT[+S]=FILE ...] [--width W] [--height H]
//               [--data-dir DIR] [--content-dir DIR]
//               [--autopilot [--autopilot-wait S] [--autopilot-pause S] [--autopilot-debugger]
//                [--autopilot-shop]]
//               [--start-level N] [--record FILE] [--replay FILE]
//
// Exit status: 0 done, 1 when a scene fails to load (the first one, or one the game opens later:
// the run stops there), memory runs out or an output (a picture, a recording) cannot be written, 2
// for arguments it cannot use.

#include "GameOptions.h"
#include "GameRun.h"
#include "apps/common/CommandLine.h"

int main(int argc, char** argv) {
    return CommandLine::ExitOnOutOfMemory("firebrigade", [&] {
        GameOptions options;
        if (const int status = ParseGameOptions(argc, argv, options); status >= 0) return status;
        int status = 0;
        std::unique_ptr<GameRun> run = GameRun::Start(std::move(options), status);
        if (!run) return status;
        return engine::platform::RunDriver(std::move(run));
    });
}
