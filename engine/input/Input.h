#pragma once
// Keyboard, mouse, touch and game-controller state as the running frame sees it.
//
// Positions are in screen pixels with the origin at the bottom left, like the camera's screen
// points. Every press, release and pointer movement is also kept as a pointer event of the frame, in
// the order it happened, so that a tap that begins and ends within one frame is not lost.
//
// The window feeds this state from its platform events (BeginFrame, then the Feed* calls, then the
// engine's Tick); tests call the same functions without a window. Main thread only.
//
// Every change (BeginFrame, Reset, each Feed* call) passes the tap, when one is set, before it is
// applied: a recorder listens there, and a replay turns away everything but its own recorded
// changes, which it hands to Apply.

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputKey.h"

namespace engine {

struct InputEvent;

enum class PointerPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

// A finger on the screen, or the mouse while its primary button is held.
struct Pointer {
    int id = 0;  // kMousePointerId for the mouse; touches count from 0 in the order they began
    Vector2 position{0, 0};
    Vector2 delta{0, 0};  // movement since the previous frame
    PointerPhase phase = PointerPhase::Began;
    bool isMouse() const;
};

struct PointerEvent {
    enum class Type : uint8_t { Down, Move, Up, Cancel };
    Type type = Type::Down;
    int pointerId = 0;
    Vector2 position{0, 0};
};

class Input {
  public:
    static constexpr int kMousePointerId = -1;
    static constexpr int kMouseButtons = 3;  // left, right, middle
    // Stick values closer to the centre than this read as 0.
    static constexpr float kStickDeadZone = 0.19f;

    // --- keyboard
    static bool KeyHeld(InputKey key);      // held
    static bool KeyPressed(InputKey key);   // went down this frame
    static bool KeyReleased(InputKey key);  // went up this frame
    static bool AnyKeyHeld();

    // --- mouse
    static bool MouseHeld(int button);
    static bool MousePressed(int button);
    static bool MouseReleased(int button);
    static Vector2 MousePosition();
    static Vector2 MouseWheel();

    // --- touches (fingers only) and pointers (fingers and the held mouse)
    static int TouchCount();
    static const Pointer& TouchAt(int index);  // index 0 .. TouchCount()-1
    // Pointers that are down this frame, or went up this frame (phase Ended / Canceled).
    static const std::vector<Pointer>& pointers();
    static const std::vector<PointerEvent>& pointerEvents();

    // --- game controller
    static bool gamepadConnected();
    static bool GamepadHeld(GamepadButton button);
    static bool GamepadPressed(GamepadButton button);
    static float GamepadAxisValue(GamepadAxis axis);

    // Virtual axes from -1 to 1: "Horizontal" (Right/D and Left/A, the controller's d-pad and left
    // stick) and "Vertical" (Up/W and Down/S, the same on the controller). Keys win over the stick
    // when both are used. Other names read 0.
    static float Axis(std::string_view name);

    // --- feeding
    // Starts a frame: clears what happened in the previous one and drops pointers that ended.
    static void BeginFrame();
    // Releases everything (focus lost, tests).
    static void Reset();
    static void FeedKey(InputKey key, bool down);
    static void FeedMouseMove(Vector2 position);
    static void FeedMouseButton(int button, bool down, Vector2 position);
    static void FeedMouseWheel(Vector2 delta);
    // `touchKey` is the platform's id of the finger; it is mapped to a small pointer id.
    static void FeedTouch(long long touchKey, PointerEvent::Type type, Vector2 position);
    static void FeedGamepadConnected(bool connected);
    static void FeedGamepadButton(GamepadButton button, bool down);
    static void FeedGamepadAxis(GamepadAxis axis, float value);

    // --- listening and playing back
    // Sees every change before it is applied; returning false drops it. One tap at a time: setting
    // one replaces the last, an empty function removes it.
    using Tap = std::function<bool(const InputEvent&)>;
    static void SetTap(Tap tap);
    // Applies a change as the matching call above would, without asking the tap.
    static void Apply(const InputEvent& event);

  private:
    static void PointerDown(int id, Vector2 position);
    static void PointerMove(int id, Vector2 position);
    static void PointerUp(int id, Vector2 position, bool canceled);
};

}  // namespace engine
