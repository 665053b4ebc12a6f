#pragma once
// A script of what a person does in the studio, step by step, for pictures and demonstrations
// (`vimble studio --script F`): one step a line, run one a frame, before the studio looks at the
// input of that frame, so that the studio sees exactly what a mouse and a keyboard would give it.
//
//   # a comment; blank lines are skipped
//   wait 90                  the next step 90 frames later (the build-up of a map takes about 100)
//   tool box                 pick, paint, erase, turn, fill, box, line, select
//   entry 1 | layer 0 | brush 3 | rotation 2 | erases on | mirror xz (x, z, xz or off)
//   key m shift              one press of a key (a letter, a digit, escape, delete, backspace,
//                            slash, f1, pageup, pagedown, leftbracket, rightbracket), with shift
//                            and/or ctrl held
//   hover POINT | press POINT | drag POINT | release POINT | click POINT
//                            the pointer moves there; press and release the left button; drag moves
//                            it with the button held; click presses there and releases a frame later
//       POINT is "cell X Y Z" (the top face of that cell; Y = -1 is the ground), "top X Z" (the top
//       face of the column's highest block in a shown layer, the ground when it has none) or
//       "pixel X Y" (from the top left); "shift" or "ctrl" after it holds that key for the frame
//   zoom 0.6                 the view that much nearer (above 1: farther)
//   turn 20 -5               the view turned about the map by yaw and pitch degrees
//   shot studio-box.png      a picture of this frame, GUI included
//   quit                     ends the run after this frame

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/input/InputKey.h"

namespace vimble::studio {

class Studio;
class StudioCamera;

struct ScriptStep {
    enum class Kind {
        Wait,
        Tool,
        Entry,
        Layer,
        Brush,
        Rotation,
        Erases,
        Mirror,
        Key,
        Hover,
        Press,
        Drag,
        Release,
        Click,
        Zoom,
        Turn,
        Shot,
        Quit
    };
    enum class PointKind { Cell, Top, Pixel };
    Kind kind = Kind::Wait;
    int line = 0;
    int number = 0;  // Wait, Tool (the tool's number), Entry, Layer, Brush, Rotation; Erases (0 or 1)
    bool mirrorX = false, mirrorZ = false;
    engine::InputKey key = engine::InputKey::None;
    bool shift = false, ctrl = false;
    PointKind point = PointKind::Cell;
    engine::Vector3 at{0, 0, 0};  // the point's numbers: x y z, x z, or x y
    float value = 0, value2 = 0;  // Zoom; Turn's yaw and pitch
    std::string file;             // Shot
};

class StudioScript {
  public:
    // Throws engine::ContentError naming the file, the line and what is wrong with it.
    static std::vector<ScriptStep> Read(const std::filesystem::path& file);
    static std::vector<ScriptStep> Parse(const std::string& text, const std::string& name);
};

// Plays a script: made before the studio's own objects (StudioSetup::first), so its frame update
// feeds the input first.
class ScriptPlayer final : public engine::Component {
  public:
    std::vector<ScriptStep> steps;
    Studio* studio = nullptr;  // set once the studio is built
    // The picture wanted at the end of this frame, handed out once (WindowOptions::screenshotDue).
    std::string TakeShot();
    // A quit step ran.
    bool finished() const { return quit_; }
    // Every step ran and the last one's frame is over.
    bool done() const { return quit_ || (next_ >= steps.size() && wait_ == 0 && !releaseNext_); }
    // Where on the screen (input coordinates) a step's point is now; false when it cannot be seen.
    bool ScreenPoint(const ScriptStep& step, engine::Vector2& out) const;
    void OnFrame();

  private:
    void HoldModifiers(const ScriptStep& step);

    size_t next_ = 0;
    int wait_ = 0;
    std::vector<engine::InputKey> held_;  // released at the start of the next frame
    bool buttonHeld_ = false, releaseNext_ = false;
    engine::Vector2 pointer_{0, 0};
    std::string shot_;
    bool quit_ = false;
};

}  // namespace vimble::studio
