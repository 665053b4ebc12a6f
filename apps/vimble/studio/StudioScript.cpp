/*
 * Reads a script of studio steps from text and plays it through the engine's input, as if someone
 * were at the mouse and keyboard. Parse turns each line that has words into one ScriptStep and
 * throws at the first bad one, so no steps come back from a faulty script. ScriptPlayer::OnFrame
 * then lets go of what the frame before pressed and runs steps until one uses up the frame. Keys
 * held, a click's pending release, the button's state and the frames left to wait carry over
 * between frames. A shot is only noted here, for the caller to collect with TakeShot.
 */
#include "StudioScript.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "Studio.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/ContentError.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/OrbitCamera.h"

namespace vimble::studio {

using engine::Input;
using engine::InputKey;
using Kind = ScriptStep::Kind;

namespace {

// The character goes through unsigned char because std::tolower is undefined for negative values,
// which bytes above 127 can be where char is signed.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Expects a name already in lower case. Letters and the digits 1 to 9 are counted from InputKey::A
// and InputKey::Alpha1, so those keys must stay in sequence in the enum: "c" is A + 2 and "3" is
// Alpha1 + 2. Zero falls outside that run and stands in the table. An unknown name gives None,
// which Parse reports as an error.
InputKey KeyNamed(const std::string& name) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return static_cast<InputKey>(static_cast<int>(InputKey::A) + (name[0] - 'a'));
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '9')
        return static_cast<InputKey>(static_cast<int>(InputKey::Alpha1) + (name[0] - '1'));
    static const std::map<std::string, InputKey> named = {{"0", InputKey::Alpha0},
                                                          {"escape", InputKey::Escape},
                                                          {"delete", InputKey::Delete},
                                                          {"backspace", InputKey::Backspace},
                                                          {"slash", InputKey::Slash},
                                                          {"f1", InputKey::F1},
                                                          {"pageup", InputKey::PageUp},
                                                          {"pagedown", InputKey::PageDown},
                                                          {"leftbracket", InputKey::LeftBracket},
                                                          {"rightbracket", InputKey::RightBracket},
                                                          {"return", InputKey::Return},
                                                          {"space", InputKey::Space}};
    const auto it = named.find(name);
    return it == named.end() ? InputKey::None : it->second;
}

}  // namespace

// The bytes are read unchanged. A carriage return before a line's end does no harm, since Parse
// splits at white space, and an empty file gives no steps.
std::vector<ScriptStep> StudioScript::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw engine::ContentError(fmt::format("{}: cannot be read", file.string()));
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

