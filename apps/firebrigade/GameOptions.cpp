/*
 * Turns the command line into a GameOptions, or into a message and an exit status. The four Add
 * functions bind each option to a field and attach checks on its single value, so the parse itself
 * fills the struct. What one value cannot show comes afterwards: combinations that exclude each
 * other, then the picture cues, which are collected as text and handed to the cue list one by one.
 * Each stage answers -1 to go on or an exit status that ends the program, so a later stage sees
 * only input the earlier ones accepted.
 */
#include "GameOptions.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "apps/common/CommandLine.h"
#include "engine/render/QualityGovernor.h"

namespace {

// An option that is not given leaves its field alone, so the defaults -1 (frames) and 0 (frame
// time) still mean "the mode decides". The ranges keep those two values out of the player's reach:
// --frames starts at 0 and --frame-time at 0.0001.
void AddRunOptions(CLI::App& app, GameOptions& o) {
    app.add_flag("--headless", o.headless, "run without a window or drawing, at a fixed frame time");
    app.add_flag("--offscreen", o.window.offscreen, "draw without a display (for screenshots)");
    app.add_option("--frames", o.frames,
                   "number of frames to run (headless default: 600; window: until closed)")
        ->check(CommandLine::WholeNumber())
        ->check(CLI::Range(0, 1000000000));
    app.add_option("--frame-time", o.frameTime,
                   "seconds per frame (headless default 1/60; window default: real time)")
        ->check(CommandLine::FiniteNumber())
        ->check(CLI::Range(0.0001f, 1.0f));
}

// The app keeps a reference to `cueTexts` and fills it during the parse, so the caller's vector
// must live until then.
void AddPictureOptions(CLI::App& app, GameOptions& o, std::vector<std::string>& cueTexts) {
    app.add_option("--screenshot", o.window.screenshotFile, "write a PNG of one frame to FILE")
        ->check(CommandLine::PictureFile());
    app.add_option("--screenshot-frame", o.window.screenshotFrame,
                   "the frame to take (default: the last one)")
        ->check(CommandLine::WholeNumber())
        ->check(CLI::Range(1, 1000000000));
    app.add_option("--screenshot-at", cueTexts,
                   "write a PNG when something happens: MOMENT[+SECONDS]=FILE, MOMENT one of menu, play, "
                   "halfway, won, success; the run ends once all are taken")
        ->check(CommandLine::NotEmpty());
}

void AddPlaceOptions(CLI::App& app, GameOptions& o) {
    // The upper limit follows kSteps, but the help text spells the steps out by hand: a change to
    // the steps needs both.
    app.add_option("--quality", o.window.quality,
                   "drawing quality step: 0 best (1024 shadow map), 1 (512), 2 (256), 3 no shadows, "
                   "4 also the 3D view at 3/4 resolution, 5 at half resolution; default: chosen from "
                   "the frame times")
        ->check(CommandLine::WholeNumber())
        ->check(CLI::Range(0, engine::render::QualityGovernor::kSteps - 1));
    app.add_option("--width", o.window.width, "window width in pixels")
        ->check(CommandLine::WholeNumber())
        ->check(CLI::Range(64, 8192));
    app.add_option("--height", o.window.height, "window height in pixels")
        ->check(CommandLine::WholeNumber())
        ->check(CLI::Range(64, 8192));
    // An empty dataDir stands for "not given", so an empty value is refused here instead of
    // passing for the default.
    app.add_option("--data-dir", o.dataDir,
                   "folder for saved progress and queued analytics (default: per-user)")
        ->check(CommandLine::NotEmpty());
    app.add_option("--content-dir", o.contentDir, "folder holding scenes.json and the content files")
        ->check(CLI::ExistingDirectory);
}

void AddPlayOptions(CLI::App& app, GameOptions& o) {
    app.add_flag("--autopilot", o.autopilot,
                 "let the game play by itself: the screens' buttons, and the fire engine to the fires");
    app.add_option("--autopilot-wait", o.autopilotWait,
                   "seconds of play before the autopilot steers (to watch the timer run out)")
        ->check(CommandLine::FiniteNumber())
        ->check(CLI::Range(0.0f, 100000.0f));
    app.add_option("--autopilot-pause", o.autopilotPause,
                   "real seconds the autopilot waits on a screen before pressing its button (default 0.4)")
        ->check(CLI::Range(0.0f, 600.0f));
    app.add_flag("--autopilot-debugger", o.autopilotDebugger,
                 "first hold the level badge until the ad debugger opens, then close it");
    app.add_flag("--autopilot-shop", o.autopilotShop,
                 "buy firemen and faster fire fighting in the menu with the banked money");
    app.add_option("--record", o.recordFile,
                   "write what the player does to FILE, to be played again with --replay")
        ->check(CommandLine::FileOnly("a recording", "a file"));
    // Starts at 1 because 0 in the field means no start level was asked for; GameRun acts only on
    // values above 0.
    app.add_option("--start-level", o.startLevel,
                   "start at level N from a fresh progress (the data folder must hold none)")
        ->check(CommandLine::WholeNumber())
        ->check(CLI::Range(1, 1000));
    app.add_option("--replay", o.replayFile,
                   "play a recording back frame for frame, headless or in a window");
}

// What CLI11 cannot check alone: options that exclude each other, and the picture cues.
int CheckCombinations(const GameOptions& o, const std::vector<std::string>& cueTexts) {
    // Tests the fields against their "not given" values, so --frames 0 counts as given (0 >= 0)
    // and is refused too.
    if (!o.replayFile.empty() && (o.autopilot || o.frames >= 0 || o.frameTime > 0 || !o.recordFile.empty())) {
        std::fprintf(stderr,
                     "firebrigade: --replay runs the recorded frames at the recorded times with the "
                     "recorded input; it takes no --autopilot, --frames, --frame-time or --record\n");
        return CommandLine::kBadArguments;
    }
    if (o.headless && (!o.window.screenshotFile.empty() || !cueTexts.empty())) {
        // The verb is chosen along with the names: both options give "need", one alone "needs".
        // With only cues given, the first test fails, cueTexts is not empty, and the last text is
        // taken.
        const char* option = !o.window.screenshotFile.empty() && !cueTexts.empty()
                                 ? "--screenshot and --screenshot-at need"
                             : cueTexts.empty() ? "--screenshot needs"
                                                : "--screenshot-at needs";
        std::fprintf(stderr, "firebrigade: %s drawing; use --offscreen instead of --headless\n", option);
        return CommandLine::kBadArguments;
    }
    return -1;
}

}  // namespace

