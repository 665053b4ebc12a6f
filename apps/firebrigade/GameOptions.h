#pragma once
// The game program's command line (main.cpp lists the options).

#include <string>
#include <vector>

#include "engine/platform/WindowOptions.h"
#include "game/autoplay/PictureCues.h"
#include "game/autoplay/ScreenPilot.h"

struct GameOptions {
    bool headless = false;
    // Size, offscreen drawing and the one chosen picture; the run's frames, frame time and stop
    // conditions are filled in when the window run starts.
    engine::platform::WindowOptions window;
    bool sizeGiven = false;  // --width or --height: a replay then keeps that size
    int frames = -1;         // below 0: the default of the mode
    float frameTime = 0;     // 0: the default of the mode
    std::string dataDir, contentDir;
    bool autopilot = false;
    float autopilotWait = 0;
    float autopilotPause = firebrigade::ScreenPilot::kDefaultPause;
    bool autopilotDebugger = false;
    bool autopilotShop = false;
    std::string recordFile, replayFile;
    int startLevel = 0;
    firebrigade::PictureCues cues;  // --screenshot-at
};

// Reads the command line into `options`. -1 when the program goes on; otherwise the exit status to
// end with (0 after --help, 2 for arguments it cannot use), the reason printed.
int ParseGameOptions(int argc, char** argv, GameOptions& options);