// `name` is used only in error messages, which start with it and the line number, counted from 1
// with blank and comment lines included. Names are checked against the fixed tables, but entry and
// layer numbers are not checked against a map or palette, as none is known here.
std::vector<ScriptStep> StudioScript::Parse(const std::string& text, const std::string& name) {
    std::vector<ScriptStep> steps;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // A # starts a comment anywhere in the line, even within a word, so a shot's file name
        // cannot contain one.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        // Always throws, though it returns void: the code after a call relies on never being
        // reached with a bad line.
        auto fail = [&](const std::string& why) -> void {
            throw engine::ContentError(fmt::format("{}:{}: {}", name, number, why));
        };
        // Reads word i, where w[0] is the verb, as a whole number from lo to hi. The entire word
        // must be used up: for "12x", stoi stops after 2 of the 3 characters and the word is
        // refused. When stoi throws, used becomes 0, which never matches because words are not
        // empty.
        auto integer = [&](size_t i, int lo, int hi) {
            if (i >= w.size()) fail(fmt::format("'{}' needs a number", w[0]));
            size_t used = 0;
            int v = 0;
            try {
                v = std::stoi(w[i], &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != w[i].size() || v < lo || v > hi)
                fail(fmt::format("'{}' is not a whole number from {} to {}", w[i], lo, hi));
            return v;
        };
        // The same whole-word check as integer, without a range; a caller that needs one tests the
        // value itself.
        auto real = [&](size_t i) {
            if (i >= w.size()) fail(fmt::format("'{}' needs a number", w[0]));
            size_t used = 0;
            float v = 0;
            try {
                v = std::stof(w[i], &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != w[i].size()) fail(fmt::format("'{}' is not a number", w[i]));
            return v;
        };
        // n counts the verb as well, so count(2) asks for one word after it. Words too many are
        // refused like words too few.
        auto count = [&](size_t n) {
            if (w.size() != n)
                fail(fmt::format("'{}' takes {} word{} after it", w[0], n - 1, n == 2 ? "" : "s"));
        };
        ScriptStep step;
        step.line = number;
        const std::string verb = Lower(w[0]);
        static const std::map<std::string, Kind> pointers = {{"hover", Kind::Hover},
                                                             {"press", Kind::Press},
                                                             {"drag", Kind::Drag},
                                                             {"release", Kind::Release},
                                                             {"click", Kind::Click}};
        if (verb == "wait") {
            count(2);
            step.kind = Kind::Wait;
            step.number = integer(1, 1, 100000);
        } else if (verb == "tool") {
            count(2);
            step.kind = Kind::Tool;
            // Stays -1 when no tool has the name. A match stores the tool's index, which OnFrame
            // casts back to Studio::Tool.
            step.number = -1;
            for (int t = 0; t < Studio::kToolCount; ++t)
                if (Lower(Studio::ToolName(static_cast<Studio::Tool>(t))) == Lower(w[1])) step.number = t;
            if (step.number < 0)
                fail(fmt::format("no tool '{}' (pick, paint, erase, turn, fill, box, line, select)", w[1]));
        } else if (verb == "entry" || verb == "layer" || verb == "brush" || verb == "rotation") {
            count(2);
            step.kind = verb == "entry"   ? Kind::Entry
                        : verb == "layer" ? Kind::Layer
                        : verb == "brush" ? Kind::Brush
                                          : Kind::Rotation;
            step.number = verb == "brush" ? integer(1, 1, Studio::kMaxBrush) : integer(1, 0, 1 << 20);
            // Wraps into 0 to 3, so that "rotation 5" means 1.
            if (verb == "rotation") step.number %= 4;
        } else if (verb == "erases") {
            count(2);
            step.kind = Kind::Erases;
            const std::string v = Lower(w[1]);
            if (v != "on" && v != "off") fail("'erases' is on or off");
            step.number = v == "on" ? 1 : 0;
        } else if (verb == "mirror") {
            count(2);
            step.kind = Kind::Mirror;
            const std::string v = Lower(w[1]);
            if (v != "x" && v != "z" && v != "xz" && v != "off") fail("'mirror' is x, z, xz or off");
            // Searching for the letters covers all four words: "xz" sets both flags, and "off" has
            // neither letter and clears both.
            step.mirrorX = v.find('x') != std::string::npos;
            step.mirrorZ = v.find('z') != std::string::npos;
        } else if (verb == "key") {
            if (w.size() < 2) fail("'key' needs a key");
            step.kind = Kind::Key;
            step.key = KeyNamed(Lower(w[1]));
            if (step.key == InputKey::None) fail(fmt::format("no key '{}'", w[1]));
            for (size_t i = 2; i < w.size(); ++i) {
                const std::string m = Lower(w[i]);
                if (m == "shift")
                    step.shift = true;
                else if (m == "ctrl")
                    step.ctrl = true;
                else
                    fail(fmt::format("'{}' is neither shift nor ctrl", w[i]));
            }
        } else if (const auto p = pointers.find(verb); p != pointers.end()) {
            step.kind = p->second;
            if (w.size() < 2)
                fail(fmt::format("'{}' needs a point (cell X Y Z, top X Z or pixel X Y)", w[0]));
            // Shift or ctrl at the end are held for that frame (a Select drag of exact heights).
            while (w.size() > 2 && (Lower(w.back()) == "shift" || Lower(w.back()) == "ctrl")) {
                (Lower(w.back()) == "shift" ? step.shift : step.ctrl) = true;
                // Taken off so that the counts below see only the point: "hover cell 1 2 3 shift"
                // has six words and must leave five. The loop keeps the first two words, so w[1]
                // can be read after it.
                w.pop_back();
            }
            const std::string where = Lower(w[1]);
            if (where == "cell") {
                count(5);
                step.point = ScriptStep::PointKind::Cell;
                // The height may be -1, one below row 0, the same cell that "top" aims at over an
                // empty column. Floats hold every whole number in these ranges exactly.
                step.at = {static_cast<float>(integer(2, -32768, 32767)),
                           static_cast<float>(integer(3, -1, 65535)),
                           static_cast<float>(integer(4, -32768, 32767))};
            } else if (where == "top") {
                count(4);
                step.point = ScriptStep::PointKind::Top;
                // The height is left at 0 and found by ScreenPoint when the step is played,
                // because earlier steps may have changed the column by then.
                step.at = {static_cast<float>(integer(2, -32768, 32767)), 0,
                           static_cast<float>(integer(3, -32768, 32767))};
            } else if (where == "pixel") {
                count(4);
                step.point = ScriptStep::PointKind::Pixel;
                step.at = {real(2), real(3), 0};
            } else {
                fail(fmt::format("'{}' is not a point (cell X Y Z, top X Z or pixel X Y)", w[1]));
            }
        } else if (verb == "zoom") {
            count(2);
            step.kind = Kind::Zoom;
            step.value = real(1);
            // Written as a negation so that NaN, which stof accepts, is refused too.
            if (!(step.value > 0)) fail("'zoom' takes a factor above 0");
        } else if (verb == "turn") {
            count(3);
            step.kind = Kind::Turn;
            step.value = real(1);
            step.value2 = real(2);
        } else if (verb == "shot") {
            count(2);
            step.kind = Kind::Shot;
            // Keeps its case, unlike the verbs and keywords. As a single word, the name cannot
            // hold spaces.
            step.file = w[1];
        } else if (verb == "quit") {
            count(1);
            step.kind = Kind::Quit;
        } else {
            fail(fmt::format("no step '{}'", w[0]));
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// Hands over the pending file name and clears it, so that each shot is taken once; with none
// pending the result is empty. Collect it before the next shot step plays, which would overwrite
// it.
std::string ScriptPlayer::TakeShot() {
    return std::exchange(shot_, {});
}

// Finds where on the screen a step points, with y counted upward from the bottom. Cells go through
// the map root's transform and the main camera, so the result follows the view as it is at that
// moment. Returns false, with `out` untouched, when there is no camera or renderer or the point is
// not in front of the camera. A point outside the window's edges still counts as found.
bool ScriptPlayer::ScreenPoint(const ScriptStep& step, engine::Vector2& out) const {
    if (step.point == ScriptStep::PointKind::Pixel) {
        // Scripts count pixel rows from the top, the engine's input from the bottom: in a window
        // 720 high, row 0 becomes 719 and row 719 becomes 0.
        out = {step.at.x, static_cast<float>(engine::Screen::height() - 1) - step.at.y};
        return true;
    }
    const engine::render::Camera* camera = engine::render::Camera::main();
    const auto* renderer =
        studio ? studio->object().scene().FindComponent<VimbleMapEditor::Core::VimbleRenderer>() : nullptr;
    // A missing studio leaves the renderer null as well, so this return also guards the use of
    // studio->map() below.
    if (!camera || !renderer) return false;
    engine::Vector3 cell = step.at;
    if (step.point == ScriptStep::PointKind::Top) {
        // Becomes the highest block of the shown layers in this column. Without one, or without a
        // map, it stays -1, and the point lands at -1 + 0.45 = -0.55 cells, just under the bottom
        // of row 0.
        int top = -1;
        if (const auto* map = studio->map())
            for (const auto& layer : map->Layers())
                if (layer && layer->Visible)
                    for (const auto& b : layer->Blocks)
                        if (b && b->X() == static_cast<int>(cell.x) && b->Z() == static_cast<int>(cell.z))
                            top = std::max(top, static_cast<int>(b->Y()));
        cell.y = static_cast<float>(top);
    }
    // Just inside the top face, so that the picker meets this cell and not the one above.
    const float size = renderer->CellSize();
    // Cell positions are scaled by the cell size before the root's transform: cell (2, 3, 4) with
    // size 2 gives the local point (4, 6.9, 8).
    const engine::Vector3 world =
        renderer->transform().ToWorldPoint(engine::Vector3(cell.x, cell.y + 0.45f, cell.z) * size);
    const engine::Vector3 screen = camera->WorldToScreen(world);
    // At or behind the camera the projected x and y do not tell where the point is seen.
    if (screen.z <= 0) return false;
    out = {screen.x, screen.y};
    return true;
}

// Presses the step's modifiers and notes them in held_, from which the next OnFrame releases them:
// they last one frame and must be given again on each step that needs them.
void ScriptPlayer::HoldModifiers(const ScriptStep& step) {
    for (const auto& [on, modifier] :
         {std::pair{step.shift, InputKey::LeftShift}, {step.ctrl, InputKey::LeftControl}})
        if (on) {
            Input::FeedKey(modifier, true);
            held_.push_back(modifier);
        }
}

// Called once a frame. Releases come first, even before the wait is looked at, so a key or a click
// stays down for one frame whatever step follows it.
void ScriptPlayer::OnFrame() {
    for (InputKey key : held_)
        Input::FeedKey(key, false);
    held_.clear();
    // The second half of a click: the button goes up a frame after it went down, at the same
    // place, so that the studio sees it held in between.
    if (releaseNext_) {
        Input::FeedMouseButton(0, false, pointer_);
        buttonHeld_ = releaseNext_ = false;
    }
    // The frame that reads the wait step counts as the first. "wait 3" sets wait_ to 2 and
    // returns, two more frames count down to 0 here, and the fourth plays the next step.
    if (wait_ > 0) {
        --wait_;
        return;
    }
    engine::render::OrbitCamera* camera =
        studio ? studio->object().scene().FindComponent<engine::render::OrbitCamera>() : nullptr;
    // Settings steps take no frame of their own; a step that gives input, waits or ends does.
    while (next_ < steps.size() && !quit_) {
        // next_ moves on before the step is played, so the returns below resume with the following
        // step and none is played twice.
        const ScriptStep& step = steps[next_++];
        engine::Vector2 p;
        switch (step.kind) {
            case Kind::Wait:
                wait_ = step.number - 1;
                return;
            case Kind::Tool:
                if (studio) studio->tool = static_cast<Studio::Tool>(step.number);
                break;
            case Kind::Entry:
                if (studio) studio->selectedEntry = step.number;
                break;
            case Kind::Layer:
                if (studio) studio->currentLayer = step.number;
                break;
            case Kind::Brush:
                if (studio) studio->brushSize = step.number;
                break;
            case Kind::Rotation:
                if (studio) studio->paintRotation = step.number;
                break;
            case Kind::Erases:
                if (studio) studio->shapeErases = step.number != 0;
                break;
            case Kind::Mirror:
                if (studio) {
                    studio->mirror.x = step.mirrorX;
                    studio->mirror.z = step.mirrorZ;
                }
                break;
            case Kind::Zoom:
                // A factor on the current distance, so steps build up: from 40, two "zoom 0.5" in
                // a row give 10.
                if (camera) camera->view.distance *= step.value;
                break;
            case Kind::Turn:
                if (camera) {
                    // Added to the present angles, not set: "turn 30 -10" takes yaw 215 and pitch
                    // 35 to 245 and 25.
                    camera->view.yaw += step.value;
                    camera->view.pitch += step.value2;
                }
                break;
            case Kind::Key:
                // Modifiers go down before the key, so that they are already held when its press
                // arrives.
                HoldModifiers(step);
                Input::FeedKey(step.key, true);
                held_.push_back(step.key);
                return;
            case Kind::Hover:
            case Kind::Press:
            case Kind::Drag:
            case Kind::Release:
            case Kind::Click:
                // A point that cannot be found feeds no input, yet the step still uses up its
                // frame and is not tried again.
                if (!ScreenPoint(step, p)) return;
                HoldModifiers(step);
                pointer_ = p;
                // The move comes before any button change, so a press or release happens at the
                // new place. Hover and Drag do no more than this; a drag needs an earlier press
                // that still holds the button.
                Input::FeedMouseMove(p);
                // A button that is already down is not pressed a second time: a click after an
                // unreleased press feeds only the move now and the release in the next frame.
                if ((step.kind == Kind::Press || step.kind == Kind::Click) && !buttonHeld_) {
                    Input::FeedMouseButton(0, true, p);
                    buttonHeld_ = true;
                }
                if (step.kind == Kind::Release && buttonHeld_) {
                    Input::FeedMouseButton(0, false, p);
                    buttonHeld_ = false;
                }
                releaseNext_ = step.kind == Kind::Click;
                return;
            case Kind::Shot:
                // Ends the frame so that later steps cannot change the view or the map before the
                // caller collects the name.
                shot_ = step.file;
                return;
            case Kind::Quit:
                // Ends the loop for good: steps after a quit are never played.
                quit_ = true;
                return;
        }
    }
}

}  // namespace vimble::studio