int ParseGameOptions(int argc, char** argv, GameOptions& options) {
    CLI::App app{"Fire Brigade"};
    std::vector<std::string> cueTexts;
    AddRunOptions(app, options);
    AddPictureOptions(app, options, cueTexts);
    AddPlaceOptions(app, options);
    AddPlayOptions(app, options);
    // Status 0 (after the help) must end the program as well, hence >= 0 and not a test for
    // nonzero.
    if (const int status = CommandLine::Parse(app, argc, argv); status >= 0) return status;
    // Counted rather than compared with the default size, so a width that happens to equal the
    // default still counts as the player's choice. The counts exist only after the parse.
    options.sizeGiven = app.count("--width") || app.count("--height");
    if (const int status = CheckCombinations(options, cueTexts); status >= 0) return status;
    for (const std::string& text : cueTexts) {
        std::string error;
        if (!options.cues.Add(text, &error)) {
            std::fprintf(stderr, "firebrigade: --screenshot-at %s\n", error.c_str());
            return CommandLine::kBadArguments;
        }
        // PictureFile cannot do this on the option, since it sees the whole text: "play=-" is not
        // "-", and only the split cue shows the file name. back() is the cue just added.
        if (options.cues.cues().back().file == "-") {
            std::fprintf(
                stderr,
                "firebrigade: --screenshot-at '%s': a picture is written to a file: name a PNG file, "
                "not - (standard output)\n",
                text.c_str());
            return CommandLine::kBadArguments;
        }
    }
    return -1;
}
